// The editor when none of its bitmaps can be loaded (this program carries no resources): it
// opens, repaints and closes without harm, and the diagram area, which has no picture to
// show, takes no clicks.
#include <gtest/gtest.h>

#include "editor/ReverbEditor.h"
#include "effect/ReverbEffect.h"
#include "gui/GuiFrame.h"
#include "platform/Desktop.h"

TEST(EditorWithoutBitmaps, DiagramAreaWithoutItsPictureDoesNothing) {
    DesktopReset();
    DesktopSetClockMode(DESKTOP_CLOCK_VIRTUAL, 5000);
    HWND window = DesktopCreateHostWindow(0, 0, 479, 292, "host");
    ReverbEffect effect(nullptr);
    auto* editor = dynamic_cast<ReverbEditor*>(effect.editorObject());
    ASSERT_NE(editor, nullptr);
    ASSERT_EQ(editor->open(window), 1);
    GuiFrame* frame = editor->openFrame();
    ASSERT_NE(frame, nullptr);
    ASSERT_EQ(frame->childTotal(), 24);
    // Shown, it would cover an empty rectangle and hide again only on a click at (0, 0).
    EXPECT_FALSE(frame->childAt(23)->isClickable());
    EXPECT_TRUE(frame->childAt(22)->isClickable());
    effect.changeParameter(4, 0.25f);
    editor->idle();
    editor->close();
    editor->close();
    DesktopReset();
}
