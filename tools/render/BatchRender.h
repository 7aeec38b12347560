// render IN... --output-dir DIR: many files, each rendered by a process of its own (one
// plug-in instance each, and a plug-in that crashes takes only its own file down), up to
// --jobs at a time, under one progress bar. A failed file is reported and the rest go on.
#pragma once

class CommandLine;
struct RenderJob;

// [main] Renders every positional argument into the output folder; answers the exit
// code (2 when any file failed). Throws ToolError for the command line.
int renderMany(const CommandLine& line, const RenderJob& options);
