// A one-line progress bar on stderr for long renders: shown only on a terminal, only when
// not told to be quiet, and only once a render has taken about a second. It counts seconds of
// audio, so one bar can follow several files at different rates; besides the share done it
// shows the time taken, the time left and the speed in multiples of real time.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

class ProgressBar {
public:
    // totalSeconds of audio to render; 0 or less when unknown (then no share and no estimate).
    ProgressBar(double totalSeconds, bool quiet);
    ~ProgressBar();

    // [main] The length to render, as it becomes known.
    void setTotal(double totalSeconds) { total = totalSeconds; }
    // [main] Reports the seconds of audio rendered so far.
    void update(double doneSeconds);
    // Completes the line when the bar was shown.
    void finish();
    // True when the bar is drawn at all (a terminal, not quiet).
    bool visible() const { return enabled; }

    // The bar's text for a moment: share, elapsed, left and speed ("[###---]  50%  0:02
    // elapsed, 0:02 left, 12.5x"); public so its figures can be checked.
    static std::string line(double doneSeconds, double totalSeconds, double elapsedSeconds);

private:
    double total;
    bool enabled;
    bool shown = false;
    std::chrono::steady_clock::time_point started;
    std::chrono::steady_clock::time_point lastDrawn{};
    double lastDone = 0.0;
};
