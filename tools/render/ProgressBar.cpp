/*
 * Keeps one stderr line up to date by rewriting it in place. update() decides whether a draw is
 * due and passes the figures to line(), which only builds text; finish() forces a last draw and
 * ends the line. The shown flag ties them together: the first draw sets it, and the closing
 * newline is written only while it is set.
 */
#include "tools/render/ProgressBar.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr auto delayBeforeShowing = std::chrono::milliseconds(1000);
constexpr auto redrawInterval = std::chrono::milliseconds(100);
constexpr int barWidth = 30;

std::string clock(double seconds) {
    // Rounding comes before the split into minutes and seconds, so 59.6 gives 1:00 and not 0:60.
    long s = std::lround(std::max(0.0, seconds));
    char text[32];
    if (s >= 3600)
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
    else
        std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
    return text;
}

}  // namespace

ProgressBar::ProgressBar(double totalSeconds, bool quiet)
    : total(totalSeconds),
      enabled(!quiet && isatty(STDERR_FILENO)),
      started(std::chrono::steady_clock::now()) {}

ProgressBar::~ProgressBar() {
    if (shown) std::fputs("\n", stderr);
}

std::string ProgressBar::line(double done, double total, double elapsed) {
    std::string text;
    char part[96];
    if (total > 0.0) {
        double share = std::clamp(done / total, 0.0, 1.0);
        int filled = static_cast<int>(share * barWidth);
        text = "[" + std::string(static_cast<size_t>(filled), '#') +
               std::string(static_cast<size_t>(barWidth - filled), '-') + "]";
        std::snprintf(part, sizeof part, " %3d%%", static_cast<int>(share * 100.0));
        text += part;
    }
    text += "  " + clock(elapsed) + " elapsed";
    // Takes the rest to run at the average speed so far: 10 of 40 seconds done in 2 leaves 2 * 30
    // / 10 = 6.
    if (total > 0.0 && done > 0.0) text += ", " + clock(elapsed * (total - done) / done) + " left";
    if (elapsed > 0.0) {
        std::snprintf(part, sizeof part, ", %.1fx", done / elapsed);
        text += part;
    }
    return text;
}

void ProgressBar::update(double done) {
    if (!enabled) return;
    // Stored even when no draw follows, since finish() falls back on it when the total is unknown.
    lastDone = done;
    auto now = std::chrono::steady_clock::now();
    if (!shown && now - started < delayBeforeShowing) return;
    if (shown && now - lastDrawn < redrawInterval) return;
    lastDrawn = now;
    shown = true;
    double elapsed = std::chrono::duration<double>(now - started).count();
    // Clearing to the end of the line: the text can get shorter.
    std::fprintf(stderr, "\r%s\x1b[K", line(done, total, elapsed).c_str());
    std::fflush(stderr);
}

void ProgressBar::finish() {
    if (shown) {
        // Puts the last draw far back, so the redraw interval cannot hold up the final one.
        lastDrawn = {};
        update(total > 0.0 ? total : lastDone);
        std::fputs("\n", stderr);
        // Keeps the destructor from writing a second newline.
        shown = false;
    }
}
