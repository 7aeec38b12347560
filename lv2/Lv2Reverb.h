// One instance of the reverb in an LV2 host: the engine, the ports the host connected, and the
// state it saves and restores. The host's calls arrive through the C entries in Lv2Entry.cpp,
// in LV2's threading classes: construction, activate, deactivate and restore never overlap
// anything else on the instance; run is the audio thread; save may overlap run.
#pragma once

#include <lv2/core/lv2.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <cstdint>

#include "engine/ReverbEngine.h"
#include "lv2/ControlPorts.h"
#include "lv2/RecordSnapshot.h"

class Lv2Reverb {
public:
    // [instantiation; no lock] Factory program 0 at the host's rate. features may be null;
    // without the URID map the instance runs but keeps no state.
    Lv2Reverb(double sampleRate, const LV2_Feature* const* features);

    // [any thread the host uses for connecting; no lock] data may be null (not connected).
    void connect(uint32_t port, void* data);
    // [instantiation; no lock] Takes the control values, then sizes and silences every line
    // for the rate and channel count (one input buffer given for both: mono). Allocates.
    void activate();
    // [audio thread; no lock, no allocation] frames from 0 up; buffers may be shared.
    void run(uint32_t frames);
    // [instantiation; no lock] Silences the lines; the program stays.
    void deactivate();

    // [any thread, also during run; no lock] Stores the program record.
    LV2_State_Status save(LV2_State_Store_Function store, LV2_State_Handle handle);
    // [instantiation; no lock] Takes a saved program record; without one the program stays.
    LV2_State_Status restore(LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle);

private:
    // Stores every control whose value changed since it was last seen; true when one did.
    // After a restore a control changes nothing while it holds the value that stands for the
    // restored record or the first value seen since (the host's control from before, or one
    // it saved with fewer digits), so the record keeps values between the controls' steps
    // and no recalculation restarts the gate when the host sets its controls a little later.
    // Only a move after that is stored.
    bool takeControls();
    int32_t wantedChannels() const;

    ReverbEngine engine;
    float sampleRate;
    const float* inputs[2] = {nullptr, nullptr};
    float* outputs[2] = {nullptr, nullptr};
    const float* controls[parameterCountTotal] = {};
    // Control values as bit patterns, so that a NaN compares as itself.
    uint32_t seen[parameterCountTotal];
    enum class RestorePhase : uint8_t { settled, nothingSeen, firstTaken };
    RestorePhase afterRestore[parameterCountTotal] = {};
    uint32_t restoredAs[parameterCountTotal] = {};
    bool active = false;
    RecordSnapshot snapshot;
    LV2_URID programKey = 0;
    LV2_URID chunkType = 0;
};
