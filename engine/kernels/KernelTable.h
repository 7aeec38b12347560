// The engine's vector code: one table per variant naming every stage the engine runs over a
// piece, chosen once. On x86-64 the processor picks at run time between "avx512" (16 lanes:
// both channels' combs in one register), "avx2" (8 lanes) and "sse2" (4 lanes, which every
// x86-64 processor has); elsewhere the "portable" table, plain
// C++ on the compiler's generic vectors, is the only one. Every table gives the same bits as
// the one-sample steps of the blocks (CombFilter, AllpassFilter, PreDelayLine, BiquadFilter,
// ChannelGate): those steps are the kernels' oracle, to which tests/engine/KernelOracleTest.cpp
// holds every table sample by sample. The bodies are in LaneKernels.h and the stage headers
// it includes; a table's source wraps them with LRM_KERNEL_TABLE.
#pragma once

#include <cstdint>
#include <span>

#include "engine/blocks/AllpassFilter.h"
#include "engine/blocks/ChannelGate.h"
#include "engine/blocks/CombFilter.h"
#include "engine/EngineTuning.h"
#include "engine/blocks/InputFilters.h"
#include "engine/blocks/PreDelayLine.h"

// Delay lines as a kernel runs them: each line's samples, length and cursor. The kernel moves
// the cursors on; every line has DelayLine::guard samples of room past its end.
template <int32_t N> struct LineSet {
    float* base[N];
    int32_t length[N];
    int32_t cursor[N];
    int32_t shortest;  // the least of the lengths
};

// The eight combs of one channel as the kernels see them: their lines and the loop settings.
// The store values go in and come back out. The engine keeps one per channel from one change
// of its combs to the next, so that a processing call gathers nothing.
struct CombLanes {
    LineSet<tuning::combCount> lines;
    float feedback[tuning::combCount];
    float damp1[tuning::combCount];
    float damp2[tuning::combCount];
    float store[tuning::combCount];
    // The bound of the flush decision on each comb's stores: smallestSureTerm / feedback.
    float tinyStore[tuning::combCount];
    // The bound of the flush decision on the line samples a tile reads: the largest of the
    // combs' smallestSureTerm / |damp2| (a damp2 of 0 makes it infinite).
    float sureRead;
    // A sum with one term of this magnitude or more is normal whatever the other term.
    static constexpr float smallestSureTerm = 0x1p-102f;
    // The widest vector any table runs, in floats.
    static constexpr int32_t widest = 16;
    // Comb k's feedback and the reads' bound repeated across the widest vector, so that a
    // kernel loads them as they are.
    alignas(64) float feedbackLanes[tuning::combCount][widest];
    alignas(64) float sureReadLanes[widest];

    CombLanes() = default;
    // [any; lock held] The lanes of tank[0] to tank[7], and what
    // a kernel moved on (cursors and stores) given back to them.
    explicit CombLanes(CombFilter* tank) { take(tank); }
    void take(CombFilter* tank);
    void giveBack(CombFilter* tank) const {
        for (int32_t k = 0; k < tuning::combCount; ++k) {
            tank[k].line.seek(lines.cursor[k]);
            tank[k].filterStore = store[k];
        }
    }
};

// The four all-passes of one channel as the kernels run them: where each straight line was read
// and written when the lanes were taken, how far the kernels have run since, how far they may
// run before a line must slide, the shortest line's length and the feedbacks. The engine keeps
// one per channel from one change of its all-passes to the next, so that a processing call
// gathers nothing; a kernel reads sample t of its piece at reads[k][done + t].
struct AllpassLanes {
    const float* reads[tuning::allpassCount];
    float* writes[tuning::allpassCount];
    int32_t done = 0;  // samples run since the lanes were taken or given back
    int32_t room = 0;  // samples the lines hold past `done` and the start of the run, at least
    int32_t shortest = 0;
    float feedback[tuning::allpassCount];

    AllpassLanes() = default;
    // [any; lock held] The lanes of chain[0] to chain[3] as their lines stand.
    explicit AllpassLanes(AllpassFilter* chain) { take(chain); }
    void take(AllpassFilter* chain);
    // [audio; lock held] Before a piece of n samples (at most a piece): the lines slide where
    // one has no room left for it, which happens once in many pieces.
    void roomFor(AllpassFilter* chain, int32_t n) {
        if (done + n > room) slide(chain, n);
    }
    // [audio; lock held] After a kernel ran n samples.
    void advanceBy(int32_t n) { done += n; }
    // [any; lock held] The lines moved on by what the kernels ran; the lanes stay as good.
    void giveBack(AllpassFilter* chain);

private:
    void slide(AllpassFilter* chain, int32_t n);
};

// The last stage of a channel: the tank's output through the gate and the wet gain into a
// host buffer. gains is null when the gate's gain stays fixed (then gain holds it).
struct WetMix {
    float* acc;          // the tank's output in, the wet part out when keepWet
    const float* gains;  // the gate's gain per sample, or null
    float gain;
    float wet;
    float dry;
    const float* own;  // the channel's input (replacing only)
    float* out;
    bool keepWet;  // whether acc must hold the wet part afterwards
};

// Which of the input stages run: cross-feed, high-pass, low-pass.
enum InputStages : int32_t { stageCross = 1, stageHighPass = 2, stageLowPass = 4 };

struct KernelTable {
    const char* name;  // "avx512", "avx2", "sse2" or "portable"

    // Every entry: [audio thread; caller holds the effect's lock].
    // One channel's cross-feed and filters over n samples: x[t] from own[t] (plus mix x
    // other[t] when cross-feeding), through the stages named in `stages`.
    void (*input)(int32_t stages, InputFilters& filters, float mix, const float* own,
                  const float* other, float* x, int32_t n);
    // Both channels' input stages side by side, the same stages in each.
    void (*inputPair)(int32_t stages, InputFilters (&filters)[2], float mix,
                      const float* const own[2], float* const x[2], int32_t n);
    // One gate over n samples; it hears |own| + |other| (|own| alone when other is null).
    // True when its gain may have moved: then gains[t] holds the gain after sample t. False
    // when it stayed as it was: nothing is written, the gate's gain is that of every sample.
    bool (*gate)(ChannelGate& gate, const float* own, const float* other, float* gains, int32_t n);
    // Both gates of a stereo pair, which hear the same level |left| + |right|; gains[c] for
    // gate c, under the same rule.
    bool (*gatePair)(ChannelGate (&gates)[2], const float* left, const float* right,
                     float* const gains[2], int32_t n);
    // input, then gate over own and other, in one call: the same state, outputs and gains as
    // the two one after the other, and gate's answer.
    bool (*inputGate)(int32_t stages, InputFilters& filters, float mix, const float* own,
                      const float* other, float* x, ChannelGate& gate, float* gains, int32_t n);
    // inputPair over own into x and gatePair over own[0] and own[1], in one call: the same
    // states, outputs and gains as the two one after the other, and gatePair's answer.
    bool (*inputGatesPair)(int32_t stages, InputFilters (&filters)[2], float mix,
                           const float* const own[2], float* const x[2], ChannelGate (&gates)[2],
                           float* const gains[2], int32_t n);
    // The pre-delay over a piece of n samples (at most a piece): x[t] goes in, and the
    // answer is where the line's n outputs lie, unscaled (the combs take the gain), until the
    // line is next written: in the line, or copied into spare (n samples) where they meet its
    // end.
    const float* (*preDelay)(PreDelayLine& pre, const float* x, float* spare, int32_t n);
    // n samples of all eight combs, each fed input[t] x gain; sum[t] = their outputs added in
    // comb order.
    void (*combs)(CombLanes& lanes, const float* input, float gain, float* sum, int32_t n);
    // preDelay, then combs from its outputs into sum, in one call; answers what preDelay does.
    const float* (*preDelayCombs)(PreDelayLine& pre, const float* x, float gain, float* spare,
                                  CombLanes& lanes, float* sum, int32_t n);
    // n samples of the four all-passes in series, acc filtered in place.
    void (*allpasses)(const AllpassLanes& lanes, float* acc, int32_t n);
    // allpasses over mix.acc, then mixWet, in one call: in one loop, acc left as it was
    // unless keepWet.
    bool (*allpassesMix)(const AllpassLanes& lanes, const WetMix& mix, bool replacing, int32_t n);
    // n samples of wet = (acc x gain) x wet, stored back into acc when keepWet, and
    // out = dry x own + wet (replacing) or out + wet (adding). Answers whether any wet sample
    // is a NaN or an infinity.
    bool (*mixWet)(const WetMix& mix, bool replacing, int32_t n);
    // Copies n samples; answers whether any is a NaN or an infinity.
    bool (*copyChecked)(float* to, const float* from, int32_t n);
    // Both channels' copies in one loop: answers bit 1 where the first channel's copy holds a
    // NaN or an infinity, bit 2 where the second's does.
    int (*copyCheckedPair)(float* const to[2], const float* const from[2], int32_t n);
    // to[t] = from[t] x gain for n samples.
    void (*scale)(float* to, const float* from, float gain, int32_t n);
    // Both channels' combs at once, as combs does for each: lanes[c] fed input[c] x gain into
    // sum[c]. Null where the table runs the channels one after the other.
    void (*combsPair)(CombLanes (&lanes)[2], const float* const input[2], float gain,
                      float* const sum[2], int32_t n) = nullptr;

    // [any; no lock] The widest table this processor runs, chosen on the first call.
    static const KernelTable& best();
    // [any; no lock] Every table this processor runs, the best first.
    static std::span<const KernelTable* const> available();
    // [any; no lock] The table of that name if this processor runs it, else null.
    // For benchmarks and tests, which hold every variant to the same sound.
    static const KernelTable* named(const char* name);
};

// The tables themselves, each defined where its code is compiled; the x86 ones exist only in
// x86-64 builds.
namespace kernels {
extern const KernelTable portable;
#if defined(__x86_64__)
extern const KernelTable sse2;
extern const KernelTable avx2;
extern const KernelTable avx512;
// [any; no lock] Whether this processor runs the avx512 table: every AVX-512 subset
// its code is compiled for.
bool avx512Runs();
#endif
}  // namespace kernels
