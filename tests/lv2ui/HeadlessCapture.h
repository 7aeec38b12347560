// The panel as `lirandomere-host editor` captures it headless, the picture the UI must show.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The capture with the editor command's options, as 0x00RRGGBB row by row; empty on failure.
std::vector<uint32_t> headlessCapture(const std::vector<std::string>& options);
