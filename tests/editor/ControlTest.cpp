// The control base: the painted-value bookkeeping, clamping, values that are not finite and
// the counted background.
#include <cmath>
#include <limits>

#include "EditorFixture.h"
#include "editor/GuiControl.h"

namespace {

constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

class PlainControl : public GuiControl {
public:
    explicit PlainControl(GuiBitmap* background = nullptr)
        : GuiControl(GuiRect{0, 0, 10, 10}, nullptr, 7, background) {}
    void paint(GuiCanvas*) override { markNeedsPaint(false); }
};

TEST(ControlBase, RepaintIsDecidedByTheValueLastPainted) {
    auto* c = new PlainControl;
    EXPECT_TRUE(c->needsPaint()) << "new: value 0, painted 1, view mark set";
    EXPECT_EQ(c->paintedValue(), 1.0f);
    EXPECT_EQ(c->defaultValue(), 0.5f);
    EXPECT_EQ(c->wheelStep(), 0.1f);
    EXPECT_TRUE(c->isClickable());
    EXPECT_FALSE(c->usesTransparentDrawing());
    c->markNeedsPaint(false);
    EXPECT_FALSE(c->needsPaint());
    c->setValue(0.0f);
    EXPECT_FALSE(c->needsPaint()) << "the same value again";
    c->setValue(0.25f);
    EXPECT_TRUE(c->needsPaint());
    c->paint(nullptr);
    EXPECT_FALSE(c->needsPaint());
    // Marking makes the painted value differ from any value, -1 included.
    for (float v : {0.25f, -1.0f, 0.0f}) {
        c->setValue(v);
        c->markNeedsPaint(true);
        EXPECT_EQ(c->paintedValue(), v == -1.0f ? 0.0f : -1.0f);
        EXPECT_TRUE(c->needsPaint());
        c->markNeedsPaint(false);
        EXPECT_FALSE(c->needsPaint());
    }
    c->release();
}

TEST(ControlBase, ClampAndValuesThatAreNotFinite) {
    struct Case {
        float set;
        float stored;   // after setValue: out of range kept, not finite replaced
        float clamped;  // after clampValue
    };
    const Case cases[] = {
        {1.5f, 1.5f, 1.0f},  {-0.2f, -0.2f, 0.0f}, {0.3f, 0.3f, 0.3f}, {1e30f, 1e30f, 1.0f},
        {nan, 0.75f, 0.75f}, {inf, 1.0f, 1.0f},    {-inf, 0.0f, 0.0f},
    };
    auto* c = new PlainControl;
    c->setDefaultValue(0.75f);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.set);
        c->setValue(k.set);
        EXPECT_EQ(c->value(), k.stored);
        c->clampValue();
        EXPECT_EQ(c->value(), k.clamped);
    }
    // A range set by the owner is the range clamped to.
    c->setMinimum(-2.0f);
    c->setMaximum(2.0f);
    c->setValue(-3.0f);
    c->clampValue();
    EXPECT_EQ(c->value(), -2.0f);
    c->release();
}

// A value standing in for one that was not finite may equal a real one; what the control
// showed of it (an owner's text) need not, so going from one to the other repaints.
TEST(ControlBase, AStandInForAValueThatWasNotFiniteRepaintsWhenARealValueReplacesIt) {
    auto* c = new PlainControl;
    c->setValue(1.0f);
    c->paint(nullptr);
    for (float bad : {inf, nan}) {
        SCOPED_TRACE(bad);
        c->setValue(bad);
        EXPECT_TRUE(c->needsPaint());
        c->paint(nullptr);
        c->setValue(bad);
        EXPECT_FALSE(c->needsPaint()) << "the same stand-in again";
        c->setValue(c->value());
        EXPECT_TRUE(c->needsPaint()) << "a real value equal to the stand-in";
        c->paint(nullptr);
        EXPECT_FALSE(c->needsPaint());
        c->setValue(1.0f);
        c->paint(nullptr);
    }
    c->release();
}

class ControlBitmaps : public EditorTest {};

TEST_F(ControlBitmaps, BackgroundIsCountedAndSurvivesBeingSetAgain) {
    start(1000);
    GuiBitmap* track = bitmap(bitmapTrack);
    auto* c = new PlainControl(track);
    EXPECT_EQ(track->referenceCount(), 2);
    track->release();  // the control holds the only reference now
    c->setBackground(track);
    ASSERT_EQ(c->background(), track);
    EXPECT_EQ(track->referenceCount(), 1);
    EXPECT_EQ(track->width(), 36) << "still alive";
    GuiBitmap* other = bitmap(bitmapHandle);
    c->setBackground(other);  // the old one goes with its last reference
    EXPECT_EQ(other->referenceCount(), 2);
    c->release();
    EXPECT_EQ(other->referenceCount(), 1) << "destroying the control releases it once";
    other->release();
}

}  // namespace
