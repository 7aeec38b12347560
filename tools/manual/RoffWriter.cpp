/*
 * Collects a manual page as roff source in one string. The writing calls append lines to page_
 * through line(), so call order is page order. Plain text passes through escapedRun, and marked
 * adds bold and italics for synopses and tags, while the request form without an argument goes in
 * untouched. helpText reads the layout of a help text line by line and turns it into paragraphs
 * and tagged entries.
 */
#include "tools/manual/RoffWriter.h"

#include <algorithm>
#include <cctype>
#include <sstream>

namespace {

bool isWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }

// A '-' that starts a word (an option, a negative number, standard input's '-') is a minus
// sign, which man pages keep as the ASCII one, and so is every '-' of an option
// ("--output-dir"); inside other words it stays a hyphen.
std::string escapedRun(const std::string& s, bool allMinus) {
    std::string out;
    bool inOption = false;
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        const bool wordStart = i == 0 || !isWordChar(s[i - 1]);
        if (c == '-' && wordStart) inOption = true;
        // An option lasts until a character that is neither a dash nor part of a word. In "--a
        // b-c" the space ends it, so b-c keeps its hyphen.
        if (c != '-' && !isWordChar(c)) inOption = false;
        if (c == '\\')
            out += "\\e";
        else if (c == '-' && (allMinus || inOption || wordStart))
            out += "\\-";
        else
            out += c;
    }
    return out;
}

std::string trimmed(const std::string& s) {
    const size_t first = s.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

}  // namespace

RoffWriter::RoffWriter(std::vector<std::string> commandNames)
    : commandNames_(std::move(commandNames)) {}

std::string RoffWriter::escaped(const std::string& plain) {
    std::string out = escapedRun(plain, false);
    // Roff reads a line that begins with a dot or an apostrophe as a request. The zero-width \& in
    // front makes it text again.
    if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out = "\\&" + out;
    return out;
}

void RoffWriter::line(const std::string& roff) { page_ += roff + "\n"; }

void RoffWriter::request(const std::string& l) { line(l); }

void RoffWriter::request(const std::string& name, const std::string& argument) {
    std::string quoted;
    // A bare double quote would end the argument. It is replaced after escapedRun, not before, or
    // the backslash of the replacement would itself be escaped.
    for (char c : escapedRun(argument, false))
        quoted += c == '"' ? std::string("\\(dq") : std::string(1, c);
    line(name + " \"" + quoted + "\"");
}

void RoffWriter::text(const std::string& plain) {
    for (const std::string& l : lines(plain)) line(escaped(l));
}

// Cuts s into options, words and single other characters. With render among the command names,
// "render IN" gives a bold render and an italic IN.
std::string RoffWriter::marked(const std::string& s) const {
    std::string out;
    size_t i = 0;
    while (i < s.size()) {
        const char c = s[i];
        const bool wordStart = i == 0 || !isWordChar(s[i - 1]);
        // Only a dash followed by a letter or another dash opens an option; a lone "-" or the one
        // in "-3" falls to the last branch and becomes a plain minus sign.
        if (c == '-' && wordStart && i + 1 < s.size() &&
            (s[i + 1] == '-' || std::isalpha(static_cast<unsigned char>(s[i + 1])))) {
            size_t j = i;
            while (j < s.size() && (isWordChar(s[j]) || s[j] == '-')) ++j;
            out += "\\fB" + escapedRun(s.substr(i, j - i), true) + "\\fR";
            i = j;
        } else if (std::isalpha(static_cast<unsigned char>(c)) && wordStart) {
            size_t j = i;
            while (j < s.size() && (isWordChar(s[j]) || s[j] == '-')) ++j;
            // Dashes belong to the word, so "lirandomere-host" is compared whole.
            const std::string word = s.substr(i, j - i);
            const bool command =
                word == "lirandomere-host" ||
                std::find(commandNames_.begin(), commandNames_.end(), word) != commandNames_.end();
            out += (command ? "\\fB" : "\\fI") + escapedRun(word, false) + "\\fR";
            i = j;
        } else {
            out += escapedRun(std::string(1, c), false);
            ++i;
        }
    }
    return out;
}

void RoffWriter::synopsis(const std::string& l) {
    std::string m = marked(l);
    if (!m.empty() && m[0] == '.') m = "\\&" + m;
    line(m);
}

void RoffWriter::tagged(const std::string& tag, const std::string& explanation, Tag style) {
    // .TP takes the next line as the tag and what follows as its indented body, so the tag must be
    // one line.
    line(".TP");
    if (style == Tag::synopsis)
        line(marked(tag));
    else
        line((style == Tag::bold ? "\\fB" : "\\fI") + escapedRun(tag, false) + "\\fR");
    text(explanation);
}

void RoffWriter::helpText(const std::string& help) {
    enum class In { nothing, paragraph, option } in = In::nothing;
    bool paragraphDue = false;
    for (const std::string& l : lines(help)) {
        const std::string t = trimmed(l);
        if (t.empty()) {
            // A blank line only notes that a paragraph is due, so several in a row count once and
            // those at either end add nothing. It also ends an option entry: an indented line
            // after it is no longer a continuation.
            if (in != In::nothing) paragraphDue = true;
            in = In::nothing;
            continue;
        }
        const bool indented = l[0] == ' ';
        if (indented && t[0] == '-') {
            // "  --tail SECONDS         explanation": the tag ends at the first two spaces.
            const size_t gap = t.find("  ");
            // Without a gap the whole line is the tag, and its explanation is expected on the
            // indented lines that follow.
            const std::string tag = gap == std::string::npos ? t : t.substr(0, gap);
            const std::string rest = gap == std::string::npos ? "" : trimmed(t.substr(gap));
            paragraphDue = false;  // a tagged entry starts a paragraph of its own
            tagged(tag, rest);
            in = In::option;
        } else if (indented && in == In::option) {
            // The trimmed text is used because roff breaks the line at leading spaces.
            text(t);
        } else {
            // Text right after an option needs .PP even without a blank line, or it would stay in
            // that option's indented body.
            if (in == In::option || paragraphDue) line(".PP");
            paragraphDue = false;
            text(t);
            in = In::paragraph;
        }
    }
}

void RoffWriter::example(const std::string& l) {
    line(".RS");
    // .nf keeps the line unfilled; without the matching .fi and .RE the rest of the page would
    // stay unfilled and indented.
    line(".nf");
    line(escapedRun(l, false));
    line(".fi");
    line(".RE");
}
