// The editor as a host sees it: the built plug-in loaded by the test host, a host window of
// the editor's size on the headless desktop (virtual clock), the editor opcodes, scripted
// mouse input and captures compared with the golden pictures in tests/data.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Desktop.h"
#include "tests/testhost/TestHost.h"

// RGBA pixels of a window, rows top first.
struct Capture {
    LONG width = 0;
    LONG height = 0;
    std::vector<BYTE> rgba;

    // 0xRRGGBB of one pixel.
    uint32_t rgb(LONG x, LONG y) const;
};

// The window's pixels as the desktop holds them; a failure when it cannot be captured.
Capture captureOf(HWND window);

class PanelHost : public ::testing::Test {
protected:
    // Host requests and editor opcodes, by number.
    static constexpr int32_t opEditorBounds = 13, opEditorOpen = 14, opEditorClose = 15,
                             opEditorIdle = 19, opSelectProgram = 2, opLoadChunk = 24,
                             opSaveChunk = 23;
    static constexpr int32_t reqParameterChanged = 0, reqIdle = 3, reqEditStart = 43,
                             reqEditEnd = 44;
    // Where the host window's client area stands on the screen.
    static constexpr LONG windowX = 50, windowY = 30;

    void SetUp() override;
    void TearDown() override;

    // Opens the editor in the host window and lets it paint and idle once.
    void openEditor() { openEditorIn(host, window); }
    void closeEditor() { closeEditorOf(host); }
    // The host's periodic idle call to the editor, then the window's messages.
    void idle() { idleEditorOf(host); }
    // The same for any host and window (a test may hold several).
    static void openEditorIn(TestHost& host, HWND window);
    static void closeEditorOf(TestHost& host);
    static void idleEditorOf(TestHost& host);
    // Mouse at a point of the panel (client coordinates of the host window).
    void moveTo(LONG x, LONG y);
    // A left click as a user gives it: press, the message handled while the button is down,
    // then release.
    void click(LONG x, LONG y);
    Capture capture() { return captureOf(window); }
    std::vector<int32_t> requestCodes() const;

    TestHost host;
    HWND window = nullptr;
};

// Compares a capture with tests/data/<name>.png pixel for pixel. LRM_UPDATE_GOLDENS=1 writes
// the capture as the new golden instead (after a deliberate change of the art); a mismatch
// leaves the capture beside the test binary as <name>.actual.png.
::testing::AssertionResult matchesGolden(HWND window, const std::string& name);
// The fonts the panel's value boxes are drawn with; a missing file is named in the failure.
::testing::AssertionResult panelFontsPresent();
