/*
 * Draws a response and its figures as three stacked panels: waveform, decay curve and times per
 * octave band. writeImpulsePlot picks a cairo surface by file kind, lets the panel functions paint
 * through one shared Drawing, and collects the encoded picture in memory before writing it out.
 * The waveform and decay panels share one time scale, so a moment lies at the same x in both. The
 * helpers change the state of the shared cairo context, so the order of colour, dash, clip and
 * stroke calls matters.
 */
#include "tools/analysis/ImpulsePlot.h"

#include "tools/audiofile/OutputFile.h"
#include "tools/audiofile/OutputName.h"
#include "tools/support/ToolError.h"

#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <memory>

namespace {

constexpr double plotWidth = 960.0;
constexpr double plotHeight = 900.0;
constexpr double marginLeft = 90.0;
constexpr double marginRight = 30.0;
// Bottom of the decay panel; 0 dB is its top.
constexpr double decayFloorDb = -100.0;
constexpr double decayGridDb = 20.0;
constexpr double fontSize = 13.0;
// Smallest amplitude scale for the waveform; it keeps the division by the peak away from zero.
constexpr float silentPeak = 1e-6f;

struct Rgb {
    double r, g, b;
};
constexpr Rgb black{0, 0, 0};
constexpr Rgb grid{0.87, 0.87, 0.87};
constexpr Rgb reference{0.78, 0.24, 0.24};
constexpr Rgb directMark{0.93, 0.93, 0.80};
// Indexed by channel modulo 2, so a third channel repeats the first colour.
constexpr Rgb channelColors[2] = {{0.12, 0.35, 0.78}, {0.90, 0.51, 0.08}};

struct Panel {
    double left, top, width, height;
    double right() const { return left + width; }
    double bottom() const { return top + height; }
};

enum class Kind { png, svg, pdf };

// Anything pictureKindOf answers other than svg or pdf is drawn as PNG.
Kind kindOf(const std::string& path) {
    const std::string kind = pictureKindOf(path, {"png", "svg", "pdf"}, "--plot");
    return kind == "svg" ? Kind::svg : kind == "pdf" ? Kind::pdf : Kind::png;
}

// The pattern must take exactly one double; text beyond 63 characters is cut.
std::string format(const char* pattern, double v) {
    char text[64];
    std::snprintf(text, sizeof text, pattern, v);
    return text;
}

// Negative times mean "not measured" and give a dash; 0.45 gives "450 ms" and 1.5 gives "1.50 s".
std::string seconds(double s) {
    if (s < 0.0) return "-";
    return s < 1.0 ? format("%.0f ms", s * 1000.0) : format("%.2f s", s);
}

// A step of 1, 2 or 5 times a power of ten, giving about six steps over span.
double niceStep(double span) {
    // span must be above zero for the logarithm. A span of 2.4 gives raw 0.4 and p 0.1; 0.1 and
    // 0.2 are too small, so the step is 0.5.
    double raw = span / 6.0;
    double p = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (m * p >= raw) return m * p;
    return 10.0 * p;
}

// Thin drawing helper over a borrowed cairo context, which must outlive it and is not released
// here. Colour and line width stay set after a call, so code that builds its own paths through
// cr() sets both first.
class Drawing {
public:
    explicit Drawing(cairo_t* cr) : cr_(cr) {
        cairo_select_font_face(cr_, "sans-serif", CAIRO_FONT_SLANT_NORMAL,
                               CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(cr_, fontSize);
    }
    void color(const Rgb& c) { cairo_set_source_rgb(cr_, c.r, c.g, c.b); }
    void line(double x0, double y0, double x1, double y1, const Rgb& c, double width = 1.0) {
        color(c);
        cairo_set_line_width(cr_, width);
        cairo_move_to(cr_, x0, y0);
        cairo_line_to(cr_, x1, y1);
        cairo_stroke(cr_);
    }
    void rect(double x, double y, double w, double h, const Rgb& c) {
        color(c);
        cairo_rectangle(cr_, x, y, w, h);
        cairo_fill(cr_);
    }
    // Text with its left (align 0), centre (0.5) or right (1) at x and its middle at y.
    void text(double x, double y, const std::string& s, double align = 0.0, const Rgb& c = black,
              double size = fontSize) {
        cairo_set_font_size(cr_, size);
        cairo_text_extents_t e;
        cairo_text_extents(cr_, s.c_str(), &e);
        color(c);
        // cairo places text by its baseline, and y_bearing is negative for ink above it. With a
        // bearing of -9 and a height of 9 the baseline lands 4.5 below y, which centres the ink on
        // y.
        cairo_move_to(cr_, x - align * e.x_advance, y - e.y_bearing - e.height / 2.0);
        cairo_show_text(cr_, s.c_str());
        // Back to the standard size, so that a larger title does not affect later text.
        cairo_set_font_size(cr_, fontSize);
    }
    // Centres text on the point, turned a quarter to read upwards; save and restore keep the
    // rotation from reaching later drawing.
    void textUp(double x, double y, const std::string& s) {
        cairo_save(cr_);
        cairo_translate(cr_, x, y);
        cairo_rotate(cr_, -M_PI / 2.0);
        text(0.0, 0.0, s, 0.5);
        cairo_restore(cr_);
    }
    void frame(const Panel& p) {
        color(black);
        cairo_set_line_width(cr_, 1.0);
        cairo_rectangle(cr_, p.left, p.top, p.width, p.height);
        cairo_stroke(cr_);
    }
    // Saves the context state first, since cairo can only narrow a clip. Each call needs a
    // matching unclip(), which also brings back the colour, width and dash from before.
    void clip(const Panel& p) {
        cairo_save(cr_);
        cairo_rectangle(cr_, p.left, p.top, p.width, p.height);
        cairo_clip(cr_);
    }
    void unclip() { cairo_restore(cr_); }
    void dashed(bool on) {
        const double dash[] = {6.0, 4.0};
        // A dash count of 0 switches back to solid lines.
        cairo_set_dash(cr_, dash, on ? 2 : 0, 0.0);
    }
    cairo_t* cr() { return cr_; }

private:
    cairo_t* cr_;
};

void drawTimeAxis(Drawing& d, const Panel& p, double secondsShown) {
    double step = niceStep(secondsShown);
    // The small allowance keeps the last grid line when the repeated additions overshoot slightly.
    // For 2 seconds the step is 0.5, which gives lines from 0.0 to 2.0.
    for (double t = 0.0; t <= secondsShown * 1.0000001; t += step) {
        double x = p.left + t / secondsShown * p.width;
        d.line(x, p.top, x, p.bottom(), grid);
        d.text(x, p.bottom() + 12, format(step < 0.1 ? "%.2f" : "%.1f", t), 0.5);
    }
    d.text(p.left + p.width / 2, p.bottom() + 30, "time (seconds)", 0.5);
}

// Shades the stretch before the analysis start, so the reader sees which part the figures ignore.
// It is painted before grid and curves, which then lie on top.
void drawDirectMark(Drawing& d, const Panel& p, const ResponseFigures& f, double secondsShown) {
    if (!f.directLeftOut && !f.burst) return;
    double end = static_cast<double>(f.analysisStart) / f.sampleRate;
    // At least 3 units wide, so a very short stretch stays visible. With 2 seconds shown over 840
    // units, a start at 0.05 s gives 21 units.
    double w = std::max(3.0, end / secondsShown * p.width);
    d.rect(p.left, p.top, w, p.height, directMark);
    d.text(p.left + w + 4, p.top + 12,
           f.burst ? "burst (left out of the figures)" : "direct sound (left out of the figures)",
           0.0, Rgb{0.45, 0.45, 0.30}, 11.0);
}

void drawWaveform(Drawing& d, const Panel& p, const std::vector<float>& s, int channels,
                  int64_t frames, const ResponseFigures& f, double secondsShown) {
    drawDirectMark(d, p, f, secondsShown);
    // The scale follows the reverberation: the direct sound would flatten it, so it may run
    // off the panel.
    float peak = 0.0f, direct = 0.0f;
    // Index of the first analysed float, not frame; limiting it to frames covers a response that
    // ends before the analysis start.
    const size_t start = static_cast<size_t>(std::min<int64_t>(f.analysisStart, frames) * channels);
    for (size_t i = 0; i < s.size(); ++i) {
        float& largest = i < start ? direct : peak;
        largest = std::max(largest, std::fabs(s[i]));
    }
    // With nothing but silence after the start, the scale falls back to the direct sound, and to
    // silentPeak when that is silent too.
    if (peak < silentPeak) peak = std::max(direct, silentPeak);
    auto yOf = [&](double v) {
        // Maps +peak to the top, 0 to the middle and -peak to the bottom; louder samples are held
        // at the edge.
        return p.top + std::clamp((1.0 - v / peak) * 0.5, 0.0, 1.0) * p.height;
    };
    d.line(p.left, yOf(0.0), p.right(), yOf(0.0), grid);
    d.clip(p);
    const int columns = static_cast<int>(p.width);
    // Backwards, so that the first channel is painted last and stays on top.
    for (int c = channels - 1; c >= 0; --c) {
        d.color(channelColors[c % 2]);
        cairo_set_line_width(d.cr(), 1.0);
        for (int x = 0; x < columns; ++x) {
            // Each column covers its own run of frames: with 84000 frames over 840 columns, column
            // 1 takes 100 to 199. With fewer frames than columns the run could be empty, so b is
            // at least a + 1.
            int64_t a = frames * x / columns, b = std::max(a + 1, frames * (x + 1) / columns);
            float lo = s[static_cast<size_t>(a * channels + c)], hi = lo;
            for (int64_t i = a; i < b && i < frames; ++i) {
                lo = std::min(lo, s[static_cast<size_t>(i * channels + c)]);
                hi = std::max(hi, s[static_cast<size_t>(i * channels + c)]);
            }
            // A flat run would give a line of no length; half a unit keeps silence visible as a
            // thin trace.
            double y0 = yOf(hi), y1 = std::max(yOf(lo), y0 + 0.5);
            cairo_move_to(d.cr(), p.left + x + 0.5, y0);
            cairo_line_to(d.cr(), p.left + x + 0.5, y1);
        }
        cairo_stroke(d.cr());
    }
    d.unclip();
    for (double v : {-1.0, 0.0, 1.0})
        d.text(p.left - 6, yOf(v), v == 0.0 ? "0" : format("%.2g", v * peak), 1.0);
    d.textUp(24, p.top + p.height / 2, "amplitude");
    // Painted after the waveform, so the notice covers it.
    if (f.empty) {
        d.rect(p.left + 40, p.top + p.height / 2 - 34, p.width - 80, 68, Rgb{1.0, 0.95, 0.90});
        d.text(p.left + p.width / 2, p.top + p.height / 2 - 12,
               "The response is empty: nothing came after the excitation.", 0.5, reference, 15.0);
        d.text(p.left + p.width / 2, p.top + p.height / 2 + 12,
               "A gate that a single impulse never opens stays shut; measure with --burst MS.", 0.5,
               black, 13.0);
    }
}

void drawDecay(Drawing& d, const Panel& p, const std::vector<float>& s, int channels,
               int64_t frames, const ResponseFigures& f, double secondsShown) {
    drawDirectMark(d, p, f, secondsShown);
    auto yOf = [&](double db) {
        // Both values are negative, so -60 dB gives 0.6, or 156 units down a panel 260 high.
        // Levels under the floor stay on the bottom edge.
        return p.top + std::clamp(db / decayFloorDb, 0.0, 1.0) * p.height;
    };
    for (double db = 0.0; db >= decayFloorDb; db -= decayGridDb) {
        d.line(p.left, yOf(db), p.right(), yOf(db), grid);
        d.text(p.left - 6, yOf(db), format("%.0f", db), 1.0);
    }
    d.line(p.left, yOf(-60.0), p.right(), yOf(-60.0), reference);
    d.text(p.right() - 4, yOf(-60.0) - 9, "-60 dB", 1.0, reference, 11.0);
    const int64_t start = std::min<int64_t>(f.analysisStart, frames);
    d.clip(p);
    for (int c = 0; c < channels; ++c) {
        // Each channel's curve starts at the analysis start, while the measured figures start at
        // the first arrival. A pre-delay therefore shows as a flat stretch at 0 dB that does not
        // enter the printed times.
        std::vector<double> tail;
        for (int64_t i = start; i < frames; ++i)
            tail.push_back(s[static_cast<size_t>(i * channels + c)]);
        std::vector<double> curve = schroederCurve(tail);
        // An empty or wholly silent tail has no finite first value and gets no curve.
        if (curve.empty() || !std::isfinite(curve[0])) continue;
        d.color(channelColors[c % 2]);
        cairo_set_line_width(d.cr(), 1.5);
        const int columns = static_cast<int>(p.width);
        bool started = false;
        for (int x = 0; x < columns; ++x) {
            // The axis covers the whole response but the curve begins at start, hence the
            // subtraction. With 96000 frames, 840 columns and start 2400, column 21 reads curve
            // value 0 and the columns before it are skipped.
            int64_t i = frames * x / columns - start;
            if (i < 0) continue;
            if (i >= static_cast<int64_t>(curve.size())) break;
            // Minus infinity would give cairo an unusable coordinate; a value just under the floor
            // is clamped to the bottom edge instead.
            double db = std::isfinite(curve[static_cast<size_t>(i)]) ? curve[static_cast<size_t>(i)]
                                                                     : decayFloorDb * 1.1;
            double px = p.left + x, py = yOf(db);
            if (started)
                cairo_line_to(d.cr(), px, py);
            else
                cairo_move_to(d.cr(), px, py);
            started = true;
        }
        cairo_stroke(d.cr());
    }
    d.unclip();
    // The figures, one line per channel, in the panel's upper right.
    for (int c = 0; c < channels && c < static_cast<int>(f.channels.size()); ++c) {
        const ChannelFigures& ch = f.channels[static_cast<size_t>(c)];
        std::string line = channelName(c, channels) + ":  RT60 " + seconds(ch.decay.rt60()) +
                           "   EDT " + seconds(ch.decay.edt);
        if (!f.burst) line += "   first " + seconds(ch.firstArrival);
        // The logarithm needs a peak above zero; a peak of 0.5 prints as -6.0 dBFS.
        if (ch.peak > 0.0) line += "   peak " + format("%+.1f dBFS", 20.0 * std::log10(ch.peak));
        d.text(p.right() - 10, p.top + 16 + 18 * c, line, 1.0, channelColors[c % 2]);
    }
    d.textUp(24, p.top + p.height / 2, "decay (dB)");
}

void drawBands(Drawing& d, const Panel& p, const ResponseFigures& f) {
    const std::vector<double>& centres = octaveCentres();
    // Starting at 0.1 s keeps the axis height above zero when no band was measured; the -1 of a
    // failed fit cannot win the maximum either.
    double longest = 0.1;
    for (const ChannelFigures& ch : f.channels)
        for (const BandFigures& b : ch.bands)
            if (b.measured) longest = std::max({longest, b.decay.rt60(), b.decay.edt});
    // A tenth of headroom, then up to a whole step: a longest time of 2.0 s gives 2.2, a step of
    // 0.5 and a top of 2.5.
    const double step = niceStep(longest * 1.1);
    const double top = std::ceil(longest * 1.1 / step) * step;
    auto xOf = [&](size_t band) {
        // Bands are spaced evenly by index, each in the middle of its slot: seven bands over 840
        // units get 120 each, the first at 60.
        return p.left + (static_cast<double>(band) + 0.5) / centres.size() * p.width;
    };
    auto yOf = [&](double s) { return p.bottom() - s / top * p.height; };
    for (double v = 0.0; v <= top * 1.0000001; v += step) {
        d.line(p.left, yOf(v), p.right(), yOf(v), grid);
        d.text(p.left - 6, yOf(v), format(step < 0.1 ? "%.2f" : "%.1f", v), 1.0);
    }
    for (size_t b = 0; b < centres.size(); ++b) {
        double hz = centres[b];
        d.text(xOf(b), p.bottom() + 12,
               hz >= 1000.0 ? format("%gk", hz / 1000.0) : format("%g", hz), 0.5);
    }
    d.text(p.left + p.width / 2, p.bottom() + 30, "octave band (Hz)", 0.5);
    d.textUp(24, p.top + p.height / 2, "seconds");
    for (size_t c = 0; c < f.channels.size(); ++c) {
        // Two passes per channel: RT60 solid with dots, then EDT dashed and thinner.
        for (bool early : {false, true}) {
            d.color(channelColors[c % 2]);
            d.dashed(early);
            cairo_set_line_width(d.cr(), early ? 1.2 : 2.0);
            bool started = false;
            for (size_t b = 0; b < centres.size() && b < f.channels[c].bands.size(); ++b) {
                const BandFigures& band = f.channels[c].bands[b];
                double v = early ? band.decay.edt : band.decay.rt60();
                // A band without a value breaks the line: the part so far is stroked, which also
                // clears the path, and the next good band starts anew. Joining across the gap
                // would suggest a measurement.
                if (!band.measured || v <= 0.0) {
                    started = false;
                    cairo_stroke(d.cr());
                    continue;
                }
                if (started)
                    cairo_line_to(d.cr(), xOf(b), yOf(v));
                else
                    cairo_move_to(d.cr(), xOf(b), yOf(v));
                started = true;
            }
            cairo_stroke(d.cr());
            // Dashes stay on in the context, so without this the panel frames drawn later would be
            // dashed too.
            d.dashed(false);
            // Dots belong to the RT60 pass only. They also show a lone band between two gaps,
            // where a line has no second point.
            for (size_t b = 0; b < centres.size() && b < f.channels[c].bands.size() && !early;
                 ++b) {
                const BandFigures& band = f.channels[c].bands[b];
                if (!band.measured || band.decay.rt60() <= 0.0) continue;
                cairo_arc(d.cr(), xOf(b), yOf(band.decay.rt60()), 3.5, 0.0, 2.0 * M_PI);
                cairo_fill(d.cr());
            }
        }
    }
    d.text(p.right() - 10, p.top + 14, "RT60 solid, EDT dashed", 1.0, black, 11.0);
}

// Stream callback for all three formats; closure is the std::string that gathers the file's bytes.
cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

}  // namespace

void checkPlotPath(const std::string& path) {
    if (path == "-")
        throw usageError("--plot cannot write standard output (the figures or the sound go there): "
                         "give it a file");
    // Called for the error it throws on a wrong ending; the kind itself is worked out again when
    // drawing.
    kindOf(path);
    checkOutputPath(path);
}

void writeImpulsePlot(const std::string& path, const std::vector<float>& interleaved, int channels,
                      int sampleRate, const std::string& title, const ResponseFigures& figures) {
    const Kind kind = kindOf(path);
    // Declared before the surface owner, so it is destroyed after it: SVG and PDF surfaces keep a
    // pointer to it and write to it until they are finished.
    std::string bytes;
    cairo_surface_t* surface = nullptr;
    switch (kind) {
    case Kind::png:
        surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(plotWidth),
                                             static_cast<int>(plotHeight));
        break;
    case Kind::svg:
        surface = cairo_svg_surface_create_for_stream(appendBytes, &bytes, plotWidth, plotHeight);
        break;
    case Kind::pdf:
        surface = cairo_pdf_surface_create_for_stream(appendBytes, &bytes, plotWidth, plotHeight);
        break;
    }
    std::unique_ptr<cairo_surface_t, void (*)(cairo_surface_t*)> ownedSurface(
        surface, cairo_surface_destroy);
    // A failed surface yields a context in an error state rather than null, so the one status
    // check below covers both calls.
    cairo_t* cr = cairo_create(surface);
    std::unique_ptr<cairo_t, void (*)(cairo_t*)> ownedContext(cr, cairo_destroy);
    if (cairo_status(cr) != CAIRO_STATUS_SUCCESS)
        throw processingError("cannot draw " + path + ": " +
                              cairo_status_to_string(cairo_status(cr)));

    Drawing d(cr);
    d.rect(0, 0, plotWidth, plotHeight, Rgb{1, 1, 1});
    const int64_t frames = static_cast<int64_t>(interleaved.size()) / channels;
    // At least a millisecond, since the time axes divide by this even when there are no frames.
    const double secondsShown = std::max(1e-3, static_cast<double>(frames) / sampleRate);
    const double width = plotWidth - marginLeft - marginRight;
    // The 60 units between one panel's bottom and the next one's top hold the axis numbers and the
    // axis title.
    Panel wave{marginLeft, 50, width, 200};
    Panel decay{marginLeft, 310, width, 260};
    Panel bands{marginLeft, 630, width, 210};
    d.text(marginLeft, 22, (figures.burst ? "burst response: " : "impulse response: ") + title, 0.0,
           black, 16.0);
    // The legend has room for two channels; further ones are drawn without an entry.
    for (int c = 0; c < channels && c < 2; ++c) {
        double x = plotWidth - marginRight - 190 + c * 100;
        d.rect(x, 17, 22, 8, channelColors[c]);
        d.text(x + 28, 21, channelName(c, channels));
    }
    // Skipped for an empty response, because drawWaveform reads a sample for each column without
    // checking.
    if (frames > 0) {
        drawWaveform(d, wave, interleaved, channels, frames, figures, secondsShown);
        drawDecay(d, decay, interleaved, channels, frames, figures, secondsShown);
    }
    drawTimeAxis(d, wave, secondsShown);
    drawTimeAxis(d, decay, secondsShown);
    drawBands(d, bands, figures);
    // Frames come last, so that grid lines and curves do not paint over the borders.
    d.frame(wave);
    d.frame(decay);
    d.frame(bands);

    // The context goes first. The PNG must then be encoded before cairo_surface_finish, after
    // which the surface can no longer be read, while SVG and PDF deliver their last bytes during
    // that call. The status is therefore checked only afterwards.
    ownedContext.reset();
    if (kind == Kind::png) cairo_surface_write_to_png_stream(surface, appendBytes, &bytes);
    cairo_surface_finish(surface);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS)
        throw processingError("cannot draw " + path + ": " +
                              cairo_status_to_string(cairo_surface_status(surface)));
    // cairo's static data may be reset only when no cairo object is left, so the surface is
    // released here rather than at the end of the scope.
    ownedSurface.reset();
    // Fonts are loaded once per picture; what cairo and the font library keep of them is
    // handed back, so that leak checkers see a clean exit.
    cairo_debug_reset_static_data();
    // After the cairo reset, which drops the fonts cairo still holds from fontconfig.
    FcFini();
    // Reached only with the picture complete in memory, so a drawing error detected above leaves
    // the target untouched.
    writeOutputFile(path, bytes.data(), bytes.size());
}
