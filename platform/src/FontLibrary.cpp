/*
 * Turns a LOGFONTA into a FreeType face with pixel metrics, then turns single characters into
 * 8-bit coverage bitmaps. resolve picks a family from the request, opens the first font file that
 * loads and works out ascent, descent and pixel size. glyph takes that result, looks in a cache
 * and calls render on a miss. Opened faces are shared between resolved fonts, and the current size
 * belongs to the face, so render sets the size again before loading a glyph. Where the face, its
 * size or the glyph itself fails, boxGlyph supplies a hollow box.
 */
#include "FontLibrary.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Cp1252.h"
#include "GdiConstants.h"

namespace {

// Largest em size drawn; larger requests are drawn at this size.
constexpr int maxPixelSize = 512;
// Cached glyphs, and their pixels, kept before the cache starts afresh.
constexpr size_t maxCachedGlyphs = 8192;
// 32 MiB, counting coverage bytes alone. The limit is tested before a glyph is added, so the total
// can pass it by one glyph.
constexpr size_t maxCachedGlyphBytes = size_t{32} << 20;

enum class Family { sans, serif, mono, small, symbol };

// The name may fill the whole array with no terminator, hence the bound on the scan. Only ASCII
// letters are lowered, so the result does not depend on the locale.
std::string faceName(const LOGFONTA& l) {
    size_t n = 0;
    while (n < LF_FACESIZE && l.lfFaceName[n]) ++n;
    std::string s(l.lfFaceName, n);
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

Family familyOf(const LOGFONTA& l) {
    const std::string name = faceName(l);
    if (name.empty()) {  // no face named: the pitch and family byte chooses
        // The low four bits hold the pitch and the high four the family: 0x31 splits into
        // FIXED_PITCH and FF_MODERN.
        const int pitch = l.lfPitchAndFamily & 0x0F, family = l.lfPitchAndFamily & 0xF0;
        if (pitch == FIXED_PITCH || family == FF_MODERN) return Family::mono;
        return family == FF_ROMAN ? Family::serif : Family::sans;
    }
    if (name == "small fonts") return Family::small;
    if (name == "symbol") return Family::symbol;
    if (name == "times new roman" || name == "times") return Family::serif;
    if (name == "courier new" || name == "courier") return Family::mono;
    return Family::sans;
}

// Style 0 regular, 1 bold, 2 italic, 3 bold italic.
std::vector<std::string> outlinePaths(Family f, int style) {
    // The order of the returned list is the order of preference, since openFirst stops at the
    // first file that opens.
    static const char* liberation = "/usr/share/fonts/truetype/liberation/";
    static const char* liberation2 = "/usr/share/fonts/truetype/liberation2/";
    static const char* dejavu = "/usr/share/fonts/truetype/dejavu/";
    static const char* suffix[4] = {"Regular", "Bold", "Italic", "BoldItalic"};
    static const char* dejavuSuffix[4] = {"", "-Bold", "-Oblique", "-BoldOblique"};
    const char* stem = f == Family::serif  ? "LiberationSerif-"
                       : f == Family::mono ? "LiberationMono-"
                                           : "LiberationSans-";
    const char* dstem = f == Family::serif  ? "DejaVuSerif"
                        : f == Family::mono ? "DejaVuSansMono"
                                            : "DejaVuSans";
    std::vector<std::string> paths;
    for (const char* dir : {liberation, liberation2})
        paths.push_back(std::string(dir) + stem + suffix[style] + ".ttf");
    paths.push_back(std::string(dejavu) + dstem + dejavuSuffix[style] + ".ttf");
    // A sans request already has these files at the head of its list.
    if (f != Family::sans)  // then any sans face
        for (const char* dir : {liberation, liberation2})
            paths.push_back(std::string(dir) + "LiberationSans-" + suffix[style] + ".ttf");
    return paths;
}

const std::vector<std::string>& symbolPaths() {
    static const std::vector<std::string> paths = {
        "/usr/share/fonts/type1/urw-base35/StandardSymbolsPS.t1",
        "/usr/share/fonts/X11/Type1/StandardSymbolsPS.pfb",
        "/usr/share/fonts/type1/gsfonts/s050000l.pfb"};
    return paths;
}

// The bitmap strikes of the small face, smallest first.
std::vector<std::string> smallPaths(int style) {
    // Style 1 gives names such as helvB08-ISO8859-1.pcf.gz. resolve stops at the first strike that
    // is too large, so the sizes must stay in ascending order.
    static const char* dir = "/usr/share/fonts/X11/75dpi/helv";
    static const char* tag[4] = {"R", "B", "O", "BO"};
    std::vector<std::string> paths;
    for (const char* size : {"08", "10", "12", "14", "18", "24"})
        paths.push_back(std::string(dir) + tag[style] + size + "-ISO8859-1.pcf.gz");
    return paths;
}

// Rounds FreeType's 26.6 fixed point (64 units to a pixel) to whole pixels: 95 becomes 1, 96
// becomes 2.
int round26(long v) { return static_cast<int>((v + 32) >> 6); }

}  // namespace

FontLibrary& FontLibrary::instance() {
    // Allocated once and not deleted, so the library still exists while other static objects are
    // destroyed at exit.
    static FontLibrary* lib = new FontLibrary();
    return *lib;
}

FontLibrary::FontLibrary() {
    FT_Library lib = nullptr;
    // If FreeType does not start, library stays null, open then yields null for each path and text
    // is drawn as boxes.
    if (FT_Init_FreeType(&lib) == 0) library = lib;
}

// A failed open is remembered as well, so a missing file is tried once and not again until setRoot
// empties the map. The key leaves out the root, which is why setRoot has to empty it.
FT_FaceRec_* FontLibrary::open(const std::string& path) {
    auto it = faces.find(path);
    if (it != faces.end()) return it->second;
    FT_Face face = nullptr;
    const std::string file = root_ + path;
    if (!library || FT_New_Face(library, file.c_str(), 0, &face) != 0) face = nullptr;
    faces[path] = face;
    return face;
}

FT_FaceRec_* FontLibrary::openFirst(const std::vector<std::string>& paths) {
    for (const std::string& p : paths)
        if (FT_FaceRec_* f = open(p)) return f;
    return nullptr;
}

ResolvedFont FontLibrary::resolve(const LOGFONTA& request) {
    ResolvedFont r;
    r.weight = request.lfWeight == FW_DONTCARE ? FW_NORMAL : request.lfWeight;
    r.italic = request.lfItalic != 0;
    r.underline = request.lfUnderline != 0;
    r.strikeOut = request.lfStrikeOut != 0;
    const bool bold = r.weight >= 600;
    // Bold is bit 0 and italic bit 1, which gives the index 0 to 3 that the path tables expect.
    const int style = (bold ? 1 : 0) | (r.italic ? 2 : 0);
    // Heights: negative asks for the character (em) height, positive for the cell height.
    const long long h = request.lfHeight;
    const bool cellRequest = h > 0;
    // The height is widened to long long first, so negating the lowest 32-bit value cannot
    // overflow. A zero height takes the default and counts as an em height, because cellRequest is
    // false for it.
    const int wanted = static_cast<int>(std::clamp<long long>(
        h == 0 ? gdiconst::defaultCharHeight : std::llabs(h), 1, maxPixelSize));

    Family family = familyOf(request);
    if (family == Family::small) {
        // Pick the largest strike that fits the request; the smallest if none does.
        FT_Face chosen = nullptr;
        // If no strike of the wanted style opens, the regular ones are tried; bitmaps get no
        // synthetic bold or italic.
        for (int s : {style, 0}) {
            for (const std::string& p : smallPaths(s)) {
                FT_Face f = open(p);
                if (!f || f->num_fixed_sizes < 1) continue;
                const int cell = f->available_sizes[0].height;
                const int em = static_cast<int>(f->available_sizes[0].y_ppem >> 6);
                // The first usable strike is taken whatever its size, then larger ones replace it
                // while they fit. With cells of 10, 13 and 17 pixels, a request for 14 ends at 13
                // and a request for 6 stays at 10.
                if (!chosen || (cellRequest ? cell : em) <= wanted)
                    chosen = f;
                else
                    break;
            }
            if (chosen) break;
        }
        if (chosen && FT_Select_Size(chosen, 0) == 0) {
            r.face = chosen;
            r.strike = 0;
            r.ascent = round26(chosen->size->metrics.ascender);
            // FreeType gives the descender as a negative number below the baseline; descent is
            // kept positive.
            r.descent = -round26(chosen->size->metrics.descender);
            r.pixelSize = static_cast<int>(chosen->available_sizes[0].y_ppem >> 6);
            return r;
        }
        // No usable strike: carry on with the scalable sans files at the requested height.
        family = Family::sans;
    }

    FT_Face face = nullptr;
    if (family == Family::symbol) {
        face = openFirst(symbolPaths());
        // The face is useful only with its own encoding, as render passes the raw byte to it.
        // Without that charmap the request falls back to sans.
        if (face && FT_Select_Charmap(face, FT_ENCODING_ADOBE_CUSTOM) == 0) {
            r.symbolEncoding = true;
            r.boldSynth = bold;
            r.italicSynth = r.italic;
        } else {
            face = nullptr;
            family = Family::sans;
        }
    }
    if (!face) {
        face = openFirst(outlinePaths(family, style));
        if (face) {
            // Synthesize only what the opened file lacks; a bold file emboldened again would come
            // out too heavy.
            const bool faceBold = face->style_flags & FT_STYLE_FLAG_BOLD;
            const bool faceItalic = face->style_flags & FT_STYLE_FLAG_ITALIC;
            r.boldSynth = bold && !faceBold;
            r.italicSynth = r.italic && !faceItalic;
        } else {
            // No file of this style exists, so the regular one is taken and both effects are
            // synthesized.
            face = openFirst(outlinePaths(family, 0));
            r.boldSynth = bold;
            r.italicSynth = r.italic;
        }
        if (face) FT_Select_Charmap(face, FT_ENCODING_UNICODE);
    }

    // The cell of a face: the ascent and descent the system metrics give it.
    double asc = 0.8, desc = 0.2;
    // Without a face the 0.8 and 0.2 above stand, so boxes still get a sensible layout. The test
    // on a + d also keeps the divisions below from dividing by zero.
    if (face && face->units_per_EM > 0) {
        const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
        double a = os2 ? os2->usWinAscent : face->ascender;
        double d = os2 ? os2->usWinDescent : -face->descender;
        if (a + d > 0) {
            asc = a / face->units_per_EM;
            desc = d / face->units_per_EM;
        }
    }
    if (cellRequest) {
        // With asc 0.9 and desc 0.2, a cell of 22 gives an em of 20, ascent 18 and descent 4.
        // Taking the descent by subtraction keeps the sum equal to the requested cell despite
        // rounding.
        r.pixelSize = std::max(1, static_cast<int>(std::lround(wanted / (asc + desc))));
        r.ascent = static_cast<int>(std::lround(wanted * asc / (asc + desc)));
        r.descent = wanted - r.ascent;
    } else {
        r.pixelSize = wanted;
        r.ascent = static_cast<int>(std::lround(wanted * asc));
        r.descent = static_cast<int>(std::lround(wanted * desc));
    }
    r.face = face;
    return r;
}

// Must run before a glyph is loaded, because another font may have left the shared face at a
// different size. A null face returns false, which leads render to the box.
bool FontLibrary::applySize(const ResolvedFont& font) {
    if (!font.face) return false;
    if (font.strike >= 0) return FT_Select_Size(font.face, font.strike) == 0;
    return FT_Set_Pixel_Sizes(font.face, 0, static_cast<FT_UInt>(font.pixelSize)) == 0;
}

void FontLibrary::setRoot(const std::string& root) {
    // Cache keys contain face addresses, and a face opened later may land on an old address, so
    // the glyphs have to go together with the faces.
    glyphs.clear();
    glyphBytes = 0;
    for (auto& [path, face] : faces)
        if (face) FT_Done_Face(face);
    faces.clear();
    root_ = root;
}

const Glyph& FontLibrary::glyph(const ResolvedFont& font, uint8_t character) {
    char key[96];
    // Bold or italic that comes from the file itself is told apart by the face address; the flags
    // cover the synthetic kind.
    std::snprintf(key, sizeof key, "%p/%d/%d/%d%d%d/%u", static_cast<void*>(font.face),
                  font.pixelSize, font.strike, font.boldSynth, font.italicSynth,
                  font.symbolEncoding, character);
    auto it = glyphs.find(key);
    if (it != glyphs.end()) return it->second;
    // Emptying the cache ends the life of references returned earlier, so a caller must not keep a
    // Glyph reference across another call to glyph.
    if (glyphs.size() >= maxCachedGlyphs || glyphBytes >= maxCachedGlyphBytes) {
        glyphs.clear();
        glyphBytes = 0;
    }
    const Glyph& g = glyphs.emplace(key, render(font, character)).first->second;
    glyphBytes += g.coverage.size();
    return g;
}

Glyph FontLibrary::render(const ResolvedFont& font, uint8_t character) {
    if (!applySize(font)) return boxGlyph(font, character);
    FT_Face face = font.face;
    FT_UInt index = 0;
    if (font.symbolEncoding) {
        FT_Select_Charmap(face, FT_ENCODING_ADOBE_CUSTOM);
        index = FT_Get_Char_Index(face, character);
    } else if (const uint32_t cp = cp1252ToUnicode(character)) {
        // A byte with no Unicode value keeps index 0, which draws the font's own missing-glyph
        // shape.
        index = FT_Get_Char_Index(face, cp);
    }
    const bool outline = font.strike < 0;
    if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) != 0) return boxGlyph(font, character);
    FT_GlyphSlot slot = face->glyph;
    if (outline && slot->format == FT_GLYPH_FORMAT_OUTLINE) {
        // These work on the outline, so they must come before it is rendered to pixels.
        if (font.italicSynth) FT_GlyphSlot_Oblique(slot);
        if (font.boldSynth) FT_GlyphSlot_Embolden(slot);
    }
    if (slot->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0)
        return boxGlyph(font, character);

    Glyph g;
    const FT_Bitmap& bm = slot->bitmap;
    g.width = static_cast<int>(bm.width);
    g.height = static_cast<int>(bm.rows);
    g.left = slot->bitmap_left;
    g.top = slot->bitmap_top;
    g.advance = round26(slot->advance.x);
    // The slot's bitmap is overwritten by the next load on this face, so the pixels are copied
    // out.
    g.coverage.assign(static_cast<size_t>(g.width) * g.height, 0);
    for (int y = 0; y < g.height; ++y) {
        const unsigned char* row = bm.buffer + static_cast<ptrdiff_t>(y) * bm.pitch;
        for (int x = 0; x < g.width; ++x) {
            uint8_t a = 0;
            // Monochrome rows pack eight pixels to a byte, highest bit first: x = 10 reads byte 1
            // with mask 0x20. Grey bitmaps with fewer levels are stretched to 255, so value 2 of 5
            // levels becomes 127. Other pixel modes stay at 0.
            if (bm.pixel_mode == FT_PIXEL_MODE_MONO)
                a = (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
            else if (bm.pixel_mode == FT_PIXEL_MODE_GRAY)
                a = bm.num_grays == 256
                        ? row[x]
                        : static_cast<uint8_t>(row[x] * 255 / std::max(1, bm.num_grays - 1));
            g.coverage[static_cast<size_t>(y) * g.width + x] = a;
        }
    }
    return g;
}

Glyph FontLibrary::boxGlyph(const ResolvedFont& font, uint8_t character) const {
    // Hollow boxes for every printable character when no face could be opened.
    Glyph g;
    // An em of 16 gives an advance of 8 and a box 7 wide, leaving a one-pixel gap between
    // characters. The lower bounds keep tiny fonts visible.
    const int em = std::max(2, font.pixelSize > 0 ? font.pixelSize : font.cellHeight());
    g.advance = std::max(2, em / 2);
    // A space advances but has no pixels.
    if (character == ' ') return g;
    g.width = g.advance - 1;
    g.height = std::max(2, font.ascent * 7 / 10);
    // Top equal to height makes the box stand on the baseline.
    g.top = g.height;
    g.left = 0;
    g.coverage.assign(static_cast<size_t>(g.width) * g.height, 0);
    for (int y = 0; y < g.height; ++y)
        for (int x = 0; x < g.width; ++x)
            if (y == 0 || x == 0 || y == g.height - 1 || x == g.width - 1)
                g.coverage[static_cast<size_t>(y) * g.width + x] = 255;
    return g;
}
