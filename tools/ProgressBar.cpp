/*
 * Redraws one terminal line in place, using a carriage return, each time the whole percentage
 * changes. shown_ records that a line is open and needs a newline, which finish() or else the
 * destructor supplies.
 */
#include "tools/ProgressBar.h"

#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

constexpr auto delayBeforeShowing = std::chrono::milliseconds(1000);
constexpr int barWidth = 40;

} // namespace

ProgressBar::ProgressBar(int64_t total, bool quiet)
    : total_(total), enabled_(!quiet && total > 0 && isatty(STDERR_FILENO)),
      started_(std::chrono::steady_clock::now()) {}

ProgressBar::~ProgressBar() {
    if (shown_) std::fputs("\n", stderr);
}

void ProgressBar::update(int64_t done) {
    if (!enabled_) return;
    // The delay only holds back the first drawing.
    if (!shown_ && std::chrono::steady_clock::now() - started_ < delayBeforeShowing) return;
    int percent = static_cast<int>(done >= total_ ? 100 : done * 100 / total_);
    // Skips repeated values; starting from -1 lets 0% be drawn.
    if (percent == lastPercent_) return;
    lastPercent_ = percent;
    shown_ = true;
    // At 50%, 20 of the 40 places are filled.
    int filled = percent * barWidth / 100;
    std::string bar(static_cast<size_t>(filled), '#');
    bar.append(static_cast<size_t>(barWidth - filled), '-');
    std::fprintf(stderr, "\r[%s] %3d%%", bar.c_str(), percent);
    std::fflush(stderr);
}

void ProgressBar::finish() {
    if (shown_) {
        update(total_);
        std::fputs("\n", stderr);
        // Keeps the destructor from adding a second newline.
        shown_ = false;
    }
}
