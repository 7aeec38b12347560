// A did-you-mean for a misspelt name: the known name closest to what was typed, when it is
// close enough to be a slip of the fingers.
#pragma once

#include <string>
#include <vector>

// The closest of names to typed, compared without regard to case; empty when none is near.
std::string closestName(const std::string& typed, const std::vector<std::string>& names);
// "; did you mean 'Hall'?" for messages, or nothing.
std::string didYouMean(const std::string& typed, const std::vector<std::string>& names);
