// Text: one or more lines of 8-bit text laid out in a rectangle and drawn with the selected
// font, in the text colour, over an optional background box.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "FontLibrary.h"
#include "GdiRegistry.h"
#include "platform/Fonts.h"

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

GdiRegistry& reg() { return GdiRegistry::instance(); }

// With no font selected, an all-zero LOGFONTA is resolved instead, so measuring and drawing need
// no separate case for it.
ResolvedFont fontOf(const DeviceContext& dc) {
    LOGFONTA fallback{};
    return FontLibrary::instance().resolve(dc.font ? dc.font->log : fallback);
}

// Reading the bytes as unsigned keeps codes above 127 from turning negative. The sum runs in 64
// bits and is capped at 2^28, which leaves room to add coordinates later.
int lineWidth(const ResolvedFont& f, const std::string& line) {
    long long w = 0;
    for (unsigned char c : line) w += FontLibrary::instance().glyph(f, c).advance;
    return static_cast<int>(std::min<long long>(w, 1 << 28));
}

// Removes the single ampersands that mark a keyboard mnemonic; a doubled one prints one.
std::string stripPrefixes(const std::string& s) {
    // "Save && E&xit&" becomes "Save & Exit": the pair prints one ampersand, the mark before x
    // goes, and a lone ampersand at the end is dropped.
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '&')
            out.push_back(s[i]);
        else if (i + 1 < s.size())  // "&x" prints x, "&&" prints one ampersand
            out.push_back(s[++i]);
    }
    return out;
}

std::vector<std::string> splitLines(const std::string& s) {
    // Starting with one line means empty text still takes up a line. "a\r\nb\n" gives "a", "b" and
    // an empty third line, because CR LF counts as one break and a final break opens a new line.
    std::vector<std::string> lines(1);
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\r' || s[i] == '\n') {
            if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') ++i;
            lines.emplace_back();
            continue;
        }
        lines.back().push_back(s[i]);
    }
    return lines;
}

uint8_t blend(uint32_t ink, uint32_t dst, int shift, unsigned a) {
    // Mixes one 8-bit channel; adding 127 before the division rounds to the nearest value. Ink 200
    // over 100 at coverage 64 gives (12800 + 19100 + 127) / 255 = 125.
    const unsigned i = (ink >> shift) & 0xFF, d = (dst >> shift) & 0xFF;
    return static_cast<uint8_t>((i * a + d * (255 - a) + 127) / 255);
}

// Draws one line with its pen at (x, baseline) in context coordinates, within clip
// (surface coordinates).
void drawLine(PixelTarget& t, const RECT& clip, const ResolvedFont& f, const std::string& line,
              int x, int baseline, uint32_t ink) {
    long long pen = x;
    for (unsigned char c : line) {
        // Glyphs never reach further left than their em size: past the clip's right edge
        // nothing more can show.
        if (pen + t.origin.x - 2LL * f.pixelSize > clip.right) break;
        const Glyph& g = FontLibrary::instance().glyph(f, c);
        const long long gx = pen + g.left + t.origin.x;
        const long long gy = static_cast<long long>(baseline) - g.top + t.origin.y;
        // Cuts the glyph to the clip in the glyph's own rows and columns: with clip.left at 10 and
        // gx at 7, drawing starts at column 3. Surface::row does no range check, so the clip must
        // already lie inside the surface.
        const long long rowFirst = std::max<long long>(0, clip.top - gy);
        const long long rowEnd = std::min<long long>(g.height, clip.bottom - gy);
        const long long colFirst = std::max<long long>(0, clip.left - gx);
        const long long colEnd = std::min<long long>(g.width, clip.right - gx);
        for (long long row = rowFirst; row < rowEnd; ++row) {
            uint32_t* dst = t.surface->row(static_cast<int>(gy + row)) + gx;
            const uint8_t* cover = g.coverage.data() + row * g.width;
            for (long long col = colFirst; col < colEnd; ++col) {
                const unsigned a = cover[col];
                if (a == 0) continue;
                uint32_t& d = dst[col];
                // A mono target takes the ink from coverage 128 upward and otherwise keeps its
                // pixel, so no mixed colour is written to it. Full coverage shares this branch
                // because it needs no blending.
                if (t.mono || a == 255)
                    d = a >= 128 ? ink : d;
                else
                    d = (static_cast<uint32_t>(blend(ink, d, 16, a)) << 16) |
                        (static_cast<uint32_t>(blend(ink, d, 8, a)) << 8) | blend(ink, d, 0, a);
            }
        }
        pen += g.advance;
    }
}

void fillBox(PixelTarget& t, const RECT& clip, long long left, long long top, long long right,
             long long bottom, uint32_t color) {
    // Takes context coordinates in 64 bits, while the clip is already in surface coordinates; the
    // box is therefore mapped before the two are intersected.
    const RECT box = intersectRect(t.toSurface(left, top, right, bottom), clip);
    for (int y = box.top; y < box.bottom; ++y)
        std::fill(t.surface->row(y) + box.left, t.surface->row(y) + box.right, color);
}

}  // namespace

int DrawTextA(HDC hdc, LPCSTR text, int count, LPRECT rect, UINT format) {
    // Held from the look-up to the last pixel, so other calls that take this lock cannot change
    // the context or font halfway through.
    Lock lock(GdiRegistry::lock());
    DeviceContext* dc = reg().find(hdc);
    // A count of -1 asks for zero-terminated text and so needs a real pointer; null text passes
    // only with a count of zero.
    if (!dc || !rect || (!text && count != 0) || count < -1) return 0;
    std::string s = count == -1 ? std::string(text) : std::string(text, static_cast<size_t>(count));
    // Prefixes go before splitting and measuring, so the widths match the characters that are
    // drawn.
    if (!(format & DT_NOPREFIX)) s = stripPrefixes(s);
    const ResolvedFont f = fontOf(*dc);
    const int cell = f.cellHeight();
    const bool single = format & DT_SINGLELINE;
    // In single-line mode CR and LF are not breaks; they stay in the line and are measured and
    // drawn like other bytes.
    const std::vector<std::string> lines = single ? std::vector<std::string>{s} : splitLines(s);

    int maxWidth = 0;
    std::vector<int> widths;
    for (const std::string& l : lines) {
        widths.push_back(lineWidth(f, l));
        maxWidth = std::max(maxWidth, widths.back());
    }
    const long long total = static_cast<long long>(cell) * static_cast<long long>(lines.size());
    long long top = rect->top;
    // Vertical alignment works for single lines only. In a rectangle from 10 to 50 with a cell of
    // 16, the top is (10 + 50 - 16) / 2 = 22 and the answer is 22 + 16 - 10 = 28, the distance
    // from the rectangle's top to the text's bottom.
    if (single && (format & DT_VCENTER))
        top = (static_cast<long long>(rect->top) + rect->bottom - cell) / 2;
    else if (single && (format & DT_BOTTOM))
        top = static_cast<long long>(rect->bottom) - cell;
    const int answer = static_cast<int>(std::clamp<long long>(
        (single && (format & (DT_VCENTER | DT_BOTTOM))) ? top + total - rect->top : total, 0,
        1 << 30));

    if (format & DT_CALCRECT) {  // measures only: the rectangle grows to fit from its top-left
        rect->right = static_cast<LONG>(
            std::min<long long>(static_cast<long long>(rect->left) + maxWidth, 0x7FFFFFFF));
        rect->bottom = static_cast<LONG>(
            std::min<long long>(static_cast<long long>(rect->top) + total, 0x7FFFFFFF));
        // Measuring returns the plain text height, without the alignment offset that the drawing
        // path includes.
        return static_cast<int>(std::min<long long>(total, 1 << 30));
    }

    PixelTarget t = dc->target();
    // Without a usable target nothing is drawn, yet the caller still gets the height.
    if (!t.valid()) return answer;
    RECT clip = t.clip;
    if (!(format & DT_NOCLIP)) clip = intersectRect(clip, t.toSurface(*rect));
    const uint32_t ink = t.toDevice(Surface::fromColorRef(dc->textColor));
    const uint32_t paper = t.toDevice(Surface::fromColorRef(dc->bkColor));
    for (size_t i = 0; i < lines.size(); ++i) {
        const long long lineTop = top + static_cast<long long>(cell) * static_cast<long long>(i);
        // Stopping at 2^28 keeps the narrowing to int below, and the sums made with it, in range.
        if (lineTop > (1 << 28) || lineTop < -(1 << 28)) break;
        long long x = rect->left;
        // DT_CENTER wins if both flags are set. A line of 30 in a rectangle from 0 to 100 starts
        // at 35; a line wider than the rectangle starts left of it.
        if (format & DT_CENTER)
            x = (static_cast<long long>(rect->left) + rect->right - widths[i]) / 2;
        else if (format & DT_RIGHT)
            x = static_cast<long long>(rect->right) - widths[i];
        const int lx = static_cast<int>(std::clamp<long long>(x, -(1LL << 30), 1LL << 30));
        const int ly = static_cast<int>(lineTop);
        // The box goes down before the glyphs, which would otherwise be painted over. It covers
        // this line's width and cell, not the whole rectangle.
        if (dc->bkMode == OPAQUE)
            fillBox(t, clip, lx, ly, static_cast<long long>(lx) + widths[i],
                    static_cast<long long>(ly) + cell, paper);
        const int baseline = ly + f.ascent;
        drawLine(t, clip, f, lines[i], lx, baseline, ink);
        if (f.underline)
            fillBox(t, clip, lx, baseline + 1LL, static_cast<long long>(lx) + widths[i],
                    baseline + 2LL, ink);
        if (f.strikeOut) {
            // The stroke sits a third of the ascent above the baseline, 4 pixels for an ascent of
            // 12, and at least one.
            const int y = baseline - std::max(1, f.ascent / 3);
            fillBox(t, clip, lx, y, static_cast<long long>(lx) + widths[i], y + 1LL, ink);
        }
    }
    return answer;
}

BOOL GetTextExtentPoint32A(HDC hdc, LPCSTR text, int count, SIZE* size) {
    Lock lock(GdiRegistry::lock());
    DeviceContext* dc = reg().find(hdc);
    if (!dc || !size || count < 0 || (!text && count > 0)) return FALSE;
    const ResolvedFont f = fontOf(*dc);
    // No prefix stripping or line splitting happens here, so ampersands and line breaks add their
    // glyph widths, unlike in DrawTextA. A zero count gives width 0 and the height of one cell.
    size->cx = lineWidth(f, std::string(text ? text : "", static_cast<size_t>(count)));
    size->cy = f.cellHeight();
    return TRUE;
}

BOOL GetTextMetricsA(HDC hdc, TEXTMETRICA* tm) {
    Lock lock(GdiRegistry::lock());
    DeviceContext* dc = reg().find(hdc);
    if (!dc || !tm) return FALSE;
    const ResolvedFont f = fontOf(*dc);
    *tm = TEXTMETRICA{};
    tm->tmHeight = f.cellHeight();
    tm->tmAscent = f.ascent;
    tm->tmDescent = f.descent;
    // The part of the cell beyond the em size: a cell of 16 with a pixel size of 13 gives 3. It is
    // held at zero when the cell is the smaller one.
    tm->tmInternalLeading = std::max(0, f.cellHeight() - f.pixelSize);
    int widest = 0;
    // Scans the same codes, 32 to 255, that are reported below as the first and last character.
    for (int c = 32; c < 256; ++c)
        widest =
            std::max(widest, FontLibrary::instance().glyph(f, static_cast<uint8_t>(c)).advance);
    // The advance of 'x' serves as the average width; no mean is computed.
    tm->tmAveCharWidth = FontLibrary::instance().glyph(f, 'x').advance;
    tm->tmMaxCharWidth = widest;
    tm->tmWeight = f.weight;
    tm->tmDigitizedAspectX = 96;
    tm->tmDigitizedAspectY = 96;
    tm->tmFirstChar = 32;
    tm->tmLastChar = 255;
    tm->tmDefaultChar = '?';
    tm->tmBreakChar = ' ';
    tm->tmItalic = f.italic ? 1 : 0;
    tm->tmUnderlined = f.underline ? 1 : 0;
    tm->tmStruckOut = f.strikeOut ? 1 : 0;
    tm->tmPitchAndFamily = dc->font ? dc->font->log.lfPitchAndFamily : 0;
    tm->tmCharSet = f.symbolEncoding ? SYMBOL_CHARSET : ANSI_CHARSET;
    return TRUE;
}

HFONT CreateFontIndirectA(const LOGFONTA* font) {
    Lock lock(GdiRegistry::lock());
    if (!font) return nullptr;
    // Ownership of the new font object passes to the registry, and the caller holds only a handle.
    return static_cast<HFONT>(reg().add(std::make_unique<GdiFont>(*font)));
}

void PlatformSetFontRoot(LPCSTR root) {
    Lock lock(GdiRegistry::lock());
    FontLibrary::instance().setRoot(root ? root : "");
}
