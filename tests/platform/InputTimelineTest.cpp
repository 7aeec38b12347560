// Scripted input on the desktop's clock, as a modal drag loop that polls the devices and
// sleeps sees it.
#include <gtest/gtest.h>

#include <vector>

#include "platform/Desktop.h"
#include "platform/Kernel.h"
#include "platform/User.h"

namespace {

struct Sample {
    DWORD tick;
    POINT cursor;
};
std::vector<Sample> samples;
std::vector<std::pair<UINT, LPARAM>> buttonMessages;

// The shape of a fader's drag: on the button-down, poll until the button is up, 10 ms a step.
LRESULT CALLBACK dragProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_LBUTTONDOWN || message == WM_LBUTTONUP)
        buttonMessages.emplace_back(message, lParam);
    if (message == WM_LBUTTONDOWN) {
        while (GetAsyncKeyState(VK_LBUTTON) & 0x8000) {
            POINT p;
            GetCursorPos(&p);
            samples.push_back({GetTickCount(), p});
            Sleep(10);
        }
        return 0;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

class InputTimelineTest : public ::testing::Test {
protected:
    void SetUp() override {
        DesktopReset();
        samples.clear();
        buttonMessages.clear();
    }
    void TearDown() override { DesktopReset(); }
};

TEST_F(InputTimelineTest, DragLoopSeesScheduledMovesAndReleaseAsItSleeps) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = dragProc;
    wc.lpszClassName = "DragTarget";
    ASSERT_NE(RegisterClassA(&wc), 0);
    HWND host = DesktopCreateHostWindow(0, 0, 200, 200, "host");
    HWND w = CreateWindowExA(0, "DragTarget", "", WS_CHILD | WS_VISIBLE, 50, 50, 100, 100, host,
                             nullptr, nullptr, nullptr);
    ASSERT_NE(w, nullptr);
    DesktopPumpMessages();

    DesktopSetClockMode(DESKTOP_CLOCK_VIRTUAL, 1000);
    DesktopSetCursorPos(60, 120);
    DesktopScheduleCursorMove(15, 60, 100);
    DesktopScheduleCursorMove(35, 60, 80);
    DesktopScheduleKey(45, VK_LBUTTON, FALSE);
    DesktopPressButton(VK_LBUTTON);
    DesktopPumpMessages();

    // Samples at 1000, 1010, ... 1040; the release at 1045 ends the loop before 1050.
    const std::vector<LONG> expectedY = {120, 120, 100, 100, 80};
    ASSERT_EQ(samples.size(), expectedY.size());
    for (size_t i = 0; i < samples.size(); ++i) {
        EXPECT_EQ(samples[i].tick, 1000 + 10 * i);
        EXPECT_EQ(samples[i].cursor.y, expectedY[i]);
    }
    EXPECT_EQ(GetTickCount(), 1050u);
    EXPECT_EQ(DesktopPendingInputCount(), 0u);
    // The release also became a button-up message at the point where it happened.
    ASSERT_EQ(buttonMessages.size(), 2u);
    EXPECT_EQ(buttonMessages[1].first, WM_LBUTTONUP);
    EXPECT_EQ(GET_X_LPARAM(buttonMessages[1].second), 10);
    EXPECT_EQ(GET_Y_LPARAM(buttonMessages[1].second), 30);

    DestroyWindow(host);
    UnregisterClassA("DragTarget", nullptr);
}

TEST_F(InputTimelineTest, VirtualClockMovesOnlyBySleepAndAdvanceAndSurvivesWrapAround) {
    DesktopSetClockMode(DESKTOP_CLOCK_VIRTUAL, 0xFFFFFFF0u);
    DesktopScheduleKey(0x20, VK_SHIFT, TRUE);   // due at 0x10, after the wrap
    DesktopScheduleKey(0x30, VK_SHIFT, FALSE);  // due at 0x20
    EXPECT_EQ(GetTickCount(), 0xFFFFFFF0u);
    EXPECT_EQ(GetTickCount(), 0xFFFFFFF0u);
    Sleep(0x1F);
    EXPECT_EQ(GetTickCount(), 0x0Fu);
    EXPECT_FALSE(GetAsyncKeyState(VK_SHIFT) & 0x8000);  // one millisecond early
    DesktopAdvanceClock(1);
    EXPECT_TRUE(GetAsyncKeyState(VK_SHIFT) & 0x8000);
    Sleep(0x10);
    EXPECT_FALSE(GetAsyncKeyState(VK_SHIFT) & 0x8000);
}

TEST_F(InputTimelineTest, RealClockFiresWhatIsDueAtTheNextLook) {
    ASSERT_EQ(DesktopClockMode(), DESKTOP_CLOCK_REAL);
    DesktopScheduleKey(0, VK_CONTROL, TRUE);
    DesktopScheduleCursorMove(0, 7, 8);
    DesktopScheduleKey(60000, VK_CONTROL, FALSE);  // a minute away: stays pending
    EXPECT_TRUE(GetAsyncKeyState(VK_CONTROL) & 0x8000);
    POINT p;
    GetCursorPos(&p);
    EXPECT_EQ(p.x, 7);
    EXPECT_EQ(p.y, 8);
    EXPECT_EQ(DesktopPendingInputCount(), 1u);
    // Left and right keys count for the generic modifier.
    DesktopSetKeyState(VK_CONTROL, FALSE);
    DesktopSetKeyState(VK_RMENU, TRUE);
    EXPECT_TRUE(GetAsyncKeyState(VK_MENU) & 0x8000);
}

}  // namespace
