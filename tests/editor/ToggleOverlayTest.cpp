// The toggle's two halves and its click; the overlay shown over the whole frame as its modal
// child and hidden again by the next click anywhere.
#include <limits>

#include "EditorFixture.h"
#include "editor/GuiImageOverlay.h"
#include "editor/GuiToggle.h"

namespace {

constexpr GuiRect toggleBox{377, 249, 409, 267};
// This area ends at x 337 and the toggle begins at 377, so the two controls overlap only while the
// overlay covers the frame.
constexpr GuiRect areaBox{0, 230, 337, 280};

class ToggleOverlay : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        start(1000);
    }
    GuiToggle* addToggle() {
        GuiBitmap* b = bitmap(bitmapToggle);
        auto* t = editor->add(new GuiToggle(toggleBox, editor, 6, b));
        // Only the helper's own reference is dropped; the toggle goes on painting from the bitmap
        // afterwards.
        b->release();
        return t;
    }
    GuiImageOverlay* addOverlay() {
        GuiBitmap* b = bitmap(bitmapPicture);
        auto* o = editor->add(
            new GuiImageOverlay(areaBox, editor, 0, b, GuiRect{0, 0, 479, 292}, GuiPoint{0, 0}));
        b->release();
        // The tag replaces the 0 given at construction, and it is the number that appears in the
        // log as "changed -1".
        o->setTag(-1);
        return o;
    }
};

TEST_F(ToggleOverlay, ToggleShowsOnForAnyValueButZeroAndAClickTruncates) {
    struct Case {
        float value;
        Rgb shown;
        float afterClick;
    };
    // Being shown as on and being flipped follow different rules. 0.3 is not zero, so it shows on,
    // but its whole part is 0, so the click takes it to 1 and not to 0.
    const Case cases[] = {
        {0.0f, toggleOffColor, 1.0f},
        {0.3f, toggleOnColor, 1.0f},
        {0.5f, toggleOnColor, 1.0f},
        {1.0f, toggleOnColor, 0.0f},
        {1e30f, toggleOnColor, 0.0f},
        {std::numeric_limits<float>::quiet_NaN(), toggleOnColor, 1.0f},  // the default 0.5
    };
    GuiToggle* t = addToggle();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // One toggle serves all the cases, so this overwrites the value that the previous case's
        // click left behind.
        t->setValue(c.value);
        idleOnce();
        EXPECT_EQ(pixelAt(toggleBox.left + 5, toggleBox.top + 5), c.shown);
        log.clear();
        click(toggleBox.left + 10, toggleBox.top + 8, VK_RBUTTON);
        EXPECT_EQ(log, EventLog{}) << "a right click does nothing";
        click(toggleBox.left + 10, toggleBox.top + 8);
        EXPECT_EQ(t->value(), c.afterClick);
        EXPECT_EQ(log, EventLog{"changed 6"}) << "told on every click";
        // No idle runs between the click and this read, so the colour can only come from painting
        // done during the click.
        EXPECT_EQ(pixelAt(toggleBox.left + 5, toggleBox.top + 5),
                  c.afterClick != 0.0f ? toggleOnColor : toggleOffColor)
            << "painted at once";
    }
}

TEST_F(ToggleOverlay, OverlayShowsOverEverythingAndTheNextClickAnywhereHidesIt) {
    GuiToggle* under = addToggle();
    GuiImageOverlay* o = addOverlay();
    idleOnce();
    GuiFrame* frame = editor->openFrame();
    // The point lies inside the overlay's small area, so only the button used can keep it closed.
    click(100, 250, VK_RBUTTON);
    EXPECT_EQ(o->value(), 0.0f);

    click(100, 250);
    EXPECT_EQ(o->value(), 1.0f);
    EXPECT_EQ(frame->currentModalChild(), o);
    EXPECT_EQ(o->viewBounds().bottom, 292);
    // Both this point and the toggle's corner lie outside areaBox, so finding the picture there
    // shows that it fills the frame.
    EXPECT_EQ(pixelAt(400, 100), pictureColor);
    EXPECT_EQ(pixelAt(toggleBox.left + 5, toggleBox.top + 5), pictureColor);
    EXPECT_EQ(log, EventLog{"changed -1"});
    EXPECT_TRUE(o->needsPaint()) << "marked after its paint: the next refresh paints it again";
    idleOnce();
    EXPECT_EQ(pixelAt(400, 100), pictureColor) << "refreshes paint only the modal child";

    // A click on the toggle's place reaches the overlay, not the toggle.
    click(toggleBox.left + 10, toggleBox.top + 8);
    EXPECT_EQ(o->value(), 0.0f);
    // The click landed inside the toggle's box, at 387, 257, and would have turned it on had the
    // modal child not taken it.
    EXPECT_EQ(under->value(), 0.0f);
    EXPECT_EQ(frame->currentModalChild(), nullptr);
    EXPECT_EQ(o->viewBounds().top, areaBox.top);
    EXPECT_EQ(o->viewBounds().right, areaBox.right);
    EXPECT_EQ(pixelAt(400, 100), backdropColor) << "the whole frame repainted";
    EXPECT_EQ(pixelAt(toggleBox.left + 5, toggleBox.top + 5), toggleOffColor);
    EXPECT_EQ(log, (EventLog{"changed -1", "changed -1"}));
}

TEST_F(ToggleOverlay, AFrameWithAnotherModalViewLeavesTheOverlaysBounds) {
    GuiToggle* other = addToggle();
    GuiImageOverlay* o = addOverlay();
    idleOnce();
    // The toggle takes the frame's single modal place before the overlay is clicked.
    editor->openFrame()->setModalChild(other);
    GuiCanvas canvas(nullptr, nullptr);
    DesktopSetKeyState(VK_LBUTTON, TRUE);
    // The overlay is called directly because the frame would pass a real click to its modal child.
    // The left button is therefore set as held by hand around the call.
    o->onMouseDown(&canvas, GuiPoint{100, 250});
    DesktopSetKeyState(VK_LBUTTON, FALSE);
    // The value still flips and the overlay is marked, but it neither grows, takes over the modal
    // place nor tells the editor.
    EXPECT_EQ(o->value(), 1.0f);
    EXPECT_TRUE(o->needsPaint());
    EXPECT_EQ(o->viewBounds().bottom, areaBox.bottom);
    EXPECT_EQ(editor->openFrame()->currentModalChild(), other);
    EXPECT_EQ(log, EventLog{});
    editor->openFrame()->setModalChild(nullptr);
}

}  // namespace
