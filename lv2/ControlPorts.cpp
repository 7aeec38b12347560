/*
 * Converts between control values in user units and the fields of a program record, and holds the
 * tables that describe the ports. Storing applies the unit formula and writes the field. Reading
 * applies the inverse formula, then tests the result by storing it into a copy of the record, and
 * searches neighbouring floats when rounding lost the exact field. A change to one direction
 * therefore has to be matched in the other.
 */
#include "lv2/ControlPorts.h"

#include <bit>
#include <cmath>

namespace {

// Percent controls are 100 times the binary plug-in's normalized value; Damping's 100 % is
// the field's 0.8.
constexpr double perPercent = 0.01;
constexpr double decibelsPerDecade = 20.0;
// decaySeconds = -60 / (20 log10 d) * factor, so log10 d = -3 * factor / seconds.
constexpr double decayExponent = -3.0 * decaySecondsFactor;
// How far from the plain conversion the search for an exact control value looks, in float
// steps either way.
constexpr int exactSearchSteps = 256;

// Both channels' gates get the same value; fieldOf relies on this when it reads only the first.
void storeGates(ProgramRecord& record, float ChannelGate::*field, float v) {
    record.gates[0].*field = v;
    record.gates[1].*field = v;
}

// An amplitude of 0.1 gives -20 dB and 1 gives 0 dB; 0 gives minus infinity, which controlValueOf
// passes on without a search.
float decibelsOf(double amplitude) {
    return static_cast<float>(decibelsPerDecade * std::log10(amplitude));
}

ControlPortInfo makeInfo(const char* symbol, const char* unit, const char* comment, float minimum,
                         float maximum, bool logarithmic = false, bool toggled = false) {
    return {symbol, unit, comment, minimum, maximum, logarithmic, toggled};
}

// The entries have to stand in the order of the parameter numbers, because controlPort uses the
// number directly as the index.
struct ControlTable {
    ControlPortInfo ports[parameterCountTotal];

    ControlTable()
        : ports{
              makeInfo("pre_delay", "ms", "Delay before the reverberation starts", 0.0f,
                       preDelayRangeMs),
              makeInfo("hpf", "hz", "High-pass filter before the reverberation; 20 Hz is off",
                       highPassLowHz, highPassHighHz, true),
              makeInfo("lpf", "hz", "Low-pass filter before the reverberation; 20 kHz is off",
                       lowPassLowHz, lowPassHighHz, true),
              makeInfo("room_size", nullptr, "Factor on the lengths of the room's echoes",
                       roomSizeMinimum, roomSizeMinimum + roomSizeSpan),
              makeInfo("decay", "s", "Time the reverberation takes to fall by 60 dB",
                       static_cast<float>(decaySecondsOf(decayBottom)),
                       static_cast<float>(decaySecondsOf(decayTop)), true),
              makeInfo("damping", "pc", "How much faster the highs of the tail die away", 0.0f,
                       100.0f),
              makeInfo("gate", nullptr, "Gate on the reverberation", 0.0f, 1.0f, false, true),
              makeInfo("sensitivity", "ms", "How fast the gate follows the input level",
                       sensitivityAtZero * sensitivityRangeMs, sensitivityRangeMs),
              makeInfo("threshold", "db",
                       "Input level that opens the gate; below half of it the gate closes",
                       decibelsOf(thresholdBottom), decibelsOf(thresholdTop)),
              makeInfo("fade_out", "ms", "Length of the gate's closing fade", 0.0f, fadeOutRangeMs),
              makeInfo("stereo_mix", "pc", "Share of the other input fed into each channel", 0.0f,
                       100.0f),
              makeInfo("wet_dry", "pc",
                       "Balance of dry and reverberated sound: 0 % all wet, 100 % all dry", 0.0f,
                       100.0f),
          } {}
};

// The field a control stands for; the gate's four read the first gate block.
float fieldOf(const ProgramRecord& record, int32_t parameter) {
    const ChannelGate& gate = record.gates[0];
    switch (parameter) {
    case paramPreDelay: return record.preDelayMs;
    case paramHighPass: return record.highPassHz;
    case paramLowPass: return record.lowPassHz;
    case paramRoomSize: return record.roomSize;
    case paramDecay: return record.decay;
    case paramDamping: return record.damping;
    case paramGate: return gate.gateOn;
    case paramSensitivity: return gate.sensitivityMs;
    case paramThreshold: return gate.openThreshold;
    case paramFadeOut: return gate.fadeOutMs;
    case paramStereoMix: return record.stereoMix;
    case paramWetDry: return record.wetDry;
    default: return 0.0f;
    }
}

// The control value of a field by the plain conversion into the control's unit.
float plainControlValue(const ProgramRecord& record, int32_t parameter) {
    const double v = fieldOf(record, parameter);
    switch (parameter) {
    // The field holds a decay factor, not a time, so it goes through decaySecondsOf;
    // storeControlValue holds the inverse.
    case paramDecay: return static_cast<float>(decaySecondsOf(static_cast<float>(v)));
    case paramDamping:
        return static_cast<float>(normalizedFromDamping(static_cast<float>(v)) / perPercent);
    case paramThreshold: return decibelsOf(v);
    case paramStereoMix:
    case paramWetDry: return static_cast<float>(v / perPercent);
    default: return static_cast<float>(v);
    }
}

bool storesExactly(const ProgramRecord& record, int32_t parameter, float value) {
    // The trial store goes into a copy, so the caller's record stays untouched.
    ProgramRecord probe(record);
    storeControlValue(probe, parameter, value);
    // Bits are compared, not values: 0.0 and -0.0 count as different, and a NaN that comes back
    // with the same bits counts as exact, though it never equals itself.
    return std::bit_cast<uint32_t>(fieldOf(probe, parameter)) ==
           std::bit_cast<uint32_t>(fieldOf(record, parameter));
}

}  // namespace

// Indexed by PortIndex: entry 2 is portOutputLeft, so the order here must follow that enum.
const AudioPortInfo audioPorts[portFirstControl] = {
    {"in_left", "Left in", true, true},
    {"in_right", "Right in", true, false},
    {"out_left", "Left out", false, true},
    {"out_right", "Right out", false, false},
};

const ControlPortInfo& controlPort(int32_t parameter) {
    // Built on the first call, and the language makes that safe when several threads call at once.
    // parameter must lie between 0 and parameterCountTotal - 1.
    static const ControlTable table;
    return table.ports[parameter];
}

void storeControlValue(ProgramRecord& record, int32_t parameter, float value) {
    // The formulas work in double, so that rounding to float comes at the end: 30 % becomes 0.3 in
    // double and only then the nearest float.
    const double u = value;
    switch (parameter) {
    case paramPreDelay: record.preDelayMs = value; break;
    case paramHighPass: record.highPassHz = value; break;
    case paramLowPass: record.lowPassHz = value; break;
    case paramRoomSize: record.roomSize = value; break;
    // The seconds divide the exponent, so doubling the time takes the square root of the factor:
    // if 1 s gave 0.25, 2 s would give 0.5.
    case paramDecay: record.decay = static_cast<float>(std::pow(10.0, decayExponent / u)); break;
    case paramDamping:
        record.damping = dampingFromNormalized(static_cast<float>(u * perPercent));
        break;
    case paramGate: storeGates(record, &ChannelGate::gateOn, value); break;
    case paramSensitivity: storeGates(record, &ChannelGate::sensitivityMs, value); break;
    case paramThreshold: {
        // -20 dB gives 10^(-20/20) = 0.1 as the opening amplitude.
        const float open = static_cast<float>(std::pow(10.0, u / decibelsPerDecade));
        storeGates(record, &ChannelGate::openThreshold, open);
        // The closing threshold has no control of its own, so it is derived anew whenever the
        // opening one is stored; otherwise the two would drift apart.
        storeGates(record, &ChannelGate::closeThreshold, closeThresholdFromOpen(open));
        break;
    }
    case paramFadeOut: storeGates(record, &ChannelGate::fadeOutMs, value); break;
    case paramStereoMix: record.stereoMix = static_cast<float>(u * perPercent); break;
    case paramWetDry: record.wetDry = static_cast<float>(u * perPercent); break;
    // An unknown parameter changes nothing, and fieldOf reads it as 0, so controlValueOf answers 0
    // for it.
    default: break;
    }
}

float controlValueOf(const ProgramRecord& record, int32_t parameter) {
    const float plain = plainControlValue(record, parameter);
    // Infinity and NaN are returned as they are, since stepping from them leads to no useful
    // neighbour.
    if (!std::isfinite(plain) || storesExactly(record, parameter, plain)) return plain;
    // Float steps of the control value are coarser than those of some fields (a dB step moves
    // the amplitude by several of its steps); near the plain value one often lands exactly.
    float up = plain;
    float down = plain;
    // Steps alternate upwards and downwards, so the first hit is the fewest steps away, with the
    // upper one preferred at equal distance. At most 512 values are tried.
    for (int step = 0; step < exactSearchSteps; ++step) {
        up = std::nextafter(up, INFINITY);
        if (storesExactly(record, parameter, up)) return up;
        down = std::nextafter(down, -INFINITY);
        if (storesExactly(record, parameter, down)) return down;
    }
    // Some fields have no exact control value. Near -20 dB one float step is about 0.0000019 dB
    // and moves the amplitude by about three of its own steps, so the amplitudes in between cannot
    // be reached.
    return plain;
}

bool controlValueIsExact(const ProgramRecord& record, int32_t parameter) {
    return storesExactly(record, parameter, controlValueOf(record, parameter));
}
