// The parameter mappings and value texts as pure functions of field values.
#include "engine/Parameters.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "engine/ProgramRecord.h"

namespace {

// One point of a mapping, checked in both directions: forward turns the normalized x into the
// field value, and inverse must bring that value back to x.
struct MappingCase {
    const char* what;
    float (*forward)(float);
    float (*inverse)(float);
    float x;
    float expected;  // field value at x
};

// The range ends fix every constant of a mapping; the middle values its curve.
const MappingCase mappingCases[] = {
    {"pre-delay 0.2", preDelayFromNormalized, normalizedFromPreDelay, 0.2f, 20.0f},
    {"pre-delay 1", preDelayFromNormalized, normalizedFromPreDelay, 1.0f, 100.0f},
    {"HPF 0", highPassFromNormalized, normalizedFromHighPass, 0.0f, 20.0f},
    {"HPF 1", highPassFromNormalized, normalizedFromHighPass, 1.0f, 10000.0f},
    {"HPF 0.5", highPassFromNormalized, normalizedFromHighPass, 0.5f, 447.21359f},
    {"LPF 0", lowPassFromNormalized, normalizedFromLowPass, 0.0f, 100.0f},
    {"LPF 1", lowPassFromNormalized, normalizedFromLowPass, 1.0f, 20000.0f},
    {"room 0", roomSizeFromNormalized, normalizedFromRoomSize, 0.0f, 0.1f},
    {"room 1", roomSizeFromNormalized, normalizedFromRoomSize, 1.0f, 3.0f},
    {"decay 0", decayFromNormalized, normalizedFromDecay, 0.0f, 0.0001f},
    {"decay 0.5", decayFromNormalized, normalizedFromDecay, 0.5f, 0.80556488f},
    {"decay 1", decayFromNormalized, normalizedFromDecay, 1.0f, 0.98f},
    {"damping 1", dampingFromNormalized, normalizedFromDamping, 1.0f, 0.8f},
    {"sensitivity 0.5", sensitivityFromNormalized, normalizedFromSensitivity, 0.5f, 50.0f},
    {"threshold 0", openThresholdFromNormalized, normalizedFromOpenThreshold, 0.0f, 0.00001f},
    {"threshold 1", openThresholdFromNormalized, normalizedFromOpenThreshold, 1.0f, 0.5f},
    {"fade-out 1", fadeOutFromNormalized, normalizedFromFadeOut, 1.0f, 200.0f},
};

TEST(ParameterMapping, RangeEndsAndBackAgain) {
    for (const MappingCase& c : mappingCases) {
        SCOPED_TRACE(c.what);
        const float v = c.forward(c.x);
        // The tolerance scales with the expected value, since fields run from 0.00001 to 20000 and
        // one absolute limit could not suit both ends.
        EXPECT_NEAR(v, c.expected, std::fabs(c.expected) * 2e-6f);
        // The inverse gets the computed value rather than the expected one, so this measures the
        // round trip alone.
        EXPECT_NEAR(c.inverse(v), c.x, 1e-6f);
    }
}

TEST(ParameterMapping, SensitivityZeroMeansOneMillisecond) {
    // The straight mapping would give 0 ms here, so both zeros are replaced by 1 ms. The way back
    // from 1 ms is 0.01 and not 0, which is why this end is missing from the round-trip table.
    EXPECT_EQ(sensitivityFromNormalized(0.0f), 1.0f);
    EXPECT_EQ(sensitivityFromNormalized(-0.0f), 1.0f);
    EXPECT_FLOAT_EQ(normalizedFromSensitivity(1.0f), 0.01f);
    EXPECT_EQ(closeThresholdFromOpen(0.05f), 0.025f);
}

// The field is the stored value in its own unit, not the normalized 0 to 1 position.
struct TextCase {
    const char* what;
    void (*format)(float, char*);
    float field;
    const char* expected;
};

const TextCase textCases[] = {
    {"decay at x 0", decayText, 0.0001f, "26"},
    {"decay at x 0.5", decayText, 0.80556488f, "1.09"},
    {"decay at x 1", decayText, 0.98f, "11.63"},
    {"decay of program 0", decayText, 0.9040149f, "2.33"},
    {"threshold bottom", thresholdText, 0.00001f, "-100"},
    {"threshold top", thresholdText, 0.5f, "-6"},
    {"threshold exactly 1", thresholdText, 1.0f, "0"},
    {"threshold silent", thresholdText, 1e-31f, "-144"},
    {"threshold zero", thresholdText, 0.0f, "-144"},
    {"HPF top", filterText, 10000.0f, "10.0"},
    {"filter rounds up to kHz", filterText, 999.6f, "1.0"},
    {"filter stays in Hz", filterText, 999.4f, "999"},
    {"LPF top", filterText, 20000.0f, "20.0"},
    {"wet/dry 0.375", wetDryText, 0.375f, "63-38"},
    {"wet/dry all wet", wetDryText, 0.0f, "100-0"},
    {"room size", roomSizeText, 1.241875f, "12"},
    {"damping", dampingText, 0.4f, "50"},
    {"gate off", gateText, 0.49f, "OFF"},
    {"gate on", gateText, 0.5f, "ON"},
    {"sensitivity", sensitivityText, 1.0f, "1"},
    {"fade-out", fadeOutText, 20.0f, "20"},
    {"stereo mix", stereoMixText, 0.125f, "13"},
    {"pre-delay half rounds away", preDelayText, 12.5f, "13"},
    {"pre-delay negative half", preDelayText, -12.5f, "-13"},
};

TEST(ParameterText, KnownValues) {
    for (const TextCase& c : textCases) {
        SCOPED_TRACE(c.what);
        char text[parameterTextCapacity] = {};
        c.format(c.field, text);
        EXPECT_STREQ(text, c.expected);
    }
}

TEST(ParameterText, UnitsFollowTheTexts) {
    struct UnitCase {
        int32_t index;
        float highPassHz, lowPassHz, decay;
        const char* expected;  // null: no unit
    };
    const UnitCase cases[] = {
        {paramHighPass, 999.4f, 0, 0, "Hz"},
        {paramHighPass, 999.6f, 0, 0, "kHz"},
        {paramLowPass, 0, 20000.0f, 0, "kHz"},
        {paramDecay, 0, 0, 0.0001f, "ms"},
        {paramDecay, 0, 0, 0.98f, "s"},
        {paramRoomSize, 0, 0, 0, nullptr},
        {paramGate, 0, 0, 0, nullptr},
        {12, 0, 0, 0, nullptr},
        {-1, 0, 0, 0, nullptr},
    };
    for (const UnitCase& c : cases) {
        ProgramRecord record;
        record.highPassHz = c.highPassHz;
        record.lowPassHz = c.lowPassHz;
        record.decay = c.decay;
        const char* unit = parameterUnitOf(record, c.index);
        if (c.expected == nullptr) {
            EXPECT_EQ(unit, nullptr) << c.index;
        } else {
            EXPECT_STREQ(unit, c.expected) << c.index;
        }
    }
    EXPECT_EQ(parameterNameOf(12), nullptr);
    EXPECT_EQ(parameterNameOf(-1), nullptr);
    EXPECT_STREQ(parameterNameOf(paramSensitivity), "Sensitivity");
}

// Fields from a foreign chunk or a host's out-of-range value can hold anything; every text
// stays defined and inside its capacity.
TEST(ParameterText, WildFieldsStayBounded) {
    void (*const formats[])(float, char*) = {
        preDelayText,    filterText,    roomSizeText, decayText,     dampingText, gateText,
        sensitivityText, thresholdText, fadeOutText,  stereoMixText, wetDryText,
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Includes 1 and the floats right next to it on both sides, where a logarithm is zero or
    // nearly so and a division by it would blow up.
    const float wild[] = {nan, inf, -inf, 3.4e38f, -3.4e38f, 1.0f, 0.99999994f, 1.0000001f, 0.0f};
    for (auto format : formats) {
        for (float field : wild) {
            // The 8 bytes beyond the capacity are a guard zone: an overrun lands there instead of
            // on other variables, and shows because the fill character is gone.
            char text[parameterTextCapacity + 8];
            std::memset(text, '#', sizeof text);
            format(field, text);
            // Searches only the permitted capacity, so a terminator written later than that counts
            // as not found.
            const void* end = std::memchr(text, 0, parameterTextCapacity);
            EXPECT_NE(end, nullptr) << "field " << field;
            EXPECT_EQ(text[parameterTextCapacity], '#') << "field " << field;
        }
    }
}

// Converting a double outside the int32_t range, or a NaN, is undefined in C++, so these inputs
// need fixed answers: the nearest limit, and 0 for NaN. The -0.5 case tells rounding away from
// zero from floor(x + 0.5), which would give 0.
TEST(ParameterText, RoundingSaturates) {
    EXPECT_EQ(roundHalfAway(0.5), 1);
    EXPECT_EQ(roundHalfAway(-0.5), -1);
    EXPECT_EQ(roundHalfAway(2.4999999), 2);
    EXPECT_EQ(roundHalfAway(1e20), INT32_MAX);
    EXPECT_EQ(roundHalfAway(-1e20), INT32_MIN);
    EXPECT_EQ(roundHalfAway(std::nan("")), 0);
}

}  // namespace

// ---- the twelve parameters pinned over a grid ----
namespace {

// FNV-1a over bytes: the pins below hold a whole grid of results in one number each.
struct Fingerprint {
    uint64_t hash = 1469598103934665603ull;
    void add(const void* bytes, size_t count) {
        const auto* b = static_cast<const unsigned char*>(bytes);
        for (size_t i = 0; i < count; ++i) hash = (hash ^ b[i]) * 1099511628211ull;
    }
    // Texts and four-byte words with every NaN taken as one: processors differ in the sign of
    // the NaN an invalid operation makes, and printf shows it ("-nan" or "nan").
    void add(const char* text) {
        const std::string t = text;
        const std::string same = t.compare(0, 4, "-nan") == 0 ? t.substr(1) : t;
        add(same.c_str(), same.size() + 1);
    }
    void addWords(const void* bytes, size_t count) {
        for (size_t at = 0; at + sizeof(float) <= count; at += sizeof(float)) {
            float v;
            std::memcpy(&v, static_cast<const unsigned char*>(bytes) + at, sizeof v);
            if (std::isnan(v)) v = std::numeric_limits<float>::quiet_NaN();
            add(&v, sizeof v);
        }
    }
};

// Normalized values from -0.25 to 1.25 in steps of 1/2048, the float neighbours of 0 and 1,
// and NaN and the infinities.
std::vector<float> normalizedGrid() {
    std::vector<float> grid;
    for (int k = -512; k <= 2048 + 512; ++k) grid.push_back(static_cast<float>(k) / 2048.0f);
    for (float edge : {0.0f, 1.0f}) {
        grid.push_back(std::nextafter(edge, -1.0f));
        grid.push_back(std::nextafter(edge, 2.0f));
    }
    grid.push_back(-0.0f);
    grid.push_back(std::numeric_limits<float>::quiet_NaN());
    grid.push_back(std::numeric_limits<float>::infinity());
    grid.push_back(-std::numeric_limits<float>::infinity());
    return grid;
}

}  // namespace

// Every parameter's stored record image, value read back, text and unit over the grid, held to
// what the mappings and texts gave when they were first written as separate functions: the
// parameter table must reproduce them bit for bit.
TEST(ParameterTable, GridReproducesTheFirstMappings) {
    const uint64_t expected[parameterCountTotal] = {
        0x12dab371e42decbeull, 0x97a809fab39bf9f9ull, 0x74db4b5796c52263ull, 0xbc67e4dea893819ull,
        0x451d9aca73c5b3daull, 0xaf65d91b1352fa8full, 0xbffa0408a9a89683ull, 0xd6ef476da4df12acull,
        0xb5266b36ccffac3eull, 0xa16261c3e1e0e8d9ull, 0x4fd8a12524908dull,   0xd5a5e604b54d6abdull,
    };
    const std::vector<float> grid = normalizedGrid();
    for (int32_t index = 0; index < parameterCountTotal; ++index) {
        Fingerprint f;
        for (float x : grid) {
            ProgramRecord record;
            storeParameter(record, index, x);
            uint8_t image[ProgramRecord::imageSize];
            record.writeImage(image);
            f.addWords(image, sizeof image);
            const float back = loadParameter(record, index);
            f.addWords(&back, sizeof back);
            char text[parameterTextCapacity] = {};
            writeParameterText(record, index, text);
            f.add(text);
            const char* unit = parameterUnitOf(record, index);
            f.add(unit != nullptr ? unit : "(none)");
        }
        EXPECT_EQ(f.hash, expected[index])
            << parameterNameOf(index) << ": 0x" << std::hex << f.hash;
    }
}

// The value a host sets for a number typed in units: no neighbouring float32 normalized value
// shows nearer to it, across every parameter's range, ends included.
TEST(ParameterTable, NearestNormalizedValueHasNoNearerNeighbour) {
    for (int32_t index = 0; index < parameterCountTotal; ++index) {
        const ParameterInfo& p = parameterTable[index];
        if (p.toggled) continue;
        const double low = p.display(p.fromNormalized(0.0f));
        const double high = p.display(p.fromNormalized(1.0f));
        for (int k = 0; k <= 40; ++k) {
            const double shown = low + (high - low) * k / 40.0;
            const float x = normalizedNearestTo(p, shown);
            auto distance = [&](float v) {
                return std::fabs(p.display(p.fromNormalized(v)) - shown);
            };
            for (float neighbour : {std::nextafter(x, 2.0f), std::nextafter(x, -1.0f)}) {
                if (neighbour >= 0.0f && neighbour <= 1.0f) {
                    EXPECT_LE(distance(x), distance(neighbour)) << p.name << " " << shown;
                }
            }
        }
    }
    EXPECT_EQ(normalizedNearestTo(parameterTable[paramGate], 0.001), 1.0f);
    EXPECT_EQ(normalizedNearestTo(parameterTable[paramGate], 0.0), 0.0f);
}

// A zero typed with a sign ("-0") is the zero typed without: the normalized value, and so the
// field stored, never carries a negative zero into the program.
TEST(ParameterTable, NegativeZeroTypedGivesPositiveZero) {
    int zeros = 0;
    for (int32_t index = 0; index < parameterCountTotal; ++index) {
        const ParameterInfo& p = parameterTable[index];
        const double low = p.display(p.fromNormalized(0.0f));
        const double high = p.display(p.fromNormalized(1.0f));
        if (std::fmin(low, high) > 0.0 || std::fmax(low, high) < 0.0) continue;  // 0 not held
        ++zeros;
        const float x = normalizedNearestTo(p, -0.0);
        EXPECT_EQ(std::bit_cast<uint32_t>(x), std::bit_cast<uint32_t>(normalizedNearestTo(p, 0.0)))
            << p.name;
        if (x == 0.0f) {
            EXPECT_FALSE(std::signbit(x)) << p.name;
        }
    }
    EXPECT_GE(zeros, 6);  // Pre-Delay, Damping, Gate, Fade-out, Stereo mix, Wet/Dry at least
}
