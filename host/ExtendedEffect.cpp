/*
 * Translates numbered host operations into virtual method calls, and method calls of the effect
 * into numbered host requests. Incoming calls enter through dispatch, which picks a handler, sorts
 * the raw arguments into the handler's parameters and packs bool results into 0 or 1. Outgoing
 * requests pass through answerOrZero or answerIsTrue, or test hasHost() themselves, so a missing
 * host is a normal case. The handlers in the last part are defaults that a derived effect
 * overrides to offer a feature. Both directions meet in the stored sample rate and frame count,
 * which setBlockFramesAndRate writes and the refresh methods return.
 */
#include "host/ExtendedEffect.h"

#include <cmath>

#include "host/EditorInterface.h"
#include "host/EffectOpcode.h"
#include "host/HostRequest.h"
#include "host/InterfaceConstants.h"
#include "host/KeyRecord.h"

ExtendedEffect::ExtendedEffect(HostCallback hostCallback, int32_t programCount,
                               int32_t parameterCount)
    : EffectBase(hostCallback, programCount, parameterCount) {}

namespace {

int32_t truth(bool result) { return result ? 1 : 0; }

// The low 8 bits of opt truncated to an integer; values no integer holds give 0 rather than an
// undefined conversion.
uint8_t lowByteOfOpt(float opt) {
    // Truncation is toward zero, so 3.9 becomes 3 and -1.5 becomes -1.
    double truncated = std::trunc(static_cast<double>(opt));
    // The test is negated so that NaN, for which the comparison is false, also ends here together
    // with the infinities. The limit lies just below 2 to the power 63, so what passes fits
    // int64_t.
    if (!(std::fabs(truncated) < 9.2e18)) return 0;
    // 258.7 arrives here as 258 and gives 2; -1 gives 255.
    return static_cast<uint8_t>(static_cast<int64_t>(truncated) & 0xFF);
}

}  // namespace

int32_t ExtendedEffect::dispatch(int32_t opcode, int32_t index, int32_t value, void* pointer,
                                 float opt) {
    // Operations that write or read a text are not called with a null pointer; only the
    // capability query gets it, as a question it can answer.
    char* text = static_cast<char*>(pointer);
    // The handler calls below are virtual, so an override in a derived effect is reached without a
    // change to this switch.
    switch (opcode) {
    case 25: return handleOpcode25(pointer);
    case 26: return truth(handleOpcode26(index));
    case 27: return truth(handleOpcode27(index, pointer));
    case 28: return handleOpcode28();
    case opProgramNameAt:
        if (text == nullptr) return 0;
        // The handler takes the category first, so the arguments change places: index 3 with value
        // 1 asks for program 3 of category 1.
        return truth(programNameAt(value, index, text));
    case 30: return truth(handleOpcode30(index));
    // Codes 31 and 32 have handlers without a result, so the host gets 1 even when the empty
    // defaults run.
    case 31: handleOpcode31(index, value != 0); return 1;
    case 32: handleOpcode32(index, value != 0); return 1;
    case 33: return truth(handleOpcode33(index, pointer));
    case 34: return truth(handleOpcode34(index, pointer));
    case opCategory: return categoryCode();
    case 36: return handleOpcode36();
    case 37: return handleOpcode37();
    // Here index carries the flag and comes last; a non-zero index counts as true.
    case 38: return truth(handleOpcode38(pointer, value, index != 0));
    case 39: return truth(handleOpcode39(pointer, value));
    case 40: return truth(handleOpcode40(pointer, value));
    case 41: return truth(handleOpcode41(pointer));
    case 42: return truth(handleOpcode42(value, pointer));
    // value carries the frame count and opt the rate. The answer is a fixed 1, as the setter
    // returns nothing.
    case opBlockFramesAndRate: setBlockFramesAndRate(value, opt); return 1;
    case 44: return truth(handleOpcode44(value != 0));
    case opEffectName: return text == nullptr ? 0 : truth(effectName(text));
    case 46: return text == nullptr ? 0 : truth(handleOpcode46(text));
    case opVendorName: return text == nullptr ? 0 : truth(vendorName(text));
    case opProductName: return text == nullptr ? 0 : truth(productName(text));
    case 49: return handleOpcode49();
    case 50: return handleOpcode50(index, value, pointer, opt);
    // Passed on without truth(), which would turn the answer -1 into 1 and lose the difference
    // between lacking and having a capability.
    case opCapability: return capability(text);
    case 52: return handleOpcode52();
    case 53: return handleOpcode53();
    case 54: return handleOpcode54();
    case 55: return truth(handleOpcode55(index, value));
    case 56: return truth(handleOpcode56(index, pointer));
    // The only inverted answer in this switch: true becomes 0 and false becomes 1, so the default
    // handler makes the host see 1.
    case 57: return handleOpcode57() ? 0 : 1;
    case opInterfaceVersion: return interfaceVersion();
    case opKeyDown:
    // The braces give key its own scope; without them the later case labels would jump past its
    // initialisation, which C++ rejects.
    case opKeyUp: {
        if (editor == nullptr) return 0;
        // A value of 0x141 is cut to 0x41. The record is a local variable, so the pointer given to
        // the editor is valid only during the call.
        KeyRecord key{index, static_cast<uint8_t>(value & 0xFF), lowByteOfOpt(opt)};
        return opcode == opKeyDown ? editor->keyDown(&key) : editor->keyUp(&key);
    }
    case opKnobMode: return editor == nullptr ? 0 : editor->setRotaryMode(value);
    case 62: return handleOpcode62(index, pointer);
    case 63: return handleOpcode63(index, pointer);
    case 64: return handleOpcode64(index, pointer);
    case 65: return truth(handleOpcode65(index));
    case 66: return truth(handleOpcode66(index, pointer));
    case 67: return truth(handleOpcode67());
    case 68: return truth(handleOpcode68());
    // The qualified name calls the base version directly; an unqualified call would come back to
    // this override and never end.
    default: return EffectBase::dispatch(opcode, index, value, pointer, opt);
    }
}

// ---- Host requests ------------------------------------------------------------------------

int32_t ExtendedEffect::answerOrZero(int32_t request, int32_t index, int32_t value, void* pointer,
                                     float opt) {
    // A result of 0 is ambiguous: either there is no host or the host itself answered 0.
    return hasHost() ? callHost(request, index, value, pointer, opt) : 0;
}

// Any non-zero answer counts, so -1 is true as well. Without a host the && stops before callHost
// and nothing is sent.
bool ExtendedEffect::answerIsTrue(int32_t request, int32_t index, int32_t value, void* pointer,
                                  float opt) {
    return hasHost() && callHost(request, index, value, pointer, opt) != 0;
}

int32_t ExtendedEffect::sendRequest6(int32_t value) {
    return answerOrZero(6, 0, value, nullptr, 0.0f);
}
int32_t ExtendedEffect::sendRequest7(int32_t value) {
    return answerOrZero(7, 0, value, nullptr, 0.0f);
}
int32_t ExtendedEffect::sendRequest10(int32_t value) {
    return answerOrZero(10, 0, value, nullptr, 0.0f);
}
int32_t ExtendedEffect::sendRequest11() { return answerOrZero(11, 0, 0, nullptr, 0.0f); }
int32_t ExtendedEffect::sendRequest12() { return answerOrZero(12, 0, 0, nullptr, 0.0f); }
bool ExtendedEffect::sendRequest13() { return answerIsTrue(13, 0, 0, nullptr, 0.0f); }
bool ExtendedEffect::sendRequest14() { return answerIsTrue(14, 0, 0, nullptr, 0.0f); }
// first travels in the index argument of the request and second in its value argument.
bool ExtendedEffect::sendRequest15(int32_t first, int32_t second) {
    return answerIsTrue(15, first, second, nullptr, 0.0f);
}

// The callback's own answer is dropped. The member is read after the call, so if the host reacts
// by dispatching opBlockFramesAndRate from inside the callback, the new rate is returned;
// otherwise the result is the rate stored before.
float ExtendedEffect::refreshSampleRate() {
    if (hasHost()) callHost(reqSampleRate, 0, 0, nullptr, 0.0f);
    return sampleRate;
}

// Works like refreshSampleRate: the return has to stay behind the request to pick up a frame count
// the host stores during it.
int32_t ExtendedEffect::refreshBlockFrames() {
    if (hasHost()) callHost(reqBlockFrames, 0, 0, nullptr, 0.0f);
    return blockFrames;
}

int32_t ExtendedEffect::sendRequest18() { return answerOrZero(18, 0, 0, nullptr, 0.0f); }
int32_t ExtendedEffect::sendRequest19() { return answerOrZero(19, 0, 0, nullptr, 0.0f); }
int32_t ExtendedEffect::sendRequest20(int32_t) { return answerOrZero(20, 0, 0, nullptr, 0.0f); }
int32_t ExtendedEffect::sendRequest21(int32_t) { return answerOrZero(21, 0, 0, nullptr, 0.0f); }
int32_t ExtendedEffect::sendRequest22() { return answerOrZero(22, 0, 0, nullptr, 0.0f); }
int32_t ExtendedEffect::sendRequest23() { return answerOrZero(23, 0, 0, nullptr, 0.0f); }
int32_t ExtendedEffect::sendRequest24() { return answerOrZero(24, 0, 0, nullptr, 0.0f); }

// The flag goes out in the index argument. The mask makes 256 arrive as 0 and -1 as 255.
bool ExtendedEffect::sendRequest26(void* pointer, int32_t value, int32_t flag) {
    return answerIsTrue(26, flag & 0xFF, value, pointer, 0.0f);
}
bool ExtendedEffect::sendRequest27(void* pointer, int32_t value) {
    return answerIsTrue(27, 0, value, pointer, 0.0f);
}
bool ExtendedEffect::sendRequest25(void* pointer, int32_t value, int32_t index) {
    return answerIsTrue(25, index, value, pointer, 0.0f);
}
int32_t ExtendedEffect::sendRequest28() { return answerIsTrue(28, 0, 0, nullptr, 0.0f) ? 1 : 0; }
int32_t ExtendedEffect::sendRequest29() { return answerIsTrue(29, 0, 0, nullptr, 0.0f) ? 1 : 0; }
// The number travels in opt rather than in value, so its fraction is kept.
int32_t ExtendedEffect::sendRequest30(float value) {
    return answerOrZero(30, 0, 0, nullptr, value);
}
bool ExtendedEffect::sendRequest31(int32_t value, void* pointer) {
    return answerIsTrue(31, 0, value, pointer, 0.0f);
}
bool ExtendedEffect::sendRequest32(char* text) { return answerIsTrue(32, 0, 0, text, 0.0f); }
bool ExtendedEffect::sendRequest33(char* text) { return answerIsTrue(33, 0, 0, text, 0.0f); }
int32_t ExtendedEffect::sendRequest34() { return answerOrZero(34, 0, 0, nullptr, 0.0f); }
int32_t ExtendedEffect::sendRequest35(int32_t index, int32_t value, void* pointer, float opt) {
    return answerOrZero(35, index, value, pointer, opt);
}

// The callback takes a plain void*, so const must be cast away to pass the word.
bool ExtendedEffect::askHostCapability(const char* word) {
    return answerIsTrue(reqCapability, 0, 0, const_cast<char*>(word), 0.0f);
}

int32_t ExtendedEffect::sendRequest38() { return answerOrZero(38, 0, 0, nullptr, 0.0f); }
int32_t ExtendedEffect::sendRequest39(void* pointer) {
    return answerOrZero(39, 0, 0, pointer, 0.0f);
}
bool ExtendedEffect::sendRequest40(void* pointer) { return answerIsTrue(40, 0, 0, pointer, 0.0f); }
int32_t ExtendedEffect::sendRequest41() { return answerOrZero(41, 0, 0, nullptr, 0.0f); }

bool ExtendedEffect::refreshDisplay() { return answerIsTrue(reqDisplay, 0, 0, nullptr, 0.0f); }

// Nothing here remembers which parameters are being edited; pairing this with announceEditEnd for
// the same index is left to the caller.
bool ExtendedEffect::announceEditStart(int32_t parameterIndex) {
    return answerIsTrue(reqEditStart, parameterIndex, 0, nullptr, 0.0f);
}

bool ExtendedEffect::announceEditEnd(int32_t parameterIndex) {
    return answerIsTrue(reqEditEnd, parameterIndex, 0, nullptr, 0.0f);
}

// The pointer is tested before the host, so false can mean a null pointer, no host or a host
// answer of 0.
bool ExtendedEffect::sendRequest45(void* pointer) {
    return pointer != nullptr && answerIsTrue(45, 0, 0, pointer, 0.0f);
}

// ---- Defaults -------------------------------------------------------------------------------

EditorInterface* ExtendedEffect::editorObject() { return editor; }
int32_t ExtendedEffect::handleOpcode25(void*) { return 0; }
// Unlike most of its neighbours this default is true, so code 26 is answered 1 until an effect
// overrides it.
bool ExtendedEffect::handleOpcode26(int32_t) { return true; }
bool ExtendedEffect::handleOpcode27(int32_t, void*) { return false; }
float ExtendedEffect::spareFloatQuery(int32_t, int32_t) { return 0.0f; }
int32_t ExtendedEffect::handleOpcode28() { return 1; }
// The default leaves text untouched, and its false tells the host that no name was written.
bool ExtendedEffect::programNameAt(int32_t, int32_t, char*) { return false; }
bool ExtendedEffect::handleOpcode30(int32_t) { return false; }
void ExtendedEffect::handleOpcode31(int32_t, bool) {}
void ExtendedEffect::handleOpcode32(int32_t, bool) {}
bool ExtendedEffect::handleOpcode33(int32_t, void*) { return false; }
bool ExtendedEffect::handleOpcode34(int32_t, void*) { return false; }

// Looks at the flag word on each call and stores nothing: flags 0x110 contain 0x100 and give
// flagBit8Category, flags 0x010 give 0.
int32_t ExtendedEffect::categoryCode() {
    return (descriptor.propertyFlags & flagBit8) != 0 ? flagBit8Category : 0;
}

// No case in this layer's dispatch leads to the setFlagBit methods; they are called by code that
// holds the effect object.
void ExtendedEffect::setFlagBit10(bool on) { changeFlag(flagBit10, on); }
void ExtendedEffect::setFlagBit11(bool on) { changeFlag(flagBit11, on); }
int32_t ExtendedEffect::handleOpcode36() { return 0; }
int32_t ExtendedEffect::handleOpcode37() { return 0; }
bool ExtendedEffect::handleOpcode38(void*, int32_t, bool) { return false; }
bool ExtendedEffect::handleOpcode39(void*, int32_t) { return false; }
bool ExtendedEffect::handleOpcode40(void*, int32_t) { return false; }
int32_t ExtendedEffect::spareQueryA() { return 0; }
int32_t ExtendedEffect::spareQueryB() { return 0; }
void ExtendedEffect::setFlagBit8(bool on) { changeFlag(flagBit8, on); }
void ExtendedEffect::setFlagBit9(bool on) { changeFlag(flagBit9, on); }
bool ExtendedEffect::handleOpcode41(void*) { return false; }
bool ExtendedEffect::handleOpcode42(int32_t, void*) { return false; }

// An effect that does work in changeBlockFrames or changeSampleRate must override this too, or
// that work is skipped when the host sends both numbers together.
void ExtendedEffect::setBlockFramesAndRate(int32_t frameCount, float rate) {
    blockFrames = frameCount;
    sampleRate = rate;
}

bool ExtendedEffect::handleOpcode44(bool) { return false; }
// An override that fills text must also return true, since dispatch passes only this result on as
// the sign that a name is there.
bool ExtendedEffect::effectName(char*) { return false; }
bool ExtendedEffect::handleOpcode46(char*) { return false; }
bool ExtendedEffect::vendorName(char*) { return false; }
bool ExtendedEffect::productName(char*) { return false; }
int32_t ExtendedEffect::handleOpcode49() { return 0; }
int32_t ExtendedEffect::handleOpcode50(int32_t, int32_t, void*, float) { return 0; }
// Answers unknown for every word, null included; an override has to handle null before it compares
// text.
int32_t ExtendedEffect::capability(const char*) { return 0; }
int32_t ExtendedEffect::handleOpcode54() { return 0; }
bool ExtendedEffect::handleOpcode55(int32_t, int32_t) { return false; }
int32_t ExtendedEffect::handleOpcode52() { return 0; }
int32_t ExtendedEffect::handleOpcode53() { return 0; }
bool ExtendedEffect::handleOpcode56(int32_t, void*) { return false; }
bool ExtendedEffect::handleOpcode57() { return false; }
int32_t ExtendedEffect::interfaceVersion() { return extendedInterfaceVersion; }
int32_t ExtendedEffect::handleOpcode62(int32_t, void*) { return 0; }
// This -1 reaches the host unchanged, while the defaults for codes 62 and 64 answer 0.
int32_t ExtendedEffect::handleOpcode63(int32_t, void*) { return -1; }
int32_t ExtendedEffect::handleOpcode64(int32_t, void*) { return 0; }
bool ExtendedEffect::handleOpcode65(int32_t) { return false; }
bool ExtendedEffect::handleOpcode66(int32_t, void*) { return false; }
bool ExtendedEffect::handleOpcode67() { return false; }
bool ExtendedEffect::handleOpcode68() { return false; }
