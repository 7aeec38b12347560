// lirandomere-host(1) as the build writes it: every command and every option that any --help
// names is in it, and man renders it without a warning.
#include "tests/tools/HostRun.h"

#include <gtest/gtest.h>

#include <map>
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

// The options a help's table lists: its lines that begin "  -", up to the column of texts.
std::set<std::string> optionsTabled(const std::string& help) {
    std::set<std::string> found;
    std::istringstream in(help);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("  -", 0) == 0)
            found.merge(optionsNamed(line.substr(0, line.find("  ", 2))));
    return found;
}

// The options each part of the page lists as items (the line after each .TP), by the part's
// name: a command's ".SS", or a ".SH" such as OPTIONS and EFFECT OPTIONS.
std::map<std::string, std::set<std::string>> itemsByPart(const std::string& page) {
    std::map<std::string, std::set<std::string>> items;
    std::string part;
    std::istringstream in(page);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(".SS ", 0) == 0 || line.rfind(".SH ", 0) == 0) {
            part = line.substr(4);
            if (part.size() >= 2 && part.front() == '"') part = part.substr(1, part.size() - 2);
            items[part];
        } else if (line == ".TP" && std::getline(in, line)) {
            items[part].merge(optionsNamed(line));
        }
    }
    return items;
}

}  // namespace

// Each option a command's help tables is an item of that command's part of the page, or of
// EFFECT OPTIONS where that part points there; the program's own options are items of OPTIONS.
// Named somewhere in passing is not enough: a reader looks an option up where it belongs.
TEST(ManualPage, ListsEachOptionWhereItsCommandIsDescribed) {
    const std::string page = pageText();
    std::map<std::string, std::set<std::string>> items = itemsByPart(page);
    const HostResult programHelp = runHost({"--help"});
    ASSERT_EQ(programHelp.exitCode, 0);
    for (const std::string& option : optionsNamed(programHelp.out))
        EXPECT_TRUE(items["OPTIONS"].count(option)) << option << " (the program's help)";
    for (const char* general : {"--help", "-h", "--version"})
        EXPECT_TRUE(items["OPTIONS"].count(general)) << general;
    const std::set<std::string>& effectItems = items["EFFECT OPTIONS"];
    EXPECT_TRUE(effectItems.count("--program") && effectItems.count("--set")) << page;

    for (const std::string& command : commandsListed(programHelp.out)) {
        const HostResult help = runHost({command, "--help"});
        ASSERT_EQ(help.exitCode, 0) << command;
        const std::set<std::string> tabled = optionsTabled(help.out);
        EXPECT_TRUE(tabled.count("--quiet")) << command << ":\n" << help.out;
        const size_t from = page.find(".SS \"" + command + "\"\n");
        ASSERT_NE(from, std::string::npos) << command;
        const std::string part = page.substr(from, page.find("\n.S", from + 1) - from);
        const bool pointsToEffect = part.find("(see EFFECT OPTIONS)") != std::string::npos;
        for (const std::string& option : tabled)
            EXPECT_TRUE(items[command].count(option) ||
                        (pointsToEffect && effectItems.count(option)))
                << option << " (" << command << " --help)";
        // And the other way: the page lists no option for a command that its help does not.
        for (const std::string& option : items[command])
            EXPECT_TRUE(tabled.count(option)) << option << " (the page's " << command << ")";
    }
}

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
