// Numbers as the host program prints them: never a negative zero ("-0.000000" is 0 written
// with a sign it does not have).
#pragma once

#include <string>

// v with a fixed number of decimals ("%.*f"); a value that rounds to zero prints unsigned.
std::string fixedText(double v, int decimals);
// v with at most digits significant digits ("%.*g"); zero prints as "0".
std::string significantText(double v, int digits);
