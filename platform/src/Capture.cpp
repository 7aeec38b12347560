// Window capture: the window's rectangle read from its top-level surface, as RGBA bytes, as
// PNG bytes or as a PNG file.
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "WindowTree.h"
#include "platform/Desktop.h"

namespace {
// On false none of the outputs has been written. The size is set before the pixels, so a null out
// asks for the size alone. Rows go top to bottom without padding: pixel (x, y) starts at byte (y *
// width + x) * 4.
bool captureRgba(HWND hwnd, std::vector<BYTE>* out, LONG* width, LONG* height) {
    Window* w = WindowTree::instance().find(hwnd);
    Surface* surface = nullptr;
    POINT origin{0, 0};
    if (!w || !WindowTree::target(w, &surface, &origin, nullptr) || !surface) return false;
    *width = w->width();
    *height = w->height();
    if (out) {
        // The casts come before the multiplication because a large window's byte count would
        // overflow a 32-bit LONG.
        out->resize(static_cast<size_t>(*width) * static_cast<size_t>(*height) * 4);
        BYTE* p = out->data();
        for (LONG y = 0; y < *height; ++y)
            for (LONG x = 0; x < *width; ++x, p += 4)
                Surface::toRgba(surface->get(origin.x + x, origin.y + y), p);
    }
    return true;
}

// libpng hands over the encoded stream in pieces; appending them in call order rebuilds it in the
// vector registered by encodePng.
void appendPngBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* bytes = static_cast<std::vector<BYTE>*>(png_get_io_ptr(png));
    bytes->insert(bytes->end(), data, data + length);
}

// With a null flush callback libpng may fall back on its own, which takes the I/O pointer for a
// FILE*; here it is a vector.
void flushNothing(png_structp) {}

bool encodePng(const std::vector<BYTE>& rgba, LONG width, LONG height, std::vector<BYTE>* out) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = false;
    // A libpng error jumps back here with a nonzero value, which skips the block and goes on to
    // the cleanup. ok is set only after the last encoding call, so it is still false then.
    if (png && info && !setjmp(png_jmpbuf(png))) {
        png_set_write_fn(png, out, appendPngBytes, flushNothing);
        png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height),
                     8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (LONG y = 0; y < height; ++y)
            png_write_row(png,
                          rgba.data() + static_cast<size_t>(y) * static_cast<size_t>(width) * 4);
        png_write_end(png, nullptr);
        ok = true;
    }
    png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
    return ok;
}

// The window's capture as PNG bytes; false for a window without pixels.
bool capturePng(HWND hwnd, std::vector<BYTE>* out) {
    std::vector<BYTE> pixels;
    LONG w = 0, h = 0;
    // An image file needs at least one pixel.
    if (!captureRgba(hwnd, &pixels, &w, &h) || w <= 0 || h <= 0) return false;
    return encodePng(pixels, w, h, out);
}
}  // namespace

// A null rgba answers the bytes needed, 80000 for a 200 by 100 window. A buffer that is too small
// answers 0, but width and height are already set by then.
PLATFORM_API size_t DesktopCaptureWindow(HWND hwnd, BYTE* rgba, size_t capacity, LONG* width,
                                         LONG* height) {
    LONG w = 0, h = 0;
    if (!captureRgba(hwnd, nullptr, &w, &h)) return 0;
    if (width) *width = w;
    if (height) *height = h;
    const size_t needed = static_cast<size_t>(w) * static_cast<size_t>(h) * 4;
    if (!rgba) return needed;
    if (capacity < needed) return 0;
    std::vector<BYTE> pixels;
    captureRgba(hwnd, &pixels, &w, &h);
    std::copy(pixels.begin(), pixels.end(), rgba);
    return needed;
}

// The image is encoded in full before the file is opened, so a failed capture does not truncate an
// existing file.
PLATFORM_API BOOL DesktopSaveWindowPng(HWND hwnd, LPCSTR path) {
    std::vector<BYTE> bytes;
    if (!path || !capturePng(hwnd, &bytes)) return FALSE;
    FILE* file = std::fopen(path, "wb");
    if (!file) return FALSE;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose stands first so that it runs even after a short write; its result also reports
    // buffered bytes that could not be written out.
    return std::fclose(file) == 0 && written ? TRUE : FALSE;
}

// The size query encodes the whole image too, and the length depends on the pixels, so a window
// repainted between the two calls may need a different capacity.
PLATFORM_API size_t DesktopEncodeWindowPng(HWND hwnd, BYTE* png, size_t capacity) {
    std::vector<BYTE> bytes;
    if (!capturePng(hwnd, &bytes)) return 0;
    if (!png) return bytes.size();
    if (capacity < bytes.size()) return 0;
    std::copy(bytes.begin(), bytes.end(), png);
    return bytes.size();
}
