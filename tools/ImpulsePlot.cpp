/*
 * Draws both panels into one Raster and saves it as a PNG. The samples stay interleaved
 * throughout: frame i of channel c is at i * channels + c. Each panel maps its values to pixels
 * with its own yOf, while drawTimeAxis gives both the same time scale, so a moment sits at the
 * same x in each. Whatever is drawn later covers what is there, so grid lines come before the
 * curves inside a panel, and the black frames come last.
 */
#include "tools/ImpulsePlot.h"

#include "tools/Raster.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// The layout is in pixels, with y growing downwards. Both panels are 900 - 104 - 24 = 772 wide.
// The upper one spans y 56 to 276 and the lower one 340 to 560, which leaves 64 rows between them
// for tick labels and 60 below for labels and the axis name.
constexpr int plotWidth = 900;
constexpr int plotHeight = 620;
constexpr int marginLeft = 104;
constexpr int marginRight = 24;
constexpr int waveTop = 56;
constexpr int waveHeight = 220;
constexpr int decayTop = 340;
constexpr int decayHeight = 220;
constexpr int textScale = 2;
constexpr double decayFloorDb = -100.0;
constexpr double decayGridDb = 20.0;
// The smallest peak used as a scale, so that drawWaveform never divides by zero on a silent
// response.
constexpr float silentPeak = 1e-6f;

constexpr RasterColor white{255, 255, 255};
constexpr RasterColor black{0, 0, 0};
constexpr RasterColor grid{222, 222, 222};
constexpr RasterColor reference{200, 60, 60};
constexpr RasterColor channelColors[2] = {{30, 90, 200}, {230, 130, 20}};

struct Panel {
    int left, top, width, height;
    int right() const { return left + width; }
    int bottom() const { return top + height; }
};

// The pattern must take exactly one double. Text beyond 31 characters is cut off, not written past
// the buffer.
std::string format(const char* pattern, double v) {
    char text[32];
    std::snprintf(text, sizeof text, pattern, v);
    return text;
}

// A tick step of 1, 2 or 5 times a power of ten, giving about six ticks over span.
double niceStep(double span) {
    // For a span of 2 seconds raw is 0.333 and p is 0.1; 0.1 and 0.2 are too small, so the step is
    // 0.5 and ticks fall at 0, 0.5, 1, 1.5 and 2. The span must be above zero because of the
    // logarithm.
    double raw = span / 6.0;
    double p = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (m * p >= raw) return m * p;
    // Reached only if rounding leaves 10 * p just under raw.
    return 10.0 * p;
}

void drawTimeAxis(Raster& r, const Panel& p, double seconds, bool labelled) {
    double step = niceStep(seconds);
    // Adding step repeatedly gathers rounding error; the small allowance keeps the tick at the
    // very end from being lost.
    for (double t = 0.0; t <= seconds * 1.0000001; t += step) {
        int x = p.left + static_cast<int>(std::lround(t / seconds * p.width));
        r.line(x, p.top, x, p.bottom(), grid);
        r.line(x, p.bottom(), x, p.bottom() + 4, black);
        // With a step of 0.05, one decimal would print the ticks at 0.05 and 0.10 both as 0.1.
        std::string label = format(step < 0.1 ? "%.2f" : "%.1f", t);
        r.text(x - Raster::textWidth(label, textScale) / 2, p.bottom() + 8, label, black, textScale);
    }
    if (labelled) {
        std::string name = "time (seconds)";
        r.text(p.left + (p.width - Raster::textWidth(name, textScale)) / 2, p.bottom() + 30, name,
               black, textScale);
    }
}

void drawFrame(Raster& r, const Panel& p) {
    r.line(p.left, p.top, p.right(), p.top, black);
    r.line(p.left, p.bottom(), p.right(), p.bottom(), black);
    r.line(p.left, p.top, p.left, p.bottom(), black);
    r.line(p.right(), p.top, p.right(), p.bottom(), black);
}

void drawYLabel(Raster& r, const Panel& p, const std::string& name) {
    r.textUp(6, p.top + (p.height - Raster::textWidth(name, textScale)) / 2, name, black, textScale);
}

void drawWaveform(Raster& r, const Panel& p, const std::vector<float>& s, int channels,
                  int64_t frames) {
    // The scale follows the reverberation: the direct impulse at frame 0 would flatten it, so
    // that one frame may run off the panel (it is clipped to the edge).
    float peak = 0.0f, direct = 0.0f;
    for (size_t i = 0; i < s.size(); ++i) {
        // In interleaved order the first channels samples are frame 0, so they go to direct and
        // the others to peak.
        float& largest = i < static_cast<size_t>(channels) ? direct : peak;
        largest = std::max(largest, std::fabs(s[i]));
    }
    // A closed gate leaves nothing after the impulse: then the impulse sets the scale.
    if (peak < silentPeak) peak = std::max(direct, silentPeak);
    auto yOf = [&](double v) {
        // A value of +peak maps to 0 (top), zero to 0.5 and -peak to 1 (bottom): 0, 110 and 220
        // pixels down a panel 220 high. The clamp holds a louder direct impulse at the edge.
        double y = std::clamp((1.0 - v / peak) * 0.5, 0.0, 1.0);
        return p.top + static_cast<int>(std::lround(y * p.height));
    };
    r.line(p.left, yOf(0.0), p.right(), yOf(0.0), grid);
    // Channels are drawn last to first, so channel 0 ends up on top where they overlap.
    for (int c = channels - 1; c >= 0; --c) {
        for (int x = 0; x < p.width; ++x) {
            // Column x stands for frames a up to but not including b. With 88200 frames over 772
            // columns, column 0 covers 0 to 113 and column 1 covers 114 to 227. With fewer frames
            // than columns, b is forced to a + 1 so that each column still has a frame to show.
            int64_t a = frames * x / p.width, b = std::max(a + 1, frames * (x + 1) / p.width);
            float lo = s[static_cast<size_t>(a * channels + c)], hi = lo;
            for (int64_t i = a; i < b && i < frames; ++i) {
                lo = std::min(lo, s[static_cast<size_t>(i * channels + c)]);
                hi = std::max(hi, s[static_cast<size_t>(i * channels + c)]);
            }
            // One vertical stroke from highest to lowest sample keeps short peaks visible that
            // picking a single frame per column would miss.
            r.line(p.left + x, yOf(hi), p.left + x, yOf(lo), channelColors[c % 2]);
        }
    }
    for (double v : {-1.0, 0.0, 1.0}) {
        std::string label = v == 0.0 ? "0" : format("%.2g", v * peak);
        r.text(p.left - 6 - Raster::textWidth(label, textScale), yOf(v) - textScale * 3, label,
               black, textScale);
    }
    drawYLabel(r, p, "amplitude");
}

// Schroeder's backward integral of the squared response, in dB below its start.
std::vector<double> decayCurve(const std::vector<float>& s, int channels, int c, int64_t frames) {
    std::vector<double> energy(static_cast<size_t>(frames));
    double sum = 0.0;
    // Summing from the end lets one pass give every frame the energy from itself to the last
    // frame.
    for (int64_t i = frames - 1; i >= 0; --i) {
        double v = s[static_cast<size_t>(i * channels + c)];
        sum += v * v;
        energy[static_cast<size_t>(i)] = sum;
    }
    double start = energy.empty() ? 0.0 : energy[0];
    // These are energies, hence 10 and not 20 times the logarithm: a thousandth of the starting
    // energy gives -30 dB. Zero energy takes the floor directly, since its logarithm is not
    // finite.
    for (double& e : energy)
        e = start > 0.0 && e > 0.0 ? std::max(decayFloorDb, 10.0 * std::log10(e / start))
                                   : decayFloorDb;
    return energy;
}

void drawDecay(Raster& r, const Panel& p, const std::vector<float>& s, int channels,
               int64_t frames) {
    auto yOf = [&](double db) {
        // Both numbers are negative or zero, so the quotient runs from 0 at the top to 1 at the
        // bottom; -50 dB lands 110 pixels down.
        return p.top + static_cast<int>(std::lround(db / decayFloorDb * p.height));
    };
    for (double db = 0.0; db >= decayFloorDb; db -= decayGridDb) {
        r.line(p.left, yOf(db), p.right(), yOf(db), grid);
        std::string label = format("%.0f", db);
        r.text(p.left - 6 - Raster::textWidth(label, textScale), yOf(db) - textScale * 3, label,
               black, textScale);
    }
    // Reverberation time is by convention the time taken to fall 60 dB, so it can be read where a
    // curve crosses this line.
    r.line(p.left, yOf(-60.0), p.right(), yOf(-60.0), reference);
    for (int c = 0; c < channels; ++c) {
        std::vector<double> curve = decayCurve(s, channels, c, frames);
        int lastY = yOf(curve.empty() ? decayFloorDb : curve[0]);
        for (int x = 0; x < p.width; ++x) {
            // One frame per column is enough here, because the curve never rises.
            int64_t i = std::min<int64_t>(frames - 1, frames * x / p.width);
            int y = yOf(curve.empty() ? decayFloorDb : curve[static_cast<size_t>(i)]);
            // Each stroke starts at the previous column's height to join the curve up; column 0
            // has no predecessor and starts on itself.
            r.line(p.left + x - (x > 0 ? 1 : 0), lastY, p.left + x, y, channelColors[c % 2]);
            lastY = y;
        }
    }
    drawYLabel(r, p, "decay (dB)");
}

} // namespace

void writeImpulsePlot(const std::string& path, const std::vector<float>& interleaved,
                      int channels, int sampleRate, const std::string& title) {
    Raster r(plotWidth, plotHeight, white);
    // channels must not be zero. Samples that do not fill a last frame are left out of the count.
    const int64_t frames = static_cast<int64_t>(interleaved.size()) / channels;
    // The floor of one millisecond keeps the axis from dividing by zero, or taking its logarithm,
    // when there are no frames.
    const double seconds = std::max(1e-3, static_cast<double>(frames) / sampleRate);
    Panel wave{marginLeft, waveTop, plotWidth - marginLeft - marginRight, waveHeight};
    Panel decay{marginLeft, decayTop, plotWidth - marginLeft - marginRight, decayHeight};

    r.text(marginLeft, 14, "impulse response: " + title, black, textScale);
    // drawWaveform reads a sample for each column without checking for an empty response, so that
    // case gets only axes and frames.
    if (frames > 0) {
        drawWaveform(r, wave, interleaved, channels, frames);
        drawDecay(r, decay, interleaved, channels, frames);
    }
    drawTimeAxis(r, wave, seconds, false);
    drawTimeAxis(r, decay, seconds, true);
    drawFrame(r, wave);
    drawFrame(r, decay);
    // The legend has two places, at x 676 and 776, and channelColors has two entries, so further
    // channels get no key.
    for (int c = 0; c < channels && c < 2; ++c) {
        int x = plotWidth - marginRight - 200 + c * 100;
        r.fillRect(x, 18, 20, 8, channelColors[c]);
        r.text(x + 26, 14, c == 0 ? "left" : "right", black, textScale);
    }
    writePng(r, path);
}
