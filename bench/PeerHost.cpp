// One small host for the side-by-side with other reverbs: it runs one plug-in, an LV2 plug-in
// through lilv or ours through its binary interface, over a stereo noise file in blocks of
// 512 frames (or --block=N) at 44.1 kHz, and reports the CPU time of the loop of processing
// calls (with what a host does between them: connecting the ports, the worker's jobs).
// Under callgrind (started with --collect-atstart=no) collection is on around those calls
// only, so the instruction count is theirs too.
// Usage: lrm-peer-host [--block=N] lv2 URI NOISE [SECONDS]
//        lrm-peer-host [--block=N] module PATH NOISE [SECONDS]
// NOISE is raw interleaved stereo float32 (sox ... -t raw -e floating-point -b 32 -c 2);
// SECONDS limits the measured part to the file's first seconds. Prints
// "frames=N cpu_seconds=S checksum=C" on success. Control ports take their default values;
// the worker's jobs run between blocks, outside the counted calls, as a host's worker
// thread would; the answers go back inside them, where a host's audio thread delivers them.
#include "hostkit/HostedEffect.h"

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/parameters/parameters.h>
#include <lv2/urid/urid.h>
#include <lv2/worker/worker.h>

#ifdef LRM_HAVE_CALLGRIND_H
#include <valgrind/callgrind.h>
#define LRM_COLLECT() CALLGRIND_TOGGLE_COLLECT
#else
#define LRM_COLLECT() ((void)0)
#endif

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr double sampleRate = 44100.0;
constexpr int32_t defaultBlockFrames = 512;
constexpr int32_t maxBlockFrames = 8192;
constexpr double warmUpSeconds = 0.5;  // not measured
// Set once from the command line, before any plug-in is made.
int32_t blockFrames = defaultBlockFrames;
constexpr uint32_t atomCapacity = 8192;

// CPU time of the calling thread only: time spent waiting or preempted does not count, nor does
// work done on other threads.
double threadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The noise, split into the two channels.
struct Noise {
    std::vector<float> left, right;
    int64_t frames() const { return int64_t(left.size()); }
};

bool readNoise(const char* path, Noise& noise) {
    std::ifstream file(path, std::ios::binary);
    float pair[2];
    while (file.read(reinterpret_cast<char*>(pair), sizeof pair)) {
        noise.left.push_back(pair[0]);
        noise.right.push_back(pair[1]);
    }
    return noise.frames() > blockFrames;
}

// Something that processes blocks of the two channels into outputs of its own.
class Processor {
public:
    virtual ~Processor() = default;
    // [audio] Outside the measured call: the next block's input, blockFrames frames a channel.
    virtual void prepare(const float* inL, const float* inR) = 0;
    // [audio] The measured call: one block.
    virtual void run() = 0;
    // The left output of the last block.
    virtual const float* left() const = 0;
    // [audio] Between blocks, outside the measured call: deferred non-real-time work.
    virtual void between() {}
};

// ---- LV2 through lilv ----------------------------------------------------------------------

class UridMap {
public:
    // Ids start at 1, because 0 means "no id" in LV2. The name is stored before its id is taken
    // from the size, so the first URI becomes 1 and sits in names[0]; asking again returns the
    // same id.
    LV2_URID map(const char* uri) {
        auto found = ids.find(uri);
        if (found != ids.end()) return found->second;
        names.emplace_back(uri);
        return ids[uri] = static_cast<LV2_URID>(names.size());
    }
    const char* unmap(LV2_URID id) const {
        return id >= 1 && id <= names.size() ? names[id - 1].c_str() : nullptr;
    }

    // LV2 takes plain C function pointers, so these static calls turn the opaque handle back into
    // the map.
    static LV2_URID mapCall(LV2_URID_Map_Handle h, const char* uri) {
        return static_cast<UridMap*>(h)->map(uri);
    }
    static const char* unmapCall(LV2_URID_Unmap_Handle h, LV2_URID id) {
        return static_cast<UridMap*>(h)->unmap(id);
    }

private:
    std::map<std::string, LV2_URID> ids;
    std::vector<std::string> names;
};

class Lv2Processor : public Processor {
public:
    // Builds the features, creates the instance, connects its ports and then activates it. Any
    // failure returns early with error set and active still false, which is what ready() tells the
    // caller.
    Lv2Processor(LilvWorld* world, const LilvPlugin* plugin, std::string& error) : plugin(plugin) {
        const LV2_URID intType = urids.map(LV2_ATOM__Int), floatType = urids.map(LV2_ATOM__Float);
        // The values point at members: they must outlive the instance.
        options = {
            {LV2_OPTIONS_INSTANCE, 0, urids.map(LV2_BUF_SIZE__minBlockLength), sizeof blockValue,
             intType, &blockValue},
            {LV2_OPTIONS_INSTANCE, 0, urids.map(LV2_BUF_SIZE__maxBlockLength), sizeof blockValue,
             intType, &blockValue},
            {LV2_OPTIONS_INSTANCE, 0, urids.map(LV2_BUF_SIZE__nominalBlockLength),
             sizeof blockValue, intType, &blockValue},
            {LV2_OPTIONS_INSTANCE, 0, urids.map(LV2_PARAMETERS__sampleRate), sizeof rateValue,
             floatType, &rateValue},
            {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr},
        };
        // The feature structs and the handles in them point into this object, so it must stay at
        // one address while the instance lives. main moves only the unique_ptr that holds it,
        // which leaves the object in place.
        map = {&urids, &UridMap::mapCall};
        unmap = {&urids, &UridMap::unmapCall};
        schedule = {this, &Lv2Processor::scheduleWork};
        mapFeature = {LV2_URID__map, &map};
        unmapFeature = {LV2_URID__unmap, &unmap};
        optionsFeature = {LV2_OPTIONS__options, options.data()};
        // These three carry no data; their presence is the promise. run() keeps it by passing the
        // same 512 frames every time, a power of two. A change to blockFrames must keep all three
        // true.
        boundedFeature = {LV2_BUF_SIZE__boundedBlockLength, nullptr};
        fixedFeature = {LV2_BUF_SIZE__fixedBlockLength, nullptr};
        powerOf2Feature = {LV2_BUF_SIZE__powerOf2BlockLength, nullptr};
        scheduleFeature = {LV2_WORKER__schedule, &schedule};
        const LV2_Feature* features[] = {&mapFeature,      &unmapFeature, &optionsFeature,
                                         &boundedFeature,  &fixedFeature, &powerOf2Feature,
                                         &scheduleFeature, nullptr};

        instance = lilv_plugin_instantiate(plugin, sampleRate, features);
        if (instance == nullptr) {
            error = "the plug-in did not instantiate";
            return;
        }
        // Null when the plug-in has no worker interface, so run() and between() test it before
        // use.
        worker = static_cast<const LV2_Worker_Interface*>(
            lilv_instance_get_extension_data(instance, LV2_WORKER__interface));
        if (!connectPorts(world, error)) return;
        lilv_instance_activate(instance);
        active = true;
    }

    // Undoes only what the constructor reached: nothing without an instance, and no deactivation
    // when the ports failed to connect. The instance goes first, while the options, buffers and
    // URI map it points to still exist, since members are destroyed after this body.
    ~Lv2Processor() override {
        if (instance == nullptr) return;
        if (active) lilv_instance_deactivate(instance);
        lilv_instance_free(instance);
    }

    // The input moves through the noise table, so its ports are connected again for each block.
    // connectPorts records at most two of them, which keeps the index inside in[]; a mono plug-in
    // gets the left channel alone.
    void prepare(const float* inL, const float* inR) override {
        const float* in[2] = {inL, inR};
        for (size_t c = 0; c < audioInPorts.size(); ++c)
            lilv_instance_connect_port(instance, audioInPorts[c], const_cast<float*>(in[c]));
        // A size of just the sequence body means no events.
        for (auto& atom : atomIns) resetSequence(atom, sizeof(LV2_Atom_Sequence_Body));
        // For an output the size tells the plug-in how much room it has: 8192 bytes less the
        // 8-byte atom header, 8184. The plug-in overwrites it with what it wrote, so it has to be
        // restored before every block.
        for (auto& atom : atomOuts) resetSequence(atom, atomCapacity - sizeof(LV2_Atom));
    }

    void run() override {
        lilv_instance_run(instance, blockFrames);
        // The worker protocol wants answers after the plug-in's own run call. A job scheduled in
        // block 1 is worked off in between(), and its answer arrives here at the end of block 2.
        if (worker != nullptr && worker->work_response != nullptr) {
            for (const auto& answer : answers)
                worker->work_response(lilv_instance_get_handle(instance), uint32_t(answer.size()),
                                      answer.data());
            answers.clear();
        }
        // Closes the cycle even when there were no answers; the function is optional in the
        // interface.
        if (worker != nullptr && worker->end_run != nullptr)
            worker->end_run(lilv_instance_get_handle(instance));
    }

    const float* left() const override { return audioOut[0].data(); }

    // Performs the jobs that run() collected. Without a worker they are dropped, so that the list
    // cannot grow from block to block.
    void between() override {
        if (worker == nullptr || worker->work == nullptr) {
            jobs.clear();
            return;
        }
        std::vector<std::vector<uint8_t>> pending;
        // The swap gives the loop a list of its own: a job scheduled while these are running lands
        // in the emptied jobs and waits for the next call, instead of disturbing the iteration.
        pending.swap(jobs);
        for (const auto& job : pending)
            worker->work(lilv_instance_get_handle(instance), &Lv2Processor::respond, this,
                         uint32_t(job.size()), job.data());
    }

    bool ready() const { return active; }

private:
    // Called by the plug-in, normally from inside its run call. The bytes are copied because the
    // plug-in may reuse its memory as soon as this returns, while the job waits for between().
    static LV2_Worker_Status scheduleWork(LV2_Worker_Schedule_Handle h, uint32_t size,
                                          const void* data) {
        auto* self = static_cast<Lv2Processor*>(h);
        const auto* bytes = static_cast<const uint8_t*>(data);
        self->jobs.emplace_back(bytes, bytes + size);
        return LV2_WORKER_SUCCESS;
    }
    // The way back: worker code calls this during between(), and the copy waits in answers until
    // the next run() delivers it.
    static LV2_Worker_Status respond(LV2_Worker_Respond_Handle h, uint32_t size, const void* data) {
        auto* self = static_cast<Lv2Processor*>(h);
        const auto* bytes = static_cast<const uint8_t*>(data);
        self->answers.emplace_back(bytes, bytes + size);
        return LV2_WORKER_SUCCESS;
    }

    // The size counts what follows the atom header, not the header itself. Unit 0 means that event
    // times are in frames. Buffers are made of uint64_t because atoms need 8-byte alignment.
    void resetSequence(std::vector<uint64_t>& buffer, uint32_t size) {
        auto* seq = reinterpret_cast<LV2_Atom_Sequence*>(buffer.data());
        seq->atom.size = size;
        seq->atom.type = sequenceType;
        seq->body.unit = 0;
        seq->body.pad = 0;
    }

    // Audio ports: the first two inputs take the left and right noise (a single input, the
    // left; connected anew before each block), the first two outputs are read; control inputs their defaults; atom ports empty
    // sequences; anything else a scratch block.
    bool connectPorts(LilvWorld* world, std::string& error) {
        // These nodes belong to the caller, so they are freed after the loop, before either
        // return.
        LilvNode* audioClass = lilv_new_uri(world, LV2_CORE__AudioPort);
        LilvNode* controlClass = lilv_new_uri(world, LV2_CORE__ControlPort);
        LilvNode* inputClass = lilv_new_uri(world, LV2_CORE__InputPort);
        LilvNode* atomClass = lilv_new_uri(world, LV2_ATOM__AtomPort);
        sequenceType = urids.map(LV2_ATOM__Sequence);
        const uint32_t ports = lilv_plugin_get_num_ports(plugin);
        // Sized in full before the loop, because the plug-in keeps the address of each element.
        // Growing this vector later would leave ports pointing at freed memory.
        controls.assign(ports, 0.0f);
        audioOut.assign(2, std::vector<float>(blockFrames));
        atomIns.reserve(ports);
        atomOuts.reserve(ports);
        scratch.reserve(ports);
        int inputs = 0, outputs = 0;
        for (uint32_t i = 0; i < ports; ++i) {
            const LilvPort* port = lilv_plugin_get_port_by_index(plugin, i);
            const bool input = lilv_port_is_a(plugin, port, inputClass);
            if (lilv_port_is_a(plugin, port, audioClass)) {
                void* buffer = nullptr;
                // Only the port index is kept here; prepare() connects the port before the first
                // run. Inputs past the second fall through to a scratch block, which starts out as
                // silence.
                if (input && inputs < 2) {
                    audioInPorts.push_back(i);
                    ++inputs;
                    continue;
                }
                // The first output found becomes audioOut[0], the one left() reads, and the second
                // audioOut[1]. Further ones still need valid memory to write to, so each gets a
                // scratch block.
                if (!input && outputs < 2)
                    buffer = audioOut[outputs++].data();
                else
                    buffer = scratch.emplace_back(blockFrames).data();
                lilv_instance_connect_port(instance, i, buffer);
            } else if (lilv_port_is_a(plugin, port, controlClass)) {
                if (input) {
                    // Stays null when the port declares no default, and the control then keeps the
                    // 0 it was assigned above. A node that is returned is ours to free.
                    LilvNode* def = nullptr;
                    lilv_port_get_range(plugin, port, &def, nullptr, nullptr);
                    if (def != nullptr) controls[i] = lilv_node_as_float(def);
                    lilv_node_free(def);
                }
                // Output controls are connected too: the plug-in writes its meters or latency
                // there, though nothing reads them.
                lilv_instance_connect_port(instance, i, &controls[i]);
            } else if (lilv_port_is_a(plugin, port, atomClass)) {
                auto& buffer =
                    (input ? atomIns : atomOuts).emplace_back(atomCapacity / sizeof(uint64_t));
                lilv_instance_connect_port(instance, i, buffer.data());
            } else {
                lilv_instance_connect_port(instance, i, scratch.emplace_back(blockFrames).data());
            }
        }
        lilv_node_free(audioClass);
        lilv_node_free(controlClass);
        lilv_node_free(inputClass);
        lilv_node_free(atomClass);
        // One of each is enough, so mono plug-ins pass.
        if (inputs == 0 || outputs == 0) {
            error = "the plug-in has no audio input or output";
            return false;
        }
        return true;
    }

    // Owned by the lilv world, which must therefore outlive this object.
    const LilvPlugin* plugin;
    LilvInstance* instance = nullptr;
    const LV2_Worker_Interface* worker = nullptr;
    bool active = false;
    UridMap urids;
    LV2_URID sequenceType = 0;
    int32_t blockValue = blockFrames;
    float rateValue = static_cast<float>(sampleRate);
    std::vector<LV2_Options_Option> options;
    LV2_URID_Map map{};
    LV2_URID_Unmap unmap{};
    LV2_Worker_Schedule schedule{};
    LV2_Feature mapFeature{}, unmapFeature{}, optionsFeature{}, boundedFeature{}, fixedFeature{},
        powerOf2Feature{}, scheduleFeature{};
    // Indexed by port number, so the slots of ports that are not controls go unused.
    std::vector<float> controls;
    std::vector<uint32_t> audioInPorts;
    std::vector<std::vector<float>> audioOut, scratch;
    std::vector<std::vector<uint64_t>> atomIns, atomOuts;
    // Jobs go from run() to between(), answers from between() back to the next run().
    std::vector<std::vector<uint8_t>> jobs, answers;
};

// ---- Ours through the binary interface -------------------------------------------------------

class ModuleProcessor : public Processor {
public:
    // Leaves effect null on every failure, so ready() is false and main prints the error. The
    // effect is started only once its descriptor and its replacing call are known to exist.
    ModuleProcessor(const std::string& path, std::string& error) {
        std::shared_ptr<PluginLibrary> library = PluginLibrary::open(path, error);
        if (library == nullptr) return;
        effect = std::make_unique<HostedEffect>(library);
        if (effect->descriptor() == nullptr || !effect->canReplace()) {
            error = "the module's main gave no usable effect";
            effect.reset();
            return;
        }
        effect->start(static_cast<float>(sampleRate), blockFrames, 2);
    }

    // Only stores the pointers; run() passes them on with the call itself, so there are no ports
    // to connect.
    void prepare(const float* inL, const float* inR) override {
        inputs[0] = const_cast<float*>(inL);
        inputs[1] = const_cast<float*>(inR);
    }
    void run() override { effect->processReplace(inputs, outputs, blockFrames); }
    const float* left() const override { return outL.data(); }

    bool ready() const { return effect != nullptr; }

private:
    std::unique_ptr<HostedEffect> effect;
    std::vector<float> outL = std::vector<float>(blockFrames),
                       outR = std::vector<float>(blockFrames);
    float* inputs[2] = {nullptr, nullptr};
    // Takes addresses from outL and outR, so it must be declared after them: members are
    // initialised in declaration order.
    float* outputs[2] = {outL.data(), outR.data()};
};

int usage(const char* self) {
    std::fprintf(stderr,
                 "usage: %s [--block=N] lv2 URI NOISE [SECONDS] | [--block=N] module PATH NOISE "
                 "[SECONDS]\n",
                 self);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    const char* self = argv[0];
    if (argc > 1 && std::strncmp(argv[1], "--block=", 8) == 0) {
        char* end = nullptr;
        const long block = std::strtol(argv[1] + 8, &end, 10);
        if (*end != '\0' || block < 1 || block > maxBlockFrames) return usage(self);
        blockFrames = static_cast<int32_t>(block);
        --argc;
        ++argv;
    }
    if (argc < 4 || argc > 5) return usage(self);
    const std::string kind = argv[1];
    Noise noise;
    if (!readNoise(argv[3], noise)) {
        std::fprintf(stderr, "cannot read stereo float noise from %s\n", argv[3]);
        return 1;
    }
    int64_t frames = noise.frames() / blockFrames * blockFrames;
    if (argc == 5) {
        const double seconds = std::atof(argv[4]);
        if (seconds <= 0.0) return usage(self);
        frames =
            std::min<int64_t>(frames, int64_t(seconds * sampleRate) / blockFrames * blockFrames);
    }

    std::string error;
    LilvWorld* world = nullptr;
    std::unique_ptr<Processor> processor;
    if (kind == "lv2") {
        world = lilv_world_new();
        lilv_world_load_all(world);
        LilvNode* uri = lilv_new_uri(world, argv[2]);
        const LilvPlugin* plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), uri);
        lilv_node_free(uri);
        if (plugin == nullptr) {
            error = "no LV2 plug-in " + std::string(argv[2]) + " is installed";
        } else {
            auto lv2 = std::make_unique<Lv2Processor>(world, plugin, error);
            if (lv2->ready()) processor = std::move(lv2);
        }
    } else if (kind == "module") {
        auto module = std::make_unique<ModuleProcessor>(argv[2], error);
        if (module->ready()) processor = std::move(module);
    } else {
        return usage(self);
    }
    if (processor == nullptr) {
        std::fprintf(stderr, "%s: %s\n", argv[2], error.c_str());
        if (world != nullptr) lilv_world_free(world);
        return 1;
    }

    const auto warmUpBlocks = static_cast<int64_t>(warmUpSeconds * sampleRate / blockFrames) + 1;
    for (int64_t b = 0; b < warmUpBlocks; ++b) {
        const int64_t at = (b * blockFrames) % (noise.frames() - blockFrames);
        processor->prepare(&noise.left[at], &noise.right[at]);
        processor->run();
        processor->between();
    }
    // One clock read before the loop and one after: this clock is a system call of about
    // 0.4 us here, which read around every call would add 12 ns a frame at block 32. The
    // loop's own work between the calls (connecting the ports, the worker) is a host's.
    double checksum = 0.0;
    const double start = threadSeconds();
    for (int64_t at = 0; at < frames; at += blockFrames) {
        processor->prepare(&noise.left[at], &noise.right[at]);
        LRM_COLLECT();
        processor->run();
        LRM_COLLECT();
        processor->between();
        checksum += double(processor->left()[0]) + double(processor->left()[blockFrames - 1]);
    }
    const double seconds = threadSeconds() - start;
    std::printf("frames=%lld cpu_seconds=%.6f checksum=%.6g\n", static_cast<long long>(frames),
                seconds, checksum);
    processor.reset();
    if (world != nullptr) lilv_world_free(world);
    return 0;
}
