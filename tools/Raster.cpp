/*
 * Draws into a buffer of three bytes per pixel, row after row, and encodes it as a PNG. Lines,
 * boxes and text all end in plot, which clips to the picture, so shapes may run over the edges.
 * Text looks its characters up in a table of bit patterns and paints the set bits as squares
 * through fillRect. writePng has libpng encode into memory and passes the finished bytes to the
 * file last.
 */
#include "tools/Raster.h"

#include "tools/PendingFile.h"
#include "tools/ToolError.h"

#include <png.h>

#include <cctype>
#include <cstdlib>

namespace {

constexpr int glyphWidth = 5;
constexpr int glyphHeight = 7;
// Leaves one blank column after the five of a glyph.
constexpr int glyphAdvance = 6;

struct Glyph {
    char c;
    uint8_t rows[glyphHeight]; // bit 4 is the leftmost column
};

// Capitals only: lower-case letters are drawn as capitals.
const Glyph font[] = {
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}}, {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}}, {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}}, {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}}, {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}}, {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}}, {'B', {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E}},
    {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}}, {'D', {0x1C, 0x12, 0x11, 0x11, 0x11, 0x12, 0x1C}},
    {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}}, {'F', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}},
    {'G', {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}}, {'H', {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}}, {'J', {0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0C}},
    {'K', {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}}, {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}},
    {'M', {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}}, {'N', {0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11}},
    {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}},
    {'Q', {0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D}}, {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}},
    {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}}, {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},
    {'U', {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'V', {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04}},
    {'W', {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A}}, {'X', {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11}},
    {'Y', {0x11, 0x11, 0x11, 0x0A, 0x04, 0x04, 0x04}}, {'Z', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F}},
    {'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C}}, {'-', {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00}},
    {'(', {0x02, 0x04, 0x08, 0x08, 0x08, 0x04, 0x02}}, {')', {0x08, 0x04, 0x02, 0x02, 0x02, 0x04, 0x08}},
    {':', {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x0C, 0x00}}, {'/', {0x00, 0x01, 0x02, 0x04, 0x08, 0x10, 0x00}},
    {'%', {0x18, 0x19, 0x02, 0x04, 0x08, 0x13, 0x03}}, {'+', {0x00, 0x04, 0x04, 0x1F, 0x04, 0x04, 0x00}},
    {'?', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x00, 0x04}}, {',', {0x00, 0x00, 0x00, 0x00, 0x0C, 0x04, 0x08}},
};

// Null means a space, which draws nothing. A character the font lacks comes back as '?', so it
// shows in the picture instead of vanishing.
const Glyph* glyphOf(char c) {
    if (c == ' ') return nullptr;
    // toupper is undefined for negative values other than EOF, and a plain char can be negative,
    // hence the unsigned char.
    char u = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const Glyph& g : font)
        if (g.c == u) return &g;
    for (const Glyph& g : font)
        if (g.c == '?') return &g;
    return nullptr;
}

// libpng delivers the encoded bytes in pieces; the io pointer is the vector given to
// png_set_write_fn.
void collect(png_structp png, png_bytep data, png_size_t size) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + size);
}

// Given to libpng because its default flush would take the io pointer for a FILE, and here it is a
// vector.
void noFlush(png_structp) {}

} // namespace

Raster::Raster(int width, int height, RasterColor background)
    : width_(width), height_(height), pixels_(static_cast<size_t>(width * height * 3)) {
    for (size_t i = 0; i < pixels_.size(); i += 3) {
        pixels_[i] = background.r;
        pixels_[i + 1] = background.g;
        pixels_[i + 2] = background.b;
    }
}

void Raster::plot(int x, int y, RasterColor color) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    size_t i = (static_cast<size_t>(y) * width_ + x) * 3;
    pixels_[i] = color.r;
    pixels_[i + 1] = color.g;
    pixels_[i + 2] = color.b;
}

// The point must lie inside the picture: unlike plot, this does not check it.
RasterColor Raster::at(int x, int y) const {
    size_t i = (static_cast<size_t>(y) * width_ + x) * 3;
    return {pixels_[i], pixels_[i + 1], pixels_[i + 2]};
}

// Bresenham's algorithm in integers: err holds the distance from the true line and decides whether
// x, y or both move. From (0,0) to (3,1), dx = 3, dy = -1 and err starts at 2, which plots (0,0),
// (1,0), (2,1), (3,1). Both ends are drawn, and equal ends give one pixel.
void Raster::line(int x0, int y0, int x1, int y1, RasterColor color) {
    int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
    int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    for (;;) {
        plot(x0, y0, color);
        if (x0 == x1 && y0 == y1) break;
        int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
}

void Raster::fillRect(int x, int y, int w, int h, RasterColor color) {
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i) plot(i, j, color);
}

void Raster::text(int x, int y, const std::string& s, RasterColor color, int scale) {
    for (size_t k = 0; k < s.size(); ++k) {
        const Glyph* g = glyphOf(s[k]);
        // The place comes from the index, so a space still takes up its cell: at scale 2 the third
        // character starts 2 * 6 * 2 = 24 pixels right of x.
        int left = x + static_cast<int>(k) * glyphAdvance * scale;
        if (g == nullptr) continue;
        for (int row = 0; row < glyphHeight; ++row)
            for (int col = 0; col < glyphWidth; ++col)
                if (g->rows[row] & (0x10 >> col))
                    fillRect(left + col * scale, y + row * scale, scale, scale, color);
    }
}

void Raster::textUp(int x, int y, const std::string& s, RasterColor color, int scale) {
    // (x, y) is the top-left of the turned text; the string runs upward from the bottom.
    int length = textWidth(s, scale);
    // Font rows run to the right and font columns run upward, so a glyph's left column lies
    // lowest. For one character at scale 1 the length is 5: column 0 lands on y + 4 and column 4
    // on y.
    for (size_t k = 0; k < s.size(); ++k) {
        const Glyph* g = glyphOf(s[k]);
        if (g == nullptr) continue;
        int along = static_cast<int>(k) * glyphAdvance * scale;
        for (int row = 0; row < glyphHeight; ++row)
            for (int col = 0; col < glyphWidth; ++col)
                if (g->rows[row] & (0x10 >> col))
                    fillRect(x + row * scale, y + length - along - (col + 1) * scale, scale, scale,
                             color);
    }
}

int Raster::textWidth(const std::string& s, int scale) {
    // Drops the gap after the last character: three characters at scale 2 are (3 * 6 - 1) * 2 = 34
    // pixels wide. Without the check an empty string would come out negative.
    return s.empty() ? 0 : (static_cast<int>(s.size()) * glyphAdvance - 1) * scale;
}

int Raster::textHeight(int scale) { return glyphHeight * scale; }

void writePng(const Raster& raster, const std::string& path) {
    PendingFile file(path);
    std::vector<uint8_t> encoded;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (png == nullptr || info == nullptr) {
        // Copes with null pointers, so one call serves whichever of the two creations failed.
        png_destroy_write_struct(&png, &info);
        throw processingError("cannot encode " + path);
    }
    // libpng reports an error by jumping back here, where setjmp then returns nonzero. This must
    // be set before the calls below, which may fail that way.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw processingError("cannot encode " + path);
    }
    png_set_write_fn(png, &encoded, collect, noFlush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(raster.width()),
                 static_cast<png_uint_32>(raster.height()), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Rows go from top to bottom, each width * 3 bytes after the one before, with no padding
    // between them.
    for (int y = 0; y < raster.height(); ++y)
        png_write_row(png, const_cast<png_bytep>(raster.pixels().data() +
                                                 static_cast<size_t>(y) * raster.width() * 3));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Reached only after a complete encoding, so a libpng error throws before write or commit is
    // called.
    file.write(encoded.data(), encoded.size());
    file.commit();
}
