// The normalized value of a parameter for a value the user gives in the unit the parameter
// shows ("2.5s", "30ms", "8kHz", "-30dB", "ON", "63-38"), found only through what the plug-in
// reports: its value texts and units at trial values. A plain number from 0 to 1 stays a
// normalized value.
#pragma once

#include <string>

class HostedEffect;

// [main thread] Answers the normalized value; leaves the parameter at some trial value.
// Throws ToolError (command line) for a value outside the parameter's range, naming the
// range, or one in another unit.
float normalizedValueFor(HostedEffect& host, int index, const std::string& value);
