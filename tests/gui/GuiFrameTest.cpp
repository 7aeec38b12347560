// The frame window on the desktop: its class, its window, paint messages, idle refreshes,
// clicks, wheel turns, the backdrop, edit notices and the two ways a frame's window can go.
#include <cstdio>
#include <string>
#include <vector>

#include "GuiTestSupport.h"

using namespace guitest;
using Log = std::vector<std::string>;

namespace {

// Puts frames on a host window at screen (300, 200) of a simulated desktop and checks what reaches
// the window, its class and the probe views inside. A test acts through desktop input, window
// messages or direct frame calls, then reads the shared log, the probes' fields or captured
// pixels. Frames sit at (0, 0) in the host, so a screen point is 300 and 200 more than the frame
// point. The helpers depend on moduleHandle, which the base fixture sets, so they work only after
// its SetUp.
std::string expectedClassName() {
    char name[32];
    // The mask keeps the low 32 bits of the handle, printed as eight zero-padded hex digits: a
    // handle of 0x140000000 gives Plugin40000000. With the six letters in front that is always 14
    // characters.
    std::snprintf(name, sizeof(name), "Plugin%08x",
                  static_cast<unsigned>(reinterpret_cast<uintptr_t>(moduleHandle) & 0xFFFFFFFFu));
    return name;
}

// Looks the class up by its exact name in this module. Only whether it was found counts; the
// filled structure is thrown away.
bool classRegistered() {
    WNDCLASSA wc{};
    return GetClassInfoA(moduleHandle, expectedClassName().c_str(), &wc) != 0;
}

// Stands in for the editor behind a frame and keeps its calls in order, so a test can compare the
// whole sequence at once.
class FakeEditor : public GuiEditorLink {
public:
    void announceEditStart(int32_t index) override {
        calls.push_back("start " + std::to_string(index));
    }
    int32_t announceEditEnd(int32_t index) override {
        calls.push_back("end " + std::to_string(index));
        // Differs from the 0 that a frame without an editor link returns, so the test can tell
        // that this answer was passed back.
        return 77;
    }
    Log calls;
};

}  // namespace

// Adds a host window and a shared log to the base fixture. The host is not destroyed here: the
// desktop reset in the base TearDown comes after the frames local to a test body are gone.
class GuiFrameTest : public GuiTest {
protected:
    void SetUp() override {
        // Has to come first, because it resets the desktop and would take away a host made before
        // it.
        GuiTest::SetUp();
        host = DesktopCreateHostWindow(300, 200, 479, 292, "host");
        ASSERT_NE(host, nullptr);
    }
    // Press, let the frame handle the message while the button is down, then release.
    void clickAt(LONG screenX, LONG screenY, int button) {
        DesktopSetCursorPos(screenX, screenY);
        DesktopPressButton(button);
        // The probe reads the live button state when the click arrives. Were the button released
        // before this pump, that state would no longer show it.
        DesktopPumpMessages();
        DesktopReleaseButton(button);
        // Handles the release as well, so no message of this click is left for the next step.
        DesktopPumpMessages();
    }

    HWND host = nullptr;
    // Probes write to it even while their frame is being destroyed, when they are told of their
    // detachment, so it must outlive the frames.
    Log log;
};

TEST_F(GuiFrameTest, OneClassSharedByAllFramesAndUnregisteredWithTheLast) {
    ASSERT_FALSE(classRegistered());
    {
        // A null parent gives a frame without a window, and such a frame does not register the
        // class either.
        GuiFrame windowless(GuiRect{0, 0, 10, 10}, nullptr, nullptr);
        EXPECT_EQ(windowless.frameWindow(), nullptr);
        EXPECT_FALSE(classRegistered());
    }
    // Both frames live on the heap so that the test chooses the order in which they go.
    auto* first = new GuiFrame(GuiRect{0, 0, 100, 100}, host, nullptr);
    ASSERT_TRUE(classRegistered());
    char name[32] = {};
    GetClassNameA(first->frameWindow(), name, sizeof(name));
    EXPECT_EQ(std::string(name), expectedClassName());
    EXPECT_EQ(std::string(name).size(), 14u);
    WNDCLASSA wc{};
    GetClassInfoA(moduleHandle, name, &wc);
    // Compared as a whole, not bit by bit, so any extra style fails. Without CS_DBLCLKS the second
    // press of a double click arrives as an ordinary button-down.
    EXPECT_EQ(wc.style, CS_GLOBALCLASS);  // no double clicks, no redraw on resize
    EXPECT_EQ(wc.lpfnWndProc, &GuiFrame::frameWindowProc);
    EXPECT_EQ(wc.hCursor, LoadCursorA(nullptr, IDC_ARROW));
    EXPECT_EQ(wc.hbrBackground, GetSysColorBrush(COLOR_BTNFACE));
    EXPECT_EQ(wc.hIcon, nullptr);
    EXPECT_EQ(wc.cbClsExtra, 0);
    EXPECT_EQ(wc.cbWndExtra, 0);
    EXPECT_EQ(wc.hInstance, moduleHandle);

    auto* second = new GuiFrame(GuiRect{0, 0, 50, 50}, host, nullptr);
    GetClassNameA(second->frameWindow(), name, sizeof(name));
    EXPECT_EQ(std::string(name), expectedClassName());
    // The frame that caused the registration goes first, while another still uses the class. Only
    // the second deletion may unregister it.
    delete first;
    EXPECT_TRUE(classRegistered());
    EXPECT_TRUE(IsWindow(second->frameWindow()));
    delete second;
    EXPECT_FALSE(classRegistered());
}

TEST_F(GuiFrameTest, WindowIsAVisibleChildTitledWindowHoldingTheWholeFramePointer) {
    GuiFrame frame(GuiRect{0, 0, 479, 292}, host, nullptr);
    HWND w = frame.frameWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(GetParent(w), host);
    EXPECT_TRUE(IsWindowVisible(w));
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(w, GWL_STYLE)), WS_CHILD | WS_VISIBLE);
    EXPECT_EQ(GetWindowLongA(w, GWL_EXSTYLE), 0);
    char title[16] = {};
    GetWindowTextA(w, title, sizeof(title));
    EXPECT_STREQ(title, "Window");
    RECT r{};
    GetWindowRect(w, &r);
    // GetWindowRect answers in screen coordinates, so the frame's origin of (0, 0) shows up as the
    // host's position.
    EXPECT_EQ(r.left, 300);
    EXPECT_EQ(r.top, 200);
    EXPECT_EQ(r.right - r.left, 479);
    EXPECT_EQ(r.bottom - r.top, 292);
    // Read with the pointer-sized call, since GetWindowLongA would cut a 64-bit address down to 32
    // bits.
    EXPECT_EQ(GetWindowLongPtrA(w, GWLP_USERDATA), reinterpret_cast<LONG_PTR>(&frame));
}

TEST_F(GuiFrameTest, PaintMessagesPaintEverythingAndIdleRefreshWaitsForTheFirst) {
    GuiFrame frame(GuiRect{0, 0, 200, 100}, host, nullptr);
    auto* a = new ProbeView(GuiRect{10, 10, 40, 40}, "A", &log, RGB(255, 0, 0));
    frame.addChild(a);
    // The probe is marked from construction, so only the missing first full paint holds this
    // refresh back.
    frame.idleRefresh();
    EXPECT_EQ(a->paints, 0);  // no full paint yet

    DesktopPumpMessages();
    EXPECT_EQ(a->paints, 1);
    EXPECT_TRUE(a->needsPaint());  // a full paint keeps the mark
    const Capture shot(host);
    // Three points, three layers: (20, 20) lies in the probe, (100, 50) in the frame beside it,
    // and (300, 50) past the frame's width of 200 but within the host.
    EXPECT_EQ(shot.at(20, 20), RGB(255, 0, 0));
    EXPECT_EQ(shot.at(100, 50), GetSysColor(COLOR_BTNFACE));  // the class brush under it
    EXPECT_EQ(shot.at(300, 50), RGB(255, 255, 255));          // the host beyond the frame

    // The frame's own mark first gives one more full paint, then only marked children.
    frame.idleRefresh();
    EXPECT_EQ(a->paints, 2);
    // The full paint before left the probe's mark standing, so this refresh paints it once more
    // and clears the mark. The one after finds nothing marked and the count stays at 3.
    frame.idleRefresh();
    EXPECT_EQ(a->paints, 3);
    EXPECT_FALSE(a->needsPaint());
    frame.idleRefresh();
    EXPECT_EQ(a->paints, 3);
    a->markNeedsPaint(true);
    frame.idleRefresh();
    EXPECT_EQ(a->paints, 4);

    // A paint message with nothing to update goes to default processing and paints nothing.
    SendMessageA(frame.frameWindow(), WM_PAINT, 0, 0);
    EXPECT_EQ(a->paints, 4);
    // Now there is an area to update, so the message leads to a full paint. The probe is painted
    // although its mark was cleared, because a full paint does not look at marks.
    InvalidateRect(frame.frameWindow(), nullptr, TRUE);
    DesktopPumpMessages();
    EXPECT_EQ(a->paints, 5);
}

TEST_F(GuiFrameTest, PaintNowPaintsOneChildOrTheWholeFrame) {
    GuiFrame frame(GuiRect{0, 0, 200, 100}, host, nullptr);
    auto* a = new ProbeView(GuiRect{10, 10, 40, 40}, "A", &log);
    auto* b = new ProbeView(GuiRect{50, 10, 90, 40}, "B", &log);
    // Never added to the frame, so the test keeps its only reference and releases it below.
    auto* stranger = new ProbeView(GuiRect{0, 0, 5, 5}, "S", &log);
    frame.addChild(a);
    frame.addChild(b);
    log.clear();
    // No messages are pumped in this test, so the new window's pending paint message cannot pass
    // for the first full paint.
    frame.paintNow(b);
    EXPECT_EQ(log, Log{"B:paint"});
    frame.idleRefresh();
    EXPECT_EQ(log.size(), 1u) << "painting one child is not the first full paint";
    log.clear();
    // A view that is not a child makes the frame paint itself whole, with its children in the
    // order they were added.
    frame.paintNow(stranger);
    EXPECT_EQ(log, (Log{"A:paint", "B:paint"}));
    frame.idleRefresh();
    EXPECT_GT(log.size(), 2u) << "the whole frame was: refreshes may run";
    stranger->release();

    GuiFrame windowless(GuiRect{0, 0, 10, 10}, nullptr, nullptr);
    auto* c = new ProbeView(GuiRect{0, 0, 5, 5}, "C", &log);
    windowless.addChild(c);
    log.clear();
    // Without a window neither call paints, not even the whole-frame request that worked above.
    windowless.paintNow(nullptr);
    windowless.idleRefresh();
    EXPECT_EQ(log, Log{});
}

TEST_F(GuiFrameTest, EveryButtonReachesTheTopmostClickableChild) {
    GuiFrame frame(GuiRect{0, 0, 200, 100}, host, nullptr);
    auto* a = new ProbeView(GuiRect{10, 10, 60, 60}, "A", &log);
    // Lies wholly inside A and was added later, so a point in B is also in A and the order
    // decides.
    auto* b = new ProbeView(GuiRect{20, 20, 40, 50}, "B", &log);
    frame.addChild(a);
    frame.addChild(b);
    DesktopPumpMessages();
    struct Case {
        int button;
        int32_t bit;
    };
    for (Case c : {Case{VK_LBUTTON, buttonLeft}, Case{VK_RBUTTON, buttonRight},
                   Case{VK_MBUTTON, buttonMiddle}}) {
        log.clear();
        clickAt(300 + 30, 200 + 40, c.button);
        EXPECT_EQ(log, Log{"B:click"}) << c.button;
        // The point arrives in frame coordinates, screen (330, 240) less the host's (300, 200).
        // Relative to B it would have been (10, 20).
        EXPECT_EQ(b->lastPoint.x, 30);
        EXPECT_EQ(b->lastPoint.y, 40);
        EXPECT_EQ(b->lastButtons, c.bit) << "the live state while the click is handled";
    }
    // A double click is two button-downs.
    log.clear();
    // (15, 15) is in A but outside B, so A gets both presses.
    clickAt(300 + 15, 200 + 15, VK_LBUTTON);
    clickAt(300 + 15, 200 + 15, VK_LBUTTON);
    EXPECT_EQ(log, (Log{"A:click", "A:click"}));
}

TEST_F(GuiFrameTest, WheelGoesToTheChildUnderTheCursorWhateverItsFlags) {
    GuiFrame frame(GuiRect{0, 0, 200, 100}, host, nullptr);
    auto* a = new ProbeView(GuiRect{10, 10, 60, 60}, "A", &log);
    auto* modal = new ProbeView(GuiRect{100, 0, 150, 50}, "M", &log);
    // This would keep clicks and drops away from A, but the wheel still reaches it.
    a->setClickable(false);
    frame.addChild(a);
    frame.setModalChild(modal);
    log.clear();
    DesktopSetCursorPos(300 + 25, 200 + 35);
    // The live cursor decides, not the point passed in: (0, 0) lies in no child, yet A gets the
    // turn at (25, 35).
    EXPECT_TRUE(frame.turnWheel(nullptr, GuiPoint{0, 0}, 2.5f));
    EXPECT_EQ(log, Log{"A:wheel"});
    EXPECT_EQ(a->lastPoint.x, 25);
    EXPECT_EQ(a->lastPoint.y, 35);
    EXPECT_EQ(a->wheelDistance, 2.5f);
    // The caller passed a null canvas, so the frame supplied one with a device context of its own.
    EXPECT_TRUE(a->wheelHadCanvas);
    DesktopSetCursorPos(300 + 120, 200 + 20);  // over the modal child, which is no child
    // The passed point lies in A, but the cursor is over the modal child, so nobody gets the turn.
    EXPECT_FALSE(frame.turnWheel(nullptr, GuiPoint{25, 35}, 1.0f));
    EXPECT_EQ(log.size(), 1u);
    frame.setModalChild(nullptr);
    // The frame holds no reference to a modal child, so the test takes it off and then releases it
    // itself.
    modal->release();
}

TEST_F(GuiFrameTest, BackdropIsPaintedFirstAndHeldByOneReference) {
    // The colour depends on the position, so a captured pixel also shows that the bitmap is
    // neither shifted nor flipped: (10, 10) gives (20, 30, 100).
    registerBitmap(40, 120, 80, [](int x, int y) { return RGB(x * 2, y * 3, 100); });
    GuiBitmap* backdrop = new GuiBitmap(40);
    {
        GuiFrame frame(GuiRect{0, 0, 200, 100}, host, nullptr);
        frame.setBackdrop(backdrop);
        // One reference is the creator's, the other the frame's.
        EXPECT_EQ(backdrop->referenceCount(), 2);
        backdrop->release();  // the frame's is now the only reference
        // Setting it again must not free it on the way.
        frame.setBackdrop(backdrop);
        // With a single reference left, letting go of the old backdrop before retaining the new
        // one would free the very bitmap being set.
        EXPECT_EQ(backdrop->referenceCount(), 1);
        EXPECT_EQ(frame.currentBackdrop(), backdrop);
        frame.addChild(new ProbeView(GuiRect{50, 20, 70, 30}, "A", &log, RGB(0, 0, 255)));
        DesktopPumpMessages();
        const Capture shot(host);
        EXPECT_EQ(shot.at(10, 10), RGB(20, 30, 100));
        EXPECT_EQ(shot.at(119, 79), RGB(238, 237, 100));
        EXPECT_EQ(shot.at(60, 25), RGB(0, 0, 255));  // children above it
        // Beyond the bitmap's 120 by 80 pixels, so the backdrop is neither stretched nor repeated
        // to fill the frame.
        EXPECT_EQ(shot.at(150, 50), GetSysColor(COLOR_BTNFACE));
        // Replacing it lets go of the old one, which was held by the frame alone.
        const HBITMAP oldHandle = backdrop->bitmapHandle();
        GuiBitmap* other = new GuiBitmap(40);
        frame.setBackdrop(other);
        // The bitmap object is gone by now, so its handle was saved beforehand. GetObjectType
        // returns 0 for a handle that no longer names a GDI object.
        EXPECT_EQ(GetObjectType(oldHandle), 0u);
        EXPECT_EQ(other->referenceCount(), 2);
        frame.setBackdrop(nullptr);
        EXPECT_EQ(other->referenceCount(), 1);
        other->release();
    }
}

TEST_F(GuiFrameTest, DestructionReleasesTheBackdropOnce) {
    registerBitmap(41, 4, 4, [](int, int) { return RGB(1, 2, 3); });
    GuiBitmap* backdrop = new GuiBitmap(41);
    {
        GuiFrame frame(GuiRect{0, 0, 20, 20}, host, nullptr);
        frame.setBackdrop(backdrop);
    }
    // The count was 2 while the frame lived. The test's own reference keeps the object readable
    // here, and a second release by the frame would have freed it.
    EXPECT_EQ(backdrop->referenceCount(), 1);
    backdrop->release();
}

TEST_F(GuiFrameTest, EditNoticesGoThroughTheEditorLink) {
    // Declared before the frame, so it is destroyed after it and the link stays valid throughout.
    FakeEditor editor;
    GuiFrame frame(GuiRect{0, 0, 20, 20}, host, &editor);
    EXPECT_EQ(frame.editorLink(), &editor);
    frame.notifyEditStart(4);
    EXPECT_EQ(frame.notifyEditEnd(4), 77);
    EXPECT_EQ(editor.calls, (Log{"start 4", "end 4"}));

    GuiFrame alone(GuiRect{0, 0, 20, 20}, nullptr, nullptr);
    // Without a link the start notice does nothing and the end notice answers 0.
    alone.notifyEditStart(3);
    EXPECT_EQ(alone.notifyEditEnd(3), 0);
}

// The host destroys its window, and the frame's with it, before it closes the editor.
TEST_F(GuiFrameTest, HostDestroyingItsWindowFirstStopsRefreshesAndStillCountsTheClass) {
    auto* frame = new GuiFrame(GuiRect{0, 0, 100, 100}, host, nullptr);
    auto* a = new ProbeView(GuiRect{0, 0, 10, 10}, "A", &log);
    frame->addChild(a);
    // Gets the first full paint done, so the silence checked below cannot come from refreshes
    // still waiting for it.
    DesktopPumpMessages();
    EXPECT_TRUE(classRegistered());
    // Destroying a window destroys its child windows too, and the frame must drop its handle when
    // that happens.
    DestroyWindow(host);
    EXPECT_EQ(frame->frameWindow(), nullptr);
    // Gives the refresh something to paint, so an empty log shows that the missing window stopped
    // it.
    a->markNeedsPaint(true);
    log.clear();
    frame->idleRefresh();
    frame->paintNow(nullptr);
    frame->paintIfDirty(nullptr);
    EXPECT_EQ(log, Log{});
    // Windows made since must survive the frame's destruction, whatever handles they got.
    HWND newHost = DesktopCreateHostWindow(0, 0, 50, 50, "again");
    delete frame;
    EXPECT_TRUE(IsWindow(newHost));
    // The frame's use of the class ends when the frame is deleted, even though its window went
    // earlier.
    EXPECT_FALSE(classRegistered());
    // And the next frame registers the class afresh.
    GuiFrame next(GuiRect{0, 0, 10, 10}, newHost, nullptr);
    EXPECT_NE(next.frameWindow(), nullptr);
    EXPECT_TRUE(classRegistered());
}

// A frame with a backdrop and a few test views, painted, clicked and captured to PNG.
TEST_F(GuiFrameTest, PanelCapturedToPng) {
    // As large as the frame, so the backdrop covers it completely, with grid lines at multiples of
    // 40.
    registerBitmap(50, 479, 292, [](int x, int y) {
        const bool grid = x % 40 == 0 || y % 40 == 0;
        return grid ? RGB(90, 90, 110) : RGB(30 + x / 8, 40 + y / 8, 60);
    });
    GuiBitmap* panel = new GuiBitmap(50);
    GuiFrame frame(GuiRect{0, 0, 479, 292}, host, nullptr);
    frame.setBackdrop(panel);
    panel->release();
    auto* red = new ProbeView(GuiRect{40, 40, 120, 200}, "red", &log, RGB(220, 40, 40));
    auto* green = new ProbeView(GuiRect{100, 120, 260, 240}, "green", &log, RGB(40, 200, 80));
    auto* blue = new ProbeView(GuiRect{300, 60, 440, 100}, "blue", &log, RGB(40, 80, 220));
    for (ProbeView* v : {red, green, blue}) frame.addChild(v);
    DesktopPumpMessages();
    // (110, 130) lies where red and green overlap, x 100 to 120 and y 120 to 200, so the click and
    // the pixel below both test the stacking.
    clickAt(300 + 110, 200 + 130, VK_LBUTTON);
    EXPECT_EQ(log.back(), "green:click");
    const std::string path = std::string(LRM_GUI_OUTPUT_DIR) + "/frame-panel.png";
    ASSERT_TRUE(DesktopSaveWindowPng(host, path.c_str()));
    const Capture shot(host);
    EXPECT_EQ(shot.at(50, 50), RGB(220, 40, 40));
    EXPECT_EQ(shot.at(110, 130), RGB(40, 200, 80));  // green was added later: on top
    EXPECT_EQ(shot.at(350, 80), RGB(40, 80, 220));
    EXPECT_EQ(shot.at(0, 0), RGB(90, 90, 110));
    // 300 and 250 are not multiples of 40, so this is background: 30 + 37 and 40 + 31 by integer
    // division, giving (67, 71, 60).
    EXPECT_EQ(shot.at(300, 250), RGB(30 + 300 / 8, 40 + 250 / 8, 60));
}
