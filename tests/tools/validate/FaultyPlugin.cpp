// A deliberately broken plug-in, for showing that the validator catches what it claims to.
// Built once per fault: FAULT_NAN answers NaN, FAULT_ALLOCATION allocates in every block,
// FAULT_HANG never returns from processing, FAULT_CRASH crashes in it and FAULT_EDITOR reports
// an editor that never shows a window. Everything else is the least a plug-in must do.
#include "host/EffectOpcode.h"
#include "host/PluginDescriptor.h"
#include "tests/support/TestPluginDescriptor.h"

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstring>
#include <limits>
#include <thread>

namespace {

PluginDescriptor descriptor;
float parameterStore = 0.0f;
#ifdef FAULT_EDITOR
struct {
    int16_t top, left, bottom, right;
} editorBounds = {0, 0, 120, 200};
#endif

int32_t dispatch(PluginDescriptor*, int32_t opcode, int32_t, int32_t, void* pointer, float) {
    if (opcode == opIdentify) return codeIdentify;
    if (opcode == opParameterName && pointer != nullptr)
        std::strcpy(static_cast<char*>(pointer), "Level");
#ifdef FAULT_EDITOR
    if (opcode == opEditorBounds && pointer != nullptr) {
        *static_cast<void**>(pointer) = &editorBounds;
        return 1;
    }
    if (opcode == opEditorOpen) return 1;  // "opened", but nothing appears in the host's window
#endif
    return 0;
}

void process(PluginDescriptor*, float** inputs, float** outputs, int32_t frames, bool replacing) {
#ifdef FAULT_HANG
    for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
#endif
#ifdef FAULT_CRASH
    std::raise(SIGSEGV);
#endif
#ifdef FAULT_ALLOCATION
    float* volatile scratch = new float[static_cast<size_t>(frames > 0 ? frames : 1)];
    delete[] scratch;
#endif
    for (int c = 0; c < 2; ++c)
        for (int32_t f = 0; f < frames; ++f) {
#ifdef FAULT_NAN
            float wet = f == frames / 2 ? std::numeric_limits<float>::quiet_NaN() : 0.0f;
#else
            float wet = 0.0f;
#endif
            outputs[c][f] = (replacing ? inputs[c][f] : outputs[c][f]) + wet;
        }
}

void processAdd(PluginDescriptor* d, float** in, float** out, int32_t frames) {
    process(d, in, out, frames, false);
}
void processReplace(PluginDescriptor* d, float** in, float** out, int32_t frames) {
    process(d, in, out, frames, true);
}
void changeParameter(PluginDescriptor*, int32_t index, float value) {
    if (index == 0) parameterStore = value;
}
float parameterValue(PluginDescriptor*, int32_t index) {
    return index == 0 ? parameterStore : 0.0f;
}

}  // namespace

extern "C" LRM_EXPORT PluginDescriptor* faultyMain(HostCallback) __asm__("main");

extern "C" PluginDescriptor* faultyMain(HostCallback) {
    // One shared record is enough for a plug-in that is never opened twice at once in the
    // checks these tests run.
#ifdef FAULT_EDITOR
    const uint32_t flags = flagReplace | flagEditor;
#else
    const uint32_t flags = flagReplace;
#endif
    fillTestPluginDescriptor(descriptor, dispatch, processAdd, processReplace, changeParameter,
                             parameterValue, flags);
    return &descriptor;
}
