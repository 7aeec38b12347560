// Exact values for this project's own reverb, through the engine's parameter table (the one
// piece of the engine the host program sees: names, mappings and the panel's numbers, no
// processing). The host program stays a host of any plug-in: the table is used only once the
// loaded plug-in is known to be ours, and every value still reaches it as a normalized value
// through the interface.
#pragma once

#include <string>

class HostedEffect;

// [main] True when the loaded plug-in is this reverb: its identifier and name are ours
// and its twelve parameters carry the table's names in the table's order.
bool isOwnReverb(HostedEffect& host);

// The normalized value whose stored field lies nearest to value, a number in the parameter's
// base unit (ms, Hz, s, %, dB; Room Size the box's number; Wet/Dry the wet share or a pair
// such as 70-30; Gate on, off, 1 or 0), with an optional unit of the same kind (30ms, 8kHz,
// 2500ms). Throws ToolError (command line) for a value outside the range or in another unit.
float ownNormalizedFor(int index, const std::string& value);

// The twelve fields of the current program, read from its chunk (the record's image) at the
// table's offsets; false when the plug-in gives no chunk of the record's size.
bool ownFields(HostedEffect& host, float fields[]);

// A --set value that stores field bit for bit: in the parameter's unit, in the fewest decimals
// that do, else as @ and a normalized value; empty where no normalized value stores it.
std::string ownSettingForField(int index, float field);
