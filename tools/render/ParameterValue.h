// The normalized value of a parameter for a value the user gives. Three forms:
// - @X: the normalized value X itself (0 to 1), as the interface carries it;
// - a number in the parameter's base unit, with or without that unit or another of its kind
//   ("30", "30ms", "2.5s", "8kHz", "-30dB", "50%"), whatever the number's size;
// - a text the parameter shows ("ON", "63-38").
// For this project's reverb the value is the one nearest to the number typed that the
// plug-in can hold, through the engine's parameter table; for any other plug-in it is found
// through what the plug-in reports (its texts and units at trial values), in the middle of the
// run of values that show the number typed.
#pragma once

#include <string>
#include <vector>

class HostedEffect;

// The prefix of the normalized form.
constexpr char normalizedMark = '@';

// [main] Answers the normalized value; may leave the parameter at some trial value.
// Throws ToolError (command line) for a value outside the parameter's range, naming the
// range, or one in another unit.
float normalizedValueFor(HostedEffect& host, int index, const std::string& value);

// What the parameters hold, to tell later what changed: the program's fields for this
// project's reverb (its chunk is the record), the normalized values for any other plug-in.
struct ParameterSnapshot {
    std::vector<float> values;
    bool fields = false;
};
// [main]
ParameterSnapshot snapshotParameters(HostedEffect& host);
// [main] --set options (" --set 'NAME=VALUE'") for every parameter that differs from
// before, each storing what the parameter holds now bit for bit: in its unit where that does,
// else in the normalized form.
std::string changedSettings(HostedEffect& host, const ParameterSnapshot& before);

// A decimal number (no hexadecimal, no inf or nan; one too large for a double is infinite) and
// what follows it, trimmed; false when the text starts with no number or what follows is
// neither a unit nor %.
bool splitDecimal(const std::string& text, double& number, std::string& unit);
