// The twelve parameters over a whole program record: the parameter table's fields stored,
// read and written as texts. No lock of their own: the effect holds its lock around the record
// it passes.
#pragma once

#include "engine/ParameterTable.h"
#include "engine/ProgramRecord.h"

// The field of parameter index as the record holds it (the first gate block for the gate's);
// 0 for any other index.
float parameterField(const ProgramRecord& record, int32_t index);
// Stores a field value of parameter index: both gate blocks for the gate's four, and the
// closing level that follows Threshold's opening level; any other index stores nothing.
void storeParameterField(ProgramRecord& record, int32_t index, float value);

// Stores x into the record's fields of parameter index through its mapping; any other index
// stores nothing.
void storeParameter(ProgramRecord& record, int32_t index, float x);
// The normalized value of parameter index; any other index answers the Gate value.
float loadParameter(const ProgramRecord& record, int32_t index);
// Writes the value text of parameter index; any other index writes nothing.
void writeParameterText(const ProgramRecord& record, int32_t index, char* text);
// The unit of parameter index's text, or null where it has none (Room Size, Gate, an index
// outside 0..11).
const char* parameterUnitOf(const ProgramRecord& record, int32_t index);
// The fixed name of a parameter, or null for an index outside 0..11.
const char* parameterNameOf(int32_t index);
// Seconds for a 60 dB fall at the record's decay.
double decaySeconds(const ProgramRecord& record);
