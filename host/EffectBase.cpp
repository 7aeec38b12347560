#include "host/EffectBase.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "host/EditorInterface.h"
#include "host/EffectOpcode.h"
#include "host/HostRequest.h"
#include "host/InterfaceConstants.h"

// ---- The descriptor's entries -------------------------------------------------------------
// They live beside the constructor that stores them, so every effect built in this library is
// drivable through its record. They hold no logic: the effect decides and locks. No exception
// may leave them, since the host is plain C; one that does turns into the null answer.

extern "C" {

// [ui; no lock] Opcode 1 also destroys the effect and answers 1.
static int32_t entryDispatch(PluginDescriptor* descriptor, int32_t opcode, int32_t index,
                             int32_t value, void* pointer, float opt) {
    EffectBase* effect = effectFromDescriptor(descriptor);
    // Null here means a null record or one whose effectObject is null; the call is then answered
    // without reaching an effect.
    if (effect == nullptr) return 0;
    // Closing bypasses the plain dispatch call below because dispatch only runs the close hook;
    // closeAndDestroy also arranges the deletion.
    if (opcode == opClose) {
        // The host lets go of the effect whatever its close hook does.
        try {
            effect->closeAndDestroy(index, value, pointer, opt);
        } catch (...) {
        }
        // The answer is 1 even when a tracking loop has postponed the destruction, so the effect
        // may still be alive at this point. It must not be touched here, since it may equally be
        // gone.
        return 1;
    }
    try {
        return effect->dispatch(opcode, index, value, pointer, opt);
    } catch (...) {
        return 0;
    }
}

// [audio; no lock]
static void entryProcessAdd(PluginDescriptor* descriptor, float** inputs, float** outputs,
                            int32_t frameCount) {
    EffectBase* effect = effectFromDescriptor(descriptor);
    if (effect == nullptr) return;
    try {
        // An exception ends the block early; whatever was already written to the output buffers
        // stays there.
        effect->processAdd(inputs, outputs, frameCount);
    } catch (...) {
    }
}

// [audio; no lock]
static void entryProcessReplace(PluginDescriptor* descriptor, float** inputs, float** outputs,
                                int32_t frameCount) {
    EffectBase* effect = effectFromDescriptor(descriptor);
    if (effect == nullptr) return;
    try {
        effect->processReplace(inputs, outputs, frameCount);
    } catch (...) {
    }
}

// [any; no lock]
static void entryChangeParameter(PluginDescriptor* descriptor, int32_t index, float value) {
    EffectBase* effect = effectFromDescriptor(descriptor);
    if (effect == nullptr) return;
    try {
        // The index is passed on unchecked, so an override that uses it to reach an array has to
        // check the range itself.
        effect->changeParameter(index, value);
    } catch (...) {
    }
}

// [any; no lock]
static float entryParameterValue(PluginDescriptor* descriptor, int32_t index) {
    EffectBase* effect = effectFromDescriptor(descriptor);
    if (effect == nullptr) return 0.0f;
    try {
        return effect->parameterValue(index);
    } catch (...) {
        return 0.0f;
    }
}

}  // extern "C"

EffectBase* effectFromDescriptor(PluginDescriptor* descriptor) {
    if (descriptor == nullptr) return nullptr;
    // The cast is valid because the constructor stored an EffectBase pointer. Storing a derived
    // pointer instead could give a wrong address under multiple inheritance.
    return static_cast<EffectBase*>(descriptor->effectObject);
}

// ---- Construction ---------------------------------------------------------------------------

EffectBase::EffectBase(HostCallback hostCallback, int32_t programCount, int32_t parameterCount)
    : sampleRate(defaultSampleRate),
      editor(nullptr),
      hostCallback(hostCallback),
      programTotal(programCount),
      parameterTotal(parameterCount),
      currentProgram(0),
      blockFrames(defaultBlockFrames) {
    // Must come before the assignments: it clears the fields that are not set below, among them
    // propertyFlags and the host values, so every flag starts off.
    std::memset(&descriptor, 0, sizeof descriptor);
    descriptor.signature = codeSignature;
    descriptor.dispatchEntry = entryDispatch;
    descriptor.processAddEntry = entryProcessAdd;
    descriptor.changeParameterEntry = entryChangeParameter;
    descriptor.parameterValueEntry = entryParameterValue;
    descriptor.programCount = programCount;
    descriptor.parameterCount = parameterCount;
    descriptor.inputCount = defaultInputCount;
    descriptor.outputCount = defaultOutputCount;
    descriptor.scaleFactor = defaultScaleFactor;
    descriptor.effectObject = this;
    descriptor.effectId = codeNoEffect;
    descriptor.effectVersion = defaultEffectVersion;
    descriptor.processReplaceEntry = entryProcessReplace;
}

// Deleting a null editor does nothing, so an effect without one needs no test.
EffectBase::~EffectBase() { delete editor; }

void EffectBase::attachEditor(EditorInterface* editorObject) {
    // Only the pointer changes: an editor attached earlier is not deleted here, and the destructor
    // will see just the last one.
    editor = editorObject;
    changeFlag(flagEditor, editorObject != nullptr);
}

// ---- Tracking loops -------------------------------------------------------------------------
// A control's mouse loop asks the host to idle; a host may close the editor or destroy the
// effect from inside that request. Done at once, either would free the control, its frame and
// the editor under the running loop.

void EffectBase::beginEditorTracking() { ++editorTrackingDepth; }

bool EffectBase::endEditorTracking() {
    // The test keeps the depth from going below 0 when an end has no matching begin.
    if (editorTrackingDepth > 0) --editorTrackingDepth;
    // With two nested loops the depth goes from 2 to 1 here and the pending requests stay put; the
    // outer loop, taking it from 1 to 0, acts on them.
    if (editorTrackingDepth > 0) return false;
    if (closePending) {
        // Cleared before the call, so a tracking loop ended from inside close does not close the
        // editor a second time.
        closePending = false;
        // Closing precedes the destruction below because the destructor deletes the editor object.
        if (editor != nullptr) editor->close();
    }
    if (!destroyPending) return false;
    destroyNow();
    // The effect no longer exists, so only a constant may be returned here; reading a member would
    // touch freed memory.
    return true;
}

void EffectBase::closeAndDestroy(int32_t index, int32_t value, void* pointer, float opt) {
    // The arguments are copied because the host's call returns before a postponed destruction
    // runs. For pointer only the address is kept, not the data behind it.
    pendingClose = {index, value, pointer, opt};
    if (editorTrackingDepth > 0)
        destroyPending = true;
    else
        destroyNow();
}

void EffectBase::destroyNow() {
    try {
        // Goes through the virtual dispatch while the object is still whole, so a derived effect
        // sees the close code before its destructor starts. An exception from it is swallowed so
        // that the deletion below still happens.
        dispatch(opClose, pendingClose.index, pendingClose.value, pendingClose.pointer,
                 pendingClose.opt);
    } catch (...) {
    }
    // Requires an effect created with new.
    delete this;
}

// ---- Dispatch -------------------------------------------------------------------------------

namespace {

// The level in 16-bit units, truncated toward zero; out-of-range levels saturate and a level
// that is not a number answers 0, so no host query can hit an undefined conversion.
int32_t levelAnswer(float level) {
    // Computed in double because the limit 2147483647 has no exact float; in float the comparison
    // below would use 2147483648.
    double scaled = std::trunc(static_cast<double>(level) * levelAnswerScale);
    // Tested first: comparisons with not-a-number are false, so it would slip past both limits and
    // reach the cast.
    if (std::isnan(scaled)) return 0;
    if (scaled >= 2147483647.0) return INT32_MAX;
    if (scaled <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(scaled);
}

}  // namespace

int32_t EffectBase::dispatch(int32_t opcode, int32_t index, int32_t value, void* pointer,
                             float opt) {
    // Operations that read or write through the pointer are not called with a null one.
    char* text = static_cast<char*>(pointer);
    // The meaning of index, value, pointer and opt depends on the code. Cases without a result of
    // their own answer 0, the same as an unknown code or a refused argument.
    switch (opcode) {
    case opOpen: onOpen(); return 0;
    case opClose: onClose(); return 0;
    case opSelectProgram:
        // This is the range check that selectProgram relies on. With 16 programs, 0 to 15 pass,
        // while 16 and -1 are ignored without an error.
        if (value >= 0 && value < programTotal) selectProgram(value);
        return 0;
    case opCurrentProgram: return currentProgramIndex();
    case opRenameProgram:
        if (text != nullptr) renameProgram(text);
        return 0;
    case opProgramName:
        if (text != nullptr) programName(text);
        return 0;
    case opParameterUnit:
        // Unlike the program number, the parameter index is not checked in these three text cases;
        // overrides must cope with one out of range.
        if (text != nullptr) parameterUnit(index, text);
        return 0;
    case opParameterText:
        if (text != nullptr) parameterText(index, text);
        return 0;
    case opParameterName:
        if (text != nullptr) parameterName(index, text);
        return 0;
    case opLevel: return levelAnswer(levelValue());
    case opSampleRate: changeSampleRate(opt); return 0;
    case opBlockFrames: changeBlockFrames(value); return 0;
    case opActivation:
        if (value == 0)
            deactivate();
        else
            activate();
        return 0;
    case opEditorBounds:
        if (editor == nullptr || pointer == nullptr) return 0;
        // The pointer is the address of a variable that receives the rectangle's address, not a
        // rectangle to be filled in.
        return editor->getEditorRect(static_cast<EditorRect**>(pointer));
    case opEditorOpen:
        if (editor == nullptr) return 0;
        // The parent window is handed on even when null; the editor decides what to answer.
        return editor->open(pointer);
    case opEditorClose:
        // Inside a tracking loop the request is only noted, and endEditorTracking closes the
        // editor later. The host gets 0 in both cases.
        if (editorTrackingDepth > 0)
            closePending = true;
        else if (editor != nullptr)
            editor->close();
        return 0;
    case opEditorIdle:
        // Idle calls are not postponed, so they can reach the editor in the middle of a tracking
        // loop when the host sends them from its own idle work.
        if (editor != nullptr) editor->idle();
        return 0;
    case opIdentify: return codeIdentify;
    case opSaveChunk:
        if (pointer == nullptr) return 0;
        // A nonzero index asks for one program only, zero for the whole set; loading reads it the
        // same way and takes the byte size from value.
        return saveChunk(static_cast<void**>(pointer), index != 0);
    case opLoadChunk:
        if (pointer == nullptr) return 0;
        return loadChunk(pointer, value, index != 0);
    default: return 0;
    }
}

// ---- Defaults -------------------------------------------------------------------------------

void EffectBase::changeParameter(int32_t, float) {}

float EffectBase::parameterValue(int32_t) { return 0.0f; }

void EffectBase::writeParameterNotify(int32_t index, float value) {
    // The value is written before the host is told, so a host that reads the parameter back from
    // inside the callback finds the new one.
    changeParameter(index, value);
    if (hasHost()) callHost(reqParameterChanged, index, 0, nullptr, value);
}

void EffectBase::processReplace(float**, float**, int32_t) {}

void EffectBase::onOpen() {}

void EffectBase::onClose() {}

int32_t EffectBase::currentProgramIndex() { return currentProgram; }

// Stores the number only and changes no parameter; an effect whose programs carry values has to
// load them in its override.
void EffectBase::selectProgram(int32_t index) { currentProgram = index; }

void EffectBase::renameProgram(const char*) {}

// An empty string rather than nothing: the host's buffer then holds valid text even when an effect
// does not override this. The parameter texts below do the same.
void EffectBase::programName(char* text) { text[0] = '\0'; }

void EffectBase::parameterUnit(int32_t, char* text) { text[0] = '\0'; }

void EffectBase::parameterText(int32_t, char* text) { text[0] = '\0'; }

void EffectBase::parameterName(int32_t, char* text) { text[0] = '\0'; }

float EffectBase::levelValue() { return 0.0f; }

int32_t EffectBase::saveChunk(void**, bool) { return 0; }

int32_t EffectBase::loadChunk(void*, int32_t, bool) { return 0; }

// The formatters for frequency and milliseconds read this rate through currentSampleRate, so their
// text follows a change at the next call.
void EffectBase::changeSampleRate(float rate) { sampleRate = rate; }

void EffectBase::changeBlockFrames(int32_t frameCount) { blockFrames = frameCount; }

void EffectBase::deactivate() {}

void EffectBase::activate() {}

void EffectBase::setEffectId(int32_t code) { descriptor.effectId = code; }

void EffectBase::setInputCount(int32_t count) { descriptor.inputCount = count; }

void EffectBase::setOutputCount(int32_t count) { descriptor.outputCount = count; }

void EffectBase::setFlagBit2(bool on) { changeFlag(flagBit2, on); }

void EffectBase::setFlagBit1(bool on) { changeFlag(flagBit1, on); }

void EffectBase::setFlagBit3(bool on) { changeFlag(flagBit3, on); }

void EffectBase::setReplaceFlag(bool on) { changeFlag(flagReplace, on); }

void EffectBase::setChunkFlag(bool on) { changeFlag(flagChunks, on); }

void EffectBase::setHostValue2(int32_t value) { descriptor.hostValue2 = value; }

void EffectBase::setHostValue3(int32_t value) { descriptor.hostValue3 = value; }

void EffectBase::setHostValue1(int32_t value) { descriptor.hostValue1 = value; }

float EffectBase::currentSampleRate() { return sampleRate; }

int32_t EffectBase::currentBlockFrames() { return blockFrames; }

// ---- Host requests ----------------------------------------------------------------------------

int32_t EffectBase::callHost(int32_t request, int32_t index, int32_t value, void* pointer,
                             float opt) {
    return hostCallback(&descriptor, request, index, value, pointer, opt);
}

int32_t EffectBase::askHostVersion() {
    if (!hasHost()) return 1;
    int32_t version = callHost(reqVersion, 0, 0, nullptr, 0.0f);
    return version == 0 ? 1 : version;
}

int32_t EffectBase::sendRequest2() { return hasHost() ? callHost(2, 0, 0, nullptr, 0.0f) : 0; }

// The host may call dispatch again before this returns. A caller that still needs the editor or
// the effect afterwards must bracket the call with beginEditorTracking and endEditorTracking.
int32_t EffectBase::hostIdle() { return hasHost() ? callHost(reqIdle, 0, 0, nullptr, 0.0f) : 0; }

// The host answers 0 when the channel is linked.
bool EffectBase::inputLinked(int32_t index) {
    // The third argument picks the side: 0 asks about an input, 1 in outputLinked about an output.
    return hasHost() ? callHost(reqLinked, index, 0, nullptr, 0.0f) == 0 : true;
}

bool EffectBase::outputLinked(int32_t index) {
    return hasHost() ? callHost(reqLinked, index, 1, nullptr, 0.0f) == 0 : true;
}

// ---- Formatters ---------------------------------------------------------------------------

void EffectBase::formatDecibels(float value, char* text) {
    // Zero, negative values and not-a-number all fail this test and read as minus infinity, which
    // keeps them away from the logarithm. A gain of 10 gives 20 and the text 20.00000.
    if (value > 0.0f)
        formatNumber(static_cast<float>(20.0 * std::log10(static_cast<double>(value))), text);
    else
        std::strcpy(text, textMinusInfinity);
}

void EffectBase::formatFrequency(float frameCount, char* text) {
    // Takes the value as a period in frames: 100 frames at a rate of 44100 give 441.0000. Zero is
    // handled apart to avoid the division.
    if (frameCount == 0.0f)
        formatNumber(0.0f, text);
    else
        formatNumber(static_cast<float>(static_cast<double>(currentSampleRate()) / frameCount),
                     text);
}

void EffectBase::formatMilliseconds(float frameCount, char* text) {
    // Multiplied in double before dividing: 441 frames at a rate of 44100 give 10.00000.
    formatNumber(static_cast<float>(static_cast<double>(frameCount) * 1000.0 / currentSampleRate()),
                 text);
}

// Fixed point in exactly 8 characters, digits truncated, never rounded.
void EffectBase::formatNumber(float value, char* text) {
    // Worked example: -12.5 takes one place for the sign, two for 12 and one for the point, which
    // leaves four fraction digits, so the text is -12.5000. The caller's buffer needs room for 8
    // characters and the terminating zero.
    const double number = value;
    const bool negative = number < 0.0;
    const double magnitude = std::fabs(number);
    // A value that is not a number has no digits to show; it reads as out of range.
    const double limit = negative ? numberTooLargeNegative : numberTooLargePositive;
    if (std::isnan(number) || magnitude > limit) {
        std::strcpy(text, textHuge);
        return;
    }

    // Integer digits, last first, while the sign, the digits and the point fit in 8.
    char integerDigits[formattedWidth + 1];
    int digitCount = 0;
    const int signLength = negative ? 1 : 0;
    double integer = std::floor(magnitude);
    // The first digit is taken outside the loop so that a value below 1 still gets its zero: 0.25
    // reads 0.250000.
    integerDigits[digitCount++] =
        static_cast<char>('0' + static_cast<int>(std::fmod(integer, 10.0)));
    integer *= 0.1;
    // The 1 reserves the place of the point. A positive number gets at most 7 integer digits and a
    // negative one 6, so 1234567 fills the width as 1234567. with no fraction.
    while (integer >= 1.0 && signLength + digitCount + 1 < formattedWidth) {
        integerDigits[digitCount++] =
            static_cast<char>('0' + static_cast<int>(std::trunc(std::fmod(integer, 10.0))));
        integer *= 0.1;
    }
    // Leading digits that do not fit would show a different number; say it is too large.
    if (integer >= 1.0) {
        std::strcpy(text, textHuge);
        return;
    }

    int length = 0;
    if (negative) text[length++] = '-';
    while (digitCount > 0) text[length++] = integerDigits[--digitCount];
    text[length++] = '.';

    // The fraction takes whatever width is left, so precision shrinks as the integer part grows;
    // it can be 0.
    const int fractionDigits = formattedWidth - length;
    if (fractionDigits > 0) {
        double scale = 1.0;
        for (int i = 0; i < fractionDigits; ++i) scale *= 10.0;
        // Shifts the wanted fraction digits in front of the point: with six places, 0.25 becomes
        // 250000. What remains behind the point is cut off.
        double fraction = std::fmod(magnitude, 1.0) * scale;
        // Filled from the right, because the remainder by 10 yields the last digit first. Places
        // beyond the number's own digits become 0, which keeps the zero right after the point in
        // 0.05.
        for (int i = fractionDigits - 1; i >= 0; --i) {
            int digit = 0;
            if (fraction > 0.0) {
                digit = static_cast<int>(std::trunc(std::fmod(fraction, 10.0)));
                fraction *= 0.1;
            }
            text[length + i] = static_cast<char>('0' + digit);
        }
        length += fractionDigits;
    }
    text[length] = '\0';
}

void EffectBase::formatInteger(int32_t value, char* text) {
    // Checks the upper end only; negative values go on to the conversion below.
    if (value >= integerTooLarge) {
        std::strcpy(text, textHuge);
        return;
    }
    char wide[16];
    // Right-aligned in 7 places: 42 becomes five spaces and 42. The 16 bytes hold even the longest
    // 32-bit value, 11 characters with its sign.
    std::snprintf(wide, sizeof wide, "%7d", static_cast<int>(value));
    // Limits the copy to the display width, so text never receives more than 8 characters and the
    // zero.
    const size_t length = strnlen(wide, formattedWidth);
    std::memcpy(text, wide, length);
    text[length] = '\0';
}

// ---- Helpers ----------------------------------------------------------------------------

void EffectBase::changeFlag(uint32_t flag, bool on) {
    // Works on the one mask and leaves the other bits as they are: clearing 1 in a flag word of 5
    // leaves 4.
    if (on)
        descriptor.propertyFlags |= flag;
    else
        descriptor.propertyFlags &= ~flag;
}
