/*
 * Maps a parameter index to bytes of a ProgramRecord through the row that parameterInfo gives for
 * it. The row carries the field's offset, so one pair of byte copies serves reads and writes
 * alike, and the assertions stop the build if table and struct disagree. A store runs from
 * normalized value to field value to bytes; a load runs back, from the row's main field alone.
 * Stores change only the record: what the engine derives from it waits for its recalculation.
 */
#include "engine/Parameters.h"

#include <cstddef>
#include <cstring>

// The table's offsets are the record's own.
static_assert(offsetof(ProgramRecord, decay) == recordImage::decay);
static_assert(offsetof(ProgramRecord, damping) == recordImage::damping);
static_assert(offsetof(ProgramRecord, wetDry) == recordImage::wetDry);
static_assert(offsetof(ProgramRecord, highPassHz) == recordImage::highPassHz);
static_assert(offsetof(ProgramRecord, lowPassHz) == recordImage::lowPassHz);
static_assert(offsetof(ProgramRecord, preDelayMs) == recordImage::preDelayMs);
static_assert(offsetof(ProgramRecord, roomSize) == recordImage::roomSize);
static_assert(offsetof(ProgramRecord, stereoMix) == recordImage::stereoMix);
static_assert(offsetof(ProgramRecord, gates) == recordImage::firstGate);
// The block size doubles as the stride from a field in gates[0] to its twin in gates[1], which
// writeField relies on.
static_assert(sizeof(ChannelGate) == recordImage::gateBlockBytes);
// The table counts gate offsets from the record's start, ChannelGate from its own, hence the
// subtraction.
static_assert(offsetof(ChannelGate, gateOn) == recordImage::gateOn - recordImage::firstGate);
static_assert(offsetof(ChannelGate, fadeOutMs) == recordImage::fadeOutMs - recordImage::firstGate);
static_assert(offsetof(ChannelGate, sensitivityMs) ==
              recordImage::sensitivityMs - recordImage::firstGate);
static_assert(offsetof(ChannelGate, closeThreshold) ==
              recordImage::closeThreshold - recordImage::firstGate);
static_assert(offsetof(ChannelGate, openThreshold) ==
              recordImage::openThreshold - recordImage::firstGate);

namespace {

// The record is standard layout, so a field is reached at its image offset from the record's
// first byte; the copies keep the access free of any aliasing question.
float readAt(const ProgramRecord& record, size_t offset) {
    float v;
    std::memcpy(&v, reinterpret_cast<const unsigned char*>(&record) + offset, sizeof v);
    return v;
}

void writeAt(ProgramRecord& record, size_t offset, float v) {
    std::memcpy(reinterpret_cast<unsigned char*>(&record) + offset, &v, sizeof v);
}

void writeField(ProgramRecord& record, const ParameterInfo& p, size_t offset, float v) {
    writeAt(record, offset, v);
    // With blocks of 88 bytes from offset 72, a field at 72 + n is written again at 160 + n.
    if (p.bothGates) writeAt(record, offset + recordImage::gateBlockBytes, v);
}

}  // namespace

float parameterField(const ProgramRecord& record, int32_t index) {
    const ParameterInfo* p = parameterInfo(index);
    return p != nullptr ? readAt(record, p->field) : 0.0f;
}

void storeParameterField(ProgramRecord& record, int32_t index, float value) {
    const ParameterInfo* p = parameterInfo(index);
    if (p == nullptr) return;
    writeField(record, *p, p->field, value);
    // The follower is computed from the field value, not the normalized one, and reaches both
    // gates under the same flag.
    if (p->followerOf != nullptr) writeField(record, *p, p->follower, p->followerOf(value));
}

void storeParameter(ProgramRecord& record, int32_t index, float x) {
    const ParameterInfo* p = parameterInfo(index);
    if (p != nullptr) storeParameterField(record, index, p->fromNormalized(x));
}

float loadParameter(const ProgramRecord& record, int32_t index) {
    const ParameterInfo* p = parameterInfo(index);
    // The stored field is returned raw, with no mapping applied.
    if (p == nullptr) return record.gates[0].gateOn;  // as the Gate itself answers
    return p->toNormalized(readAt(record, p->field));
}

void writeParameterText(const ProgramRecord& record, int32_t index, char* text) {
    const ParameterInfo* p = parameterInfo(index);
    // For an unknown index the buffer keeps its old contents, so a caller must not take it for
    // fresh text.
    if (p != nullptr) p->text(readAt(record, p->field), text);
}

const char* parameterUnitOf(const ProgramRecord& record, int32_t index) {
    const ParameterInfo* p = parameterInfo(index);
    // The row picks the unit from the current value, so it can change as the field does.
    return p != nullptr ? p->unit(readAt(record, p->field)) : nullptr;
}

const char* parameterNameOf(int32_t index) {
    const ParameterInfo* p = parameterInfo(index);
    return p != nullptr ? p->name : nullptr;
}

double decaySeconds(const ProgramRecord& record) { return decaySecondsOf(record.decay); }
