// Small effects, an editor and a host callback that record what reaches them, for the
// class-level tests of the host interface.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/EditorInterface.h"
#include "host/ExtendedEffect.h"
#include "host/KeyRecord.h"

// The base layer with nothing but the mandatory processAdd.
class BareBaseEffect : public EffectBase {
public:
    explicit BareBaseEffect(HostCallback callback = nullptr, int32_t programs = 4,
                            int32_t parameters = 3)
        : EffectBase(callback, programs, parameters) {}
    void processAdd(float**, float**, int32_t) override {}
    // Exposes the protected state the tests inspect.
    float storedSampleRate() const { return sampleRate; }
    int32_t storedBlockFrames() const { return blockFrames; }
    EditorInterface* attachedEditor() const { return editor; }
    int32_t storedProgram() const { return currentProgram; }
};

// The extended layer with nothing but the mandatory processAdd.
class BareExtendedEffect : public ExtendedEffect {
public:
    explicit BareExtendedEffect(HostCallback callback = nullptr, int32_t programs = 4,
                                int32_t parameters = 3)
        : ExtendedEffect(callback, programs, parameters) {}
    void processAdd(float**, float**, int32_t) override {}
    float storedSampleRate() const { return sampleRate; }
    int32_t storedBlockFrames() const { return blockFrames; }
};

// An editor that logs each call as one line "name arguments" and answers what it is told. It
// registers with the effect as the editor layers do.
class RecordingEditor : public EditorInterface {
public:
    RecordingEditor(EffectBase& effect, std::vector<std::string>& log, int* destroyed = nullptr)
        : log(log),
          destroyed(destroyed) {
        effect.attachEditor(this);
    }
    ~RecordingEditor() override {
        if (destroyed != nullptr) ++*destroyed;
    }
    int32_t getEditorRect(EditorRect** rect) override {
        *rect = reinterpret_cast<EditorRect*>(&rectangleStandIn);
        log.push_back("getEditorRect");
        return 1;
    }
    int32_t open(void* parent) override {
        log.push_back("open " + std::to_string(reinterpret_cast<uintptr_t>(parent)));
        return 7;
    }
    void close() override { log.push_back("close"); }
    void idle() override { log.push_back("idle"); }
    void refresh() override { log.push_back("refresh"); }
    void requestRefresh() override { log.push_back("requestRefresh"); }
    void parameterChanged(int32_t index, float value) override {
        log.push_back("parameterChanged " + std::to_string(index) + " " + std::to_string(value));
    }
    int32_t keyDown(KeyRecord* key) override { return logKey("keyDown", key); }
    int32_t keyUp(KeyRecord* key) override { return logKey("keyUp", key); }
    int32_t setRotaryMode(int32_t mode) override {
        log.push_back("setRotaryMode " + std::to_string(mode));
        return 1;
    }
    bool wheel(float) override { return false; }

    int64_t rectangleStandIn = 0;

private:
    int32_t logKey(const char* name, KeyRecord* key) {
        log.push_back(std::string(name) + " " + std::to_string(key->character) + " " +
                      std::to_string(key->virtualKey) + " " + std::to_string(key->modifiers));
        return -1;
    }
    std::vector<std::string>& log;
    int* destroyed;
};

// One request as a recording callback saw it.
struct SeenRequest {
    PluginDescriptor* descriptor;
    int32_t request;
    int32_t index;
    int32_t value;
    void* pointer;
    float opt;
};

// A host callback that records every request and gives one fixed answer. One test at a time
// uses it; reset() starts afresh.
struct RequestLog {
    static std::vector<SeenRequest>& seen() {
        static std::vector<SeenRequest> requests;
        return requests;
    }
    static int32_t& answer() {
        static int32_t value = 0;
        return value;
    }
    static void reset(int32_t fixedAnswer) {
        seen().clear();
        answer() = fixedAnswer;
    }
    static int32_t callback(PluginDescriptor* descriptor, int32_t request, int32_t index,
                            int32_t value, void* pointer, float opt) {
        seen().push_back({descriptor, request, index, value, pointer, opt});
        return answer();
    }
};
