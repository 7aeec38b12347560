// Finds a face for a font request and renders its glyphs. Faces come from font files at
// fixed Debian paths (first file found wins); when none is found, glyphs are drawn as
// hollow boxes so that text never disappears or fails.
//   "Arial" and unknown faces: Liberation Sans (metric-compatible), then DejaVu Sans.
//   "Small Fonts": the 75-dpi Helvetica bitmap strikes, sized by cell height.
//   "Symbol": Standard Symbols PS through its own encoding (byte 'm' is mu, and so on).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Glyph.h"
#include "ResolvedFont.h"
#include "platform/Gdi.h"

struct FT_LibraryRec_;

class FontLibrary {
public:
    // Caller holds the drawing lock (faces are shared and not thread-safe).
    static FontLibrary& instance();
    ResolvedFont resolve(const LOGFONTA& request);
    // The glyph of one 8-bit character, cached.
    const Glyph& glyph(const ResolvedFont& font, uint8_t character);
    // Font files are looked for under root ("" for the system's folders). Fonts resolved
    // before the change must not be used after it.
    void setRoot(const std::string& root);

private:
    FontLibrary();
    FT_FaceRec_* open(const std::string& path);
    FT_FaceRec_* openFirst(const std::vector<std::string>& paths);
    bool applySize(const ResolvedFont& font);
    Glyph render(const ResolvedFont& font, uint8_t character);
    Glyph boxGlyph(const ResolvedFont& font, uint8_t character) const;

    FT_LibraryRec_* library = nullptr;
    std::map<std::string, FT_FaceRec_*> faces;  // null entries: files that did not open
    std::map<std::string, Glyph> glyphs;
    size_t glyphBytes = 0;
    std::string root_;
};
