// The reverb editor inside this process, with the panel's bitmaps compiled into the test: its
// children and their settings, what a program change marks for repainting, the value box
// texts and the wheel.
#include <gtest/gtest.h>

#include "editor/GuiFader.h"
#include "editor/GuiImageOverlay.h"
#include "editor/GuiToggle.h"
#include "editor/GuiValueDisplay.h"
#include "editor/ReverbEditor.h"
#include "effect/ReverbEffect.h"
#include "gui/GuiFrame.h"
#include "host/ModuleHandle.h"
#include "platform/Desktop.h"
#include "platform/Module.h"

namespace {

// The index is the fader's place from left to right and the value is its parameter: place i owns
// children 2i (fader) and 2i + 1 (value box). Place 6 holds parameter 10, for example, at children
// 12 and 13. Parameter 6 is absent because the toggle at child 22 carries it.
constexpr int32_t faderParameters[] = {0, 1, 2, 3, 4, 5, 10, 11, 7, 8, 9};
// Anything of this program: its address names the module the bitmaps are registered under.
const int inThisProgram = 0;

class ReverbEditorInProcess : public ::testing::Test {
protected:
    void SetUp() override {
        DesktopReset();
        DesktopSetClockMode(DESKTOP_CLOCK_VIRTUAL, 5000);
        // The bitmaps are registered under this program's own handle.
        moduleHandle = PlatformModuleFromAddress(&inThisProgram);
        window = DesktopCreateHostWindow(0, 0, 479, 292, "host");
        editor = dynamic_cast<ReverbEditor*>(effect.editorObject());
        ASSERT_NE(editor, nullptr);
        ASSERT_EQ(editor->open(window), 1);
        frame = editor->openFrame();
        ASSERT_NE(frame, nullptr);
        // The first paint has to be finished here, because the tests read marked() as the marks
        // made since SetUp.
        DesktopPumpMessages();
        editor->idle();
    }
    void TearDown() override {
        // The fixture's effect member is destroyed only after TearDown, so the editor closes while
        // its effect and the desktop still exist.
        editor->close();
        DesktopReset();
    }
    // Gives null for a child that is not a GuiControl, so callers check the result of their own
    // cast.
    GuiControl* child(int32_t i) const { return dynamic_cast<GuiControl*>(frame->childAt(i)); }
    static bool sameRect(const GuiRect& a, const GuiRect& b) {
        return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
    }
    // Which children would the next idle repaint?
    std::vector<int32_t> marked() const {
        // The indices come out in ascending order, and a list compared with this one must be built
        // in the same order.
        std::vector<int32_t> out;
        for (int32_t i = 0; i < frame->childTotal(); ++i)
            if (frame->childAt(i)->needsPaint()) out.push_back(i);
        return out;
    }

    ReverbEffect effect{nullptr};
    ReverbEditor* editor = nullptr;
    GuiFrame* frame = nullptr;
    HWND window = nullptr;
};

TEST_F(ReverbEditorInProcess, TwentyFourChildrenInTheLayoutsOrder) {
    ASSERT_EQ(frame->childTotal(), 24);
    EXPECT_TRUE(sameRect(frame->viewBounds(), GuiRect{0, 0, 479, 292}));
    for (int32_t i = 0; i < 11; ++i) {
        SCOPED_TRACE(i);
        // Faders are 36 wide on a pitch of 40, so place 4 spans 180 to 216.
        const int32_t x = 20 + 40 * i;
        auto* fader = dynamic_cast<GuiFader*>(child(2 * i));
        auto* display = dynamic_cast<GuiValueDisplay*>(child(2 * i + 1));
        ASSERT_NE(fader, nullptr);
        ASSERT_NE(display, nullptr);
        EXPECT_TRUE(sameRect(fader->viewBounds(), GuiRect{x, 20, x + 36, 205}));
        EXPECT_EQ(fader->tag, faderParameters[i]);
        EXPECT_EQ(fader->observer, editor);
        EXPECT_FALSE(fader->grabAnywhere());
        EXPECT_TRUE(sameRect(display->viewBounds(), GuiRect{x, 204, x + 36, 218}));
        EXPECT_EQ(display->tag, -1);
        EXPECT_EQ(display->observer, nullptr);
    }
    auto* gate = dynamic_cast<GuiToggle*>(child(22));
    ASSERT_NE(gate, nullptr);
    EXPECT_TRUE(sameRect(gate->viewBounds(), GuiRect{377, 249, 409, 267}));
    EXPECT_EQ(gate->tag, 6);
    auto* diagram = dynamic_cast<GuiImageOverlay*>(child(23));
    ASSERT_NE(diagram, nullptr);
    EXPECT_TRUE(sameRect(diagram->viewBounds(), GuiRect{0, 230, 337, 280}));
    EXPECT_EQ(diagram->tag, -1);
    EXPECT_TRUE(diagram->isClickable());
    EXPECT_TRUE(marked().empty()) << "everything was painted by the idle after open";
}

TEST_F(ReverbEditorInProcess, AProgramChangeMarksOnlyTheControlsWhoseValueChanged) {
    // Program 3 differs from program 0 in some parameters only; the gate stays off in both.
    std::vector<int32_t> expected;
    float before[12];
    // The values have to be copied before selectProgram replaces them.
    for (int32_t p = 0; p < 12; ++p) before[p] = effect.parameterValue(p);
    effect.selectProgram(3);
    // Walking the places rather than the parameters keeps the expected indices ascending, and the
    // gate's 22 then follows the highest possible pair, 20 and 21.
    for (int32_t i = 0; i < 11; ++i)
        if (effect.parameterValue(faderParameters[i]) != before[faderParameters[i]])
            expected.insert(expected.end(), {2 * i, 2 * i + 1});
    if (effect.parameterValue(6) != before[6]) expected.push_back(22);
    ASSERT_FALSE(expected.empty());
    // If all eleven fader values differed there would be at least 22 entries, and the test could
    // no longer tell a selective repaint from a full one.
    ASSERT_LT(expected.size(), 22u);
    EXPECT_EQ(marked(), expected);
    editor->idle();
    EXPECT_TRUE(marked().empty());
}

TEST_F(ReverbEditorInProcess, ValueBoxTextIsTheValueTextAndTheUnitWhenThereIsOne) {
    char text[256];
    for (int32_t p = 0; p < 12; ++p) {
        SCOPED_TRACE(p);
        char value[256] = {}, unit[256] = {};
        effect.parameterText(p, value);
        effect.parameterUnit(p, unit);
        ParameterBinding binding{&effect, p};
        text[0] = '\0';
        // The expected text is built from the effect's own value, so 0.123 must not show up: the
        // binding decides what is written, not the number passed in.
        ReverbEditor::formatParameterText(0.123f, text, &binding);
        EXPECT_EQ(std::string(text),
                  unit[0] ? std::string(value) + " " + unit : std::string(value));
    }
    // Program 0's decay, as the user sees it.
    ParameterBinding decay{&effect, 4};
    ReverbEditor::formatParameterText(0.0f, text, &decay);
    EXPECT_STREQ(text, "2.33 s");
}

TEST_F(ReverbEditorInProcess, TheWheelStepsTheFaderUnderTheCursor) {
    effect.changeParameter(4, 0.5f);
    editor->idle();
    // Parameter 4 sits at place 4, whose left edge is 180; adding half the width of 36 puts the
    // cursor on the fader's middle.
    DesktopSetCursorPos(180 + 18, 100);
    EXPECT_TRUE(editor->wheel(1.0f));
    // One notch adds 0.1, and with shift held a notch moves a tenth of that, so 0.6 becomes 0.59
    // below.
    EXPECT_NEAR(effect.parameterValue(4), 0.6f, 1e-6f);
    DesktopSetKeyState(VK_SHIFT, TRUE);
    EXPECT_TRUE(editor->wheel(-1.0f));
    DesktopSetKeyState(VK_SHIFT, FALSE);
    EXPECT_NEAR(effect.parameterValue(4), 0.59f, 1e-6f);
    // Four notches from 0.59 give 0.99 and the fifth would pass 1, so the value stops at the
    // limit. That is why the check after it can be exact.
    for (int i = 0; i < 6; ++i) editor->wheel(1.0f);
    EXPECT_EQ(effect.parameterValue(4), 1.0f);
}

TEST_F(ReverbEditorInProcess, AParameterOutsideTheTableChangesNoControl) {
    // Twelve is the first index past the parameters 0 to 11. Minus one is also the tag of the
    // value boxes and the diagram, so it must not be matched to them.
    editor->parameterChanged(12, 0.7f);
    editor->parameterChanged(-1, 0.7f);
    EXPECT_TRUE(marked().empty());
}

}  // namespace
