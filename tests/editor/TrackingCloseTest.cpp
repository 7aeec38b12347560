// A host that closes the editor, destroys the effect, or both, from the idle request that a
// fader's drag loop sends: the loop ends, the edit end still reaches the host once, and what
// the host asked for happens after the loop has unwound (the sanitizer stage watches that no
// freed memory is touched on the way).
#include <algorithm>

#include "EditorFixture.h"
#include "editor/GuiFader.h"
#include "host/EffectOpcode.h"
#include "platform/Ole.h"

namespace {

class TrackingClose : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        oleBefore = DesktopOleInitializeCount();
        start(1000);
        DesktopAdvanceClock(120);
        auto* f = editor->add(new GuiFader(GuiRect{20, 20, 56, 205}, editor, 4, 24, 171, nullptr,
                                           nullptr, GuiPoint{0, 0}, faderDragFromBottom));
        f->setValue(0.5f);
        idleOnce();
        moveTo(30, 100);
        scheduleMove(30, 30, 60);
    }
    // Sends an operation through the descriptor, as the host does.
    int32_t hostSends(int32_t opcode) {
        PluginDescriptor* d = effect->pluginDescriptor();
        return d->dispatchEntry(d, opcode, 0, 0, nullptr, 0.0f);
    }
    // The host's requests from the idle at the given call (0 the first).
    void atIdle(size_t call, std::vector<int32_t> opcodes) {
        testHost().onIdle = [this, call, opcodes] {
            if (testHost().idleTicks.size() != call + 1) return;
            for (int32_t op : opcodes) {
                answers.push_back(hostSends(op));
                log.push_back("sent " + std::to_string(op));
            }
            destroyedInsideIdle = effectsDestroyed;
        };
    }
    size_t countOf(const std::string& e) const { return std::count(log.begin(), log.end(), e); }
    // Where in the log an entry is, or -1.
    long indexOf(const std::string& e) const {
        auto it = std::find(log.begin(), log.end(), e);
        return it == log.end() ? -1 : it - log.begin();
    }

    LONG oleBefore = 0;
    int destroyedInsideIdle = -1;
    std::vector<int32_t> answers;
};

TEST_F(TrackingClose, EditorClosedFromTheIdleRequestClosesAfterTheLoop) {
    atIdle(1, {opEditorClose});
    pressAndPump(400);
    EXPECT_EQ(editor->closes, 1);
    EXPECT_EQ(editor->openFrame(), nullptr);
    EXPECT_EQ(countOf("start 4"), 1u);
    EXPECT_EQ(countOf("end 4"), 1u);
    EXPECT_LT(indexOf("sent 15"), indexOf("end 4"));
    EXPECT_EQ(testHost().idleTicks.size(), 2u) << "the loop ended at once";
    // The editor stays usable: it opens again and drags again.
    EXPECT_EQ(editor->open(hostWindow), 1);
    DesktopPumpMessages();
    EXPECT_NE(editor->openFrame(), nullptr);
}

TEST_F(TrackingClose, EffectDestroyedFromTheIdleRequestGoesAfterTheLoop) {
    atIdle(0, {opClose});
    pressAndPump(400);
    EXPECT_EQ(answers, std::vector<int32_t>{1});
    EXPECT_EQ(destroyedInsideIdle, 0) << "nothing is freed under the running loop";
    EXPECT_EQ(effectsDestroyed, 1);
    EXPECT_EQ(countOf("end 4"), 1u);
    EXPECT_EQ(DesktopOleInitializeCount(), oleBefore);
}

TEST_F(TrackingClose, CloseThenDestroyFromOneIdleRequest) {
    atIdle(2, {opEditorClose, opClose});
    pressAndPump(400);
    EXPECT_EQ(destroyedInsideIdle, 0);
    EXPECT_EQ(effectsDestroyed, 1);
    EXPECT_EQ(countOf("end 4"), 1u);
    EXPECT_EQ(DesktopOleInitializeCount(), oleBefore);
}

}  // namespace

namespace {

TEST_F(TrackingClose, OutsideALoopTheIdleServiceItselfIsSafeFromADestruction) {
    atIdle(0, {opEditorClose, opClose});
    editor->serviceIdle();
    EXPECT_EQ(destroyedInsideIdle, 0);
    EXPECT_EQ(effectsDestroyed, 1);
}

}  // namespace
