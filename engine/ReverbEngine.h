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

#include "engine/AllpassFilter.h"
#include "engine/BiquadFilter.h"
#include "engine/CombFilter.h"
#include "engine/EngineTuning.h"
#include "engine/PreDelayLine.h"
#include "engine/ProgramRecord.h"
#include "engine/TankKernels.h"

class ReverbEngine : public ProgramRecord {
public:
    // [any thread; not yet shared, so no lock] Factory program 0, no channels, 44100 Hz,
    // no buffers.
    ReverbEngine();
    ReverbEngine(const ReverbEngine&) = delete;
    ReverbEngine& operator=(const ReverbEngine&) = delete;
    ~ReverbEngine() = default;

    // [any thread; caller holds the effect's lock] Switch-on: sets the channel count (0..2),
    // then prepares for the rate (sizes the all-pass and pre-delay lines, reserves the combs'
    // memory for the largest room, closes the gates, sets the filters, clears memory). The
    // caller then runs recalculate() and clearMemory().
    void prepare(float sampleRate, int32_t channels);
    // [any thread; caller holds the effect's lock] The rate set-up alone, for the channels set.
    void prepare(float sampleRate);
    // [any thread; caller holds the effect's lock] Channels processed from now on, 0..2.
    void setChannelCount(int32_t channels);

    // [any thread; caller holds the effect's lock] After any change of the record's fields:
    // sizes the combs for the room, sets feedback, damping, pre-delay, gates and filters.
    // Lines keep their content.
    void recalculate();
    // [any thread; caller holds the effect's lock] Silences every delay line and filter memory.
    void clearMemory();
    // [any thread; caller holds the effect's lock] copyParameters from source, then recalculate.
    void loadProgram(const ProgramRecord& source);

    // [audio thread; caller holds the effect's lock] Reads inputs[0] (and inputs[1] in
    // stereo), writes outputs[i] for each processed channel; with one channel and outputCount
    // 2 the channel's result goes to outputs[1] as well. replacing: output = dry + wet;
    // otherwise the wet part is added to what the output holds. Inputs and outputs may share
    // buffers in any way; null buffers are skipped; null inputs and NaN or infinite samples
    // read as silence.
    void processBlock(const float* const* inputs, float* const* outputs, int32_t sampleFrames,
                      bool replacing, int32_t outputCount);

    // [any thread; caller holds the effect's lock] Inspection for tests and tools.
    int32_t channels() const { return channelCount; }
    float rate() const { return sampleRate; }
    bool isReady() const { return ready; }
    const CombFilter& comb(int32_t channel, int32_t k) const;
    const AllpassFilter& allpass(int32_t channel, int32_t k) const;
    const PreDelayLine& preDelay(int32_t channel) const { return preDelays[channel]; }
    const BiquadFilter& lowPass(int32_t channel) const { return filters[channel]; }
    const BiquadFilter& highPass(int32_t channel) const { return filters[2 + channel]; }

    // [any thread; no lock] The vector width the tank runs at on this processor: "avx2" or
    // "sse2".
    static const char* simdVariant() { return TankKernels::best().name; }
    // [any thread; caller holds the effect's lock] The variant this engine runs; tests switch
    // to the baseline to hold it to the same sound.
    const char* kernelVariant() const { return kernels->name; }
    void useBaselineKernels() { kernels = &TankKernels::baseline(); }

    struct ChannelSettings;  // decided once per block and channel

private:

    void refreshReady();
    struct Work;

    void processPiece(int32_t channel, const ChannelSettings& settings, const float* own,
                      const float* other, const Work& work, int32_t frames, bool inputDone,
                      bool gateDone);
    void filterBothChannels(int32_t stages, float mix, const float* const own[2],
                            const Work& work, int32_t frames);
    void runPreDelay(int32_t channel, const float* x, float gain, float* combIn, int32_t frames);
    void runCombs(int32_t channel, const float* combIn, float* sum, int32_t frames);
    void runAllpasses(int32_t channel, float* acc, int32_t frames);
    void recoverIfNonFinite(int32_t channel, bool wetNonFinite);
    void silenceChannel(int32_t channel);
    void writeDryOnly(const float* const* inputs, float* const* outputs, int32_t sampleFrames,
                      bool replacing, int32_t outputCount);

    int32_t channelCount = 0;
    float sampleRate = tuning::defaultSampleRate;
    CombFilter combs[tuning::channelMax * tuning::combCount];
    AllpassFilter allpasses[tuning::channelMax * tuning::allpassCount];
    PreDelayLine preDelays[tuning::channelMax];
    BiquadFilter filters[4] = {BiquadFilter(FilterKind::LowPass), BiquadFilter(FilterKind::LowPass),
                               BiquadFilter(FilterKind::HighPass),
                               BiquadFilter(FilterKind::HighPass)};

    // Snapshot of the inputs and one channel's intermediate signals, one piece at a time.
    std::unique_ptr<float[]> scratch;
    const TankKernels* kernels = &TankKernels::best();
    bool ready = false;  // every line in use has memory
};
