#include "effect/ReverbEffect.h"

#include "effect/EditorFactory.h"

#include <array>
#include <cstring>
#include <mutex>

namespace {

using LockHolder = std::lock_guard<EffectLock>;

constexpr char effectTitle[] = "Lirandomere";
constexpr char vendorTitle[] = "Hollowmar";
constexpr const char* servedLayouts[] = {"1in1out", "2in2out", "1in2out"};
constexpr int32_t stereoInput = 1;  // the input whose link decides stereo or mono
constexpr int32_t longestName = ProgramRecord::nameCapacity - 1;

// Copies a record's name, never reading past its field even without a terminating zero.
void copyName(const char (&name)[ProgramRecord::nameCapacity], char* text) {
    const size_t length = strnlen(name, longestName);
    std::memcpy(text, name, length);
    text[length] = '\0';
}

bool writeTitle(const char* title, char* text) {
    if (text == nullptr) return false;
    std::strcpy(text, title);
    return true;
}

}  // namespace

ReverbEffect::ReverbEffect(HostCallback hostCallback)
    : ExtendedEffect(hostCallback, programCount, parameterCount),
      reverbEditor(nullptr) {
    setInputCount(2);
    setOutputCount(2);
    setEffectId(codeReverb);
    setFlagBit3(true);
    setReplaceFlag(true);
    setChunkFlag(true);
    for (int32_t i = 0; i < programCount; ++i) bank[i].loadFactoryProgram(i);
    // The editor registers itself (editor, flagEditor) in its base construction. Without it
    // the effect works on; every editor call is skipped.
    try {
        reverbEditor = createEditor(*this);
    } catch (...) {
        reverbEditor = nullptr;
        attachEditor(nullptr);
    }
}

ReverbEffect::~ReverbEffect() {
    // The base destroys the editor after this object's lock is gone; a panel still open must
    // be withdrawn under the lock first.
    if (reverbEditor != nullptr) reverbEditor->close();
}

// ---- parameters ----

void ReverbEffect::changeParameter(int32_t index, float value) {
    LockHolder hold(lock);
    storeParameter(engine, index, value);
    engine.recalculate();
    tellEditorOfParameter(index, value);
}

float ReverbEffect::parameterValue(int32_t index) {
    LockHolder hold(lock);
    return loadParameter(engine, index);
}

void ReverbEffect::parameterName(int32_t index, char* text) {
    const char* name = parameterNameOf(index);
    if (name != nullptr && text != nullptr) std::strcpy(text, name);
}

void ReverbEffect::parameterText(int32_t index, char* text) {
    if (text == nullptr) return;
    LockHolder hold(lock);
    writeParameterText(engine, index, text);
}

void ReverbEffect::parameterUnit(int32_t index, char* text) {
    if (text == nullptr) return;
    LockHolder hold(lock);
    const char* unit = parameterUnitOf(engine, index);
    if (unit != nullptr) std::strcpy(text, unit);
}

// ---- processing ----

void ReverbEffect::processAdd(float** inputs, float** outputs, int32_t frameCount) {
    process(inputs, outputs, frameCount, false);
}

void ReverbEffect::processReplace(float** inputs, float** outputs, int32_t frameCount) {
    process(inputs, outputs, frameCount, true);
}

void ReverbEffect::process(float** inputs, float** outputs, int32_t frameCount, bool replacing) {
    if (inputs == nullptr || outputs == nullptr || frameCount <= 0) return;
    LockHolder hold(lock);
    engine.processBlock(inputs, outputs, frameCount, replacing, descriptor.outputCount);
}

void ReverbEffect::activate() {
    LockHolder hold(lock);
    refreshSampleRate();  // the host is asked, but the stored rate is what the engine takes
    engine.start(sampleRate, inputLinked(stereoInput) ? 2 : 1);
}

void ReverbEffect::deactivate() {
    LockHolder hold(lock);
    engine.clearMemory();
}

// ---- programs ----

void ReverbEffect::selectProgram(int32_t index) {
    if (index < 0 || index >= programCount) return;
    LockHolder hold(lock);
    bank[currentProgram].copyParameters(engine);  // unsaved edits survive the change
    currentProgram = index;
    engine.loadProgram(bank[index]);
    refreshDisplay();
}

void ReverbEffect::renameProgram(const char* text) {
    if (text == nullptr) return;
    LockHolder hold(lock);
    const size_t length = strnlen(text, longestName);
    std::memcpy(engine.name, text, length);
    engine.name[length] = '\0';
}

void ReverbEffect::programName(char* text) {
    if (text == nullptr) return;
    LockHolder hold(lock);
    copyName(engine.name, text);
}

bool ReverbEffect::programNameAt(int32_t /*category*/, int32_t index, char* text) {
    if (index < 0 || index >= programCount || text == nullptr) return false;
    copyName(index == currentProgram ? engine.name : bank[index].name, text);
    return true;
}

// ---- chunks ----

int32_t ReverbEffect::saveChunk(void** data, bool oneProgram) {
    if (data == nullptr) return 0;
    LockHolder hold(lock);
    if (oneProgram) {
        static_cast<const ProgramRecord&>(engine).writeImage(programImage);
        *data = programImage;
        return programChunkSize;
    }
    bank[currentProgram].copyParameters(engine);  // the image shows the program as it is heard
    *data = &bank[0];
    return bankChunkSize;
}

int32_t ReverbEffect::loadChunk(void* data, int32_t byteSize, bool oneProgram) {
    if (data == nullptr) return 0;
    const auto* bytes = static_cast<const uint8_t*>(data);
    if (oneProgram) {
        if (byteSize != programChunkSize) return 0;
        LockHolder hold(lock);
        ProgramRecord incoming;
        incoming.readImage(bytes);
        engine.loadProgram(incoming);
        refreshDisplay();
        return 1;
    }
    if (byteSize != bankChunkSize) return 0;
    LockHolder hold(lock);
    // A host may hand back the very image saveChunk gave it; copy it aside before overwriting.
    std::array<uint8_t, bankChunkSize> image;
    std::memcpy(image.data(), bytes, image.size());
    for (int32_t i = 0; i < programCount; ++i)
        bank[i].readImage(image.data() + i * programChunkSize);
    engine.loadProgram(bank[currentProgram]);
    refreshDisplay();
    return 1;
}

// ---- names and display ----

bool ReverbEffect::refreshDisplay() {
    if (reverbEditor == nullptr) return true;
    for (int32_t i = 0; i < parameterCount; ++i) tellEditorOfParameter(i, parameterValue(i));
    tellEditorToRefresh();
    return true;
}

bool ReverbEffect::effectName(char* text) { return writeTitle(effectTitle, text); }

bool ReverbEffect::vendorName(char* text) { return writeTitle(vendorTitle, text); }

bool ReverbEffect::productName(char* text) { return writeTitle(effectTitle, text); }

int32_t ReverbEffect::capability(const char* word) {
    if (word == nullptr) return -1;
    for (const char* layout : servedLayouts) {
        if (std::strcmp(word, layout) == 0) return 1;
    }
    return -1;
}

// ---- editor ----
// Every call to the editor passes through these two, under the lock; without an editor object
// (its creation failed) they do nothing.

void ReverbEffect::tellEditorOfParameter(int32_t index, float value) {
    if (reverbEditor != nullptr) reverbEditor->parameterChanged(index, value);
}

void ReverbEffect::tellEditorToRefresh() {
    if (reverbEditor != nullptr) reverbEditor->requestRefresh();
}
