// A small RGB picture with the few drawing steps a plot needs: pixels, lines, boxes and
// text in a built-in 5x7 bitmap font.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct RasterColor {
    uint8_t r, g, b;
};

class Raster {
public:
    Raster(int width, int height, RasterColor background);

    int width() const { return width_; }
    int height() const { return height_; }
    const std::vector<uint8_t>& pixels() const { return pixels_; } // rows of r, g, b

    // Points outside the picture are skipped, never written.
    void plot(int x, int y, RasterColor color);
    void line(int x0, int y0, int x1, int y1, RasterColor color);
    void fillRect(int x, int y, int w, int h, RasterColor color);
    // Text with its top-left corner at (x, y), each font pixel drawn scale by scale.
    void text(int x, int y, const std::string& s, RasterColor color, int scale = 1);
    // Same text turned a quarter to the left (reads bottom to top), for a y-axis label.
    void textUp(int x, int y, const std::string& s, RasterColor color, int scale = 1);
    static int textWidth(const std::string& s, int scale = 1);
    static int textHeight(int scale = 1);

    RasterColor at(int x, int y) const;

private:
    int width_;
    int height_;
    std::vector<uint8_t> pixels_;
};

// [main thread] Writes the picture as an 8-bit RGB PNG; throws ToolError.
void writePng(const Raster& raster, const std::string& path);
