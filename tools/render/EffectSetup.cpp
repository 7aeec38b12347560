/*
 * Turns command-line options into a loaded and configured effect. pluginPath picks the library,
 * loadPlugin opens it and checks its descriptor, and applyEffectOptions then loads chunks, chooses
 * a program and sets parameters in a fixed order, saving chunks last if asked. checkEffectOutputs
 * belongs before that work, so that clashing or unusable save paths are refused early. Names are
 * looked up without regard to case, and problems are thrown as usage or processing errors.
 * defaultTailSeconds reads the configured parameters, so it belongs after the options are applied.
 */
#include "tools/render/EffectSetup.h"

#include "tools/commands/CommandLine.h"
#include "tools/render/ParameterValue.h"
#include "tools/audiofile/OutputFile.h"
#include "tools/audiofile/OutputName.h"
#include "tools/audiofile/PendingFile.h"
#include "hostkit/HostedEffect.h"
#include "hostkit/PluginLibrary.h"
#include "tools/commands/Suggestion.h"
#include "tools/support/ToolError.h"
#include "tools/support/LowerCase.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

constexpr const char* pluginFileName = "lirandomere.so";
#ifndef LRM_PRIVATEDIR_FROM_BINDIR
// The build may define this to suit its install layout; the value is relative to the program's
// folder, not to the working directory.
#define LRM_PRIVATEDIR_FROM_BINDIR "../lib/lirandomere"
#endif
constexpr const char* installedPluginFolder = LRM_PRIVATEDIR_FROM_BINDIR;
// Chunk files larger than this are not chunks; refuse them before reading.
constexpr std::streamoff maxChunkFileBytes = 64 * 1024 * 1024;
// Tail bounds and the fallback when the plug-in does not report a decay time.
constexpr double fallbackTailSeconds = 2.0;
// These bounds apply to a computed tail, so a tiny decay still gets 0.1 s and a huge one cannot
// make a render run on for minutes.
constexpr double shortestTailSeconds = 0.1;
constexpr double longestTailSeconds = 60.0;

std::vector<uint8_t> readChunkFile(const std::string& path) {
    // Opened at the end, so that tellg gives the size before memory is allocated.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) throw processingError("cannot open " + path + ": " + std::strerror(errno));
    std::streamoff size = in.tellg();
    // A negative size means tellg failed. A file of exactly 64 MiB is still accepted.
    if (size < 0 || size > maxChunkFileBytes)
        throw processingError("not a chunk file (too large): " + path);
    in.seekg(0);
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    // An empty file skips the read and gives an empty vector; judging it is left to the plug-in.
    if (size > 0 && !in.read(reinterpret_cast<char*>(bytes.data()), size))
        throw processingError("cannot read " + path);
    return bytes;
}

// The file is read completely before the effect is touched, so an unreadable file leaves the
// effect as it was.
void loadChunkFile(HostedEffect& host, const std::string& path, bool oneProgram) {
    std::vector<uint8_t> bytes = readChunkFile(path);
    const char* kind = oneProgram ? "program" : "bank";
    if (!host.loadChunk(bytes, oneProgram))
        throw processingError("the plug-in refused " + path + " as a " + kind + " (" +
                              std::to_string(bytes.size()) + " bytes)");
}

void saveChunkFile(HostedEffect& host, const std::string& path, bool oneProgram) {
    checkChunkName(path, oneProgram ? "--save-program" : "--save-bank");
    std::vector<uint8_t> bytes = host.saveChunk(oneProgram);
    // An empty chunk is an error rather than an empty file, and it is caught before anything is
    // written.
    if (bytes.empty())
        throw processingError(std::string("the plug-in gave no ") +
                              (oneProgram ? "program" : "bank") + " to save");
    writeOutputFile(path, bytes.data(), bytes.size());
}

// The leading number of a value text such as "2.33" or "-26"; NaN when there is none.
double leadingNumber(const std::string& text) {
    // strtod stops at the first character that does not fit, so "70-30" gives 70, while "ON" moves
    // end nowhere and gives NaN. Texts such as "inf" parse but are turned into NaN too, so callers
    // need one isfinite test.
    const char* start = text.c_str();
    char* end = nullptr;
    double v = std::strtod(start, &end);
    return end == start || !std::isfinite(v) ? NAN : v;
}

// Whole-name match in any case; the first index wins when names repeat, and -1 means none.
int parameterByName(HostedEffect& host, const std::string& name) {
    for (int i = 0; i < host.parameterCount(); ++i)
        if (lower(host.parameterName(i)) == lower(name)) return i;
    return -1;
}

// Every parameter whose name begins with prefix ("Thresh"), in index order.
std::vector<int> parametersByPrefix(HostedEffect& host, const std::string& prefix) {
    std::vector<int> found;
    // An empty prefix would match every name, so it finds nothing; "--set =5" thus ends as an
    // unknown parameter, not an ambiguous one.
    for (int i = 0; i < host.parameterCount() && !prefix.empty(); ++i)
        if (lower(host.parameterName(i)).rfind(lower(prefix), 0) == 0) found.push_back(i);
    return found;
}

// Two chunk outputs, or one and the sound output, must not name one file.
void refuseSameTarget(const std::string& a, const char* aName, const std::string& b,
                      const char* bName) {
    // An option that was not given is an empty path and cannot clash.
    if (a.empty() || b.empty()) return;
    std::error_code error;
    auto canonical = [&](const std::string& p) {
        // weakly_canonical also takes paths whose last parts do not exist yet, as is usual for
        // outputs: "out/../a.bin" and "a.bin" compare equal before either is written.
        return std::filesystem::weakly_canonical(linkTarget(p), error).string();
    };
    if (canonical(a) == canonical(b) || sameFile(a, b))
        throw usageError(std::string(aName) + " and " + bName + " name the same file, " + a);
}

// A parameter's value in the unit seconds, from its text and unit; NaN when unknown.
double secondsOf(HostedEffect& host, int index) {
    // Accepts the -1 of parameterByName, so lookups can be passed straight in.
    if (index < 0) return NAN;
    double v = leadingNumber(host.parameterText(index));
    std::string unit = lower(host.parameterUnit(index));
    if (unit == "ms") return v / 1000.0;
    if (unit == "s") return v;
    return NAN;
}

}  // namespace

// The last field is true for --set alone, the option that applyEffectOptions reads as a list
// through values().
std::vector<OptionRule> effectOptions() {
    return {
        {"--plugin", "PATH", false},    {"--program", "NAME|INDEX", false},
        {"--set", "PARAM=VALUE", true}, {"--load-program", "FILE", false},
        {"--load-bank", "FILE", false}, {"--save-program", "FILE", false},
        {"--save-bank", "FILE", false},
    };
}

// Keep this in step with effectOptions(), with the load order in applyEffectOptions and with the
// search order in pluginPath, all of which it describes to the user.
const char* const effectOptionsHelp =
    "  --program NAME|INDEX   factory program by name (any case) or index\n"
    "  --set PARAM=VALUE      parameter by its name (or a beginning of it) and its value\n"
    "                         (repeatable): a plain number is always in the parameter's\n"
    "                         base unit (Pre-Delay=30 is 30 ms, Decay=4 is 4 s, Room Size=12,\n"
    "                         Wet/Dry=70 is 70 % wet), a unit may follow (LPF=8kHz,\n"
    "                         Decay=2500ms, Thresh=-30dB), texts as shown (Gate=ON,\n"
    "                         Wet/Dry=70-30), and @X is the normalized value X from 0 to 1\n"
    "                         (Decay=@0.75)\n"
    "  --load-bank FILE       load a bank chunk file before choosing the program\n"
    "  --load-program FILE    load a program chunk file into the current program\n"
    "  --save-program FILE    save the resulting program as a chunk file\n"
    "  --save-bank FILE       save the resulting bank as a chunk file\n"
    "  --plugin PATH          plug-in to load (default: lirandomere.so beside this program,\n"
    "                         else the installed one)\n";

// An explicit --plugin wins and is returned as given, without a look at the disk; a wrong path
// surfaces when loadPlugin tries to open it.
std::string pluginPath(const CommandLine& line) {
    if (line.has("--plugin")) return line.value("--plugin");
    // A build tree holds the plug-in beside the program; an installed tree in the private
    // folder, at a fixed place relative to the program.
    const std::string folder = PluginLibrary::executableFolder(line.programPath());
    const std::string beside = folder + "/" + pluginFileName;
    if (access(beside.c_str(), F_OK) == 0) return beside;
    // The installed path is returned whether or not it exists, so a failed load names it. With the
    // default folder, a program in /usr/bin gives /usr/lib/lirandomere/lirandomere.so; the ".." is
    // removed by text alone.
    return std::filesystem::path(folder + "/" + installedPluginFolder + "/" + pluginFileName)
        .lexically_normal()
        .string();
}

// Gives back an effect that has already received opOpen, so callers must not send it again. Each
// failure throws, so the result is not null.
std::unique_ptr<HostedEffect> loadPlugin(const CommandLine& line,
                                         std::function<int32_t(const PluginRequest&)> answer) {
    const std::string path = pluginPath(line);
    std::string error;
    // The program ends soon after; the library stays for whatever the plug-in left to run at exit.
    std::shared_ptr<PluginLibrary> library =
        PluginLibrary::open(path, error, PluginLibrary::Unload::never);
    if (library == nullptr) throw processingError("cannot load plug-in " + path + ": " + error);
    auto host = std::make_unique<HostedEffect>(library, std::move(answer));
    if (host->descriptor() == nullptr)
        throw processingError("the plug-in refused to start: " + path);
    // The descriptor is checked before opOpen, so a plug-in with an invalid one is never asked to
    // open.
    const std::string problem = HostedEffect::descriptorProblem(*host->descriptor());
    if (!problem.empty())
        throw processingError("the plug-in's descriptor is not valid (" + problem + "): " + path);
    host->dispatch(opOpen);
    return host;
}

void checkEffectOutputs(const CommandLine& line, const std::string& soundOutput) {
    const std::string program = line.value("--save-program"), bank = line.value("--save-bank");
    refuseSameTarget(program, "--save-program", bank, "--save-bank");
    // "-" stands for a sound output that is not a single named file, so there is nothing to
    // compare; renderMany passes it because its outputs go into a folder.
    if (soundOutput != "-") {
        refuseSameTarget(program, "--save-program", soundOutput, "the output");
        refuseSameTarget(bank, "--save-bank", soundOutput, "the output");
    }
    if (!program.empty()) checkChunkName(program, "--save-program");
    if (!bank.empty()) checkChunkName(bank, "--save-bank");
    for (const std::string& p : {program, bank})
        if (!p.empty()) checkOutputPath(p);
}

// The order matters: the bank comes first, the program is chosen from it, a program chunk then
// goes into that current program, and --set adjusts the result. Saving comes last so that the
// chunks hold all of it. A failure throws at once and leaves the earlier steps applied.
void applyEffectOptions(HostedEffect& host, const CommandLine& line, bool saveChunks) {
    if (line.has("--load-bank")) loadChunkFile(host, line.value("--load-bank"), false);
    if (line.has("--program")) host.selectProgram(findProgram(host, line.value("--program")));
    if (line.has("--load-program")) loadChunkFile(host, line.value("--load-program"), true);
    // Settings run in the order given, so a later one for the same parameter wins.
    for (const std::string& setting : line.values("--set")) {
        // Split at the first '=', so the value may hold more of them: "Wet/Dry=70-30" gives the
        // name "Wet/Dry" and the value "70-30".
        auto eq = setting.find('=');
        if (eq == std::string::npos)
            throw usageError("--set needs PARAM=VALUE, not '" + setting + "'");
        int index = findParameter(host, setting.substr(0, eq));
        std::string value = setting.substr(eq + 1);
        if (value.empty()) throw usageError("--set " + setting + " gives no value");
        // Trial values pass through the parameter while the value is looked up: the value
        // it had is put back before the found one is set, so a refused value changes nothing.
        float before = host.parameterValue(index);
        float x = 0.0f;
        try {
            x = normalizedValueFor(host, index, value);
        } catch (...) {
            host.setParameter(index, before);
            throw;
        }
        host.setParameter(index, x);
    }
    if (saveChunks) saveEffectChunks(host, line);
}

// Separate from applyEffectOptions so that a caller that passed false for saveChunks can save at a
// moment of its own.
void saveEffectChunks(HostedEffect& host, const CommandLine& line) {
    if (line.has("--save-program")) saveChunkFile(host, line.value("--save-program"), true);
    if (line.has("--save-bank")) saveChunkFile(host, line.value("--save-bank"), false);
}

int findProgram(HostedEffect& host, const std::string& nameOrIndex) {
    const int count = host.programCount();
    // Text made of digits alone is taken as an index, so a program whose name is a number can be
    // reached only by its position.
    bool numeric =
        !nameOrIndex.empty() && std::all_of(nameOrIndex.begin(), nameOrIndex.end(),
                                            [](unsigned char c) { return std::isdigit(c); });
    if (numeric) {
        // More than six digits are not parsed but replaced by count, which fails the range test
        // below; this keeps strtol away from overflow.
        long index = nameOrIndex.size() > 6 ? count : std::strtol(nameOrIndex.c_str(), nullptr, 10);
        if (index < count) return static_cast<int>(index);
        throw usageError("program index " + nameOrIndex + " is out of range; the plug-in has " +
                         std::to_string(count) + " programs (0 to " + std::to_string(count - 1) +
                         ")");
    }
    std::string valid;
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
        std::string name = host.programNameAt(i);
        // Several programs may share a name; the lowest index wins.
        if (lower(name) == lower(nameOrIndex)) return i;
        // Repeated names are listed once. Searching with the quotes included keeps "Hall" from
        // being taken as listed because "Large Hall" is.
        if (valid.find("\"" + name + "\"") == std::string::npos)
            valid += (valid.empty() ? "\"" : ", \"") + name + "\"";
        names.push_back(name);
    }
    throw usageError("unknown program '" + nameOrIndex + "'" + didYouMean(nameOrIndex, names) +
                     "; programs are: " + valid);
}

// A full name is tried before beginnings, so a parameter whose name also begins another's can
// still be chosen. Otherwise a beginning must fit exactly one parameter.
int findParameter(HostedEffect& host, const std::string& name) {
    const int index = parameterByName(host, name);
    if (index >= 0) return index;
    const std::vector<int> starts = parametersByPrefix(host, name);
    if (starts.size() == 1) return starts.front();
    if (starts.size() > 1) {
        std::string could;
        // Joins the candidates as a sentence would: three of them read "A", "B" or "C", and two
        // read "A" or "B".
        for (size_t k = 0; k < starts.size(); ++k)
            could += std::string(k == 0                   ? ""
                                 : k + 1 == starts.size() ? " or "
                                                          : ", ") +
                     "\"" + host.parameterName(starts[k]) + "\"";
        throw usageError("parameter '" + name + "' is ambiguous: it could be " + could +
                         "; write more of the name");
    }
    std::string valid;
    std::vector<std::string> names;
    for (int i = 0; i < host.parameterCount(); ++i) {
        valid += (i == 0 ? "\"" : ", \"") + host.parameterName(i) + "\"";
        names.push_back(host.parameterName(i));
    }
    throw usageError("unknown parameter '" + name + "'" + didYouMean(name, names) +
                     "; parameters are: " + valid);
}

// Estimates how long the effect rings after the input ends, from the texts the plug-in shows.
// Decay 2.5 s, Room Size 20 and Pre-Delay 30 ms give 2.5 * 2.0 + 0.03 = 5.03 s. Without a readable
// Decay the other two are not consulted and the fallback of 2 s is used.
double defaultTailSeconds(HostedEffect& host) {
    double decay = secondsOf(host, parameterByName(host, "Decay"));
    if (!std::isfinite(decay)) return fallbackTailSeconds;
    // The decay time is quoted for a room of size 1; bigger rooms ring longer.
    int room = parameterByName(host, "Room Size");
    // A shown size of 10 counts as scale 1, so 25 gives 2.5. Scales of 1 or less leave the decay
    // alone rather than shorten the tail.
    double roomScale = room >= 0 ? leadingNumber(host.parameterText(room)) / 10.0 : NAN;
    if (std::isfinite(roomScale) && roomScale > 1.0) decay *= roomScale;
    double preDelay = secondsOf(host, parameterByName(host, "Pre-Delay"));
    // Added after the scaling, since the pre-delay only shifts the tail and does not grow with the
    // room.
    if (std::isfinite(preDelay) && preDelay > 0.0) decay += preDelay;
    // A decay of 40 s in a room of 20 comes to 80 s and is cut to 60.
    return std::clamp(decay, shortestTailSeconds, longestTailSeconds);
}
