// The "avx512" table: both channels' combs in one 16-lane register (CombPairKernel.h), the
// stages that go across time at 16 lanes, one channel's combs and the small serial stages as
// in "avx2", all in AVX-512's encoding, whose 32 vector registers also hold the comb tiles
// and their settings without spilling.
#if defined(__x86_64__)

#define LRM_LANE_MASKS_SSE2
#include "engine/kernels/CombPairKernel.h"
#include "engine/kernels/LaneKernels.h"

// Every subset named here is one the processor is asked for in avx512Runs.
#define LRM_AVX512 __attribute__((target("avx512f,avx512vl,avx512dq")))

namespace {

// Half a 16-lane register: two channels of eight combs fill one exactly, which is what combsPair
// uses.
constexpr int combLanes = 8;   // one channel's combs
// Sixteen 32-bit floats fill a 512-bit register.
constexpr int timeLanes = 16;  // the stages whose lanes are instants

// The target attribute sits on each wrapper rather than on the whole source, so avx512Runs below
// stays callable on a processor without these subsets. inputAny takes no lane count, unlike the
// bodies that run across time.
LRM_AVX512 void input_avx512(int32_t stages, InputFilters& f, float mix, const float* own,
                             const float* other, float* x, int32_t n) {
    inputAny(stages, f, mix, own, other, x, n);
}

LRM_AVX512 void inputPair_avx512(int32_t stages, InputFilters (&f)[2], float mix,
                                 const float* const own[2], float* const x[2], int32_t n) {
    inputPairAny(stages, f, mix, own, x, n);
}

LRM_AVX512 bool gate_avx512(ChannelGate& g, const float* own, const float* other, float* gains,
                            int32_t n) {
    return gateAny(g, own, other, gains, n);
}

LRM_AVX512 bool gatePair_avx512(ChannelGate (&g)[2], const float* left, const float* right,
                                float* const gains[2], int32_t n) {
    return gatePairAny(g, left, right, gains, n);
}

LRM_AVX512 bool inputGate_avx512(int32_t stages, InputFilters& f, float mix, const float* own,
                                 const float* other, float* x, ChannelGate& g, float* gains,
                                 int32_t n) {
    return inputGateAny(stages, f, mix, own, other, x, g, gains, n);
}

LRM_AVX512 bool inputGatesPair_avx512(int32_t stages, InputFilters (&f)[2], float mix,
                                      const float* const own[2], float* const x[2],
                                      ChannelGate (&g)[2], float* const gains[2], int32_t n) {
    return inputGatesPairAny(stages, f, mix, own, x, g, gains, n);
}

LRM_AVX512 const float* preDelay_avx512(PreDelayLine& p, const float* x, float* spare, int32_t n) {
    return preDelayBody<timeLanes>(p, x, spare, n);
}

// The lanes are not const here: the kernel moves their cursors and stores on itself, so
// consecutive pieces need no step between them.
LRM_AVX512 void combs_avx512(CombLanes& c, const float* input, float gain, float* sum, int32_t n) {
    combsBody<combLanes>(c, input, gain, sum, n);
}

// The pre-delay goes first because the combs read its output, which may lie inside the delay line
// itself and holds only until that line is next written. That output is unscaled, so gain is
// applied once, by the combs.
LRM_AVX512 const float* preDelayCombs_avx512(PreDelayLine& p, const float* x, float gain,
                                             float* spare, CombLanes& c, float* sum, int32_t n) {
    const float* delayed = preDelayBody<timeLanes>(p, x, spare, n);
    combsBody<combLanes>(c, delayed, gain, sum, n);
    return delayed;
}

// Tables made by LRM_KERNEL_TABLE leave this entry null, so a caller has to test the pointer and
// otherwise run combs once per channel.
LRM_AVX512 void combsPair_avx512(CombLanes (&c)[2], const float* const input[2], float gain,
                                 float* const sum[2], int32_t n) {
    combPairAny(c, input, gain, sum, n);
}

// The lanes are const, so the kernel cannot record its progress: the caller has to call
// advanceBy(n) afterwards. Without it, a second piece of 64 samples would start again at
// reads[k][0] instead of reads[k][64]. The same goes for allpassesMix.
LRM_AVX512 void allpasses_avx512(const AllpassLanes& a, float* acc, int32_t n) {
    allpassesBody<timeLanes>(a, acc, n);
}

LRM_AVX512 bool allpassesMix_avx512(const AllpassLanes& a, const WetMix& m, bool replacing,
                                    int32_t n) {
    return allpassesMixAny<timeLanes>(a, m, replacing, n);
}

LRM_AVX512 bool mixWet_avx512(const WetMix& m, bool replacing, int32_t n) {
    return mixWetAny<timeLanes>(m, replacing, n);
}

LRM_AVX512 bool copyChecked_avx512(float* to, const float* from, int32_t n) {
    return copyCheckedBody<timeLanes>(to, from, n);
}

// An int rather than a bool, so that one call can tell which of the two channels holds the bad
// sample.
LRM_AVX512 int copyCheckedPair_avx512(float* const to[2], const float* const from[2], int32_t n) {
    return copyCheckedPairBody<timeLanes>(to, from, n);
}

LRM_AVX512 void scale_avx512(float* to, const float* from, float gain, int32_t n) {
    scaleBody<timeLanes>(to, from, gain, n);
}

}  // namespace

// This table is written out by hand, so it repeats the check LRM_KERNEL_TABLE makes. A tile of 8
// samples begun on a line's last sample reaches 7 past its end, which the guard must hold.
static_assert(combLanes <= DelayLine::guard, "a tile crosses a line's end by its guard only");

// Must ask for each subset LRM_AVX512 names: a processor with avx512f but not avx512vl would
// otherwise be given the table and could stop on an illegal instruction. A subset added to the
// macro has to be added here too.
bool kernels::avx512Runs() {
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
           __builtin_cpu_supports("avx512dq");
}

// Designated initialisers must follow the order in which KernelTable declares its members. An
// entry left out still compiles and is null, so a new kernel needs its line here as well as in
// LRM_KERNEL_TABLE.
const KernelTable kernels::avx512{.name = "avx512",
                                  .input = input_avx512,
                                  .inputPair = inputPair_avx512,
                                  .gate = gate_avx512,
                                  .gatePair = gatePair_avx512,
                                  .inputGate = inputGate_avx512,
                                  .inputGatesPair = inputGatesPair_avx512,
                                  .preDelay = preDelay_avx512,
                                  .combs = combs_avx512,
                                  .preDelayCombs = preDelayCombs_avx512,
                                  .allpasses = allpasses_avx512,
                                  .allpassesMix = allpassesMix_avx512,
                                  .mixWet = mixWet_avx512,
                                  .copyChecked = copyChecked_avx512,
                                  .copyCheckedPair = copyCheckedPair_avx512,
                                  .scale = scale_avx512,
                                  .combsPair = combsPair_avx512};

#endif
