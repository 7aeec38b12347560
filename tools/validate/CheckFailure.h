// How a check reports that the plug-in failed it: thrown with the reason, caught by the
// validator, printed once as the check's FAIL line.
#pragma once

#include <stdexcept>
#include <string>

class CheckFailure : public std::runtime_error {
public:
    explicit CheckFailure(const std::string& reason) : std::runtime_error(reason) {}
};
