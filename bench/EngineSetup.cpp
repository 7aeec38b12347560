/*
 * Builds the program record for a benchmark setting, starts an engine with it and adds up its
 * delay memory.
 */
#include "bench/EngineSetup.h"

#include "engine/EngineTuning.h"
#include "engine/Parameters.h"
#include "engine/ReverbEngine.h"

ProgramRecord benchRecord(const BenchProgram& program) {
    ProgramRecord record;
    record.loadFactoryProgram(program.factoryIndex);
    // Without this branch the factory program's own values stay as loaded.
    if (program.filtersAndGate) {
        // The same normalized values the plug-in benchmark writes, through the same mappings.
        record.highPassHz = highPassFromNormalized(benchsetting::highPassNormalized);
        record.lowPassHz = lowPassFromNormalized(benchsetting::lowPassNormalized);
        for (ChannelGate& gate : record.gates) gate.gateOn = benchsetting::gateOnNormalized;
    }
    return record;
}

void startEngine(ReverbEngine& engine, const ProgramRecord& record, float sampleRate,
                 int32_t channels) {
    // The program goes in first, so the engine starts with it already in place.
    engine.loadProgram(record);
    engine.start(sampleRate, channels);
}

int64_t delayMemoryBytes(const ReverbEngine& engine) {
    int64_t samples = 0;
    // Covers all channelMax channels, whatever number the engine was started with.
    for (int32_t c = 0; c < tuning::channelMax; ++c) {
        for (int32_t k = 0; k < tuning::combCount; ++k)
            samples += engine.comb(c, k).line.capacity();
        for (int32_t k = 0; k < tuning::allpassCount; ++k)
            samples += engine.allpass(c, k).line.capacity();
        samples += engine.preDelay(c).line.capacity();
    }
    // Widened to 64 bits before multiplying.
    return samples * int64_t(sizeof(float));
}
