// lirandomere-host(1), written at build time from the command table and the help texts that
// --help prints, so that the page says what the program says.
#pragma once

#include <string>

// Writes the page to path; throws ToolError when an example no longer parses (a renamed
// option) or the file cannot be written. date is the page's date, YYYY-MM-DD.
void writeManualPage(const std::string& path, const std::string& version, const std::string& date);
