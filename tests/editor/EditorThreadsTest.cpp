// Parameter changes arrive on another thread while the user-interface thread repaints: values
// and the refresh flag are the only shared state, and the thread sanitizer stage runs this.
#include <atomic>
#include <thread>

#include "EditorFixture.h"
#include "editor/GuiFader.h"
#include "editor/GuiToggle.h"
#include "editor/GuiValueDisplay.h"

namespace {

class EditorThreads : public EditorTest {};

TEST_F(EditorThreads, ValuesSetFromAnotherThreadWhileIdlePaints) {
    start(1000);
    auto* fader = editor->add(new GuiFader(GuiRect{20, 20, 56, 205}, editor, 4, 24, 171, nullptr,
                                           nullptr, GuiPoint{0, 0}, faderDragFromBottom));
    auto* display = editor->add(new GuiValueDisplay(GuiRect{20, 204, 56, 218}, nullptr, 0));
    auto* toggle = editor->add(new GuiToggle(GuiRect{377, 249, 409, 267}, editor, 6, nullptr));
    std::atomic<bool> done{false};
    std::thread automation([&] {
        for (int i = 0; i < 3000; ++i) {
            const float v = static_cast<float>(i % 101) / 100.0f;
            fader->setValue(v);
            display->setValue(v);
            toggle->setValue(i % 2 == 0 ? 0.0f : 1.0f);
            editor->parameterChanged(i % 12, v);
        }
        done = true;
    });
    int idles = 0;
    while (!done.load() || idles < 10) {
        editor->idle();
        ++idles;
    }
    automation.join();
    // The last values set are what the next idle shows.
    editor->idle();
    EXPECT_FALSE(fader->needsPaint());
    EXPECT_FALSE(display->needsPaint());
    EXPECT_EQ(fader->value(), 2999 % 101 / 100.0f);
    EXPECT_GT(editor->refreshes, 0);
}

}  // namespace
