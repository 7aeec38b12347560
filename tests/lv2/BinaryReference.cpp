/*
 * Loads the plug-in through the host library and renders interleaved audio with it in memory,
 * giving the output other renders are compared with. The constructor either leaves a usable effect
 * in host or throws, so both render methods use it unchecked. Each render runs from start to stop
 * on that same effect.
 */
#include "BinaryReference.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "RenderChecks.h"
#include "hostkit/PluginLibrary.h"
#include "tools/render/BlockRenderer.h"

namespace {

constexpr int referenceBlock = 512;

}  // namespace

BinaryReference::BinaryReference() {
    std::string error;
    std::shared_ptr<PluginLibrary> library = PluginLibrary::open(LRM_PLUGIN, error);
    if (library == nullptr) throw std::runtime_error("cannot load the plug-in: " + error);
    host = std::make_unique<HostedEffect>(library);
    if (host->descriptor() == nullptr) throw std::runtime_error("the plug-in gave no effect");
}

std::vector<float> BinaryReference::render(const std::vector<float>& in, int channels, double rate,
                                           int blockFrames) {
    return renderInMemory(*host, in, channels, rate, blockFrames, true, tailOf(rate));
}

std::vector<float> BinaryReference::renderLoadingAt(const std::vector<float>& in, int channels,
                                                    double rate, size_t loadFrame,
                                                    const std::vector<uint8_t>& image) {
    std::vector<float> out(in);
    out.resize(in.size() + static_cast<size_t>(tailOf(rate) * channels), 0.0f);
    const auto frames = static_cast<int64_t>(out.size()) / channels;
    // Clamped so that a load frame past the end renders everything first and leaves an empty
    // second run.
    const auto first = std::min(static_cast<int64_t>(loadFrame), frames);
    host->start(static_cast<float>(rate), referenceBlock, channels);
    BlockRenderer renderer(host.get(), channels, referenceBlock, true);
    renderer.run(out.data(), out.data(), first);
    if (!host->loadChunk(image, true)) throw std::runtime_error("the plug-in refused the program");
    float* rest = out.data() + first * channels;
    // The same renderer goes on without a restart, so the reverb sounding at the load carries
    // over. With first at 700, the runs cover frames 0 to 699 and then the rest.
    renderer.run(rest, rest, frames - first);
    host->stop();
    return out;
}
