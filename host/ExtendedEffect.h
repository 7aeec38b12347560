// The second effect layer: serves operation codes 25 to 68, sends the further host requests and
// answers names, capabilities and the interface version with defaults.
#pragma once

#include <cstdint>

#include "host/EffectBase.h"

// Threads as in EffectBase: [ui] the host's user-interface thread, [audio] its audio thread,
// [any] either. No operation of this layer takes a lock.
// Handlers named handleOpcode<n> answer one operation code's default; senders named
// sendRequest<n> send one host request and answer 0 or false without a host.
class ExtendedEffect : public EffectBase {
public:
    // [ui; no lock]
    ExtendedEffect(HostCallback hostCallback, int32_t programCount, int32_t parameterCount);

    // [ui; no lock] Serves 25 to 68 and hands every other code to the base layer.
    int32_t dispatch(int32_t opcode, int32_t index, int32_t value, void* pointer,
                     float opt) override;

    // [any; no lock] The attached editor object, or null.
    virtual EditorInterface* editorObject();
    // [ui; no lock] Senders with one value argument.
    virtual int32_t sendRequest6(int32_t value);
    virtual int32_t sendRequest7(int32_t value);
    virtual int32_t sendRequest10(int32_t value);
    // [ui; no lock]
    virtual int32_t handleOpcode25(void* pointer);
    // [ui; no lock]
    virtual int32_t sendRequest11();
    virtual int32_t sendRequest12();
    // [ui; no lock]
    virtual bool handleOpcode26(int32_t index);
    virtual bool handleOpcode27(int32_t index, void* pointer);
    // [any; no lock] No operation code reaches it.
    virtual float spareFloatQuery(int32_t first, int32_t second);
    // [ui; no lock]
    virtual int32_t handleOpcode28();
    // [ui; no lock] Writes the name of a program of a category; true when it did.
    virtual bool programNameAt(int32_t category, int32_t index, char* text);
    // [ui; no lock]
    virtual bool handleOpcode30(int32_t index);
    // [ui; no lock]
    virtual bool sendRequest13();
    virtual bool sendRequest14();
    virtual bool sendRequest15(int32_t first, int32_t second);
    // [ui; no lock] Asks the host, but answers the stored sample rate.
    virtual float refreshSampleRate();
    // [ui; no lock] Asks the host, but answers the stored frame count.
    virtual int32_t refreshBlockFrames();
    // [ui; no lock]
    virtual int32_t sendRequest18();
    virtual int32_t sendRequest19();
    // [ui; no lock] The index is not passed on to the host.
    virtual int32_t sendRequest20(int32_t index);
    virtual int32_t sendRequest21(int32_t index);
    // [ui; no lock]
    virtual void handleOpcode31(int32_t index, bool on);
    virtual void handleOpcode32(int32_t index, bool on);
    virtual bool handleOpcode33(int32_t index, void* pointer);
    virtual bool handleOpcode34(int32_t index, void* pointer);
    // [ui; no lock] 2 while flagBit8 is set, else 0.
    virtual int32_t categoryCode();
    // [ui; no lock]
    virtual int32_t sendRequest22();
    virtual int32_t sendRequest23();
    virtual int32_t sendRequest24();
    // [ui; no lock]
    virtual void setFlagBit10(bool on);
    virtual void setFlagBit11(bool on);
    // [ui; no lock]
    virtual int32_t handleOpcode36();
    virtual int32_t handleOpcode37();
    // [ui; no lock] Only the low 8 bits of flag reach the host.
    virtual bool sendRequest26(void* pointer, int32_t value, int32_t flag);
    virtual bool sendRequest27(void* pointer, int32_t value);
    virtual bool sendRequest25(void* pointer, int32_t value, int32_t index);
    // [ui; no lock] 1 when the host answers non-zero, else 0.
    virtual int32_t sendRequest28();
    virtual int32_t sendRequest29();
    // [ui; no lock]
    virtual bool handleOpcode38(void* pointer, int32_t value, bool flag);
    virtual bool handleOpcode39(void* pointer, int32_t value);
    virtual bool handleOpcode40(void* pointer, int32_t value);
    // [any; no lock] No operation code reaches them.
    virtual int32_t spareQueryA();
    virtual int32_t spareQueryB();
    // [ui; no lock]
    virtual int32_t sendRequest30(float value);
    virtual bool sendRequest31(int32_t value, void* pointer);
    virtual bool sendRequest32(char* text);
    virtual bool sendRequest33(char* text);
    virtual int32_t sendRequest34();
    virtual int32_t sendRequest35(int32_t index, int32_t value, void* pointer, float opt);
    // [ui; no lock] True when the host has the capability named by the word.
    virtual bool askHostCapability(const char* word);
    // [ui; no lock]
    virtual void setFlagBit8(bool on);
    virtual void setFlagBit9(bool on);
    // [ui; no lock]
    virtual int32_t sendRequest38();
    virtual int32_t sendRequest39(void* pointer);
    virtual bool sendRequest40(void* pointer);
    virtual int32_t sendRequest41();
    // [ui; no lock] Asks the host to refresh its display of the effect.
    virtual bool refreshDisplay();
    // [ui; no lock]
    virtual bool handleOpcode41(void* pointer);
    virtual bool handleOpcode42(int32_t value, void* pointer);
    // [ui; no lock] Stores both directly: changeBlockFrames and changeSampleRate are not called.
    virtual void setBlockFramesAndRate(int32_t frameCount, float rate);
    // [ui; no lock]
    virtual bool handleOpcode44(bool on);
    // [ui; no lock] The name writers answer true when they wrote a name.
    virtual bool effectName(char* text);
    virtual bool handleOpcode46(char* text);
    virtual bool vendorName(char* text);
    virtual bool productName(char* text);
    // [ui; no lock]
    virtual int32_t handleOpcode49();
    virtual int32_t handleOpcode50(int32_t index, int32_t value, void* pointer, float opt);
    // [ui; no lock] 1 for a capability the effect has, -1 for one it lacks, 0 for unknown;
    // word may be null (the host sent no text).
    virtual int32_t capability(const char* word);
    // [ui; no lock]
    virtual int32_t handleOpcode54();
    virtual bool handleOpcode55(int32_t index, int32_t value);
    virtual int32_t handleOpcode52();
    virtual int32_t handleOpcode53();
    virtual bool handleOpcode56(int32_t index, void* pointer);
    virtual bool handleOpcode57();
    // [any; no lock]
    virtual int32_t interfaceVersion();
    // [ui; no lock]
    virtual int32_t handleOpcode62(int32_t index, void* pointer);
    virtual int32_t handleOpcode63(int32_t index, void* pointer);
    virtual int32_t handleOpcode64(int32_t index, void* pointer);
    virtual bool handleOpcode65(int32_t index);
    virtual bool handleOpcode66(int32_t index, void* pointer);
    virtual bool handleOpcode67();
    virtual bool handleOpcode68();
    // [ui; no lock] Tell the host that the user starts or ends editing a parameter.
    virtual bool announceEditStart(int32_t parameterIndex);
    virtual bool announceEditEnd(int32_t parameterIndex);
    // [ui; no lock] False, with nothing sent, for a null pointer.
    virtual bool sendRequest45(void* pointer);

private:
    // The host's answer, or 0 without a host.
    int32_t answerOrZero(int32_t request, int32_t index, int32_t value, void* pointer, float opt);
    // True when the host answers non-zero; false without a host.
    bool answerIsTrue(int32_t request, int32_t index, int32_t value, void* pointer, float opt);
};
