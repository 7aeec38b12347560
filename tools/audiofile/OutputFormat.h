// Chooses the container and sample encoding of an output sound file.
#pragma once

#include <string>

// A libsndfile format word: container in the upper bits, sample encoding in the lower.
// Order of choice: --format, else a known extension of the output name, else the input's
// container ("-", standard output, and a FIFO without an extension take au); an extension it does not know is refused;
// --bits, else the input's encoding when the container can hold it, else the
// container's usual one. Throws ToolError (command line) for unknown or impossible choices.
int chooseOutputFormat(int inputFormat, const std::string& outputPath,
                       const std::string& formatOption, const std::string& bitsOption,
                       int channels);

// The container's name for messages: "WAV", "FLAC", "Opus".
std::string upperFormatName(int format);

// "wav, aiff, flac, ..." for messages and help.
std::string knownFormatNames();
// True for an extension (lower case, no dot) of a sound container this program writes.
bool isSoundExtension(const std::string& extension);
// "wav, wave, aiff, ..." for messages.
std::string knownExtensions();
