// Reads back an 8-bit RGBA PNG, as the platform layer's window captures write them, for the
// tests that compare pictures.
#pragma once

#include <png.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// False for a missing file or one of another colour type or depth.
inline bool readRgbaPng(const std::string& path, std::vector<uint8_t>& rgba, int32_t& width,
                        int32_t& height) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    bool ok = false;
    if (!setjmp(png_jmpbuf(png))) {
        png_init_io(png, f);
        png_read_info(png, info);
        width = static_cast<int32_t>(png_get_image_width(png, info));
        height = static_cast<int32_t>(png_get_image_height(png, info));
        ok = png_get_color_type(png, info) == PNG_COLOR_TYPE_RGBA &&
             png_get_bit_depth(png, info) == 8;
        if (ok) {
            rgba.resize(static_cast<size_t>(width) * height * 4);
            for (int32_t y = 0; y < height; ++y)
                png_read_row(png, rgba.data() + static_cast<size_t>(y) * width * 4, nullptr);
        }
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return ok;
}
