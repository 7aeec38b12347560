// Two input and two output channels as a host hands them to the processing entries, either
// as separate buffers or in place (each output is its input's buffer).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class StereoBuffers {
public:
    StereoBuffers(int frames, bool inPlace);

    float** inputs() { return inputs_; }
    float** outputs() { return outputs_; }
    float* input(int channel) { return inputs_[channel]; }
    float* output(int channel) { return outputs_[channel]; }
    int frames() const { return frames_; }
    bool inPlace() const { return inPlace_; }

    void clearOutputs(int frames);
    // The first non-finite output sample among the first frames, as "channel c, frame f";
    // empty when all are finite. Both outputs are looked at: a mono effect must not turn the
    // second into garbage either.
    std::string firstNonFinite(int frames) const;
    // The largest magnitude among the first frames of both outputs.
    float peak(int frames) const;

private:
    int frames_;
    bool inPlace_;
    std::vector<float> storage[4];
    float* inputs_[2];
    float* outputs_[2];
};
