// One instance of the reverb in an LV2 host: the engine, the ports the host connected, and the
// state it saves and restores. The host's calls arrive through the C entries in Lv2Entry.cpp,
// in LV2's threading classes: construction, activate and deactivate never overlap anything
// else on the instance; run and the worker's responses are the audio thread; save and
// restore may overlap run. Only the audio thread (and activate) touches the engine: a restore
// prepares the program and hands it over, and run takes it at the start of its next cycle.
#pragma once

#include <lv2/core/lv2.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>
#include <lv2/worker/worker.h>

#include <cstdint>
#include <mutex>

#include "engine/ReverbEngine.h"
#include "lv2/BypassFade.h"
#include "lv2/ControlPorts.h"
#include "lv2/ProgramHandOver.h"
#include "lv2/RecordSnapshot.h"
#include "lv2/RestoredProgram.h"

class Lv2Reverb {
public:
    // [any, instantiation; no lock] Factory program 0 at the host's rate. features may be null;
    // without the URID map the instance runs but keeps no state.
    Lv2Reverb(double sampleRate, const LV2_Feature* const* features);

    // [any; no lock] data may be null (not connected).
    void connect(uint32_t port, void* data);
    // [any, instantiation; no lock] Takes a restored program and the control values, then sizes and
    // silences every line for the rate and channel count (one input buffer given for both:
    // mono). Allocates.
    void activate();
    // [audio, no allocation; no lock] frames from 0 up; buffers may be shared.
    void run(uint32_t frames);
    // [any, instantiation; no lock] Silences the lines; the program stays.
    void deactivate();

    // [any, also during run, never makes run wait; takes its own lock] Stores the program record:
    // the one run plays, or one restored since that run has not taken yet.
    LV2_State_Status save(LV2_State_Store_Function store, LV2_State_Handle handle);
    // [any, also during run, never makes run wait; takes its own lock] Reads a saved program record
    // and hands it to run: through the host's worker when the host passes work:schedule, else
    // directly. Without one the program stays.
    LV2_State_Status restore(LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle,
                             const LV2_Feature* const* features);

    // [worker; no lock] Passes a restored program on to the audio thread.
    LV2_Worker_Status work(LV2_Worker_Respond_Function respond, LV2_Worker_Respond_Handle handle,
                           uint32_t size, const void* data);
    // [audio, no allocation; no lock] Keeps the worker's program for the next run.
    LV2_Worker_Status workResponse(uint32_t size, const void* body);

private:
    // Stores every control whose value changed since it was last seen; true when one did.
    // After a restore a control changes nothing while it holds the value that stands for the
    // restored record or the first value seen since (the host's control from before, or one
    // it saved with fewer digits), so the record keeps values between the controls' steps
    // and no recalculation restarts the gate when the host sets its controls a little later.
    // Only a move after that is stored.
    bool takeControls();
    // True when some control may differ from what was last seen, or a restore's hand-over
    // of the controls is still under way: one pass over the ports, no branch per port.
    bool controlsMayHaveChanged() const;
    // takeControls' walk over the ports, out of run's way.
    [[gnu::noinline]] bool takeMovedControls();
    // run's blocks while a fade is under way or bypassed (and hosts' huge blocks), out of the
    // way of the common cycle, which calls the engine once.
    [[gnu::noinline]] void runInPieces(uint32_t frames, bool direct, bool enabled);
    // Loads the newest restored program run has not taken yet, if there is one.
    void takeRestored();
    int32_t wantedChannels() const;

    ReverbEngine engine;
    float sampleRate;
    const float* inputs[2] = {nullptr, nullptr};
    float* outputs[2] = {nullptr, nullptr};
    const float* controls[parameterCountTotal] = {};
    // Where each control's value is read for the quick test: its port, or for a port not
    // connected the value last seen, which never differs from itself.
    const void* watched[parameterCountTotal];
    const float* enabledPort = nullptr;
    // Control values as bit patterns, so that a NaN compares as itself.
    uint32_t seen[parameterCountTotal];
    enum class RestorePhase : uint8_t { settled, nothingSeen, firstTaken };
    RestorePhase afterRestore[parameterCountTotal] = {};
    bool restorePhasesOpen = false;  // some control's afterRestore is not settled yet
    uint32_t restoredAs[parameterCountTotal] = {};
    bool active = false;
    RecordSnapshot snapshot;
    LV2_URID programKey = 0;
    LV2_URID chunkType = 0;

    // The bypass, and the engine's output while the fade needs it beside the input.
    BypassFade fade;
    bool bypassUnsettled = false;  // from activate to the first run, which settles the fade
    static constexpr uint32_t scratchFrames = 512;
    float scratch[2][scratchFrames];

    // Restores and saves: serialized among themselves, never with run.
    std::mutex restoring;
    std::atomic<uint64_t> restoreCount{0};  // written under restoring; responses are held to it
    RestoredProgram lastRestored;           // for a save before run takes it
    ProgramHandOver handOver;
    // The audio thread's own: the worker's newest response, and the ticket run took last.
    RestoredProgram responded;
    bool responsePending = false;
    uint64_t takenTicket = 0;
    std::atomic<uint64_t> publishedTicket{0};  // takenTicket, once the snapshot shows it
};
