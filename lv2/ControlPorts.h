// The plug-in's ports: two audio inputs, two audio outputs, then one control input per
// parameter holding the panel's number (the parameter table's display value: ms, Hz, s, %, dB,
// Room Size's box number 1..30, Wet/Dry's wet share in percent, the gate as a toggle). The
// ports' symbols, units and comments live here, for the plug-in, the Turtle generator and the
// tests alike; the mappings are the parameter table's. Pure functions of their arguments: any
// thread, no lock.
#pragma once

#include <cstdint>

#include "engine/Parameters.h"

enum PortIndex : uint32_t {
    portInputLeft = 0,
    portInputRight = 1,
    portOutputLeft = 2,
    portOutputRight = 3,
    portFirstControl = 4,  // parameter i is port portFirstControl + i
};

constexpr uint32_t portCount = portFirstControl + parameterCountTotal;

struct AudioPortInfo {
    const char* symbol;
    const char* name;
    bool input;
    bool left;
};

extern const AudioPortInfo audioPorts[portFirstControl];

struct ControlPortInfo {
    const char* symbol;
    const char* unit;     // local name in the LV2 units vocabulary; null where there is none
    const char* comment;  // what the value means, for a host's tooltip
    float minimum;
    float maximum;
    bool logarithmic;
    bool toggled;
};

// Indexed by parameter (ParameterIndex). Names are the engine's (parameterNameOf).
const ControlPortInfo& controlPort(int32_t parameter);

// Writes a control value of parameter into the record's fields, both gate blocks for the
// gate's four parameters; NaN and values beyond the range are stored as they are (the engine
// limits them where it uses them). The gate, a toggle, is on for any value above 0.
void storeControlValue(ProgramRecord& record, int32_t parameter, float value);

// The control value that stands for the record's fields of parameter: the value whose
// storeControlValue gives back exactly the field when one such value exists, else the nearest
// in the control's unit.
float controlValueOf(const ProgramRecord& record, int32_t parameter);

// True when storeControlValue(controlValueOf(record, parameter)) leaves the record's fields of
// parameter exactly as they are.
bool controlValueIsExact(const ProgramRecord& record, int32_t parameter);
