// The reverberation of one effect instance: the current program (the record part, which the
// parameter operations read and write directly) plus the delay lines, filters and gates of
// two channels. Set-up allocates; processing never does. Every operation expects the
// effect's lock to be held by its caller; the engine has none of its own.
//
// Bad values never reach the sound: a field outside its range or NaN (normalized values
// beyond 0..1, foreign chunks) is limited where the engine uses it (the limits are in
// EngineTuning.h) while the record keeps what it was given; rates of 0, below or NaN are
// taken as 44100 Hz; NaN or infinite input samples are taken as silence.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/blocks/AllpassFilter.h"
#include "engine/blocks/BiquadFilter.h"
#include "engine/blocks/CombFilter.h"
#include "engine/EngineTuning.h"
#include "engine/blocks/InputFilters.h"
#include "engine/kernels/KernelTable.h"
#include "engine/blocks/PreDelayLine.h"
#include "engine/ProgramRecord.h"

class ReverbEngine : public ProgramRecord {
public:
    // [any, not yet shared; no lock] Factory program 0, no channels, 44100 Hz,
    // no buffers.
    ReverbEngine();
    ReverbEngine(const ReverbEngine&) = delete;
    ReverbEngine& operator=(const ReverbEngine&) = delete;
    ~ReverbEngine() = default;

    // [any; lock held] Switch-on: the channel count (0..2), the
    // rate (sizes every line, closes the gates, sets the filters), the program's settings,
    // and silence in every memory.
    void start(float sampleRate, int32_t channels);

    // [any; lock held] After any change of the record's fields:
    // sizes the combs for the room, sets feedback, damping, pre-delay, gates and filters, and
    // plans the blocks (processing reads the fields only through this). Lines keep their
    // content.
    void recalculate();
    // [any; lock held] Silences every delay line and filter memory.
    void clearMemory();
    // [any; lock held] copyParameters from source, then recalculate.
    void loadProgram(const ProgramRecord& source);

    // [audio, active; lock held] Reads inputs[0] (and inputs[1] in
    // stereo), writes outputs[i] for each processed channel; with one channel and outputCount
    // 2 the channel's result goes to outputs[1] as well. replacing: output = dry + wet;
    // otherwise the wet part is added to what the output holds. Inputs and outputs may share
    // buffers in any way; null buffers are skipped; null inputs and NaN or infinite samples
    // read as silence.
    void processBlock(const float* const* inputs, float* const* outputs, int32_t sampleFrames,
                      bool replacing, int32_t outputCount);

    // [any; lock held] Inspection for tests and tools.
    int32_t channels() const { return channelCount; }
    float rate() const { return sampleRate; }
    bool isReady() const { return ready; }
    const CombFilter& comb(int32_t channel, int32_t k) const;
    const AllpassFilter& allpass(int32_t channel, int32_t k) const;
    const PreDelayLine& preDelay(int32_t channel) const { return preDelays[channel]; }
    const BiquadFilter& lowPass(int32_t channel) const { return filters[channel].lowPass; }
    const BiquadFilter& highPass(int32_t channel) const { return filters[channel].highPass; }

    // [any; no lock] The vector code this processor runs best: "avx512", "avx2",
    // "sse2" or "portable" (see KernelTable).
    static const char* simdVariant() { return KernelTable::best().name; }
    // [any; lock held] The variant this engine runs.
    const char* kernelVariant() const { return kernels->name; }
    // [any; lock held] Benchmarks and tests only: runs the named
    // variant from now on, to measure it or hold it to the same sound. False (nothing
    // changes) when this processor cannot run it.
    bool useKernels(const char* variant);

private:
    // Decided per channel at each change of the settings; nothing here changes inside a block.
    struct ChannelSettings {
        int32_t inputStages;  // InputStages bits
        bool gateOn;
        // Whether the filters' and the gate's state need the look for NaN and infinity after
        // a piece: only stages that run can turn so, and one that was so when the settings
        // changed is looked at until the channel starts again.
        bool checkState;
        float dry;
        float wet;
    };
    // Decided at each change of the settings (recalculate), mirrorMono once per block.
    struct BlockPlan {
        ChannelSettings channel[tuning::channelMax];
        bool stereo;
        float mix;        // the stereo mix, as the cross-feed takes it
        float inputGain;  // into the pre-delay
        // Whether any channel runs a gate or an input stage.
        bool inputWork;
        // In stereo with the same stages on in both channels (as the parameters always set
        // them), both channels' cross-feed and filters run together in vector lanes.
        bool pairedInput;
        // In stereo both gates hear the same level, so two that are on run side by side.
        bool pairedGates;
        // In stereo, where the kernels run both channels' combs at once and the lines are
        // long enough for it to pay.
        bool pairedCombs;
        // One channel and a second output of its own: the result goes to both.
        bool mirrorMono;
        // No piece is longer than a piece's buffers nor the pre-delay's longest delay (its line
        // holds a piece more than that).
        int32_t pieceLimit;
    };
    // One piece's buffers inside the scratch memory, one per channel of each: the inputs'
    // snapshot, the filtered inputs, the gate gains, the tanks' input where the pre-delay's
    // line cannot give it in one run, and the tanks' wet parts.
    struct Work {
        float* snapshot[tuning::channelMax] = {};
        float* x[tuning::channelMax] = {};
        float* gains[tuning::channelMax] = {};
        float* combIn[tuning::channelMax] = {};
        float* wet[tuning::channelMax] = {};

        Work() = default;
        explicit Work(float* base);
    };

    void prepare(float sampleRate);
    void refreshReady();
    void takeTanks();
    void giveBackTanks() const;

    void planSettings();
    template <int32_t channels>
    void processPiece(const BlockPlan& plan, const float* const* inputs, float* const* outputs,
                      int32_t start, int32_t frames, bool replacing, int32_t outputCount);
    template <int32_t channels>
    void takeInputs(const float* const* inputs, int32_t start, int32_t frames);
    bool mixOutputs(int32_t channel, const BlockPlan& plan, float* const* outputs, int32_t start,
                    int32_t frames, bool replacing, int32_t outputCount, bool perSample);
    WetMix wetMixOf(int32_t channel, const BlockPlan& plan, bool perSample, bool keepWet) const;
    float* soleOutput(int32_t channel, const BlockPlan& plan, float* const* outputs, int32_t start,
                      int32_t outputCount) const;
    void runCombs(int32_t channel, const float* combIn, float gain, float* sum, int32_t frames);
    void runCombPair(const float* const combIn[2], float gain, float* const sum[2], int32_t frames);
    bool skipSilentCombs(int32_t channel, const float* combIn, float* sum, int32_t frames);
    void keepCombs(int32_t channel, const float* combIn, int32_t frames);
    bool runAllpassesMix(int32_t channel, const WetMix& mix, bool replacing, int32_t frames);
    void recoverIfNonFinite(int32_t channel, bool wetNonFinite);
    void silenceChannel(int32_t channel);
    void writeDryOnly(const float* const* inputs, float* const* outputs, int32_t sampleFrames,
                      bool replacing, int32_t outputCount);

    int32_t channelCount = 0;
    float sampleRate = tuning::defaultSampleRate;
    // mutable: the cursors and stores a kernel moved on reach the combs and all-passes only
    // when something looks at them (giveBackTanks), not after every piece.
    mutable CombFilter combs[tuning::channelMax * tuning::combCount];
    mutable AllpassFilter allpasses[tuning::channelMax * tuning::allpassCount];
    PreDelayLine preDelays[tuning::channelMax];
    InputFilters filters[tuning::channelMax];
    // Per channel, whether its combs are known to be in exact silence: every line and store
    // +0.0, so that a silent piece needs no combs run.
    bool combsSilent[tuning::channelMax] = {false, false};
    // Per channel, the combs as the kernels take them, gathered again after every change of
    // the combs outside processing (takeTanks); the combs are behind them while combsBehind
    // says so, and giveBackTanks brings them up to date before anything else reads or
    // changes them.
    CombLanes tanks[tuning::channelMax]{};
    mutable bool combsBehind[tuning::channelMax] = {false, false};
    // Per channel, the all-passes as the kernels take them, taken and given back with the
    // combs' lanes; a call moves only their count of samples run on.
    mutable AllpassLanes allpassLanes[tuning::channelMax]{};
    // Per channel, whether a store in its lanes is a NaN or an infinity: looked at whenever
    // the stores change (after a comb kernel, on taking the combs), read after the mix.
    bool storesNonFinite[tuning::channelMax] = {false, false};
    BlockPlan plan{};
    // Per channel, its mix into a sole output as the settings make it; a piece names the
    // gate's gains and the output.
    WetMix soleMixes[tuning::channelMax]{};

    // Snapshot of the inputs and one channel's intermediate signals, one piece at a time.
    std::unique_ptr<float[]> scratch;
    Work work;
    const KernelTable* kernels = &KernelTable::best();
    bool ready = false;  // every line in use has memory
};
