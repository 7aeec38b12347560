/*
 * Measures a response channel by channel and prints the result as a text table or as JSON.
 * measureResponse splits the interleaved samples, finds first arrival and peak, and fits decay
 * times to the full signal and to each octave band the sample rate allows. figuresText and
 * figuresJson only read the finished ResponseFigures. Negative times and unmeasured bands travel
 * through as "no value" and come out as a dash or null.
 */
#include "tools/analysis/ResponseFigures.h"

#include "tools/analysis/OctaveFilter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Below this a sample counts as silence (-200 dBFS): the tank's own rounding stays above it.
constexpr double silence = 1e-10;

std::string seconds(double s) {
    if (s < 0.0) return "-";
    char text[32];
    if (s < 1.0)
        std::snprintf(text, sizeof text, "%.0f ms", s * 1000.0);
    else
        std::snprintf(text, sizeof text, "%.2f s", s);
    return text;
}

// JSON has no infinity or NaN, so those become null just like absent values.
std::string jsonNumber(double v, bool present) {
    if (!present || !std::isfinite(v)) return "null";
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", v);
    return text;
}

std::string jsonSeconds(double s) { return jsonNumber(s, s >= 0.0); }

std::string jsonString(const std::string& s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        if (c < 0x20) {
            char e[8];
            std::snprintf(e, sizeof e, "\\u%04x", c);
            out += e;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// Gives the members without braces, so that callers can put them among others in a channel or band
// object.
std::string decayJson(const DecayFigures& d) {
    return "\"rt60\": " + jsonSeconds(d.rt60()) + ", \"t20\": " + jsonSeconds(d.t20) +
           ", \"t30\": " + jsonSeconds(d.t30) + ", \"edt\": " + jsonSeconds(d.edt);
}

std::string bandName(double hz) {
    char text[16];
    if (hz >= 1000.0)
        std::snprintf(text, sizeof text, "%g kHz", hz / 1000.0);
    else
        std::snprintf(text, sizeof text, "%g Hz", hz);
    return text;
}

}  // namespace

// One shared list for measuring, table and plot. Bands are matched to it by position, so its order
// is also the order of each channel's bands.
const std::vector<double>& octaveCentres() {
    static const std::vector<double> centres = {125.0,  250.0,  500.0, 1000.0,
                                                2000.0, 4000.0, 8000.0};
    return centres;
}

std::string channelName(int channel, int channels) {
    if (channels == 2) return channel == 0 ? "left" : "right";
    if (channels == 1) return "mono";
    return "channel " + std::to_string(channel + 1);
}

ResponseFigures measureResponse(const std::vector<float>& interleaved, int channels, int sampleRate,
                                int64_t analysisStart, bool directLeftOut, bool burst) {
    ResponseFigures f;
    f.sampleRate = sampleRate;
    f.analysisStart = analysisStart;
    f.directLeftOut = directLeftOut;
    f.burst = burst;
    const int64_t frames = static_cast<int64_t>(interleaved.size()) / channels;
    // A start past the end leaves an empty range instead of reading beyond the samples.
    const int64_t start = std::min(analysisStart, frames);
    bool anything = false;
    for (int c = 0; c < channels; ++c) {
        ChannelFigures ch;
        std::vector<double> whole(static_cast<size_t>(frames));
        for (int64_t i = 0; i < frames; ++i) {
            double v = interleaved[static_cast<size_t>(i * channels + c)];
            // The direct sound is zeroed rather than cut off: frame numbers still give times from
            // 0, and the band filters do not ring on from it into the tail.
            whole[static_cast<size_t>(i)] = directLeftOut && i < start ? 0.0 : v;
        }
        for (int64_t i = start; i < frames; ++i) {
            double v = std::fabs(whole[static_cast<size_t>(i)]);
            // Set once, by the first sample above silence. A burst has no first arrival, so its
            // decay is measured from start.
            if (v > silence && ch.firstArrival < 0.0 && !burst)
                ch.firstArrival = static_cast<double>(i) / sampleRate;
            if (v > ch.peak) {
                ch.peak = v;
                ch.peakTime = static_cast<double>(i) / sampleRate;
            }
        }
        anything = anything || ch.peak > silence;
        // The decay is measured from where the response begins: the silence of a pre-delay
        // before it would flatten the early decay.
        const int64_t from =
            ch.firstArrival >= 0.0 ? std::llround(ch.firstArrival * sampleRate) : start;
        // from is the first arrival turned back into a frame, rounded because the division may
        // land just beside a whole number: frame 480 at 48000 Hz is stored as 0.01 s and comes
        // back as 480.
        std::vector<double> tail(whole.begin() + from, whole.end());
        ch.decay = decayFigures(schroederCurve(tail), sampleRate);
        for (double centre : octaveCentres()) {
            BandFigures band;
            band.centreHz = centre;
            // The 8 kHz band reaches up to about 11314 Hz. The limit is 19845 Hz at a rate of
            // 44100, so it is measured, but 9922.5 Hz at 22050, so it is not.
            band.measured = OctaveFilter::fits(centre, sampleRate) && ch.peak > silence;
            if (band.measured) {
                // Filtered whole and cut afterwards, so that from marks the same moment in each
                // band as in the full signal.
                std::vector<double> filtered = OctaveFilter(centre, sampleRate).run(whole);
                std::vector<double> bandTail(filtered.begin() + from, filtered.end());
                band.decay = decayFigures(schroederCurve(bandTail), sampleRate);
            }
            ch.bands.push_back(band);
        }
        f.channels.push_back(ch);
    }
    f.empty = !anything;
    return f;
}

std::string figuresText(const ResponseFigures& f) {
    std::string text;
    char line[256];
    std::snprintf(line, sizeof line, "%-8s %-9s %-9s %-9s %-9s %-9s %s\n", "", "RT60", "T20", "T30",
                  "EDT", f.burst ? "" : "first", "peak");
    text += line;
    const int channels = static_cast<int>(f.channels.size());
    for (int c = 0; c < channels; ++c) {
        const ChannelFigures& ch = f.channels[static_cast<size_t>(c)];
        // A peak of zero has no level in dB and prints a dash.
        std::string peak = ch.peak > 0.0 ? [&] {
            char p[64];
            std::snprintf(p, sizeof p, "%+.1f dBFS at %s", 20.0 * std::log10(ch.peak), seconds(ch.peakTime).c_str());
            return std::string(p);
        }() : std::string("-");
        std::snprintf(line, sizeof line, "%-8s %-9s %-9s %-9s %-9s %-9s %s\n",
                      channelName(c, channels).c_str(), seconds(ch.decay.rt60()).c_str(),
                      seconds(ch.decay.t20).c_str(), seconds(ch.decay.t30).c_str(),
                      seconds(ch.decay.edt).c_str(),
                      f.burst ? "" : seconds(ch.firstArrival).c_str(), peak.c_str());
        text += line;
    }
    text += "octave bands, RT60 / EDT:\n";
    // One width for every band column, wide enough for its longest figures (10 s and more).
    std::vector<std::string> headers;
    for (double centre : octaveCentres()) headers.push_back(bandName(centre));
    std::vector<std::vector<std::string>> pairs(static_cast<size_t>(channels));
    // Grows over the headers and over each channel's cells before any row is built, so all rows
    // line up.
    size_t width = 0;
    for (const std::string& h : headers) width = std::max(width, h.size());
    for (int c = 0; c < channels; ++c)
        for (const BandFigures& b : f.channels[static_cast<size_t>(c)].bands) {
            pairs[static_cast<size_t>(c)].push_back(
                b.measured ? seconds(b.decay.rt60()) + " / " + seconds(b.decay.edt) : "-");
            width = std::max(width, pairs[static_cast<size_t>(c)].back().size());
        }
    auto row = [&](const std::string& name, const std::vector<std::string>& cells) {
        std::string r = name;
        r.resize(7, ' ');
        for (const std::string& cell : cells) {
            r += "  " + cell;
            // Pads the cell just added: with a width of 15, "-" gets 14 spaces. width is at least
            // each cell's size, so the unsigned subtraction cannot wrap.
            r.resize(r.size() + width - cell.size(), ' ');
        }
        while (!r.empty() && r.back() == ' ') r.pop_back();
        return r + "\n";
    };
    text += row("", headers);
    for (int c = 0; c < channels; ++c)
        text += row(channelName(c, channels), pairs[static_cast<size_t>(c)]);
    if (f.directLeftOut) text += "(the direct sound at 0 ms is left out of the figures)\n";
    return text;
}

std::string figuresJson(const ResponseFigures& f, const std::string& program) {
    std::string j = "{\n  \"program\": " + jsonString(program) +
                    ",\n  \"sampleRate\": " + std::to_string(f.sampleRate) +
                    ",\n  \"excitation\": \"" + (f.burst ? "burst" : "impulse") +
                    "\",\n  \"analysisStart\": " +
                    jsonSeconds(static_cast<double>(f.analysisStart) / f.sampleRate) +
                    ",\n  \"directSoundLeftOut\": " + (f.directLeftOut ? "true" : "false") +
                    ",\n  \"empty\": " + (f.empty ? "true" : "false") + ",\n  \"channels\": [";
    const int channels = static_cast<int>(f.channels.size());
    for (int c = 0; c < channels; ++c) {
        const ChannelFigures& ch = f.channels[static_cast<size_t>(c)];
        // The comma goes before each entry but the first, which leaves none trailing.
        j += std::string(c ? "," : "") +
             "\n    {\"channel\": " + jsonString(channelName(c, channels)) + ", " +
             decayJson(ch.decay) + ", \"firstArrival\": " + jsonSeconds(ch.firstArrival) +
             ", \"peakDbfs\": " + jsonNumber(20.0 * std::log10(ch.peak), ch.peak > 0.0) +
             ", \"peakTime\": " + jsonNumber(ch.peakTime, ch.peak > 0.0) + ",\n     \"bands\": [";
        for (size_t b = 0; b < ch.bands.size(); ++b) {
            const BandFigures& band = ch.bands[b];
            j += std::string(b ? ", " : "") +
                 "\n       {\"hz\": " + jsonNumber(band.centreHz, true) + ", " +
                 (band.measured ? decayJson(band.decay)
                                : "\"rt60\": null, \"t20\": null, \"t30\": null, \"edt\": null") +
                 "}";
        }
        j += "]}";
    }
    return j + "\n  ]\n}\n";
}
