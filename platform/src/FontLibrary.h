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

#include "platform/Gdi.h"

struct FT_FaceRec_;
struct FT_LibraryRec_;

// A rendered glyph: coverage 0-255, row-major, placed relative to the pen on the baseline.
struct Glyph {
    int width = 0;
    int height = 0;
    int left = 0;    // from the pen position to the first column
    int top = 0;     // from the baseline up to the first row
    int advance = 0; // pen movement in pixels
    std::vector<uint8_t> coverage;
};

// A request matched to a face and a size.
struct ResolvedFont {
    FT_FaceRec_* face = nullptr; // null: box glyphs
    bool symbolEncoding = false; // bytes index the face's own encoding
    bool boldSynth = false;
    bool italicSynth = false;
    bool underline = false;
    bool strikeOut = false;
    int pixelSize = 0;  // em size for scalable faces
    int strike = -1;    // bitmap strike index, or -1
    int ascent = 0;
    int descent = 0;
    int weight = FW_NORMAL;
    bool italic = false;
    int cellHeight() const { return ascent + descent; }
};

class FontLibrary {
public:
    // Caller holds the drawing lock (faces are shared and not thread-safe).
    static FontLibrary& instance();
    ResolvedFont resolve(const LOGFONTA& request);
    // The glyph of one 8-bit character, cached.
    const Glyph& glyph(const ResolvedFont& font, uint8_t character);

private:
    FontLibrary();
    FT_FaceRec_* open(const std::string& path);
    FT_FaceRec_* openFirst(const std::vector<std::string>& paths);
    bool applySize(const ResolvedFont& font);
    Glyph render(const ResolvedFont& font, uint8_t character);
    Glyph boxGlyph(const ResolvedFont& font, uint8_t character) const;

    FT_LibraryRec_* library_ = nullptr;
    std::map<std::string, FT_FaceRec_*> faces_; // null entries: files that did not open
    std::map<std::string, Glyph> glyphs_;
};
