// The plug-in's effect: the reverb engine, whose record part is the working program, the bank
// of 32 stored programs and the lock that serialises everything touching either.
#pragma once

#include "effect/EffectLock.h"
#include "engine/Parameters.h"
#include "engine/ProgramRecord.h"
#include "engine/ReverbEngine.h"
#include "host/ExtendedEffect.h"

#include <cstdint>

class EditorInterface;

class ReverbEffect : public ExtendedEffect {
public:
    static constexpr int32_t programCount = 32;
    static constexpr int32_t parameterCount = parameterCountTotal;
    static constexpr int32_t programChunkSize = static_cast<int32_t>(ProgramRecord::imageSize);
    static constexpr int32_t bankChunkSize = programChunkSize * programCount;

    // [ui; no lock] The bank starts as the factory programs; the engine is prepared for a
    // sample rate only at the first activate. Creates the editor last.
    explicit ReverbEffect(HostCallback hostCallback);
    // [ui; no lock] Closes an editor the host left open while the lock still exists.
    ~ReverbEffect() override;

    // ---- parameters ----
    // [any; takes the lock]
    void changeParameter(int32_t index, float value) override;
    // [any; takes the lock]
    float parameterValue(int32_t index) override;
    // [any; no lock]
    void parameterName(int32_t index, char* text) override;
    // [any; takes the lock]
    void parameterText(int32_t index, char* text) override;
    // [any; takes the lock] The unit follows the filter and decay fields, which another thread
    // may be writing.
    void parameterUnit(int32_t index, char* text) override;

    // ---- processing ----
    // [audio, active; takes the lock] Adds the reverberated signal to the outputs.
    void processAdd(float** inputs, float** outputs, int32_t frameCount) override;
    // [audio, active; takes the lock] Overwrites the outputs with dry and reverberated signal.
    void processReplace(float** inputs, float** outputs, int32_t frameCount) override;
    // [ui; takes the lock] Sizes every delay line for the stored sample rate and the host's
    // second input, and silences them.
    void activate() override;
    // [ui; takes the lock] Silences the delay lines.
    void deactivate() override;

    // ---- programs ----
    // [ui; takes the lock] Saves the working record into the program being left, then loads
    // index; an index outside 0..31 is ignored.
    void selectProgram(int32_t index) override;
    // [ui; takes the lock] Names the working record; longer texts keep their first 31 characters.
    void renameProgram(const char* text) override;
    // [ui; takes the lock]
    void programName(char* text) override;
    // [ui; no lock] The category is ignored; false for an index outside 0..31.
    bool programNameAt(int32_t category, int32_t index, char* text) override;

    // ---- chunks ----
    // [ui; takes the lock] Hands out a copy of the working record (288 bytes) or the bank (9216).
    int32_t saveChunk(void** data, bool oneProgram) override;
    // [ui; takes the lock] 1 when taken; a chunk of the wrong size answers 0 and changes nothing.
    int32_t loadChunk(void* data, int32_t byteSize, bool oneProgram) override;

    // ---- names and display ----
    // [ui, re-enters the lock through parameterValue] Sends the editor every parameter value.
    bool refreshDisplay() override;
    // [any; no lock]
    bool effectName(char* text) override;
    // [any; no lock]
    bool vendorName(char* text) override;
    // [any; no lock]
    bool productName(char* text) override;
    // [any; no lock] 1 for the three channel layouts served, -1 for every other word.
    int32_t capability(const char* word) override;

    // [any] The lock, for the editor: it publishes and withdraws its controls under it, since
    // parameter changes reach them under it from any thread.
    EffectLock& stateLock() { return lock; }

private:
    void process(float** inputs, float** outputs, int32_t frameCount, bool replacing);
    void tellEditorOfParameter(int32_t index, float value);
    void tellEditorToRefresh();

    // Owned by the base layer (its editor); null when none was made.
    EditorInterface* reverbEditor;
    ReverbEngine engine;
    ProgramRecord bank[programCount];
    EffectLock lock;
    // The one-program chunk handed to the host: a copy taken under the lock, because the audio
    // thread keeps writing the working record while the host copies the chunk away.
    uint8_t programImage[programChunkSize] = {};
};

static_assert(sizeof(ProgramRecord[ReverbEffect::programCount]) ==
                  static_cast<size_t>(ReverbEffect::bankChunkSize),
              "the bank chunk is the bank's records back to back");
