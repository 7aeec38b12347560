// The options every effect-driving command shares: which plug-in, which program, which
// parameter values, which chunks to load and save.
#pragma once

#include "tools/commands/HostCommand.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CommandLine;
class HostedEffect;
struct PluginRequest;

// The option rules, to append to a command's own.
std::vector<OptionRule> effectOptions();
// The help lines describing them.
extern const char* const effectOptionsHelp;

// --plugin, else lirandomere.so beside the executable (a build tree), else the installed one.
std::string pluginPath(const CommandLine& line);
// Loads the plug-in named by the command line; throws ToolError. answer, when given, answers
// the plug-in's requests in place of the plain answers.
std::unique_ptr<HostedEffect> loadPlugin(const CommandLine& line,
                                         std::function<int32_t(const PluginRequest&)> answer = {});

// Refuses --save-program and --save-bank naming one file, or the sound output, and checks
// that both can be written; before anything is. Throws ToolError.
void checkEffectOutputs(const CommandLine& line, const std::string& soundOutput);
// Applies, in this order: --load-bank, --program, --load-program, --set; then, when
// saveChunks, writes --save-program and --save-bank. Throws ToolError.
void applyEffectOptions(HostedEffect& host, const CommandLine& line, bool saveChunks = true);
// Writes --save-program and --save-bank from the plug-in as it is now. Throws ToolError.
void saveEffectChunks(HostedEffect& host, const CommandLine& line);

// A program by index or case-insensitive name, or a parameter by case-insensitive name;
// throws ToolError (command line) listing the valid choices.
int findProgram(HostedEffect& host, const std::string& nameOrIndex);
int findParameter(HostedEffect& host, const std::string& name);

// Seconds of reverberation after the input ends, from the reported Decay, Room Size and
// Pre-Delay texts; a fixed fallback when the plug-in has no such parameters.
double defaultTailSeconds(HostedEffect& host);
