// The fader with the panel's settings (bounds (20, 20)-(56, 205), travel 24 to 171, a 22 x 30
// handle at offset (8, 4), value 1 at the top, grabbed on the handle only), read back from
// captured pixels and driven by scripted mouse and keys on the virtual clock.
#include <cmath>
#include <limits>

#include "EditorFixture.h"
#include "editor/GuiFader.h"

namespace {

constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr int faderLeft = 20;
constexpr int faderTop = 20;
constexpr int handleColumn = faderLeft + 8 + 10;
constexpr float travel = 147.0f;

class Fader : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        start(1000);
        // Past the first 100 ms, so a drag's first step lets the host idle without sleeping.
        DesktopAdvanceClock(120);
    }
    GuiFader* addPanelFader(int32_t travelEnd = 171) {
        GuiBitmap* track = bitmap(bitmapTrack);
        GuiBitmap* knob = bitmap(bitmapHandle);
        auto* f = new GuiFader(GuiRect{faderLeft, faderTop, faderLeft + 36, faderTop + 185}, editor,
                               4, 24, travelEnd, knob, track, GuiPoint{0, 0}, faderDragFromBottom);
        track->release();
        knob->release();
        f->setGrabAnywhere(false);
        f->setHandleOffset(GuiPoint{8, 4});
        return editor->add(f);
    }
    // The fader at value v, painted by the idle; the pointer goes to the handle's middle.
    GuiFader* paintedAt(float v) {
        GuiFader* f = addPanelFader();
        f->setValue(v);
        idleOnce();
        moveTo(handleColumn, f->handleTop() + 6);
        return f;
    }
    // The log without the host's idle calls.
    EventLog notices() const {
        EventLog out;
        for (const std::string& e : log)
            if (e.rfind("idle@", 0) != 0) out.push_back(e);
        return out;
    }
    static std::pair<int, int> handleRows(int top) { return {faderTop + top, faderTop + top + 30}; }
};

TEST_F(Fader, HandleSitsWhereTheValueSaysAndTheTrackAroundIt) {
    struct Case {
        float value;
        int top;  // inside the fader
    };
    GuiFader* f = addPanelFader();
    for (const Case& c : {Case{1.0f, 4}, Case{0.5f, 4 + 73}, Case{0.0f, 151}}) {
        SCOPED_TRACE(c.value);
        f->setValue(c.value);
        idleOnce();
        EXPECT_FALSE(f->needsPaint());
        EXPECT_EQ(f->handleTop(), faderTop + c.top);
        EXPECT_EQ(rowsOf(handleColor, handleColumn, faderTop, faderTop + 185), handleRows(c.top));
        const int row = faderTop + c.top + 10;
        EXPECT_EQ(pixelAt(faderLeft + 7, row), trackColor);
        EXPECT_EQ(pixelAt(faderLeft + 8, row), handleColor);
        EXPECT_EQ(pixelAt(faderLeft + 29, row), handleColor);
        EXPECT_EQ(pixelAt(faderLeft + 30, row), trackColor);
    }
    // The handle stays on the travel: raised to its top, its bottom cut at its end.
    struct Clip {
        int offsetY;
        float value;
        int top, bottom;
    };
    for (const Clip& c : {Clip{0, 1.0f, 4, 34}, Clip{10, 0.0f, 157, 181}}) {
        SCOPED_TRACE(c.offsetY);
        f->setHandleOffset(GuiPoint{8, c.offsetY});
        f->setValue(c.value);
        f->markNeedsPaint(true);
        idleOnce();
        EXPECT_EQ(rowsOf(handleColor, handleColumn, faderTop, faderTop + 185),
                  (std::pair{faderTop + c.top, faderTop + c.bottom}));
    }
}

TEST_F(Fader, TheHandleIsGrabbedInABoxFourPixelsAboveItsPicture) {
    struct Case {
        int x, y;
        bool grabbed;
    };
    // Painted at 1.0 the handle shows at rows 24 to 53; the box is 20 to 50, both ends in.
    const Case cases[] = {{28, 20, true},  {50, 50, true},  {28, 51, false},
                          {28, 19, false}, {27, 30, false}, {51, 30, false}};
    GuiFader* f = paintedAt(1.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        log.clear();
        moveTo(c.x, c.y);
        pressAndPump(20);
        EXPECT_EQ(notices(), c.grabbed ? (EventLog{"start 4", "end 4"}) : EventLog{});
        EXPECT_EQ(f->value(), 1.0f) << "grabbing does not move the handle";
    }
    // A right click on the handle does nothing.
    log.clear();
    click(28, 30, VK_RBUTTON);
    EXPECT_EQ(notices(), EventLog{});
}

TEST_F(Fader, DraggingMovesTheValueByPixelsOverTravel) {
    struct Case {
        int pixels;
        float expected;
    };
    for (const Case& c :
         {Case{49, 1.0f - 49 / travel}, Case{147, 0.0f}, Case{200, 0.0f}, Case{-30, 1.0f}}) {
        SCOPED_TRACE(c.pixels);
        GuiFader* f = paintedAt(1.0f);
        log.clear();
        moveTo(handleColumn, 30);
        scheduleMove(20, handleColumn, 30 + c.pixels);
        pressAndPump(200);
        EXPECT_FLOAT_EQ(f->value(), c.expected);
        // The start comes before the first change, the end after the last, each once.
        const EventLog seen = notices();
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(seen.front(), "start 4");
        EXPECT_EQ(seen.back(), "end 4");
        EXPECT_EQ(std::count(seen.begin(), seen.end(), "end 4"), 1);
        EXPECT_EQ(std::count(seen.begin(), seen.end(), "changed 4"), c.pixels > 0 ? 1 : 0);
        // The loop's idle service painted the new position.
        EXPECT_EQ(f->handleTop(),
                  faderTop + 4 + static_cast<int>(std::trunc(travel * (1.0f - c.expected))));
        editor->openFrame()->removeChild(f, true);
    }
}

TEST_F(Fader, ShiftDividesTheMovementByTheFineFactor) {
    // Held from the start: 147 pixels move the value by 0.1; released, the value jumps back
    // to the cursor's absolute position.
    GuiFader* f = paintedAt(1.0f);
    moveTo(handleColumn, 30);
    DesktopSetKeyState(VK_SHIFT, TRUE);
    scheduleMove(20, handleColumn, 30 + 147);
    DesktopScheduleKey(100, VK_SHIFT, FALSE);
    pressAndPump(200);
    ASSERT_FALSE(editor->changedValues.empty());
    EXPECT_FLOAT_EQ(editor->changedValues.front(), 0.9f);
    EXPECT_EQ(f->value(), 0.0f);
}

TEST_F(Fader, AfterShiftWasReleasedTheAnchorKeepsTheButtonsLastSeenWithIt) {
    // Shift pressed and released mid-drag leaves Left+Shift as the last buttons, so a second
    // press of Shift with the same buttons does not take a new anchor: the anchor is the value
    // of the step before the last plain one. Every step waits for input (or the host's next
    // idle, every 50 ms from the press) and then reads the cursor and the buttons: the cursor
    // moves, Shift goes down 4 ms later with no idle between, so the last plain step has
    // already moved the value to the cursor while the anchor is still the value before.
    GuiFader* f = paintedAt(1.0f);
    moveTo(handleColumn, 30);
    DesktopScheduleKey(22, VK_SHIFT, TRUE);
    DesktopScheduleKey(42, VK_SHIFT, FALSE);
    scheduleMove(90, handleColumn, 30 + 40);
    DesktopScheduleKey(94, VK_SHIFT, TRUE);
    pressAndPump(200);
    DesktopSetKeyState(VK_SHIFT, FALSE);
    const float absolute = 1.0f - 40 / travel;
    EXPECT_FLOAT_EQ(editor->changedValues.front(), absolute) << "the plain step";
    EXPECT_FLOAT_EQ(f->value(), 1.0f + (absolute - 1.0f) / 10.0f);
}

TEST_F(Fader, OnlyExactlyCtrlAndLeftResetsToTheDefault) {
    struct Case {
        bool shift;
        float before;
        float after;
        EventLog seen;
    };
    const Case cases[] = {
        {false, 1.0f, 0.5f, {"changed 4"}},        // reset, no edit notices
        {false, 0.5f, 0.5f, {}},                   // already showing the default: no notice
        {true, 1.0f, 1.0f, {"start 4", "end 4"}},  // Ctrl+Shift grabs the handle instead
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "shift " << c.shift << " from " << c.before);
        GuiFader* f = paintedAt(c.before);
        log.clear();
        DesktopSetKeyState(VK_CONTROL, TRUE);
        DesktopSetKeyState(VK_SHIFT, c.shift);
        pressAndPump(20);
        DesktopSetKeyState(VK_CONTROL, FALSE);
        DesktopSetKeyState(VK_SHIFT, FALSE);
        EXPECT_EQ(f->value(), c.after);
        EXPECT_EQ(notices(), c.seen);
        editor->openFrame()->removeChild(f, true);
    }
}

TEST_F(Fader, WheelStepsAndClamps) {
    struct Case {
        float before;
        float distance;
        bool shift;
        float after;
        bool told;
    };
    const Case cases[] = {
        {0.5f, 1.0f, false, 0.6f, true},   {0.5f, 1.0f, true, 0.51f, true},
        {0.5f, -2.0f, false, 0.3f, true},  {0.95f, 1.0f, false, 1.0f, true},
        {0.05f, -1.0f, false, 0.0f, true}, {1.0f, 1.0f, false, 1.0f, false},
    };
    GuiFader* f = addPanelFader();
    moveTo(30, 100);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.before << " + " << c.distance << " shift " << c.shift);
        f->setValue(c.before);
        idleOnce();
        log.clear();
        DesktopSetKeyState(VK_SHIFT, c.shift);
        EXPECT_TRUE(editor->wheel(c.distance));
        DesktopSetKeyState(VK_SHIFT, FALSE);
        EXPECT_FLOAT_EQ(f->value(), c.after);
        EXPECT_EQ(notices(), c.told ? EventLog{"changed 4"} : EventLog{});
    }
    moveTo(300, 100);  // over no control
    EXPECT_FALSE(editor->wheel(1.0f));
}

TEST_F(Fader, ValuesThatAreNotFiniteOrFarOutsideStayFiniteAndPaint) {
    struct Case {
        float sent;
        int top;
    };
    const Case cases[] = {{nan, 4 + 73}, {inf, 4}, {-inf, 151}, {1e30f, 4}, {-1e30f, 151}};
    GuiFader* f = addPanelFader();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sent);
        f->setValue(c.sent);
        EXPECT_TRUE(std::isfinite(f->value()));
        idleOnce();
        EXPECT_FALSE(f->needsPaint()) << "painted once, not again at every idle";
        EXPECT_EQ(rowsOf(handleColor, handleColumn, faderTop, faderTop + 185), handleRows(c.top));
    }
    // A drag from there sends the effect finite values only.
    f->setValue(1e30f);
    idleOnce();
    moveTo(handleColumn, f->handleTop() + 6);
    scheduleMove(20, handleColumn, 100);
    pressAndPump(100);
    for (float v : editor->changedValues) EXPECT_TRUE(v >= 0.0f && v <= 1.0f) << v;
}

TEST_F(Fader, WithoutTravelItDoesNotDrag) {
    for (int32_t travelEnd : {24, 10}) {
        SCOPED_TRACE(travelEnd);
        GuiFader* f = addPanelFader(travelEnd);
        f->setGrabAnywhere(true);
        f->setValue(0.25f);
        idleOnce();
        log.clear();
        moveTo(30, 60);
        scheduleMove(10, 30, 120);
        pressAndPump(50);
        EXPECT_EQ(notices(), EventLog{});
        EXPECT_EQ(f->value(), 0.25f);
        // Still reset by Ctrl+click and moved by the wheel.
        DesktopSetKeyState(VK_CONTROL, TRUE);
        pressAndPump(20);
        DesktopSetKeyState(VK_CONTROL, FALSE);
        EXPECT_EQ(f->value(), 0.5f);
        editor->openFrame()->removeChild(f, true);
    }
    // No bitmaps at all: a 1 x 1 handle, a black face.
    auto* bare = editor->add(new GuiFader(GuiRect{100, 20, 136, 205}, editor, 5, 24, 171, nullptr,
                                          nullptr, GuiPoint{0, 0}, faderDragFromBottom));
    bare->setValue(0.5f);
    idleOnce();
    EXPECT_EQ(pixelAt(110, 100), (Rgb{0, 0, 0}));
}

TEST_F(Fader, GrabAnywhereJumpsTheHandlesMiddleUnderTheCursor) {
    // Painting and dragging both with value 0 at the top.
    GuiBitmap* knob = bitmap(bitmapHandle);
    auto* f = editor->add(new GuiFader(GuiRect{faderLeft, faderTop, faderLeft + 36, faderTop + 185},
                                       editor, 4, 24, 171, knob, nullptr, GuiPoint{0, 0},
                                       faderDrawFromTop));
    knob->release();
    f->setHandleOffset(GuiPoint{8, 4});
    EXPECT_TRUE(f->grabAnywhere());
    idleOnce();
    moveTo(handleColumn, 100);
    pressAndPump(20);
    EXPECT_FLOAT_EQ(f->value(), (100 - (24 + 15 - 1)) / travel);
    const auto rows = rowsOf(handleColor, handleColumn, faderTop, faderTop + 185);
    EXPECT_LE(std::abs((rows.first + rows.second) / 2 - 100), 1);
}

TEST_F(Fader, HandleAndTrackSetAgainStayAliveAndNewHandlesKeepTheOldSize) {
    GuiFader* f = addPanelFader();  // the fader holds the only references
    f->setHandle(f->handle());
    f->setBackground(f->background());
    EXPECT_EQ(f->handle()->referenceCount(), 1);
    EXPECT_EQ(f->background()->referenceCount(), 1);
    f->setValue(1.0f);
    idleOnce();
    EXPECT_EQ(rowsOf(handleColor, handleColumn, faderTop, faderTop + 185), handleRows(4));
    // A 32 x 36 picture as handle is drawn in the 22 x 30 box: 18 rows of its upper half, 12 of
    // its lower one.
    GuiBitmap* toggle = bitmap(bitmapToggle);
    f->setHandle(toggle);
    toggle->release();
    f->markNeedsPaint(true);
    idleOnce();
    EXPECT_EQ(rowsOf(toggleOnColor, handleColumn, faderTop, faderTop + 185),
              (std::pair{faderTop + 4 + 18, faderTop + 4 + 30}));
    EXPECT_EQ(pixelAt(faderLeft + 30, faderTop + 10), trackColor);
}

}  // namespace
