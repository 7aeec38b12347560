/*
 * Feeds interleaved audio to a HostedEffect by splitting each block into per-channel scratch
 * buffers, processing them and interleaving the result. The scratch buffers hold one block, so run
 * must not hand runBlock more than blockFrames. renderInMemory puts the effect's start and stop
 * around such a run.
 */
#include "tools/render/BlockRenderer.h"

#include "hostkit/HostedEffect.h"

#include <algorithm>

BlockRenderer::BlockRenderer(HostedEffect* host, int channels, int blockFrames, bool replacing)
    : host(host),
      channels(channels),
      blockFrames(blockFrames),
      replacing(replacing) {
    // Both channels get buffers even in a mono run, because process is handed two pointers each
    // way.
    for (int c = 0; c < 2; ++c) {
        inputs[c].assign(static_cast<size_t>(blockFrames), 0.0f);
        outputs[c].assign(static_cast<size_t>(blockFrames), 0.0f);
    }
}

void BlockRenderer::run(const float* in, float* out, int64_t frames) {
    for (int64_t done = 0; done < frames;) {
        // The last block may be short: 1000 frames in blocks of 512 run as 512 and then 488.
        int n = static_cast<int>(std::min<int64_t>(blockFrames, frames - done));
        runBlock(in + done * channels, out + done * channels, n);
        done += n;
    }
}

void BlockRenderer::runBlock(const float* in, float* out, int frames) {
    if (host == nullptr) {
        std::copy(in, in + static_cast<int64_t>(frames) * channels, out);
        return;
    }
    // The whole block is copied out of in before out is written, which is what lets the two share
    // memory.
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i) inputs[c][i] = in[i * channels + c];
    // The adding entry accumulates onto what the host holds: start each block from silence.
    for (auto& o : outputs) std::fill(o.begin(), o.begin() + frames, 0.0f);
    float* ins[2] = {inputs[0].data(), inputs[1].data()};
    float* outs[2] = {outputs[0].data(), outputs[1].data()};
    host->process(ins, outs, frames, replacing);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i) out[i * channels + c] = outputs[c][i];
}

std::vector<float> renderInMemory(HostedEffect& host, const std::vector<float>& in, int channels,
                                  double sampleRate, int blockFrames, bool replacing,
                                  int64_t tailFrames) {
    // The input is copied and then rendered in place; the zeros appended here are the silence that
    // the tail rings into.
    std::vector<float> out(in);
    out.resize(in.size() + static_cast<size_t>(tailFrames * channels), 0.0f);
    host.start(sampleRate, blockFrames, channels);
    BlockRenderer renderer(&host, channels, blockFrames, replacing);
    renderer.run(out.data(), out.data(), static_cast<int64_t>(out.size()) / channels);
    host.stop();
    return out;
}
