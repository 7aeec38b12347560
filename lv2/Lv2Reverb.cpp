/*
 * Joins the host's calls to the reverb engine. connect only stores pointers; activate and run read
 * the control ports through takeControls, which writes moved values into the engine. The
 * constructor, activate, restore and a run that found a change publish the engine's record to
 * snapshot, and save reads only that copy, so it does not touch the engine while run works on it.
 * activate must come before run for any sound, and restore arms a phase per control that later
 * takeControls calls work through.
 */
#include "lv2/Lv2Reverb.h"

#include <lv2/atom/atom.h>

#include <algorithm>
#include <bit>
#include <cstring>

#include "lv2/PluginUris.h"

namespace {

// A host may hand over any frame count; the engine takes int32 counts.
constexpr uint32_t largestPiece = 1u << 20;

}  // namespace

Lv2Reverb::Lv2Reverb(double rate, const LV2_Feature* const* features)
    : sampleRate(static_cast<float>(rate)) {
    // Starts from the engine's own values, so a port that already holds its parameter's current
    // value counts as unmoved in the first takeControls.
    for (int32_t i = 0; i < parameterCountTotal; ++i)
        seen[i] = std::bit_cast<uint32_t>(controlValueOf(engine, i));
    for (const LV2_Feature* const* f = features; f != nullptr && *f != nullptr; ++f) {
        // Without a usable map feature both keys stay 0, which LV2 reserves as no URID; save and
        // restore test for that.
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
    else if (port < portCount)
        controls[port - portFirstControl] = static_cast<const float*>(data);
}

bool Lv2Reverb::takeControls() {
    bool changed = false;
    for (int32_t i = 0; i < parameterCountTotal; ++i) {
        if (controls[i] == nullptr) continue;
        const float value = *controls[i];
        const uint32_t bits = std::bit_cast<uint32_t>(value);
        // Suppose the restored record stands for 0.503 while the port still holds 0.5. The first
        // call notes 0.5 and stores nothing, later calls with 0.5 skip it, and a move to 0.6
        // settles the control and is stored. A port that shows 0.503 before such a move settles
        // without a store, since the record already stands for that value.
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
    return changed;
}

int32_t Lv2Reverb::wantedChannels() const {
    // Two unconnected inputs are equal pointers too, hence the null test: they count as two
    // channels.
    return inputs[0] != nullptr && inputs[0] == inputs[1] ? 1 : 2;
}

void Lv2Reverb::activate() {
    takeControls();
    // The sequence the binary plug-in runs when it is switched on, so both sound the same.
    engine.start(sampleRate, wantedChannels());
    snapshot.publish(engine);
    active = true;
}

void Lv2Reverb::run(uint32_t frames) {
    if (!active) {
        // Hosts must activate first; one that does not hears silence, and nothing allocates.
        for (float* out : outputs)
            if (out != nullptr) std::fill(out, out + frames, 0.0f);
        return;
    }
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
    // 2,500,000 frames go through as 1,048,576, 1,048,576 and 402,848. With 0 frames no block is
    // processed, yet the control changes above have been taken.
    for (uint32_t done = 0; done < frames;) {
        const uint32_t n = std::min(frames - done, largestPiece);
        const float* in[2] = {inputs[0] ? inputs[0] + done : nullptr,
                              inputs[1] ? inputs[1] + done : nullptr};
        float* out[2] = {outputs[0] ? outputs[0] + done : nullptr,
                         outputs[1] ? outputs[1] + done : nullptr};
        engine.processBlock(in, out, static_cast<int32_t>(n), true, 2);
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
    snapshot.read(image);
    return store(handle, programKey, image, sizeof image, chunkType,
                 LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
}

LV2_State_Status Lv2Reverb::restore(LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle) {
    if (programKey == 0 || retrieve == nullptr) return LV2_STATE_ERR_NO_FEATURE;
    size_t size = 0;
    uint32_t type = 0;
    uint32_t flags = 0;
    const void* data = retrieve(handle, programKey, &size, &type, &flags);
    if (data == nullptr) return LV2_STATE_ERR_NO_PROPERTY;
    // Tested before the engine is touched, so a refused value leaves the program as it was;
    // readImage gets no size and relies on this check.
    if (type != chunkType || size != ProgramRecord::imageSize) return LV2_STATE_ERR_BAD_TYPE;
    ProgramRecord received;
    received.readImage(static_cast<const uint8_t*>(data));
    engine.loadProgram(received);
    snapshot.publish(engine);
    for (int32_t i = 0; i < parameterCountTotal; ++i) {
        // Read after loadProgram, so these are the control values that stand for the new program,
        // not the old one.
        restoredAs[i] = std::bit_cast<uint32_t>(controlValueOf(engine, i));
        afterRestore[i] = RestorePhase::nothingSeen;
    }
    return LV2_STATE_SUCCESS;
}
