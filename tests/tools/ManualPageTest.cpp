// lirandomere-host(1) as the build writes it: every command and every option that any --help
// names is in it, and man renders it without a warning.
#include "tests/tools/HostRun.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The page's text with the font changes and escapes taken out: "\fB\-\-tail\fR" reads "--tail".
std::string pageText() {
    std::string roff = readBytes(MANUAL_PAGE);
    std::string text;
    for (size_t i = 0; i < roff.size(); ++i) {
        if (roff[i] != '\\' || i + 1 == roff.size()) {
            text += roff[i];
            continue;
        }
        const char next = roff[++i];
        if (next == 'f' && i + 1 < roff.size())
            ++i;  // \fB, \fI, \fR
        else if (next == '-')
            text += '-';
        else if (next == 'e')
            text += '\\';
        else if (next != '&')
            text += std::string("\\") + next;
    }
    return text;
}

// The options a help text names: words that begin with one or two dashes and a letter.
std::set<std::string> optionsNamed(const std::string& help) {
    static const std::regex option(R"((^|[\s\[(,|'"])(--?[a-z][a-z0-9-]*))");
    std::set<std::string> found;
    for (auto it = std::sregex_iterator(help.begin(), help.end(), option);
         it != std::sregex_iterator(); ++it)
        found.insert((*it)[2]);
    return found;
}

bool namesWord(const std::string& text, const std::string& word) {
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
        const auto inWord = [](char c) {
            return std::isalnum(static_cast<unsigned char>(c)) || c == '-';
        };
        const bool startsWord = at == 0 || !inWord(text[at - 1]);
        const bool endsWord = at + word.size() == text.size() || !inWord(text[at + word.size()]);
        if (startsWord && endsWord) return true;
    }
    return false;
}

std::vector<std::string> commandsListed(const std::string& programHelp) {
    std::vector<std::string> commands;
    std::istringstream in(programHelp.substr(programHelp.find("Commands:\n") + 10));
    for (std::string line; std::getline(in, line) && !line.empty();)
        commands.push_back(line.substr(2, line.find(' ', 2) - 2));
    return commands;
}

}  // namespace

TEST(ManualPage, NamesEveryCommandAndEveryOptionTheHelpNames) {
    const std::string page = pageText();
    const HostResult programHelp = runHost({"--help"});
    ASSERT_EQ(programHelp.exitCode, 0);
    const std::vector<std::string> commands = commandsListed(programHelp.out);
    ASSERT_GE(commands.size(), 8u) << programHelp.out;
    for (const std::string& option : optionsNamed(programHelp.out))
        EXPECT_TRUE(namesWord(page, option)) << option << " (the program's help)";
    for (const std::string& command : commands) {
        EXPECT_NE(page.find(".SS \"" + command + "\"\n"), std::string::npos) << command;
        const HostResult help = runHost({command, "--help"});
        ASSERT_EQ(help.exitCode, 0) << command;
        const std::set<std::string> options = optionsNamed(help.out);
        EXPECT_FALSE(options.empty()) << command;
        for (const std::string& option : options)
            EXPECT_TRUE(namesWord(page, option)) << option << " (" << command << " --help)";
    }
}

TEST(ManualPage, SaysTheVersionTheProgramPrints) {
    const HostResult version = runHost({"--version"});
    ASSERT_EQ(version.exitCode, 0);
    const std::string number = version.out.substr(version.out.rfind(' ') + 1);
    EXPECT_NE(pageText().find("\"Lirandomere " + number.substr(0, number.size() - 1) + "\""),
              std::string::npos)
        << version.out;
}

TEST(ManualPage, ManRendersItWithoutAWarning) {
    if (std::system("command -v man >/dev/null 2>&1") != 0) GTEST_SKIP() << "man is not installed";
    const HostResult r = runShell("MANWIDTH=80 man --warnings -E UTF-8 -l " +
                                  shellQuoted(MANUAL_PAGE) + " >/dev/null");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
}
