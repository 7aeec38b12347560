// The reverb editor through the binary interface, as a host drives it: the editor opcodes, a
// host window on the headless desktop, scripted mouse and keys on the virtual clock, and the
// window's pixels.
#include "tests/editor/PanelHost.h"

#include <cmath>
#include <functional>

#include "platform/Kernel.h"

namespace {

// The fader row as a user finds it: left edges and the parameter each drives.
struct FaderPlace {
    LONG x;
    int32_t parameter;
};
constexpr FaderPlace faderRow[] = {{20, 0},   {60, 1},   {100, 2}, {140, 3}, {180, 4}, {220, 5},
                                   {260, 10}, {300, 11}, {340, 7}, {380, 8}, {420, 9}};
constexpr LONG decayX = 180;
constexpr float travel = 147.0f;
// Colours of the handle picture that mark its edges: its light top row, its dark bottom row.
constexpr uint32_t handleTopEdge = 0xF0F0F0, handleBottomEdge = 0x141414;

// The window y of the top row of the handle of the fader at x, found in the pixels of the
// column a few pixels into the handle; -1 when there is none.
LONG handleTop(const Capture& c, LONG x) {
    for (LONG y = 20; y < 205; ++y)
        if (c.rgb(x + 12, y) == handleTopEdge) return y;
    return -1;
}

class Panel : public PanelHost {};

// What the block transfers since the last reset wrote into the panel's window: nothing at all
// when drew is false, else exactly the rectangle expected (client coordinates of the panel,
// which stands at the host window's origin).
::testing::AssertionResult windowDrawing(bool drew, const RECT& expected = {}) {
    DesktopBlockTransferStats s{};
    DesktopGetBlockTransferStats(&s);
    const RECT& a = s.windowArea;
    if (!drew)
        return s.transfers == 0
                   ? ::testing::AssertionSuccess()
                   : ::testing::AssertionFailure() << s.transfers << " block transfers";
    if (s.windowTransfers > 0 && a.left == expected.left && a.top == expected.top &&
        a.right == expected.right && a.bottom == expected.bottom)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << s.windowTransfers << " transfers into the window over (" << a.left << ", " << a.top
           << ")-(" << a.right << ", " << a.bottom << ")";
}

// A fader and its value box, which overlap by one row.
RECT faderAndBox(LONG x) { return RECT{x, 20, x + 36, 218}; }

TEST_F(Panel, HandlesStandWhereTheirValuesPutThem) {
    ASSERT_TRUE(panelFontsPresent());
    openEditor();
    const struct {
        float value;
        LONG top;
    } cases[] = {{1.0f, 24}, {0.5f, 97}, {0.0f, 171}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        host.changeParameter(4, c.value);
        idle();
        const Capture shot = capture();
        ASSERT_EQ(handleTop(shot, decayX), c.top);
        // The handle's rectangle: x + 8 to x + 30, 30 rows tall.
        EXPECT_EQ(shot.rgb(decayX + 8, c.top), handleTopEdge);
        EXPECT_NE(shot.rgb(decayX + 7, c.top + 10), shot.rgb(decayX + 8, c.top + 10));
        EXPECT_NE(shot.rgb(decayX + 30, c.top + 10), shot.rgb(decayX + 29, c.top + 10));
        EXPECT_EQ(shot.rgb(decayX + 15, c.top + 29), handleBottomEdge);
        EXPECT_NE(shot.rgb(decayX + 15, c.top + 30), handleBottomEdge);
    }
}

TEST_F(Panel, EachFaderDrivesItsParameterAndCtrlClickResetsIt) {
    openEditor();
    for (const FaderPlace& f : faderRow) host.changeParameter(f.parameter, 0.0f);
    idle();
    float start[12];
    for (int32_t p = 0; p < 12; ++p) start[p] = host.parameterValue(p);
    host.clearRequests();
    DesktopSetKeyState(VK_CONTROL, TRUE);
    for (const FaderPlace& f : faderRow) {
        SCOPED_TRACE(f.x);
        click(f.x + 18, 120);  // anywhere on the fader: a reset needs no grab of the handle
        EXPECT_NEAR(host.parameterValue(f.parameter), 0.5f, 1e-6f);
        for (const FaderPlace& other : faderRow)
            if (other.x > f.x) {
                EXPECT_EQ(host.parameterValue(other.parameter), start[other.parameter])
                    << other.parameter;
            }
    }
    DesktopSetKeyState(VK_CONTROL, FALSE);
    // A reset is no drag: no edit notices, and the host hears of no parameter change.
    EXPECT_TRUE(host.requests().empty());
}

// A drag of the Decay fader scripted on the virtual clock: press on the handle, the cursor
// moves while the drag loop runs, release. What the host sees at each of its idle requests is
// written down by a responder.
class DecayDrag : public PanelHost {
protected:
    struct IdleSeen {
        DWORD tick;
        float decay;
    };
    void drag(bool shift, const std::vector<std::pair<DWORD, LONG>>& moves, DWORD releaseAfter) {
        host.setResponder(reqIdle, [this](const RecordedRequest&) {
            seen.push_back({GetTickCount(), host.parameterValue(4)});
            if (onIdle) onIdle();
            return 0;
        });
        moveTo(decayX + 12, pressY);
        if (shift) DesktopSetKeyState(VK_SHIFT, TRUE);
        for (const auto& [after, y] : moves)
            DesktopScheduleCursorMove(after, windowX + decayX + 12, windowY + y);
        DesktopScheduleKey(releaseAfter, VK_LBUTTON, FALSE);
        start = GetTickCount();
        DesktopPressButton(VK_LBUTTON);
        DesktopPumpMessages();  // the drag loop runs in here until the scheduled release
        DesktopReleaseButton(VK_LBUTTON);
        DesktopPumpMessages();
        if (shift) DesktopSetKeyState(VK_SHIFT, FALSE);
    }
    // The handle of value 1 spans 24 to 54; grabbed 6 rows below its top.
    static constexpr LONG grabY = 30;
    LONG pressY = grabY;  // where drag presses
    DWORD start = 0;
    std::vector<IdleSeen> seen;
    std::function<void()> onIdle;
};

TEST_F(DecayDrag, FollowsTheCursorAndTellsTheHostOnlyTheEditsStartAndEnd) {
    ASSERT_TRUE(panelFontsPresent());
    openEditor();
    host.changeParameter(4, 1.0f);
    idle();
    host.clearRequests();
    bool capturedMidDrag = false;
    onIdle = [&] {
        // Mid-drag, after the move to 73 pixels down: the fader and its box already show it.
        if (!capturedMidDrag && GetTickCount() - start >= 150) {
            capturedMidDrag = true;
            EXPECT_TRUE(matchesGolden(window, "panel-mid-drag"));
        }
    };
    drag(false, {{100, grabY + 73}, {200, grabY + 147}, {300, grabY + 400}}, 400);
    EXPECT_TRUE(capturedMidDrag);

    const std::vector<RecordedRequest> requests = host.requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.front().request, reqEditStart);
    EXPECT_EQ(requests.front().index, 4);
    EXPECT_EQ(requests.back().request, reqEditEnd);
    EXPECT_EQ(requests.back().index, 4);
    EXPECT_TRUE(host.requestsOf(reqParameterChanged).empty())
        << "edits go to the effect, not to the host";
    for (size_t i = 1; i + 1 < requests.size(); ++i) EXPECT_EQ(requests[i].request, reqIdle) << i;

    // The host idles every 50 ms of virtual time while the drag runs.
    ASSERT_GE(seen.size(), 6u);
    for (size_t i = 1; i < seen.size(); ++i) EXPECT_EQ(seen[i].tick - seen[i - 1].tick, 50u) << i;
    // Full travel is the full range: 1 at the grab, 1 - 73/147 after the first move, 0 at the
    // bottom and below it.
    for (const IdleSeen& s : seen) {
        const DWORD t = s.tick - start;
        SCOPED_TRACE(t);
        if (t < 100) {
            EXPECT_FLOAT_EQ(s.decay, 1.0f);
        } else if (t > 104 && t < 200) {
            EXPECT_NEAR(s.decay, 1.0f - 73.0f / travel, 1e-6f);
        } else if (t > 204) {
            EXPECT_EQ(s.decay, 0.0f);
        }
    }
    EXPECT_EQ(host.parameterValue(4), 0.0f);
    // The value box shows the effect's own text after the next idle.
    idle();
    EXPECT_TRUE(matchesGolden(window, "panel-after-drag"));
}

TEST_F(DecayDrag, RedrawsOnlyItsFaderAndBoxAndOnlyWhenTheValueMoves) {
    openEditor();
    host.changeParameter(4, 1.0f);
    idle();
    DesktopResetBlockTransferStats();
    // Two positions in 400 ms of loop steps; the third move stays at the bottom.
    drag(false, {{100, grabY + 73}, {200, grabY + 147}, {300, grabY + 400}}, 400);
    EXPECT_TRUE(windowDrawing(true, faderAndBox(decayX)));
    DesktopBlockTransferStats s{};
    DesktopGetBlockTransferStats(&s);
    EXPECT_EQ(s.windowTransfers, 4) << "each of the two values painted once, fader and box";
}

TEST_F(DecayDrag, ShiftMovesATenthOfTheCursor) {
    openEditor();
    host.changeParameter(4, 1.0f);
    idle();
    drag(true, {{100, grabY + 147}}, 200);
    EXPECT_NEAR(host.parameterValue(4), 0.9f, 1e-6f);
}

// A press on the handle that does not move keeps a value between two pixels exactly (moving
// sideways only is no move of a vertical fader), and still tells the host the edit began and
// ended, as hosts pair them.
TEST_F(DecayDrag, APressWithoutMotionChangesNothing) {
    const struct {
        const char* what;
        LONG sideways;
    } cases[] = {{"held still", 0}, {"moved sideways", 5}};
    pressY = 100;  // on the handle, which stands at 92 to 122 for this value
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        openEditor();
        host.changeParameter(4, 0.53125f);
        idle();
        host.clearRequests();
        if (c.sideways != 0)
            DesktopScheduleCursorMove(100, windowX + decayX + 12 + c.sideways, windowY + pressY);
        drag(false, {}, 300);
        EXPECT_EQ(host.parameterValue(4), 0.53125f);
        EXPECT_EQ(host.requestsOf(reqEditStart).size(), 1u);
        EXPECT_EQ(host.requestsOf(reqEditEnd).size(), 1u);
        closeEditor();
    }
}

// The pointer moves and the button goes up at the same moment (one command of a test tool, a
// quick flick): the fader ends where the pointer was, not a step short.
TEST_F(DecayDrag, AMoveAndReleaseTogetherEndWhereThePointerWent) {
    for (const DWORD at : {DWORD{52}, DWORD{100}}) {
        SCOPED_TRACE(at);
        openEditor();
        host.changeParameter(4, 1.0f);
        idle();
        drag(false, {{at, grabY + 73}}, at);
        EXPECT_NEAR(host.parameterValue(4), 1.0f - 73.0f / travel, 1e-6f);
        closeEditor();
    }
}

// The host sets the parameter while the user holds the fader still: the user's value goes to
// the effect again at the next step, so that fader and effect agree when the drag ends.
TEST_F(DecayDrag, AValueTheHostSetsMidDragGivesWayToTheCursorAndTheEffectHearsIt) {
    openEditor();
    host.changeParameter(4, 1.0f);
    idle();
    bool set = false;
    onIdle = [&] {
        if (!set && GetTickCount() - start >= 200) {
            set = true;
            host.changeParameter(4, 1.0f);
        }
    };
    drag(false, {{100, grabY + 73}}, 400);
    EXPECT_TRUE(set);
    EXPECT_NEAR(host.parameterValue(4), 1.0f - 73.0f / travel, 1e-6f);
    idle();
    const LONG shown = handleTop(capture(), decayX);
    closeEditor();
    openEditor();
    EXPECT_EQ(shown, handleTop(capture(), decayX)) << "as a freshly opened panel shows it";
}

TEST_F(DecayDrag, AHostThatClosesTheEditorFromItsIdleRequestEndsTheDragSafely) {
    openEditor();
    host.changeParameter(4, 1.0f);
    idle();
    host.clearRequests();
    bool closed = false;
    onIdle = [&] {
        if (!closed) {
            closed = true;
            host.dispatch(opEditorClose);
        }
    };
    drag(false, {{40, grabY + 20}, {300, grabY + 147}}, 400);
    EXPECT_TRUE(closed);
    EXPECT_EQ(GetWindow(window, GW_CHILD), nullptr) << "the panel's window is gone";
    EXPECT_EQ(host.requestsOf(reqEditEnd).size(), host.requestsOf(reqEditStart).size());
    // The editor opens again as new.
    openEditor();
    EXPECT_NE(GetWindow(window, GW_CHILD), nullptr);
}

TEST_F(Panel, IdleRedrawsOnlyTheFaderAndBoxOfAChangedParameterAndNothingWhenNothingChanged) {
    openEditor();
    DesktopResetBlockTransferStats();
    for (int i = 0; i < 3; ++i) idle();
    EXPECT_TRUE(windowDrawing(false)) << "idle with nothing changed";
    for (const FaderPlace& f : faderRow) {
        SCOPED_TRACE(f.x);
        host.changeParameter(f.parameter, 0.2f);
        DesktopResetBlockTransferStats();
        idle();
        EXPECT_TRUE(windowDrawing(true, faderAndBox(f.x)));
        DesktopResetBlockTransferStats();
        idle();
        EXPECT_TRUE(windowDrawing(false)) << "the idle after";
    }
}

TEST_F(Panel, GateButtonShowsAnyValueButZeroAsOnAndAClickTurnsItFullyOn) {
    openEditor();
    constexpr LONG ledX = 377 + 5, ledY = 249 + 8;
    const uint32_t offLed = capture().rgb(ledX, ledY);
    host.changeParameter(6, 0.3f);  // the effect takes this as off, the button shows it on
    idle();
    const uint32_t onLed = capture().rgb(ledX, ledY);
    EXPECT_NE(onLed, offLed);
    click(390, 258);
    EXPECT_EQ(host.parameterValue(6), 1.0f);
    idle();
    EXPECT_EQ(capture().rgb(ledX, ledY), onLed);
    click(390, 258);
    EXPECT_EQ(host.parameterValue(6), 0.0f);
    idle();
    EXPECT_EQ(capture().rgb(ledX, ledY), offLed);
}

TEST_F(Panel, DiagramShowsOnAClickAndTheNextClickAnywhereHidesIt) {
    ASSERT_TRUE(panelFontsPresent());
    openEditor();
    EXPECT_TRUE(matchesGolden(window, "panel-program0"));
    const Capture before = capture();
    click(120, 255);
    idle();
    EXPECT_TRUE(matchesGolden(window, "panel-diagram"));
    // The click that hides it lands on a fader, which stays as it was.
    const float threshold = host.parameterValue(8);
    click(380 + 18, 60);
    idle();
    EXPECT_EQ(host.parameterValue(8), threshold);
    const Capture after = capture();
    EXPECT_EQ(after.rgba, before.rgba);
}

// The mouse wheel as the window reports it: the turn goes to the fader under the message's
// point (not the cursor's), a notch is one wheel step, a tenth of it with Shift; over the shown
// diagram nothing moves and the diagram stays; no edit notices either way.
TEST_F(Panel, TheWheelTurnsTheFaderUnderItsPointAndNothingUnderTheDiagram) {
    openEditor();
    host.changeParameter(4, 0.5f);
    idle();
    host.clearRequests();
    HWND frameWindow = GetWindow(window, GW_CHILD);
    ASSERT_NE(frameWindow, nullptr);
    moveTo(20, 260);  // the cursor elsewhere: the message's point decides
    auto turn = [&](int notches, LONG x, LONG y) {
        PostMessageA(frameWindow, WM_MOUSEWHEEL,
                     static_cast<WPARAM>(static_cast<DWORD>(MAKELONG(0, notches * WHEEL_DELTA))),
                     MAKELPARAM(windowX + x, windowY + y));
        DesktopPumpMessages();
    };
    const struct {
        int notches;
        bool shift;
        float decay;
    } steps[] = {{1, false, 0.6f}, {-1, true, 0.59f}, {-2, false, 0.39f}, {9, false, 1.0f}};
    for (const auto& s : steps) {
        SCOPED_TRACE(s.notches);
        DesktopSetKeyState(VK_SHIFT, s.shift);
        turn(s.notches, decayX + 18, 100);
        DesktopSetKeyState(VK_SHIFT, FALSE);
        EXPECT_NEAR(host.parameterValue(4), s.decay, 1e-6f);
    }
    idle();
    EXPECT_EQ(handleTop(capture(), decayX), 24) << "the handle shows the turned value";
    const float other = host.parameterValue(3);
    turn(-1, 500, 100);  // outside the panel
    turn(-1, 140 + 18, 100);
    EXPECT_NEAR(host.parameterValue(3), std::max(0.0f, other - 0.1f), 1e-6f);
    click(120, 255);
    idle();
    const Capture diagram = capture();
    turn(-3, decayX + 18, 100);
    idle();
    EXPECT_EQ(host.parameterValue(4), 1.0f);
    EXPECT_EQ(capture().rgba, diagram.rgba) << "the diagram stays as it was";
    EXPECT_TRUE(host.requestsOf(reqEditStart).empty());
}

TEST_F(Panel, AutomationWhileClosedShowsOnTheNextOpen) {
    openEditor();
    closeEditor();
    host.changeParameter(4, 0.25f);
    openEditor();
    EXPECT_EQ(handleTop(capture(), decayX), 20 + 4 + static_cast<LONG>(travel * 0.75f));
}

TEST_F(Panel, ProgramChangesAndChunkLoadsShowAtTheNextIdle) {
    openEditor();
    const Capture program0 = capture();
    std::vector<uint8_t> hall;
    host.dispatch(opSelectProgram, 0, 3);
    EXPECT_EQ(capture().rgba, program0.rgba) << "nothing is drawn before the idle";
    idle();
    const Capture program3 = capture();
    EXPECT_NE(program3.rgba, program0.rgba);
    void* chunk = nullptr;
    const int32_t size = host.dispatch(opSaveChunk, 1, 0, &chunk);
    ASSERT_EQ(size, 288);
    hall.assign(static_cast<uint8_t*>(chunk), static_cast<uint8_t*>(chunk) + size);
    host.dispatch(opSelectProgram, 0, 0);
    idle();
    EXPECT_EQ(capture().rgba, program0.rgba);
    ASSERT_EQ(host.dispatch(opLoadChunk, 1, size, hall.data()), 1);
    EXPECT_EQ(capture().rgba, program0.rgba);
    idle();
    EXPECT_EQ(capture().rgba, program3.rgba);
}

TEST_F(Panel, OleInitialisationsStayBalanced) {
    // This host's effect was made in SetUp; a second effect shows the whole life.
    const LONG before = DesktopOleInitializeCount();
    TestHost second;
    ASSERT_NE(second.open(), nullptr);
    const LONG constructed = DesktopOleInitializeCount();
    EXPECT_GT(constructed, before);
    second.dispatch(opEditorClose);  // a close without an open changes nothing
    EXPECT_EQ(DesktopOleInitializeCount(), constructed);
    ASSERT_EQ(second.dispatch(opEditorOpen, 0, 0, window), 1);
    ASSERT_EQ(second.dispatch(opEditorOpen, 0, 0, window), 1);  // open while open
    second.dispatch(opEditorClose);
    EXPECT_EQ(DesktopOleInitializeCount(), constructed);
    second.dispatch(opEditorClose);
    EXPECT_EQ(DesktopOleInitializeCount(), constructed);
    second.close();
    EXPECT_EQ(DesktopOleInitializeCount(), before);
}

TEST_F(Panel, OpenWhileOpenLeavesOnePanel) {
    openEditor();
    ASSERT_EQ(host.dispatch(opEditorOpen, 0, 0, window), 1);
    int children = 0;
    for (HWND w = GetWindow(window, GW_CHILD); w != nullptr; w = GetWindow(w, GW_HWNDNEXT))
        ++children;
    EXPECT_EQ(children, 1);
}

}  // namespace
