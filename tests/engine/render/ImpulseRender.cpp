// Renders the stereo impulse response of a factory program to a 32-bit float WAV file, to
// listen to or plot the engine's sound:
//   engine_render_impulse <program 0..10> <sample rate> <seconds> <out.wav>
// A unit impulse enters both channels at sample 0; the output is the replacing result.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/ReverbEngine.h"

namespace {

int fail(const std::string& message) {
    // Returns 1 so that main can print the message and leave with a failing exit code in one
    // statement.
    std::fprintf(stderr, "engine_render_impulse: %s\n", message.c_str());
    return 1;
}

void put16(std::vector<uint8_t>& out, uint32_t v) {
    // Each cast keeps eight bits, so only the low 16 bits of v are written, low byte first.
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
    // The low half goes first, so 0x11223344 comes out as the bytes 44 33 22 11.
    put16(out, v & 0xffffu);
    put16(out, v >> 16);
}

// Copies exactly four characters and no terminator, so a shorter tag has to be padded, as "fmt "
// is.
void putTag(std::vector<uint8_t>& out, const char* tag) { out.insert(out.end(), tag, tag + 4); }

// RIFF/WAVE with one fmt chunk (IEEE float, format 3) and one data chunk, little-endian.
std::vector<uint8_t> wavImage(const std::vector<float>& interleaved, uint32_t rate) {
    const uint32_t channels = 2, bytesPerSample = 4;
    // 32 bits are enough for the longest render main accepts: 600 s at 768000 Hz is 460,800,000
    // frames of 8 bytes, or 3,686,400,000 bytes, below the limit of 4,294,967,296.
    const uint32_t dataBytes = static_cast<uint32_t>(interleaved.size()) * bytesPerSample;
    std::vector<uint8_t> out;
    putTag(out, "RIFF");
    // Counts the bytes after this field: 4 for WAVE, 24 for the fmt chunk, 8 for the data chunk's
    // header, then the samples. One second at 44100 Hz has 352800 sample bytes, so 352836 is
    // stored.
    put32(out, 36 + dataBytes);
    putTag(out, "WAVE");
    putTag(out, "fmt ");
    put32(out, 16);
    put16(out, 3);
    put16(out, channels);
    put32(out, rate);
    put32(out, rate * channels * bytesPerSample);
    put16(out, channels * bytesPerSample);
    put16(out, bytesPerSample * 8);
    putTag(out, "data");
    put32(out, dataBytes);
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(interleaved.data());
    out.insert(out.end(), bytes, bytes + dataBytes);  // the host is little-endian too
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5)
        return fail("usage: engine_render_impulse <program 0..10> <rate> <seconds> <out.wav>");
    char* end = nullptr;
    const long program = std::strtol(argv[1], &end, 10);
    if (*end != '\0' || program < 0 || program > 10) return fail("program must be 0..10");
    const long rate = std::strtol(argv[2], &end, 10);
    if (*end != '\0' || rate < 1000 || rate > 768000) return fail("rate must be 1000..768000 Hz");
    const double seconds = std::strtod(argv[3], &end);
    // Written as a negated test so that NaN is turned away too, since NaN > 0.0 is false.
    if (*end != '\0' || !(seconds > 0.0) || seconds > 600.0) return fail("seconds must be 0..600");

    ReverbEngine engine;
    engine.loadFactoryProgram(static_cast<int32_t>(program));
    engine.start(static_cast<float>(rate), 2);

    // Rounds down. A length below one frame gives 0, the loop does not run, and the file is just
    // the 44-byte header.
    const size_t frames = static_cast<size_t>(seconds * static_cast<double>(rate));
    std::vector<float> interleaved(frames * 2);
    const size_t block = 512;
    std::vector<float> in[2] = {std::vector<float>(block), std::vector<float>(block)};
    std::vector<float> out[2] = {std::vector<float>(block), std::vector<float>(block)};
    for (size_t start = 0; start < frames; start += block) {
        // The last block may be shorter: 1000 frames run as 512 and then 488.
        const size_t n = std::min(block, frames - start);
        // Wipes the impulse of the first block, which would otherwise enter again with each later
        // block.
        for (int c = 0; c < 2; ++c) in[c].assign(block, 0.0f);
        if (start == 0) in[0][0] = in[1][0] = 1.0f;
        const float* inputs[2] = {in[0].data(), in[1].data()};
        float* outputs[2] = {out[0].data(), out[1].data()};
        engine.processBlock(inputs, outputs, static_cast<int32_t>(n), true, 2);
        for (size_t j = 0; j < n; ++j) {
            interleaved[2 * (start + j)] = out[0][j];
            interleaved[2 * (start + j) + 1] = out[1][j];
        }
    }

    const std::vector<uint8_t> image = wavImage(interleaved, static_cast<uint32_t>(rate));
    std::FILE* file = std::fopen(argv[4], "wb");
    if (file == nullptr) return fail(std::string("cannot write ") + argv[4]);
    const bool written = std::fwrite(image.data(), 1, image.size(), file) == image.size();
    // fclose comes first in the condition so that the file is closed even after a short write; its
    // own result catches buffered bytes that could not be stored.
    if (std::fclose(file) != 0 || !written) return fail(std::string("cannot write ") + argv[4]);
    std::printf("%s: program %ld (%s), %ld Hz, %zu frames\n", argv[4], program, engine.name, rate,
                frames);
    return 0;
}
