// The names this front end is known by in an LV2 host: the plug-in, its presets and the state
// property that carries the program record. Shared by the plug-in, the Turtle generator and
// the tests, so that none of them can spell a name differently.
#pragma once

namespace pluginUris {

constexpr const char* plugin = "urn:hollowmar:lirandomere";
// A factory program's preset is this prefix plus the program's name in lower case, spaces as
// dashes ("urn:hollowmar:lirandomere:preset:small-box").
constexpr const char* presetPrefix = "urn:hollowmar:lirandomere:preset:";
// The 288-byte program record, as an atom chunk.
constexpr const char* programProperty = "urn:hollowmar:lirandomere:program";

constexpr const char* binaryName = "lirandomere.so";
constexpr const char* pluginFile = "lirandomere.ttl";
constexpr const char* presetsFile = "presets.ttl";

}  // namespace pluginUris
