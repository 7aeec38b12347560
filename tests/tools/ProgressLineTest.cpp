// The progress bar's line: share, time taken, time left and speed, from the figures alone
// (the bar itself is drawn only on a terminal, after a second).
#include "tools/render/ProgressBar.h"

#include <gtest/gtest.h>

TEST(ProgressLine, ShowsShareElapsedLeftAndSpeed) {
    const struct {
        double done, total, elapsed;
        const char* line;
    } cases[] = {
        {5.0, 10.0, 2.0, "[###############---------------]  50%  0:02 elapsed, 0:02 left, 2.5x"},
        {90.0, 120.0, 3.0, "[######################--------]  75%  0:03 elapsed, 0:01 left, 30.0x"},
        {7200.0, 7200.0, 3725.0,
         "[##############################] 100%  1:02:05 elapsed, 0:00 left, 1.9x"},
        // A pipe's length is not known: no share and no estimate, only time and speed.
        {30.0, 0.0, 4.0, "  0:04 elapsed, 7.5x"},
        {0.0, 10.0, 0.0, "[------------------------------]   0%  0:00 elapsed"},
    };
    for (const auto& c : cases) EXPECT_EQ(ProgressBar::line(c.done, c.total, c.elapsed), c.line);
}
