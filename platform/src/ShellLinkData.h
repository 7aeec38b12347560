// What a shortcut file says about its target, read from the documented binary layout:
// a 0x4C-byte header with the link class identifier, an optional item list (skipped by
// its size) and an optional link-info block whose local base path (plus common suffix)
// is the target. Every length and offset is checked against the bytes at hand.
#pragma once

#include <cstddef>
#include <string>

struct ShellLinkData {
    bool hasPath = false;
    std::string path;      // ANSI (1252) bytes, as the file holds them
    std::string pathUtf8;  // the same path as the file system names it

    // [any; no lock] Pure. False when the bytes are not a well-formed shortcut.
    static bool parse(const unsigned char* bytes, size_t size, ShellLinkData* out);
};
