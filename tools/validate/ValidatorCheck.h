// One check of the validator: a name for --only and the output lines, and the function that
// runs it. run answers the details of a pass and throws CheckFailure with the reason of a
// failure.
#pragma once

#include "tools/validate/CheckContext.h"

#include <string>
#include <vector>

struct ValidatorCheck {
    const char* name;
    std::string (*run)(CheckContext& context);
};

// Every check, in the order a full run makes them.
const std::vector<ValidatorCheck>& validatorChecks();
