#include "lv2/Lv2Reverb.h"

#include <lv2/atom/atom.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <type_traits>

#include "lv2/PluginUris.h"

namespace {

// A host may hand over any frame count; the engine takes int32 counts.
constexpr uint32_t largestPiece = 1u << 20;

// The worker copies restored programs as bytes.
static_assert(std::is_trivially_copyable_v<RestoredProgram>);

const LV2_Worker_Schedule* scheduleIn(const LV2_Feature* const* features) {
    for (const LV2_Feature* const* f = features; f != nullptr && *f != nullptr; ++f)
        if (std::strcmp((*f)->URI, LV2_WORKER__schedule) == 0 && (*f)->data != nullptr)
            return static_cast<const LV2_Worker_Schedule*>((*f)->data);
    return nullptr;
}

}  // namespace

Lv2Reverb::Lv2Reverb(double rate, const LV2_Feature* const* features)
    : sampleRate(static_cast<float>(rate)),
      fade(rate) {
    for (int32_t i = 0; i < parameterCountTotal; ++i) {
        seen[i] = std::bit_cast<uint32_t>(controlValueOf(engine, i));
        watched[i] = &seen[i];
    }
    for (const LV2_Feature* const* f = features; f != nullptr && *f != nullptr; ++f) {
        if (std::strcmp((*f)->URI, LV2_URID__map) != 0 || (*f)->data == nullptr) continue;
        const auto* map = static_cast<const LV2_URID_Map*>((*f)->data);
        programKey = map->map(map->handle, pluginUris::programProperty);
        chunkType = map->map(map->handle, LV2_ATOM__Chunk);
    }
    snapshot.publish(engine);
}

void Lv2Reverb::connect(uint32_t port, void* data) {
    if (port < portOutputLeft)
        inputs[port - portInputLeft] = static_cast<const float*>(data);
    else if (port < portFirstControl)
        outputs[port - portOutputLeft] = static_cast<float*>(data);
    else if (port < portCount) {
        const uint32_t i = port - portFirstControl;
        controls[i] = static_cast<const float*>(data);
        watched[i] = data != nullptr ? data : static_cast<const void*>(&seen[i]);
    } else if (port == portEnabled)
        enabledPort = static_cast<const float*>(data);
}

bool Lv2Reverb::controlsMayHaveChanged() const {
    uint32_t differences = 0;
    for (int32_t i = 0; i < parameterCountTotal; ++i) {
        uint32_t bits;
        std::memcpy(&bits, watched[i], sizeof bits);
        differences |= bits ^ seen[i];
    }
    return differences != 0 || restorePhasesOpen;
}

bool Lv2Reverb::takeControls() { return controlsMayHaveChanged() && takeMovedControls(); }

bool Lv2Reverb::takeMovedControls() {
    bool changed = false;
    bool phasesOpen = false;
    for (int32_t i = 0; i < parameterCountTotal; ++i) {
        if (controls[i] == nullptr) continue;
        const float value = *controls[i];
        const uint32_t bits = std::bit_cast<uint32_t>(value);
        if (afterRestore[i] != RestorePhase::settled) {
            if (bits == restoredAs[i]) {
                afterRestore[i] = RestorePhase::settled;
                seen[i] = bits;
                continue;
            }
            if (afterRestore[i] == RestorePhase::nothingSeen) {
                afterRestore[i] = RestorePhase::firstTaken;
                seen[i] = bits;
                continue;
            }
            if (bits == seen[i]) continue;
            afterRestore[i] = RestorePhase::settled;  // moved since: a real change
        } else if (bits == seen[i]) {
            continue;
        }
        seen[i] = bits;
        storeControlValue(engine, i, value);
        changed = true;
    }
    for (RestorePhase phase : afterRestore) phasesOpen |= phase != RestorePhase::settled;
    restorePhasesOpen = phasesOpen;
    return changed;
}

int32_t Lv2Reverb::wantedChannels() const {
    // Two unconnected inputs are equal pointers too, hence the null test: they count as two
    // channels.
    return inputs[0] != nullptr && inputs[0] == inputs[1] ? 1 : 2;
}

void Lv2Reverb::takeRestored() {
    const RestoredProgram* newest = handOver.take();
    if (newest != nullptr && newest->ticket <= takenTicket) newest = nullptr;
    if (responsePending) {
        responsePending = false;
        if (responded.ticket > takenTicket &&
            (newest == nullptr || responded.ticket > newest->ticket))
            newest = &responded;
    }
    if (newest == nullptr) return;
    ProgramRecord received;
    received.readImage(newest->image);
    // What the binary plug-in does when a host loads a program: the lines keep their content.
    engine.loadProgram(received);
    snapshot.publish(engine);
    for (int32_t i = 0; i < parameterCountTotal; ++i) {
        restoredAs[i] = newest->controlBits[i];
        afterRestore[i] = RestorePhase::nothingSeen;
    }
    restorePhasesOpen = true;
    takenTicket = newest->ticket;
    publishedTicket.store(takenTicket, std::memory_order_release);
}

void Lv2Reverb::activate() {
    takeRestored();
    takeControls();
    // The sequence the binary plug-in runs when it is switched on, so both sound the same.
    engine.start(sampleRate, wantedChannels());
    snapshot.publish(engine);
    // The bypass port's value counts from the first run: a host may connect it or write it
    // only after activate.
    bypassUnsettled = true;
    active = true;
}

void Lv2Reverb::run(uint32_t frames) {
    if (!active) {
        // Hosts must activate first; one that does not hears silence, and nothing allocates.
        for (float* out : outputs)
            if (out != nullptr) std::fill(out, out + frames, 0.0f);
        return;
    }
    if (responsePending || handOver.mayHold()) takeRestored();
    if (takeControls()) {
        engine.recalculate();
        snapshot.publish(engine);
    }
    const int32_t channels = wantedChannels();
    if (channels != engine.channels()) {
        // The host now gives one buffer for both inputs, or two again: start over silent in the
        // new layout. The first start sized both channels' lines, so this allocates nothing.
        engine.start(sampleRate, channels);
    }
    const bool enabled = BypassFade::enabledBy(enabledPort);
    if (bypassUnsettled) {
        fade.settle(enabled);
        bypassUnsettled = false;
    }
    // Processing and no fade under way: the engine writes the host's buffers itself.
    const bool direct = enabled && fade.fullyEnabled();
    if (direct && frames <= largestPiece) {
        engine.processBlock(inputs, outputs, static_cast<int32_t>(frames), true, 2);
        return;
    }
    runInPieces(frames, direct, enabled);
}

void Lv2Reverb::runInPieces(uint32_t frames, bool direct, bool enabled) {
    const uint32_t piece = direct ? largestPiece : scratchFrames;
    for (uint32_t done = 0; done < frames;) {
        const uint32_t n = std::min(frames - done, piece);
        const float* in[2] = {inputs[0] ? inputs[0] + done : nullptr,
                              inputs[1] ? inputs[1] + done : nullptr};
        float* out[2] = {outputs[0] ? outputs[0] + done : nullptr,
                         outputs[1] ? outputs[1] + done : nullptr};
        if (direct) {
            engine.processBlock(in, out, static_cast<int32_t>(n), true, 2);
        } else {
            // Fading or bypassed: the engine writes beside the buffers, which may be the inputs.
            float* wet[2] = {scratch[0], scratch[1]};
            engine.processBlock(in, wet, static_cast<int32_t>(n), true, 2);
            fade.mix(enabled, in, wet, out, n);
        }
        done += n;
    }
}

void Lv2Reverb::deactivate() {
    engine.clearMemory();
    active = false;
}

LV2_State_Status Lv2Reverb::save(LV2_State_Store_Function store, LV2_State_Handle handle) {
    if (programKey == 0 || store == nullptr) return LV2_STATE_ERR_NO_FEATURE;
    uint8_t image[ProgramRecord::imageSize];
    {
        std::lock_guard<std::mutex> hold(restoring);
        if (publishedTicket.load(std::memory_order_acquire) < lastRestored.ticket)
            std::memcpy(image, lastRestored.image, sizeof image);
        else
            snapshot.read(image);
    }
    return store(handle, programKey, image, sizeof image, chunkType,
                 LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
}

LV2_State_Status Lv2Reverb::restore(LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle,
                                    const LV2_Feature* const* features) {
    if (programKey == 0 || retrieve == nullptr) return LV2_STATE_ERR_NO_FEATURE;
    size_t size = 0;
    uint32_t type = 0;
    uint32_t flags = 0;
    const void* data = retrieve(handle, programKey, &size, &type, &flags);
    if (data == nullptr) return LV2_STATE_ERR_NO_PROPERTY;
    if (type != chunkType || size != ProgramRecord::imageSize) return LV2_STATE_ERR_BAD_TYPE;
    // Everything run needs is worked out here, so that taking it costs run a copy.
    RestoredProgram restored;
    std::memcpy(restored.image, data, sizeof restored.image);
    ProgramRecord received;
    received.readImage(restored.image);
    for (int32_t i = 0; i < parameterCountTotal; ++i)
        restored.controlBits[i] = std::bit_cast<uint32_t>(controlValueOf(received, i));
    std::lock_guard<std::mutex> hold(restoring);
    restored.ticket = restoreCount.load(std::memory_order_relaxed) + 1;
    restoreCount.store(restored.ticket, std::memory_order_release);
    lastRestored = restored;
    const LV2_Worker_Schedule* schedule = scheduleIn(features);
    // A host whose worker has no room still gets the program, directly.
    if (schedule == nullptr ||
        schedule->schedule_work(schedule->handle, sizeof restored, &restored) != LV2_WORKER_SUCCESS)
        handOver.post(restored);
    return LV2_STATE_SUCCESS;
}

LV2_Worker_Status Lv2Reverb::work(LV2_Worker_Respond_Function respond,
                                  LV2_Worker_Respond_Handle handle, uint32_t size,
                                  const void* data) {
    if (respond == nullptr || data == nullptr || size != sizeof(RestoredProgram))
        return LV2_WORKER_ERR_UNKNOWN;
    return respond(handle, size, data);
}

LV2_Worker_Status Lv2Reverb::workResponse(uint32_t size, const void* body) {
    if (body == nullptr || size != sizeof(RestoredProgram)) return LV2_WORKER_ERR_UNKNOWN;
    RestoredProgram incoming;
    std::memcpy(&incoming, body, sizeof incoming);
    // Only what restore scheduled: a ticket it never gave out would hold back later restores.
    if (incoming.ticket == 0 || incoming.ticket > restoreCount.load(std::memory_order_acquire))
        return LV2_WORKER_ERR_UNKNOWN;
    if (!responsePending || incoming.ticket > responded.ticket) {
        responded = incoming;
        responsePending = true;
    }
    return LV2_WORKER_SUCCESS;
}
