// The value-to-text formatters, byte for byte.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>

#include "tests/host/TestDoubles.h"

namespace {

// Runs a table of values through the effect's five text formatters and compares the result,
// padding included, with an exact string. A row names a formatter and an input; one switch passes
// the input to the matching method, and the table test loops over the rows with a single effect. A
// second test changes the sample rate first, because the frequency and time texts are computed
// from the rate the effect holds and not from an argument.
enum class Format { integer, number, decibels, frequency, milliseconds };

// The input is a double so that one column can hold both fractions and the int32_t limits exactly;
// it is narrowed to the formatter's own type just before the call.
struct Case {
    Format format;
    double input;
    const char* text;
};

constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();

// Decibels follow 20 * log10(x), so 10 gives 20 and 0.5 gives -6.02059. At 44100 Hz, 441 samples
// read as 44100 / 441 = 100 Hz or as 441 * 1000 / 44100 = 10 ms; a period of 0 gives zero text
// instead of a division result.
const Case cases[] = {
    {Format::integer, 42, "     42"},
    {Format::integer, 0, "      0"},
    {Format::integer, -1, "     -1"},
    {Format::integer, 1234567, "1234567"},
    {Format::integer, 99999999, "99999999"},
    {Format::integer, 100000000, " Huge!  "},
    {Format::integer, 2147483647, " Huge!  "},
    {Format::integer, -12345678, "-1234567"},  // only the first 8 characters are kept
    {Format::integer, -2147483648.0, "-2147483"},

    {Format::number, 0.5, "0.500000"},
    {Format::number, 12.25, "12.25000"},
    {Format::number, -3.5, "-3.50000"},
    {Format::number, 0, "0.000000"},
    {Format::number, 1234567, "1234567."},
    {Format::number, 0.7, "0.699999"},  // the float lies below 0.7; digits are truncated
    {Format::number, 9999999, "9999999."},
    {Format::number, -123456, "-123456."},
    {Format::number, -0.25, "-0.25000"},
    {Format::number, 100000000, " Huge!  "},
    {Format::number, -10000000, " Huge!  "},
    // Integer parts that fit the range test but not the 8 characters would lose their
    // leading digits; they read as too large instead.
    {Format::number, 12345678, " Huge!  "},
    {Format::number, 10000000, " Huge!  "},
    {Format::number, -1234567, " Huge!  "},
    {Format::number, -1000000, " Huge!  "},
    {Format::number, 1000000, "1000000."},
    {Format::number, -100000, "-100000."},
    {Format::number, infinity, " Huge!  "},
    {Format::number, -infinity, " Huge!  "},
    {Format::number, notANumber, " Huge!  "},

    {Format::decibels, 1, "0.000000"},
    {Format::decibels, 10, "20.00000"},
    {Format::decibels, 0.5, "-6.02059"},
    {Format::decibels, 0, "  -oo   "},
    {Format::decibels, -1, "  -oo   "},
    {Format::decibels, notANumber, "  -oo   "},

    // At the default 44100 Hz.
    {Format::frequency, 0, "0.000000"},
    {Format::frequency, 441, "100.0000"},
    {Format::frequency, 44100, "1.000000"},
    {Format::milliseconds, 441, "10.00000"},
    {Format::milliseconds, 22050, "500.0000"},
    {Format::milliseconds, 0, "0.000000"},
};

std::string format(EffectBase& effect, const Case& c, char* buffer) {
    const float value = static_cast<float>(c.input);
    switch (c.format) {
    // Cast from the double and not from value: as a float, 99999999 would round up to 100000000
    // and land on the other side of the limit.
    case Format::integer: effect.formatInteger(static_cast<int32_t>(c.input), buffer); break;
    case Format::number: effect.formatNumber(value, buffer); break;
    case Format::decibels: effect.formatDecibels(value, buffer); break;
    case Format::frequency: effect.formatFrequency(value, buffer); break;
    case Format::milliseconds: effect.formatMilliseconds(value, buffer); break;
    }
    return buffer;
}

TEST(Formatters, ExamplesComeOutByteForByteAndStayWithinNineBytes) {
    BareBaseEffect effect;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.format)) + " of " + std::to_string(c.input));
        char buffer[32];
        // Bytes 0 to 8 may be overwritten, eight characters and the zero; the fill shows a stray
        // write in bytes 9 to 31.
        std::memset(buffer, '#', sizeof buffer);
        EXPECT_EQ(format(effect, c, buffer), c.text);
        // Eight characters and the terminating zero at most; nothing written past them.
        for (size_t i = 9; i < sizeof buffer; ++i) ASSERT_EQ(buffer[i], '#') << "byte " << i;
    }
}

TEST(Formatters, FrequencyAndTimeFollowTheCurrentSampleRate) {
    BareBaseEffect effect;
    // 480 samples at 48000 Hz give 100 Hz and 10 ms; the default 44100 would give 91.875 Hz
    // instead.
    effect.changeSampleRate(48000.0f);
    char buffer[16];
    effect.formatFrequency(480.0f, buffer);
    EXPECT_STREQ(buffer, "100.0000");
    effect.formatMilliseconds(480.0f, buffer);
    EXPECT_STREQ(buffer, "10.00000");
}

}  // namespace
