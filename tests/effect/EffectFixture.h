// One reverb effect opened through the built plug-in, with the few host conversations the
// effect tests repeat: texts, chunks and a block of audio.
#pragma once

#include "host/EffectOpcode.h"
#include "host/HostRequest.h"
#include "tests/testhost/TestHost.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

class EffectFixture : public ::testing::Test {
protected:
    static constexpr int32_t programChunkBytes = 288;
    static constexpr int32_t bankChunkBytes = 288 * 32;

    void SetUp() override {
        ASSERT_TRUE(host.loaded()) << host.loadError();
        ASSERT_NE(host.open(), nullptr);
    }

    std::string text(int32_t opcode, int32_t index = 0) { return host.dispatchText(opcode, index); }
    std::string parameterText(int32_t index) { return text(opParameterText, index); }
    std::string parameterUnit(int32_t index) { return text(opParameterUnit, index); }
    std::string programName() { return text(opProgramName); }
    int32_t currentProgram() { return host.dispatch(opCurrentProgram); }
    void selectProgram(int32_t index) { host.dispatch(opSelectProgram, 0, index); }
    void rename(const std::string& name) {
        host.dispatch(opRenameProgram, 0, 0, const_cast<char*>(name.c_str()));
    }
    std::string programNameAt(int32_t index, int32_t category = 0) {
        char buffer[64] = {};
        if (host.dispatch(opProgramNameAt, index, category, buffer) != 1) return "<refused>";
        return buffer;
    }
    void activate() { host.dispatch(opActivation, 0, 1); }
    void deactivate() { host.dispatch(opActivation, 0, 0); }

    // A copy of the chunk the effect hands out; empty when it hands out none.
    std::vector<uint8_t> saveChunk(bool oneProgram) {
        void* data = nullptr;
        const int32_t size = host.dispatch(opSaveChunk, oneProgram ? 1 : 0, 0, &data);
        if (size <= 0 || data == nullptr) return {};
        const auto* bytes = static_cast<const uint8_t*>(data);
        return std::vector<uint8_t>(bytes, bytes + size);
    }
    int32_t loadChunk(std::vector<uint8_t> bytes, bool oneProgram, int32_t size = -1) {
        if (size < 0) size = static_cast<int32_t>(bytes.size());
        return host.dispatch(opLoadChunk, oneProgram ? 1 : 0, size, bytes.data());
    }

    // Field access inside a record image, at the record's published offsets.
    static float fieldAt(const std::vector<uint8_t>& image, size_t offset) {
        float v;
        std::memcpy(&v, image.data() + offset, sizeof v);
        return v;
    }
    static void setFieldAt(std::vector<uint8_t>& image, size_t offset, float v) {
        std::memcpy(image.data() + offset, &v, sizeof v);
    }
    static std::string nameAt(const std::vector<uint8_t>& image, size_t recordOffset = 0) {
        const char* name = reinterpret_cast<const char*>(image.data() + recordOffset + 4);
        return std::string(name, strnlen(name, 32));
    }

    TestHost host;
};

// Offsets of the record's fields that the tests touch.
namespace recordOffset {
constexpr size_t name = 4;
constexpr size_t decay = 36;
constexpr size_t wetDry = 44;
constexpr size_t highPassHz = 48;
constexpr size_t lowPassHz = 52;
constexpr size_t preDelayMs = 56;
constexpr size_t roomSize = 60;
constexpr size_t stereoMix = 64;
constexpr size_t gate0 = 72;
constexpr size_t gate1 = 160;
constexpr size_t gateOn = 64;  // inside a gate block
constexpr size_t sensitivityMs = 72;
constexpr size_t openThreshold = 80;
}  // namespace recordOffset
