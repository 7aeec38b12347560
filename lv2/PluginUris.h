// The names this front end is known by in an LV2 host: the plug-in, its presets, the state
// property that carries the program record and the audio ports' groups. Shared by the plug-in,
// the Turtle generator and the tests, so that none of them can spell a name differently.
#pragma once

#include <cctype>
#include <string>

namespace pluginUris {

constexpr const char* plugin = "urn:hollowmar:lirandomere";
// A factory program's preset is this prefix plus the program's name in lower case, spaces as
// underscores ("urn:hollowmar:lirandomere:preset:small_box"): no dashes, which some console
// hosts do not accept in a preset's name.
constexpr const char* presetPrefix = "urn:hollowmar:lirandomere:preset:";
// The 288-byte program record, as an atom chunk.
constexpr const char* programProperty = "urn:hollowmar:lirandomere:program";
// The stereo pairs of audio ports.
constexpr const char* inputGroup = "urn:hollowmar:lirandomere:main_in";
constexpr const char* outputGroup = "urn:hollowmar:lirandomere:main_out";

constexpr const char* binaryName = "lirandomere.so";
constexpr const char* pluginFile = "lirandomere.ttl";
constexpr const char* presetsFile = "presets.ttl";

// The preset URI of the factory program named name.
inline std::string presetUri(const char* name) {
    std::string uri = presetPrefix;
    for (const char* c = name; *c; ++c)
        uri += *c == ' ' ? '_' : static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
    return uri;
}

}  // namespace pluginUris
