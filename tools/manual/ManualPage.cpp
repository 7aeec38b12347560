/*
 * Builds the whole manual page in memory, then writes it to disk. writeManualPage walks the
 * command table, the general options, the exit codes and the example list and hands them to one
 * RoffWriter, whose text grows in call order, so the order of the calls is the order of the
 * sections. Each example goes through the program's own command-line parser before it is printed,
 * and a refused one ends the work with an exception before the output is opened.
 */
#include "tools/manual/ManualPage.h"

#include "tools/commands/CommandLine.h"
#include "tools/commands/HostCommand.h"
#include "tools/commands/ProgramHelp.h"
#include "tools/manual/RoffWriter.h"
#include "tools/render/EffectSetup.h"
#include "tools/support/ToolError.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#ifndef LRM_INSTALLED_PLUGIN_DIR
// Used when the build does not define the directory. The value is joined to neighbouring string
// literals below, so a build that sets it must pass a quoted literal.
#define LRM_INSTALLED_PLUGIN_DIR "/usr/lib/lirandomere"
#endif
#ifndef LRM_INSTALLED_LV2_DIR
#define LRM_INSTALLED_LV2_DIR "/usr/lib/lv2"
#endif

namespace {

// One entry of the EXAMPLES section. The first of arguments is the command's name, so the list
// must not be empty. An empty purpose sets the line under the previous entry's text.
struct Example {
    const char* purpose;
    const char* before;  // shell text before the program ("sox in.wav -t au - |"), or ""
    std::vector<const char*> arguments;
    const char* after;  // shell text after it, or ""
};

const std::vector<Example>& examples() {
    static const std::vector<Example> list = {
        {"List the factory programs, then one program's parameter values as the plug-in shows "
         "them:",
         "",
         {"programs"},
         ""},
        {"", "", {"params", "--program", "hall"}, ""},
        {"Render a file through the Hall program with a longer decay and more of the reverb, into "
         "FLAC:",
         "",
         {"render", "in.wav", "out.flac", "--program", "hall", "--set", "Decay=2.5s", "--set",
          "Wet/Dry=70-30"},
         ""},
        {"Give a mono vocal a stereo reverb with a later onset and a darker sound:",
         "",
         {"render", "vocal.wav", "wet.wav", "--stereo", "--set", "Pre-Delay=30ms", "--set",
          "LPF=8kHz"},
         ""},
        {"Bring the output's peak to -3 dBFS, with a four-second tail faded over its last half "
         "second:",
         "",
         {"render", "in.wav", "out.wav", "--normalize=-3", "--tail", "4", "--fade", "500"},
         ""},
        {"Work in a pipe, as sox does:",
         "sox in.wav -t au - |",
         {"render", "-", "-", "--program", "Plate"},
         "| sox -t au - out.wav"},
        {"Render many takes, four at a time, into another folder:",
         "",
         {"render", "takes/*.wav", "--output-dir", "wet/", "--jobs", "4", "--program", "Room"},
         ""},
        {"Measure a program's impulse response and draw it; measure a gated program with a noise "
         "burst, for scripts:",
         "",
         {"ir", "hall-ir.wav", "--program", "Hall", "--plot", "hall-ir.svg"},
         ""},
        {"", "", {"ir", "gated.wav", "--program", "Gated drums", "--burst", "200", "--json"}, ""},
        {"Write the editor panel as a picture, and check that the plug-in survives what hosts do:",
         "",
         {"editor", "panel.png", "--program", "hall"},
         ""},
        {"", "", {"validate", "--quick"}, ""},
        {"Play a file live, with the editor in a window, and keep what was played:",
         "",
         {"play", "song.wav", "--program", "Hall", "--record", "take.wav"},
         ""},
    };
    return list;
}

// The example as typed; refused when the program would refuse it, so that an example cannot
// outlive an option.
std::string exampleLine(const Example& e) {
    // at() throws on an empty list, so the plain index in the message below and the begin() + 1
    // further down have an element to work on.
    const HostCommand* command = findCommand(e.arguments.at(0));
    if (command == nullptr)
        throw usageError(std::string("manual page example: no command ") + e.arguments[0]);
    std::vector<std::string> rest(e.arguments.begin() + 1, e.arguments.end());
    // The object is not read afterwards: it is built for the checks its constructor makes, and
    // removing it as unused would let outdated examples through.
    CommandLine parsed(*command, rest, programName);
    std::string l = e.before[0] != '\0' ? std::string(e.before) + " " : std::string();
    l += programName;
    for (const char* a : e.arguments) {
        const std::string word = a;
        l += " " + (word.find(' ') != std::string::npos ? "\"" + word + "\"" : word);
    }
    if (e.after[0] != '\0') l += std::string(" ") + e.after;
    return l;
}

// "render IN OUT [options] | render IN... --output-dir DIR": one line per form.
std::vector<std::string> synopsisForms(const std::string& synopsis) {
    std::vector<std::string> forms;
    size_t start = 0;
    // The separator is a bar with a space on both sides, three characters: in "A | B" bar is 1,
    // the first form is "A", and start moves to 4, where "B" begins. A synopsis without one comes
    // back whole as a single form.
    for (size_t bar; (bar = synopsis.find(" | ", start)) != std::string::npos; start = bar + 3)
        forms.push_back(synopsis.substr(start, bar - start));
    forms.push_back(synopsis.substr(start));
    return forms;
}

// Makes a sentence of a table summary by raising its first letter and adding a full stop, so the
// summary must come without one. The cast is needed because toupper is undefined for negative char
// values.
std::string sentence(const std::string& summary) {
    std::string s = summary;
    if (!s.empty()) s[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(s[0])));
    return s + ".";
}

}  // namespace

void writeManualPage(const std::string& path, const std::string& version, const std::string& date) {
    // The names are gathered before anything is written because the RoffWriter takes them at
    // construction, to tell commands from placeholders.
    std::vector<std::string> names;
    std::vector<std::string> effectCommands;
    for (const HostCommand* c : hostCommands()) {
        names.push_back(c->name);
        if (takesEffectOptions(*c)) effectCommands.push_back(c->name);
    }
    RoffWriter r(names);
    // This request is written as it stands, with no escaping, so version and date must not contain
    // a double quote, which would end the argument early.
    r.request(".TH LIRANDOMERE-HOST 1 \"" + date + "\" \"Lirandomere " + version +
              "\" \"User Commands\"");
    r.request(".SH NAME");
    r.text(std::string(programName) + " - command-line host for the Lirandomere reverb plug-in");

    r.request(".SH SYNOPSIS");
    r.synopsis(std::string(programName) + " COMMAND [options]");
    // Filled text would run the forms together on one line; .br keeps each on its own.
    r.request(".br");
    r.synopsis(std::string(programName) + " COMMAND --help");
    r.request(".br");
    r.synopsis(std::string(programName) + " --help | --version");

    r.request(".SH DESCRIPTION");
    r.text(programPurpose);
    r.request(".PP");
    r.text("Each command loads the plug-in as any host does: the one --plugin names, else "
           "lirandomere.so beside the program, else the installed one (see FILES). Messages "
           "and progress go to standard error; a misspelt command, option, program or "
           "parameter gets a suggestion.");

    r.request(".SH COMMANDS");
    for (const HostCommand* c : hostCommands()) {
        r.request(".SS", c->name);
        for (size_t i = 0; i < synopsisForms(c->synopsis).size(); ++i) {
            if (i > 0) r.request(".br");
            r.synopsis(std::string(programName) + " " + synopsisForms(c->synopsis)[i]);
        }
        r.request(".PP");
        r.text(sentence(c->summary));
        r.request(".PP");
        r.helpText(c->details);
        if (takesEffectOptions(*c)) {
            r.request(".PP");
            r.text("It also takes the effect options (see EFFECT OPTIONS).");
        }
    }

    r.request(".SH OPTIONS");
    r.text("Every command takes these:");
    for (const GeneralOption& o : generalOptions()) r.tagged(o.names, o.meaning);

    r.request(".SH EFFECT OPTIONS");
    std::string list;
    // Joins the names as prose: one gives "a", two give "a and b", three give "a, b and c". The
    // test for the first name comes before the test for the last, so a single name gets no "and".
    for (size_t i = 0; i < effectCommands.size(); ++i)
        list += (i == 0 ? "" : i + 1 == effectCommands.size() ? " and " : ", ") + effectCommands[i];
    r.text("The commands that drive the effect (" + list +
           ") take these, applied in this order: --load-bank, --program, --load-program, --set; "
           "then the saves.");
    r.helpText(effectOptionsHelp);

    r.request(".SH EXIT STATUS");
    for (const ExitCodeText& e : exitCodeTexts()) r.tagged(e.code, e.meaning);

    r.request(".SH ENVIRONMENT");
    // The bold style is asked for by name because the default one would take DISPLAY for a
    // placeholder and set it in italics.
    r.tagged("DISPLAY",
             "the X display on which play shows the plug-in's editor; without one, "
             "play plays without a window",
             RoffWriter::Tag::bold);

    r.request(".SH FILES");
    // As a synopsis the path would be cut at its slashes into separate italic words; this style
    // sets it in one piece.
    r.tagged(LRM_INSTALLED_PLUGIN_DIR "/lirandomere.so",
             "the plug-in loaded when --plugin names none and none is beside the program",
             RoffWriter::Tag::italic);
    r.tagged(LRM_INSTALLED_PLUGIN_DIR "/libplatform.so",
             "the platform layer that the plug-in and the program share (one desktop per "
             "process)",
             RoffWriter::Tag::italic);
    r.tagged(LRM_INSTALLED_LV2_DIR "/lirandomere.lv2/",
             "the same reverb as an LV2 plug-in, for LV2 hosts (package lirandomere-lv2)",
             RoffWriter::Tag::italic);

    r.request(".SH EXAMPLES");
    for (const Example& e : examples()) {
        // Without a purpose no new paragraph is begun, so the line joins the example before it.
        if (e.purpose[0] != '\0') {
            r.request(".PP");
            r.text(e.purpose);
        }
        r.example(exampleLine(e));
    }

    r.request(".SH SEE ALSO");
    r.request(".BR sox (1),");
    r.request(".BR lv2info (1),");
    r.request(".BR jalv (1)");
    r.request(".SH AUTHORS");
    r.text("The Lirandomere authors.");

    // The page goes to a neighbouring file first and is then renamed onto path. A failed write
    // therefore leaves an earlier page as it was, and a reader of path does not meet a
    // half-written one.
    const std::string tmp = path + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << r.page();
        // Closing flushes what is still buffered, so the test below also catches a disk that fills
        // at the last moment; the destructor would pass over that silently.
        out.close();
        if (!out) throw processingError("cannot write " + tmp);
    }
    if (std::rename(tmp.c_str(), path.c_str()) != 0) throw processingError("cannot write " + path);
}
