// lrm_lv2_turtle OUTDIR: writes the bundle's manifest.ttl, the plug-in's description and the
// factory presets from the engine's own tables, so that names, ranges, units and presets can
// never drift from what the engine does. Run by the build; exits non-zero when a file cannot
// be written.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/Parameters.h"
#include "engine/ProgramRecord.h"
#include "lv2/BypassFade.h"
#include "lv2/ControlPorts.h"
#include "lv2/PluginUris.h"

namespace {

// Turtle prefixes hold for one document only, so manifest, description and presets each begin with
// this block.
const char* const prefixes = "@prefix atom: <http://lv2plug.in/ns/ext/atom#> .\n"
                             "@prefix doap: <http://usefulinc.com/ns/doap#> .\n"
                             "@prefix foaf: <http://xmlns.com/foaf/0.1/> .\n"
                             "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
                             "@prefix pg: <http://lv2plug.in/ns/ext/port-groups#> .\n"
                             "@prefix pprops: <http://lv2plug.in/ns/ext/port-props#> .\n"
                             "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
                             "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
                             "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
                             "@prefix units: <http://lv2plug.in/ns/extensions/units#> .\n"
                             "@prefix urid: <http://lv2plug.in/ns/ext/urid#> .\n"
                             "@prefix work: <http://lv2plug.in/ns/ext/worker#> .\n"
                             "@prefix xsd: <http://www.w3.org/2001/XMLSchema#> .\n\n";

// A float as a Turtle decimal with the fewest decimals that read back as the same float.
std::string decimal(float v) {
    // Room for any finite float: from 2^24 up it is whole and stops at zero decimals with at most
    // 39 digits, and below that it needs at most 8 digits before the point and 45 after.
    char text[80];
    // Tries "0" and then "0.1" for 0.1f and stops there. At 45 decimals even the smallest
    // subnormal float still reads back.
    for (int decimals = 0; decimals <= 45; ++decimals) {
        std::snprintf(text, sizeof text, "%.*f", decimals, static_cast<double>(v));
        // Compared as floats: read as a double, 0.1 would differ from the widened value and many
        // more digits would be written.
        if (std::strtof(text, nullptr) == v) break;
    }
    std::string s(text);
    // Turtle reads a bare 1 as an integer, so a whole value gets a fraction: "1.0".
    if (s.find('.') == std::string::npos) s += ".0";
    return s;
}

// Makes a Turtle string literal: a"b comes out as "a\"b". Line breaks pass through unescaped, and
// this form of literal cannot hold them, so the text must be a single line.
std::string quoted(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// Packs three bytes into 24 bits and writes them as four six-bit digits, highest first. A short
// last group is padded with '=': the single byte 0x4D gives "TQ==". The 288-byte record divides by
// three, so it becomes 384 digits without padding.
std::string base64(const uint8_t* bytes, size_t n) {
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < n; i += 3) {
        uint32_t chunk = static_cast<uint32_t>(bytes[i]) << 16;
        if (i + 1 < n) chunk |= static_cast<uint32_t>(bytes[i + 1]) << 8;
        if (i + 2 < n) chunk |= bytes[i + 2];
        out += digits[(chunk >> 18) & 63];
        out += digits[(chunk >> 12) & 63];
        out += i + 1 < n ? digits[(chunk >> 6) & 63] : '=';
        out += i + 2 < n ? digits[chunk & 63] : '=';
    }
    return out;
}

// The number of programs is spelled out here, not taken from factoryCount, so a change to the
// factory table needs a change to this text.
const char* const pluginComment =
    "Stereo reverberation from combs and all-passes, with pre-delay, input filters, a gate on "
    "the tail, a click-free bypass and eleven factory programs as presets";

// Adds the angle brackets of a Turtle URI. manifest and presets both name a preset through this,
// so the two files speak of the same subject.
std::string presetUri(const ProgramRecord& program) {
    return "<" + pluginUris::presetUri(program.name) + ">";
}

ProgramRecord factory(int32_t index) {
    ProgramRecord p;
    p.loadFactoryProgram(index);
    return p;
}

// The part of the bundle a host reads first: it only names the plug-in and the presets, and
// rdfs:seeAlso points to the files with the details. Those file names are relative to the bundle.
std::string manifest() {
    std::ostringstream t;
    t << prefixes;
    t << "<" << pluginUris::plugin << ">\n    a lv2:Plugin ;\n    lv2:binary <"
      << pluginUris::binaryName << "> ;\n    rdfs:seeAlso <" << pluginUris::pluginFile << "> .\n";
    // Each preset needs its entry here, since a host finds presets through the manifest; the
    // values themselves stand in the presets file.
    for (int32_t i = 0; i < ProgramRecord::factoryCount; ++i) {
        const ProgramRecord p = factory(i);
        t << "\n"
          << presetUri(p) << "\n    a pset:Preset ;\n    lv2:appliesTo <" << pluginUris::plugin
          << "> ;\n    rdfs:label " << quoted(p.name) << " ;\n    rdfs:seeAlso <"
          << pluginUris::presetsFile << "> .\n";
    }
    return t.str();
}

// Writes one bracketed node with no separator around it; description puts the commas between
// ports. index serves both as the place in audioPorts and as the port number the host later passes
// to connect.
void writeAudioPort(std::ostringstream& t, uint32_t index) {
    const AudioPortInfo& a = audioPorts[index];
    t << "[\n        a lv2:AudioPort , " << (a.input ? "lv2:InputPort" : "lv2:OutputPort")
      << " ;\n        lv2:index " << index << " ;\n        lv2:symbol " << quoted(a.symbol)
      << " ;\n        lv2:name " << quoted(a.name) << " ;\n        lv2:designation "
      << (a.left ? "pg:left" : "pg:right") << " ;\n        pg:group <"
      << (a.input ? pluginUris::inputGroup : pluginUris::outputGroup) << ">\n    ]";
}

// The two stereo pairs, so that hosts wire them as such.
void writePortGroups(std::ostringstream& t) {
    t << "<" << pluginUris::inputGroup
      << ">\n    a pg:StereoGroup , pg:InputGroup ;\n    lv2:symbol \"in\" ;\n"
         "    rdfs:label \"Input\" .\n\n";
    // pg:source tells the host that this output pair is derived from the input pair.
    t << "<" << pluginUris::outputGroup
      << ">\n    a pg:StereoGroup , pg:OutputGroup ;\n    lv2:symbol \"out\" ;\n"
         "    rdfs:label \"Output\" ;\n    pg:source <"
      << pluginUris::inputGroup << "> .\n\n";
}

// After every other port, so that their indices stay; hosts that do not know it leave it
// unconnected, and the plug-in then processes.
void writeBypassPort(std::ostringstream& t) {
    // Opens with a comma because it continues description's port list, which must already hold at
    // least one port. The default of 1 means enabled, so a host that starts from the defaults
    // hears the effect.
    t << " , [\n        a lv2:InputPort , lv2:ControlPort ;\n        lv2:index " << portEnabled
      << " ;\n        lv2:symbol " << quoted(BypassFade::port.symbol) << " ;\n        lv2:name "
      << quoted(BypassFade::port.name) << " ;\n        rdfs:comment "
      << quoted(BypassFade::port.comment)
      << " ;\n        lv2:designation lv2:enabled ;\n        lv2:default 1 ;\n"
         "        lv2:minimum 0 ;\n        lv2:maximum 1 ;\n"
         "        lv2:portProperty lv2:toggled , lv2:connectionOptional\n    ]";
}

// The index is portFirstControl + parameter, the same offset Lv2Reverb::connect subtracts again to
// find the control.
void writeControlPort(std::ostringstream& t, int32_t parameter, const ProgramRecord& defaults) {
    const ControlPortInfo& c = controlPort(parameter);
    t << "[\n        a lv2:InputPort , lv2:ControlPort ;\n        lv2:index "
      << portFirstControl + parameter << " ;\n        lv2:symbol " << quoted(c.symbol)
      << " ;\n        lv2:name " << quoted(parameterNameOf(parameter))
      << " ;\n        rdfs:comment " << quoted(c.comment) << " ;\n        lv2:default "
      << decimal(controlValueOf(defaults, parameter)) << " ;\n        lv2:minimum "
      << decimal(c.minimum) << " ;\n        lv2:maximum " << decimal(c.maximum);
    // The text so far ends without a separator, so each optional property brings its own " ;" and
    // can be left out freely. Repeating lv2:portProperty is valid Turtle: a control that is both
    // toggled and logarithmic gets both values.
    if (c.toggled) t << " ;\n        lv2:portProperty lv2:toggled";
    if (c.logarithmic) t << " ;\n        lv2:portProperty pprops:logarithmic";
    if (c.unit) t << " ;\n        units:unit units:" << c.unit;
    t << "\n    ]";
}

std::string description() {
    std::ostringstream t;
    t << prefixes;
    t << "<" << pluginUris::programProperty
      << ">\n    a lv2:Parameter ;\n    rdfs:label \"program\" ;\n"
         "    rdfs:comment \"The whole program record, as the plug-in's own hosts keep it\" ;\n"
         "    rdfs:range atom:Chunk .\n\n";
    writePortGroups(t);
    // Predicates such as lv2:optionalFeature appear more than once below; Turtle adds up their
    // values, so none replaces another.
    t << "<" << pluginUris::plugin << ">\n    a lv2:Plugin , lv2:ReverbPlugin , doap:Project ;\n"
      << "    doap:name \"Lirandomere\" ;\n"
      << "    doap:maintainer [ foaf:name \"Hollowmar\" ] ;\n"
      << "    doap:license <http://opensource.org/licenses/mit> ;\n"
      << "    rdfs:comment " << quoted(pluginComment) << " ;\n"
      << "    pg:mainInput <" << pluginUris::inputGroup << "> ;\n"
      << "    pg:mainOutput <" << pluginUris::outputGroup << "> ;\n"
      << "    lv2:optionalFeature state:threadSafeRestore ;\n"
      << "    lv2:extensionData work:interface ;\n"
      << "    lv2:minorVersion " << LRM_VERSION_MINOR << " ;\n    lv2:microVersion "
      << LRM_VERSION_MICRO << " ;\n"
      << "    lv2:optionalFeature lv2:hardRTCapable , urid:map ;\n"
      << "    lv2:extensionData state:interface ;\n    lv2:port ";
    // An instance starts on factory program 0 as well. Since decimal writes values that read back
    // bit for bit, a host that sets its ports to these defaults matches what the constructor put
    // in seen, and run finds no control moved.
    const ProgramRecord defaults = factory(0);
    for (uint32_t i = 0; i < portCount; ++i) {
        // The comma goes before every port but the first, so none is left over at the end of the
        // loop.
        if (i > 0) t << " , ";
        if (i < portFirstControl)
            writeAudioPort(t, i);
        else
            writeControlPort(t, static_cast<int32_t>(i - portFirstControl), defaults);
    }
    writeBypassPort(t);
    t << " .\n";
    return t.str();
}

// Writes each factory program twice over: as port values, for hosts that only set controls, and as
// the whole record in the preset's state.
std::string presets() {
    std::ostringstream t;
    t << prefixes;
    for (int32_t i = 0; i < ProgramRecord::factoryCount; ++i) {
        const ProgramRecord p = factory(i);
        t << presetUri(p) << "\n    a pset:Preset ;\n    lv2:appliesTo <" << pluginUris::plugin
          << "> ;\n    rdfs:label " << quoted(p.name) << " ;\n    lv2:port ";
        // The symbols must be those description gives the ports, which is why both come from
        // controlPort. The bypass port is not among the parameters, so a preset leaves it alone.
        for (int32_t k = 0; k < parameterCountTotal; ++k) {
            t << (k > 0 ? " , " : "") << "[\n        lv2:symbol " << quoted(controlPort(k).symbol)
              << " ;\n        pset:value " << decimal(controlValueOf(p, k)) << "\n    ]";
        }
        // The record itself as well: hosts that restore state get the program bit for bit,
        // also where a control value cannot stand for its field exactly.
        uint8_t image[ProgramRecord::imageSize];
        // Lv2Reverb::restore refuses any size but imageSize, so the whole image is written, never
        // a part of it.
        p.writeImage(image);
        t << " ;\n    state:state [\n        <" << pluginUris::programProperty << "> \""
          << base64(image, sizeof image) << "\"^^xsd:base64Binary\n    ] .\n\n";
    }
    return t.str();
}

// Binary mode keeps the line ends the same on every platform, and trunc drops what an earlier run
// left in the file.
bool writeFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    // Closing flushes the buffer, and a full disk may show only then, so the stream is tested
    // after this. A failed open leaves the stream failed too and is caught by the same test.
    out.close();
    if (!out) std::fprintf(stderr, "lrm_lv2_turtle: cannot write %s\n", path.c_str());
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: lrm_lv2_turtle OUTDIR\n");
        // 2 stands for a wrong call, 1 for a file that could not be written.
        return 2;
    }
    // The directory must exist already: opening a file for writing does not create it.
    const std::string dir = argv[1];
    bool ok = writeFile(dir + "/manifest.ttl", manifest());
    // writeFile stands before "&& ok" so that it runs even after an earlier failure; with the
    // order turned round, one bad file would keep the later ones from being written and reported.
    ok = writeFile(dir + "/" + pluginUris::pluginFile, description()) && ok;
    ok = writeFile(dir + "/" + pluginUris::presetsFile, presets()) && ok;
    return ok ? 0 : 1;
}
