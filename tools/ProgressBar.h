// A one-line progress bar on stderr for long renders: shown only on a terminal, only when
// not told to be quiet, and only once a render has taken about a second.
#pragma once

#include <chrono>
#include <cstdint>

class ProgressBar {
public:
    ProgressBar(int64_t total, bool quiet);
    ~ProgressBar();

    // [main thread] Reports the work done so far.
    void update(int64_t done);
    // Completes the line when the bar was shown.
    void finish();

private:
    int64_t total_;
    bool enabled_;
    bool shown_ = false;
    int lastPercent_ = -1;
    std::chrono::steady_clock::time_point started_;
};
