/*
 * Passes interleaved audio through a hosted effect in blocks of limited size. run cuts the stream
 * up, and runBlock spreads each block over per-channel buffers, calls the effect and interleaves
 * the result. renderInMemory does this between the host's start and stop, using the same block
 * size for both.
 */
#include "tools/BlockRenderer.h"

#include "hostkit/HostedEffect.h"

#include <algorithm>

BlockRenderer::BlockRenderer(HostedEffect* host, int channels, int blockFrames, bool replacing)
    : host_(host), channels_(channels), blockFrames_(blockFrames), replacing_(replacing) {
    // Two buffers each way even for mono, because process is handed two pointers; the second input
    // then stays silent. More than two channels would overrun these arrays.
    for (int c = 0; c < 2; ++c) {
        inputs_[c].assign(static_cast<size_t>(blockFrames), 0.0f);
        outputs_[c].assign(static_cast<size_t>(blockFrames), 0.0f);
    }
}

void BlockRenderer::run(const float* in, float* out, int64_t frames) {
    for (int64_t done = 0; done < frames;) {
        // The last block may be short: 1000 frames in blocks of 512 run as 512 and 488.
        int n = static_cast<int>(std::min<int64_t>(blockFrames_, frames - done));
        runBlock(in + done * channels_, out + done * channels_, n);
        done += n;
    }
}

void BlockRenderer::runBlock(const float* in, float* out, int frames) {
    // Without a host the audio passes through unchanged.
    if (host_ == nullptr) {
        std::copy(in, in + static_cast<int64_t>(frames) * channels_, out);
        return;
    }
    for (int c = 0; c < channels_; ++c)
        for (int i = 0; i < frames; ++i) inputs_[c][i] = in[i * channels_ + c];
    // The adding entry accumulates onto what the host holds: start each block from silence.
    for (auto& o : outputs_) std::fill(o.begin(), o.begin() + frames, 0.0f);
    float* ins[2] = {inputs_[0].data(), inputs_[1].data()};
    float* outs[2] = {outputs_[0].data(), outputs_[1].data()};
    host_->process(ins, outs, frames, replacing_);
    for (int c = 0; c < channels_; ++c)
        for (int i = 0; i < frames; ++i) out[i * channels_ + c] = outputs_[c][i];
}

std::vector<float> renderInMemory(HostedEffect& host, const std::vector<float>& in, int channels,
                                  double sampleRate, int blockFrames, bool replacing,
                                  int64_t tailFrames) {
    std::vector<float> out(in);
    out.resize(in.size() + static_cast<size_t>(tailFrames * channels), 0.0f);
    host.start(sampleRate, blockFrames, channels);
    BlockRenderer renderer(&host, channels, blockFrames, replacing);
    // Rendering in place works because each block's input is copied out before its output is
    // written. The zeros appended above drive the tail.
    renderer.run(out.data(), out.data(), static_cast<int64_t>(out.size()) / channels);
    host.stop();
    return out;
}
