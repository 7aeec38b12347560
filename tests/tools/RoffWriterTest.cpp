// The manual page's text layer: what the help texts may hold comes out as roff that man shows
// as the help shows it.
#include "tools/manual/RoffWriter.h"

#include <gtest/gtest.h>

#include <string>

TEST(RoffWriter, EscapesWhatRoffWouldReadAsRequestsOrEscapes) {
    struct Case {
        const char* plain;
        const char* roff;
    } cases[] = {
        {".ttl files", "\\&.ttl files"},  // a leading dot would be a request
        {"'-' reads standard input", "\\&'\\-' reads standard input"},
        {"C:\\path", "C:\\epath"},  // a backslash is an escape
        {"--tail and -q, --output-dir",
         "\\-\\-tail and \\-q, \\-\\-output\\-dir"},  // options: minus signs
        {"peak to -1 dBFS", "peak to \\-1 dBFS"},
        {"Pre-Delay=30ms, Wet/Dry=70-30", "Pre-Delay=30ms, Wet/Dry=70-30"},  // hyphens stay
    };
    for (const Case& c : cases) EXPECT_EQ(RoffWriter::escaped(c.plain), c.roff) << c.plain;
}

TEST(RoffWriter, HelpTextBecomesParagraphsAndTaggedOptions) {
    RoffWriter r({"render"});
    r.helpText("Processes IN through the effect\n"
               "and writes OUT.\n"
               "\n"
               "  --tail SECONDS         tail after the input\n"
               "                         (default: from the decay time)\n"
               "  --normalize[=DB]       peak to DB dBFS\n"
               "  --quiet, -q            no progress bar\n"
               "\n"
               "A closing paragraph.\n");
    EXPECT_EQ(r.page(), "Processes IN through the effect\n"
                        "and writes OUT.\n"
                        ".TP\n"
                        "\\fB\\-\\-tail\\fR \\fISECONDS\\fR\n"
                        "tail after the input\n"
                        "(default: from the decay time)\n"
                        ".TP\n"
                        "\\fB\\-\\-normalize\\fR[=\\fIDB\\fR]\n"
                        "peak to DB dBFS\n"
                        ".TP\n"
                        "\\fB\\-\\-quiet\\fR, \\fB\\-q\\fR\n"
                        "no progress bar\n"
                        ".PP\n"
                        "A closing paragraph.\n");
}

// Every minus sign of an option is one, so that a search for "--output-dir" finds it.
TEST(RoffWriter, SynopsisSetsCommandsBoldAndPlaceholdersItalic) {
    RoffWriter r({"render"});
    r.synopsis("lirandomere-host render IN... --output-dir DIR [options]");
    r.request(".SS", "say \"this\"");
    EXPECT_EQ(r.page(),
              "\\fBlirandomere-host\\fR \\fBrender\\fR \\fIIN\\fR... \\fB\\-\\-output\\-dir\\fR "
              "\\fIDIR\\fR [\\fIoptions\\fR]\n"
              ".SS \"say \\(dqthis\\(dq\"\n");
}
