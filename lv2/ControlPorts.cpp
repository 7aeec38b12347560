#include "lv2/ControlPorts.h"

#include <bit>
#include <cmath>

namespace {

// How far from the plain conversion the search for an exact control value looks, in float
// steps either way.
constexpr int exactSearchSteps = 256;

// What only the LV2 port says of a parameter; the rest comes from the parameter table.
struct PortText {
    const char* symbol;
    const char* unit;  // local name in the LV2 units vocabulary; null where there is none
    const char* comment;
    bool logarithmic;
};

constexpr PortText portTexts[parameterCountTotal] = {
    {"pre_delay", "ms", "Delay before the reverberation starts", false},
    {"hpf", "hz", "High-pass filter before the reverberation; 20 Hz is off", true},
    {"lpf", "hz", "Low-pass filter before the reverberation; 20 kHz is off", true},
    {"room_size", nullptr,
     "The room's size as the panel shows it, 1 to 30: ten times the factor on the lengths of "
     "the room's echoes",
     false},
    {"decay", "s",
     "Nominal decay time, as the panel shows it: the 60 dB fall at this feedback if every trip "
     "round the echoes took 1500 samples at 44.1 kHz (about Room Size 11). The measured decay "
     "follows Room Size as well; lirandomere-host ir prints it",
     true},
    {"damping", "pc", "How much faster the highs of the tail die away", false},
    {"gate", nullptr, "Gate on the reverberation; any value above 0 switches it on", false},
    {"sensitivity", "ms", "How fast the gate follows the input level", false},
    {"threshold", "db",
     "Input level that opens the gate. Once this control has been set the gate closes below "
     "half of it; factory programs 0 to 9 store a closing level of 0, so until then their "
     "gate, once open, stays open",
     false},
    {"fade_out", "ms", "Length of the gate's closing fade", false},
    {"stereo_mix", "pc", "Share of the other input fed into each channel", false},
    {"wet_dry", "pc", "Share of the reverberated sound: 0 % all dry, 100 % all wet", false},
};

float shownAt(int32_t parameter, float x) {
    const ParameterInfo& p = parameterTable[parameter];
    return static_cast<float>(p.display(p.fromNormalized(x)));
}

// The control ranges are the panel's numbers at the ends of the normalized range, the lower
// one first (Wet/Dry's wet share falls as the field rises).
struct ControlTable {
    ControlPortInfo ports[parameterCountTotal];

    ControlTable() {
        for (int32_t k = 0; k < parameterCountTotal; ++k) {
            const PortText& t = portTexts[k];
            const float atZero = shownAt(k, 0.0f);
            const float atOne = shownAt(k, 1.0f);
            ports[k] = {t.symbol,
                        t.unit,
                        t.comment,
                        std::fmin(atZero, atOne),
                        std::fmax(atZero, atOne),
                        t.logarithmic,
                        parameterTable[k].toggled};
        }
    }
};

// The control value of a field by the plain conversion into the control's unit.
float plainControlValue(const ProgramRecord& record, int32_t parameter) {
    return static_cast<float>(parameterTable[parameter].display(parameterField(record, parameter)));
}

bool storesExactly(const ProgramRecord& record, int32_t parameter, float value) {
    ProgramRecord probe(record);
    storeControlValue(probe, parameter, value);
    return std::bit_cast<uint32_t>(parameterField(probe, parameter)) ==
           std::bit_cast<uint32_t>(parameterField(record, parameter));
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
    const ParameterInfo* p = parameterInfo(parameter);
    if (p != nullptr) storeParameterField(record, parameter, p->fromDisplay(value));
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
