// The gate on one channel's reverberated signal. Its 88 bytes are part of the program record
// and so of the chunk format: parameters and working state side by side, little-endian.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/EngineTuning.h"
#include "engine/blocks/Flush.h"
#include "engine/blocks/GateRamp.h"
#include "engine/blocks/SampleSteps.h"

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

    // [any; lock held] Closes the gate for this rate.
    void prepare(float rate);
    // [any; lock held] Takes the parameters; a gate that is off passes
    // everything.
    void update(int32_t slowSamples);
    // [audio; lock held] One sample of detection and gain ramp; only
    // called while the gate is on.
    inline void step(double level);
    // [audio; lock held] The decision part of the state, for the
    // kernels that run it in registers, and taking it back.
    GateRamp ramp() const;
    void keep(const GateRamp& ramp);

    bool isOn() const;
    // [any; lock held] The gain step of a closing ramp.
    float closingStep() const;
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
    fastEnv = flushedEnvelope(step::envelope(fastKeep, fastEnv, fastTake, level));
    slowEnv = flushedEnvelope(step::envelope(slowKeep, slowEnv, slowTake, level));
    GateRamp r = ramp();
    r.decide(fastEnv, slowEnv);
    keep(r);
}
