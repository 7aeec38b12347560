// The plug-in's ports: two audio inputs, two audio outputs, then one control input per
// parameter in the unit a user thinks in (ms, Hz, s, %, dB). The mappings between a control
// value and the program record's fields live here, for the plug-in, the Turtle generator and
// the tests alike. Pure functions of their arguments: any thread, no lock.
#pragma once

#include <cstdint>

#include "engine/Parameters.h"
#include "engine/ProgramRecord.h"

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
// limits them where it uses them).
void storeControlValue(ProgramRecord& record, int32_t parameter, float value);

// The control value that stands for the record's fields of parameter: the value whose
// storeControlValue gives back exactly the field when one such value exists, else the nearest
// in the control's unit.
float controlValueOf(const ProgramRecord& record, int32_t parameter);

// True when storeControlValue(controlValueOf(record, parameter)) leaves the record's fields of
// parameter exactly as they are.
bool controlValueIsExact(const ProgramRecord& record, int32_t parameter);
