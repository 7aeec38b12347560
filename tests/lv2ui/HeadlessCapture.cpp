/*
 * Runs the host program's editor command through the shell to write a PNG, then reads that file
 * back and repacks it as pixels for comparison.
 */
#include "HeadlessCapture.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "tests/support/PngFile.h"

std::vector<uint32_t> headlessCapture(const std::vector<std::string>& options) {
    // Per process: the suites run side by side, and other checkouts' too.
    const std::string path =
        ::testing::TempDir() + "lv2ui-capture-" + std::to_string(getpid()) + ".png";
    std::string command = std::string("'") + LRM_HOST_PROGRAM + "' editor -q '" + path + "'";
    for (const std::string& o : options) command += " " + o;
    if (std::system(command.c_str()) != 0) return {};
    std::vector<uint8_t> rgba;
    int32_t w = 0, h = 0;
    if (!readRgbaPng(path, rgba, w, h)) return {};
    std::vector<uint32_t> out;
    // Alpha is dropped and the top byte stays zero: bytes 12 34 56 FF become 0x00123456.
    for (size_t i = 0; i + 3 < rgba.size(); i += 4)
        out.push_back((uint32_t(rgba[i]) << 16) | (uint32_t(rgba[i + 1]) << 8) | rgba[i + 2]);
    return out;
}
