// The gate on one channel's reverberated signal. Its 88 bytes are part of the program record
// and so of the chunk format: parameters and working state side by side, little-endian.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/EngineTuning.h"
#include "engine/Flush.h"

struct ChannelGate {
    double fastEnv;   // input level envelope, 1 ms time constant
    double fastKeep;  // e^(-1/n), n samples per millisecond
    double fastTake;  // 1 - fastKeep
    double slowEnv;   // input level envelope, sensitivity time constant
    double slowKeep;
    double slowTake;
    float gain;      // gain applied to the reverberated signal, 0..1
    float gainStep;  // added to gain per sample while ramping
    uint8_t isOpen;
    uint8_t isRamping;
    uint8_t padding0[2];
    float sampleRate;      // rate the block was prepared for
    float gateOn;          // normalized; on at 0.5 or more
    float fadeOutMs;       // closing ramp, 0..200 ms
    float sensitivityMs;   // slow envelope time constant, 1..100 ms
    float closeThreshold;  // slowEnv below this closes the gate
    float openThreshold;   // fastEnv above this opens the gate
    uint8_t padding1[4];

    // [any thread; caller holds the effect's lock] Closes the gate for this rate.
    void prepare(float rate);
    // [any thread; caller holds the effect's lock] Takes the parameters; a gate that is off passes
    // everything.
    void update(int32_t slowSamples);
    // [audio thread; caller holds the effect's lock] One sample of detection and gain ramp; only
    // called while the gate is on.
    inline void step(double level);
    // [audio thread; caller holds the effect's lock] step() over a run of frames, with the
    // level |own| + |other| of each; gains[j] receives the gain after frame j. The same
    // numbers as step(), with the working state held in registers.
    void run(const float* own, const float* other, float* gains, int32_t frames);
    // [audio thread; caller holds the effect's lock] run() in AVX2's encoding, for processors
    // that have it (fewer register copies on the serial chain; the same numbers).
    void runAvx2(const float* own, const float* other, float* gains, int32_t frames);

    bool isOn() const;
    // [any thread; caller holds the effect's lock] The gain step of a closing ramp.
    float closingStep() const;

private:
    void startClosing();
    [[gnu::always_inline]] inline void runBody(const float* own, const float* other,
                                               float* gains, int32_t frames);
};

static_assert(sizeof(ChannelGate) == 88);
static_assert(offsetof(ChannelGate, fastEnv) == 0);
static_assert(offsetof(ChannelGate, fastKeep) == 8);
static_assert(offsetof(ChannelGate, fastTake) == 16);
static_assert(offsetof(ChannelGate, slowEnv) == 24);
static_assert(offsetof(ChannelGate, slowKeep) == 32);
static_assert(offsetof(ChannelGate, slowTake) == 40);
static_assert(offsetof(ChannelGate, gain) == 48);
static_assert(offsetof(ChannelGate, gainStep) == 52);
static_assert(offsetof(ChannelGate, isOpen) == 56);
static_assert(offsetof(ChannelGate, isRamping) == 57);
static_assert(offsetof(ChannelGate, sampleRate) == 60);
static_assert(offsetof(ChannelGate, gateOn) == 64);
static_assert(offsetof(ChannelGate, fadeOutMs) == 68);
static_assert(offsetof(ChannelGate, sensitivityMs) == 72);
static_assert(offsetof(ChannelGate, closeThreshold) == 76);
static_assert(offsetof(ChannelGate, openThreshold) == 80);

inline void ChannelGate::step(double level) {
    fastEnv = flushedEnvelope(fastKeep * fastEnv + fastTake * level);
    if (fastEnv > openThreshold && isOpen == 0) {
        isOpen = 1;
        isRamping = 1;
        gainStep = 1.0f / (sampleRate * tuning::perMilli);  // open in one millisecond
    }
    slowEnv = flushedEnvelope(slowKeep * slowEnv + slowTake * level);
    if (slowEnv < closeThreshold && isOpen == 1) startClosing();
    if (isRamping) {
        gain = gain + gainStep;
        if (isOpen == 1 && gain > 1.0f) {
            gain = 1.0f;
            gainStep = 0.0f;
            isRamping = 0;
        }
        if (isOpen == 0 && gain < 0.0f) {
            gain = 0.0f;
            gainStep = 0.0f;
            isRamping = 0;
        }
    }
}
