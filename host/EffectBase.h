// The root of every effect: owns the descriptor handed to the host, the host callback and the
// editor object, answers operation codes 0 to 24 and supplies a default for every operation.
#pragma once

#include <cstdint>

#include "host/PluginDescriptor.h"

class EditorInterface;

// Threads: the host calls dispatch and the editor operations on its user-interface thread
// ("ui"), the processing entries on its audio thread ("audio"); parameter writes may come from
// either ("any"). The base layers take no lock; an effect that needs one takes it in its own
// overrides.
class EffectBase {
public:
    // [ui; no lock] hostCallback may be null; the counts go into the descriptor too.
    EffectBase(HostCallback hostCallback, int32_t programCount, int32_t parameterCount);
    EffectBase(const EffectBase&) = delete;
    EffectBase& operator=(const EffectBase&) = delete;

    // [ui; no lock] Destroys the attached editor object.
    virtual ~EffectBase();

    // [any; no lock] Writes a normalized parameter value.
    virtual void changeParameter(int32_t index, float value);
    // [any; no lock] Reads a normalized parameter value.
    virtual float parameterValue(int32_t index);
    // [any; no lock] changeParameter, then tells the host of the new value.
    virtual void writeParameterNotify(int32_t index, float value);
    // [audio; no lock] Adds the effect's output to the output buffers.
    virtual void processAdd(float** inputs, float** outputs, int32_t frameCount) = 0;
    // [audio; no lock] Overwrites the output buffers with the effect's output.
    virtual void processReplace(float** inputs, float** outputs, int32_t frameCount);
    // [ui; no lock] Serves operation codes 0 to 24; every other code answers 0.
    virtual int32_t dispatch(int32_t opcode, int32_t index, int32_t value, void* pointer,
                             float opt);
    // [ui; no lock] Hook of operation code 0.
    virtual void onOpen();
    // [ui; no lock] Hook of operation code 1, run just before the effect is destroyed.
    virtual void onClose();
    // [ui; no lock]
    virtual int32_t currentProgramIndex();
    // [ui; no lock] index is already known to lie in 0..programTotal-1.
    virtual void selectProgram(int32_t index);
    // [ui; no lock] The default ignores the name; the host's text is only read, never written.
    virtual void renameProgram(const char* text);
    // [ui; no lock] Writes the current program's name.
    virtual void programName(char* text);
    // [any; no lock]
    virtual void parameterUnit(int32_t index, char* text);
    // [any; no lock]
    virtual void parameterText(int32_t index, char* text);
    // [any; no lock]
    virtual void parameterName(int32_t index, char* text);
    // [ui; no lock]
    virtual float levelValue();
    // [ui; no lock] Stores the chunk's address in *data and answers its byte size.
    virtual int32_t saveChunk(void** data, bool oneProgram);
    // [ui; no lock]
    virtual int32_t loadChunk(void* data, int32_t byteSize, bool oneProgram);
    // [ui; no lock]
    virtual void changeSampleRate(float rate);
    // [ui; no lock]
    virtual void changeBlockFrames(int32_t frameCount);
    // [ui; no lock]
    virtual void deactivate();
    // [ui; no lock]
    virtual void activate();
    // [ui; no lock] Setters of the descriptor's fields.
    virtual void setEffectId(int32_t code);
    virtual void setInputCount(int32_t count);
    virtual void setOutputCount(int32_t count);
    // [ui; no lock] Each flag setter sets or clears one bit of propertyFlags and no other.
    virtual void setFlagBit2(bool on);
    virtual void setFlagBit1(bool on);
    virtual void setFlagBit3(bool on);
    virtual void setReplaceFlag(bool on);
    virtual void setChunkFlag(bool on);
    // [ui; no lock]
    virtual void setHostValue2(int32_t value);
    virtual void setHostValue3(int32_t value);
    virtual void setHostValue1(int32_t value);
    // [any; no lock]
    virtual float currentSampleRate();
    // [any; no lock]
    virtual int32_t currentBlockFrames();
    // [ui; no lock] The host's version; 1 when it answers 0 or there is no host.
    virtual int32_t askHostVersion();
    // [ui; no lock] Request 2: the host's answer, 0 without host.
    virtual int32_t sendRequest2();
    // [ui; no lock] Lets the host run its idle work; the host's answer, 0 without host.
    virtual int32_t hostIdle();
    // [ui; no lock] True when the host answers 0 (linked) and without host.
    virtual bool inputLinked(int32_t index);
    // [ui; no lock] True when the host answers 0 (linked) and without host.
    virtual bool outputLinked(int32_t index);
    // [any; no lock] The formatters write 8 characters and a terminating zero.
    virtual void formatDecibels(float value, char* text);
    virtual void formatFrequency(float frameCount, char* text);
    virtual void formatMilliseconds(float frameCount, char* text);
    virtual void formatNumber(float value, char* text);
    virtual void formatInteger(int32_t value, char* text);

    // [ui; no lock] Stores the editor object (owned from now on) and sets flagEditor when it is
    // not null, clears it when it is.
    void attachEditor(EditorInterface* editorObject);

    // [ui; no lock] While the editor tracks the mouse in a loop of its own, a host request to
    // close the editor (operation 15) or to destroy the effect (operation 1) that arrives from
    // inside the loop is kept until the loop has ended: the loop still runs on the editor's
    // controls. Calls nest.
    void beginEditorTracking();
    // [ui; no lock] True once such a request waits: the loop should end now.
    bool editorTrackingMustStop() const { return closePending || destroyPending; }
    // [ui; no lock] Ends one tracking loop; after the outermost one, closes the editor and then
    // destroys the effect if the host asked for it meanwhile. True when the effect is gone:
    // the caller must touch nothing of it, its editor or the editor's controls any more.
    bool endEditorTracking();
    // [ui; no lock] Operation 1 as the entry runs it: dispatch with the host's arguments, then
    // the destruction; both wait for the end of a tracking loop.
    void closeAndDestroy(int32_t index, int32_t value, void* pointer, float opt);

    // [any; no lock] The record handed to the host.
    PluginDescriptor* pluginDescriptor() { return &descriptor; }

protected:
    // True when a host callback is present.
    bool hasHost() const { return hostCallback != nullptr; }
    // Sends one request with this effect's descriptor; the caller checks hasHost first.
    int32_t callHost(int32_t request, int32_t index, int32_t value, void* pointer, float opt);
    void changeFlag(uint32_t flag, bool on);

    float sampleRate;
    EditorInterface* editor;
    int32_t editorTrackingDepth = 0;
    bool closePending = false;
    bool destroyPending = false;
    // The arguments of a destruction kept for the end of a tracking loop.
    struct {
        int32_t index;
        int32_t value;
        void* pointer;
        float opt;
    } pendingClose{};
    // Operation 1 through dispatch, then the destruction itself.
    void destroyNow();
    HostCallback hostCallback;
    int32_t programTotal;
    int32_t parameterTotal;
    int32_t currentProgram;
    int32_t blockFrames;
    PluginDescriptor descriptor;
};

// [any; no lock] The effect that owns the record, or null for a null record.
EffectBase* effectFromDescriptor(PluginDescriptor* descriptor);
