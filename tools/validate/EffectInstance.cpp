/*
 * Turns each failure the host library reports through a null pointer, a text or a flag into a
 * thrown CheckFailure, so a check can use what it gets back without testing it first.
 */
#include "tools/validate/EffectInstance.h"

#include "tools/validate/CheckFailure.h"

EffectInstance::EffectInstance(const std::shared_ptr<PluginLibrary>& library)
    : HostedEffect(library) {
    if (descriptor() == nullptr) throw CheckFailure("main answered null");
    // The null test has to come first, because the record is dereferenced here.
    const std::string problem = descriptorProblem(*descriptor());
    if (!problem.empty()) {
        // A record that is not a descriptor must not be called, not even to close it.
        forget();
        throw CheckFailure("main answered a record that is not a usable descriptor: " + problem);
    }
}

std::vector<uint8_t> EffectInstance::saveChunk(bool oneProgram) {
    bool withoutData = false;
    std::vector<uint8_t> bytes = HostedEffect::saveChunk(oneProgram, &withoutData);
    // Only the flag decides: an empty chunk that did not raise it is returned as it is.
    if (withoutData) throw CheckFailure("a chunk was announced without its data");
    return bytes;
}

std::shared_ptr<PluginLibrary> openPluginLibrary(const std::string& path) {
    std::string error;
    std::shared_ptr<PluginLibrary> library = PluginLibrary::open(path, error);
    if (library == nullptr) throw CheckFailure("cannot open " + path + ": " + error);
    return library;
}
