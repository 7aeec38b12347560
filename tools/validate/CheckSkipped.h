// How a check reports that it could not measure what it looks for here (under a heap tool,
// say): thrown with the reason, printed as the check's SKIP line, counted neither as a pass
// nor as a failure.
#pragma once

#include <stdexcept>
#include <string>

class CheckSkipped : public std::runtime_error {
public:
    explicit CheckSkipped(const std::string& reason) : std::runtime_error(reason) {}
};
