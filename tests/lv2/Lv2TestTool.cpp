// lrm_lv2_tool: the helpers the LV2 stage (scripts/checks) needs around the LV2 ecosystem's
// own programs. Finds the bundle through LV2_PATH, as those programs do.
//   signal OUT mono|stereo|dual RATE  a noise burst, an impulse and silence (dual: stereo
//                                     with the same samples in both channels)
//   same A B                          exit 0 when both files hold the same samples, bit for bit
//   loud FILE LEVEL                   exit 0 when some sample reaches LEVEL
//   quiet FILE MS LEVEL               exit 0 when some stretch of MS milliseconds after the
//                                     first second stays below LEVEL (a gate closed between
//                                     beats; a recording may start in silence)
//   units                             each control port's symbol and unit as lilv reads them
//   preset-controls URI               the preset's control values as lv2apply options
//   controls PROGRAM [NAME=X ...]     a factory program with normalized settings applied, as
//                                     lv2apply options
#include <lilv/lilv.h>
#include <lv2/urid/urid.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/Parameters.h"
#include "engine/ProgramRecord.h"
#include "lv2/ControlPorts.h"
#include "lv2/PluginUris.h"

namespace {

// Samples are interleaved, so the vector holds frames times channels values, and sample i belongs
// to frame i / channels.
struct Sound {
    int channels = 0;
    int rate = 0;
    std::vector<float> samples;
};

// Reads the whole file as floats, whatever its stored format. On failure it has already printed
// the reason, so callers just return 2.
bool readSound(const char* path, Sound& s) {
    SF_INFO info{};
    SNDFILE* f = sf_open(path, SFM_READ, &info);
    if (f == nullptr) {
        std::fprintf(stderr, "cannot read %s: %s\n", path, sf_strerror(nullptr));
        return false;
    }
    s.channels = info.channels;
    s.rate = info.samplerate;
    // Sized before the read, because sf_readf_float counts in frames and writes frames * channels
    // floats into the buffer.
    s.samples.resize(static_cast<size_t>(info.frames * info.channels));
    sf_readf_float(f, s.samples.data(), info.frames);
    sf_close(f);
    return true;
}

// Lays out 0.6 s by fractions of its length. At 48000 Hz that is 28800 frames: noise in frames 0
// to 2879, the impulse at frame 5760, zeros elsewhere. The fixed seed makes repeated runs write
// the same samples.
int makeSignal(const char* path, const std::string& kind, int rate) {
    const int channels = kind == "mono" ? 1 : 2;
    // Multiplied before dividing: in integers 6 / 10 alone would be 0.
    const size_t frames = static_cast<size_t>(rate) * 6 / 10;
    std::vector<float> s(frames * static_cast<size_t>(channels), 0.0f);
    std::mt19937 rng(1234);
    std::uniform_real_distribution<float> noise(-0.6f, 0.6f);
    for (size_t j = 0; j < frames / 10; ++j) {
        const float first = noise(rng);  // mono and dual draw one value a frame
        for (int c = 0; c < channels; ++c)
            s[j * static_cast<size_t>(channels) + static_cast<size_t>(c)] =
                c == 0 || kind == "dual" ? first : noise(rng);
    }
    // The division comes first, so the index falls on a frame's first channel and the impulse sits
    // in the same frame of both.
    for (int c = 0; c < channels; ++c)
        s[frames / 5 * static_cast<size_t>(channels) + static_cast<size_t>(c)] = 0.9f;
    SF_INFO info{};
    info.channels = channels;
    info.samplerate = rate;
    // Float samples are stored without rounding to an integer format.
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* f = sf_open(path, SFM_WRITE, &info);
    if (f == nullptr) return 2;
    sf_writef_float(f, s.data(), static_cast<sf_count_t>(frames));
    sf_close(f);
    return 0;
}

// Returns 0 for equal, 1 for different and 2 when a file can't be read, so a script can tell a
// failed comparison from one that never ran.
int compare(const char* a, const char* b) {
    Sound x, y;
    if (!readSound(a, x) || !readSound(b, y)) return 2;
    // Equal sizes are what let the loop below index both vectors by x's length.
    if (x.channels != y.channels || x.rate != y.rate || x.samples.size() != y.samples.size()) {
        std::fprintf(stderr,
                     "%s and %s differ in shape (%d/%d channels, %d/%d Hz, %zu/%zu samples)\n", a,
                     b, x.channels, y.channels, x.rate, y.rate, x.samples.size(), y.samples.size());
        return 1;
    }
    // Compares bytes rather than values: 0.0 and -0.0 count as different, and a NaN matches
    // another with the same bits.
    for (size_t i = 0; i < x.samples.size(); ++i)
        if (std::memcmp(&x.samples[i], &y.samples[i], sizeof(float)) != 0) {
            // Nine significant digits tell any two different floats apart. In a stereo file,
            // sample 5 is reported as frame 2, channel 1.
            std::fprintf(stderr, "%s and %s differ at frame %zu channel %zu: %.9g against %.9g\n",
                         a, b, i / static_cast<size_t>(x.channels),
                         i % static_cast<size_t>(x.channels), static_cast<double>(x.samples[i]),
                         static_cast<double>(y.samples[i]));
            return 1;
        }
    return 0;
}

// Takes the largest magnitude over all channels and prints it whether or not the check passes. A
// peak equal to the level passes.
int loud(const char* path, double level) {
    Sound s;
    if (!readSound(path, s)) return 2;
    double peak = 0.0;
    for (float v : s.samples) peak = std::fmax(peak, std::fabs(static_cast<double>(v)));
    std::printf("peak %.6g\n", peak);
    return peak >= level ? 0 : 1;
}

// Slides a window over the recording and keeps the lowest of the windows' peaks. A window's peak
// covers all channels, so one loud channel is enough to make it loud.
int quiet(const char* path, double ms, double level) {
    Sound s;
    if (!readSound(path, s)) return 2;
    const size_t channels = static_cast<size_t>(s.channels);
    const size_t frames = s.samples.size() / channels;
    // At 48000 Hz, 50 ms gives 2400 frames, and the loop then steps by 600. Both are kept to at
    // least one frame, or a tiny MS would leave the loop standing still.
    const auto window = std::max<size_t>(1, static_cast<size_t>(s.rate * ms / 1000.0));
    double quietest = INFINITY;
    // Only whole windows count. A file shorter than one second plus the window never enters the
    // loop, so quietest stays infinite and the check fails.
    for (size_t start = static_cast<size_t>(s.rate); start + window <= frames;
         start += std::max<size_t>(1, window / 4)) {
        double peak = 0.0;
        for (size_t k = start * channels; k < (start + window) * channels; ++k)
            peak = std::fmax(peak, std::fabs(static_cast<double>(s.samples[k])));
        quietest = std::fmin(quietest, peak);
    }
    std::printf("quietest %g ms: peak %.6g\n", ms, quietest);
    return quietest < level ? 0 : 1;
}

void printControls(const ProgramRecord& record) {
    for (int32_t k = 0; k < parameterCountTotal; ++k)
        std::printf("-c %s %.9g\n", controlPort(k).symbol,
                    static_cast<double>(controlValueOf(record, k)));
}

// Here argv[0] is the program number and the rest are settings, applied in order. Printing waits
// until all of them are accepted, so a bad setting yields an error and no partial option list.
int controls(int argc, char** argv) {
    ProgramRecord record;
    record.loadFactoryProgram(std::atoi(argv[0]));
    for (int i = 1; i < argc; ++i) {
        const std::string setting = argv[i];
        const auto eq = setting.find('=');
        int32_t index = -1;
        // The text before '=' must match a whole name; a mere prefix doesn't. Without '=' the loop
        // never runs and index stays -1, so the code below can rely on eq being a real position.
        for (int32_t k = 0; k < parameterCountTotal && eq != std::string::npos; ++k)
            if (setting.compare(0, eq, parameterNameOf(k)) == 0) index = k;
        if (index < 0) {
            std::fprintf(stderr, "unknown setting %s\n", argv[i]);
            return 2;
        }
        // Normalized values, with or without the host program's @ before them.
        const char* value = setting.c_str() + eq + 1;
        if (*value == '@') ++value;
        storeParameter(record, index, std::strtof(value, nullptr));
        // Tested right after each store, so the message names the setting that caused it.
        if (!controlValueIsExact(record, index)) {
            std::fprintf(stderr, "%s has no exact control value\n", argv[i]);
            return 2;
        }
    }
    printControls(record);
    return 0;
}

// lilv needs a URID map to read a preset; a plain list does.
std::vector<std::string> mapped;
// An ID is the list position plus one, since 0 means failure in LV2: the first URI gets 1, and
// asking for it again returns 1.
LV2_URID mapUri(LV2_URID_Map_Handle, const char* uri) {
    for (size_t i = 0; i < mapped.size(); ++i)
        if (mapped[i] == uri) return static_cast<LV2_URID>(i + 1);
    mapped.emplace_back(uri);
    return static_cast<LV2_URID>(mapped.size());
}

// Called by lilv for each port value of the preset. Values that aren't the size of a float are
// skipped.
void printPresetValue(const char* symbol, void*, const void* value, uint32_t size, uint32_t) {
    if (size == sizeof(float))
        std::printf("-c %s %.9g\n", symbol, static_cast<double>(*static_cast<const float*>(value)));
}

// Runs one command against the plug-in and passes on its result, or 2 if the plug-in isn't found.
// The world owns the plug-in, so it is freed only after the command returns.
int withPlugin(int (*use)(LilvWorld*, const LilvPlugin*, const char*), const char* argument) {
    LilvWorld* world = lilv_world_new();
    lilv_world_load_all(world);
    LilvNode* uri = lilv_new_uri(world, pluginUris::plugin);
    const LilvPlugin* plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), uri);
    lilv_node_free(uri);
    const int result = plugin ? use(world, plugin, argument) : 2;
    if (!plugin) std::fprintf(stderr, "no plug-in %s on LV2_PATH\n", pluginUris::plugin);
    lilv_world_free(world);
    return result;
}

int presetControls(LilvWorld* world, const LilvPlugin*, const char* presetUri) {
    LV2_URID_Map map{nullptr, mapUri};
    LilvNode* node = lilv_new_uri(world, presetUri);
    // Loading the world reads the bundles' manifests; the preset's own data may be in a file they
    // only refer to, and has to be loaded before the state is built.
    lilv_world_load_resource(world, node);
    LilvState* state = lilv_state_new_from_world(world, &map, node);
    lilv_node_free(node);
    if (state == nullptr) {
        std::fprintf(stderr, "no preset %s\n", presetUri);
        return 2;
    }
    lilv_state_emit_port_values(state, printPresetValue, nullptr);
    lilv_state_free(state);
    return 0;
}

// The unused last parameter gives it the signature withPlugin calls.
int units(LilvWorld* world, const LilvPlugin* plugin, const char*) {
    LilvNode* unitPredicate = lilv_new_uri(world, "http://lv2plug.in/ns/extensions/units#unit");
    for (uint32_t i = portFirstControl; i < portCount; ++i) {
        const LilvPort* port = lilv_plugin_get_port_by_index(plugin, i);
        // Null when the port declares no unit, printed as "-". The first node belongs to this
        // collection, which is therefore freed after printing.
        LilvNodes* unit = lilv_port_get_value(plugin, port, unitPredicate);
        std::printf("%s %s\n", lilv_node_as_string(lilv_port_get_symbol(plugin, port)),
                    unit ? lilv_node_as_uri(lilv_nodes_get_first(unit)) : "-");
        lilv_nodes_free(unit);
    }
    lilv_node_free(unitPredicate);
    return 0;
}

}  // namespace

// Each command needs its exact argument count, except controls, which takes any number of
// settings. Anything else ends in the usage line and 2, the status also used for unreadable files.
int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "signal" && argc == 5) return makeSignal(argv[2], argv[3], std::atoi(argv[4]));
    if (command == "same" && argc == 4) return compare(argv[2], argv[3]);
    if (command == "loud" && argc == 4) return loud(argv[2], std::atof(argv[3]));
    if (command == "quiet" && argc == 5)
        return quiet(argv[2], std::atof(argv[3]), std::atof(argv[4]));
    if (command == "units" && argc == 2) return withPlugin(units, nullptr);
    if (command == "preset-controls" && argc == 3) return withPlugin(presetControls, argv[2]);
    if (command == "controls" && argc >= 3) return controls(argc - 2, argv + 2);
    std::fprintf(stderr, "usage: see the head of tests/lv2/Lv2TestTool.cpp\n");
    return 2;
}
