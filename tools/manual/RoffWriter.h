// Writes a manual page in the man macros: escapes plain text and turns the help texts' layout
// (paragraphs, then two-space indented option lines with their explanation in a column)
// into paragraphs and tagged option lists.
#pragma once

#include <string>
#include <vector>

class RoffWriter {
public:
    // commandNames are set in bold wherever a synopsis or a tag names them.
    explicit RoffWriter(std::vector<std::string> commandNames);

    // A request line as it stands (".SH NAME").
    void request(const std::string& line);
    // A request with one argument, quoted (".SS", "a title").
    void request(const std::string& name, const std::string& argument);
    // Plain text, filled.
    void text(const std::string& plain);
    // A synopsis line, "lirandomere-host" and command names bold, placeholders italic.
    void synopsis(const std::string& line);
    // How a tag is set: as a synopsis is, or all in bold (a variable) or italic (a file).
    enum class Tag { synopsis, bold, italic };
    // One entry of a tagged list: the tag, then its explanation.
    void tagged(const std::string& tag, const std::string& explanation, Tag style = Tag::synopsis);
    // A command's help text: its paragraphs and its option lists.
    void helpText(const std::string& help);
    // A command line shown as it is typed, unfilled and indented.
    void example(const std::string& line);

    const std::string& page() const { return page_; }

    // Text safe as roff input: backslashes, leading dots and quotes, minus signs.
    static std::string escaped(const std::string& plain);

private:
    std::string marked(const std::string& text) const;
    void line(const std::string& roff);

    std::vector<std::string> commandNames_;
    std::string page_;
};
