// What an output's name says it holds, checked alike by every command: a picture name ends
// in a picture extension, a sound name in a sound one (see OutputFormat), and a chunk file
// is named like neither, so that no command writes one kind of file over a name of another.
#pragma once

#include <string>
#include <vector>

// The extension of the file name, lower case, without the dot; empty when it has none (a
// leading dot marks a hidden file, not an extension).
std::string extensionOf(const std::string& path);

// The picture kind of path among kinds ("png", "svg", "pdf"), by its extension; "-" and an
// existing device or FIFO, which carry no name to go by, take the first kind. Throws
// ToolError (command line) for any other name, saying which extensions are taken.
std::string pictureKindOf(const std::string& path, const std::vector<std::string>& kinds,
                          const std::string& what);

// Refuses (ToolError, command line) a chunk file named like a sound file or a picture.
void checkChunkName(const std::string& path, const std::string& option);
