// The two editor layers: their answers to the host, the idle and its refresh hook, the
// throttled idle service (alone, and in a drag, also across the tick count's wrap) and OLE.
#include "EditorFixture.h"
#include "editor/BasicEditor.h"
#include "editor/GuiFader.h"
#include "host/EffectOpcode.h"
#include "host/InterfaceConstants.h"
#include "platform/Ole.h"

namespace {

TEST(EditorLayers, AnswersOfTheBasicLayerAndOfTheBase) {
    TestEffect effect;
    EventLog log;
    auto* basic = new BasicEditor(effect);
    EXPECT_EQ(effect.editorObject(), basic);
    EXPECT_NE(effect.pluginDescriptor()->propertyFlags & flagEditor, 0u);
    EditorRect* rect = reinterpret_cast<EditorRect*>(&log);
    EXPECT_EQ(basic->getEditorRect(&rect), 0);
    EXPECT_EQ(rect, nullptr);
    KeyRecord key{'a', 65, 0};
    EXPECT_EQ(basic->keyDown(&key), -1);
    EXPECT_EQ(basic->keyUp(&key), -1);
    EXPECT_EQ(basic->setRotaryMode(2), 0);
    EXPECT_FALSE(basic->wheel(1.0f));
    EXPECT_EQ(basic->open(reinterpret_cast<void*>(0x40)), 0);
    delete basic;  // the effect's pointer goes with it
    effect.attachEditor(nullptr);

    auto* base = new TestEditor(effect, log);
    EXPECT_EQ(base->getEditorRect(&rect), 1);
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->bottom, 292);
    EXPECT_EQ(rect->right, 479);
    EXPECT_EQ(base->keyDown(&key), -1);
    EXPECT_EQ(base->keyUp(&key), -1);
    EXPECT_EQ(base->setRotaryMode(2), 1);
    // Closed: no frame, so no wheel and no repaint; idle runs only a pending refresh.
    EXPECT_FALSE(base->wheel(1.0f));
    base->repaintAll();
    base->idle();
    EXPECT_EQ(base->refreshes, 0);
    base->parameterChanged(99, 0.25f);
    base->idle();
    base->idle();
    EXPECT_EQ(base->refreshes, 1);
}

TEST(EditorLayers, OleIsInitialisedForTheEditorsLifetimeOnly) {
    const LONG before = DesktopOleInitializeCount();
    {
        TestEffect effect;
        EventLog log;
        new TestEditor(effect, log);
        EXPECT_EQ(DesktopOleInitializeCount(), before + 1);
    }
    EXPECT_EQ(DesktopOleInitializeCount(), before);
}

class ServiceIdle : public EditorTest {};

// elapsed: milliseconds since the last host idle when serviceIdle is called; input: what
// comes inputAfter milliseconds into the call's wait, if anything.
enum class Input { none, move, key };
struct ServiceIdleCase {
    uint32_t startTick;
    uint32_t elapsed;
    Input input;
    uint32_t inputAfter;
    uint32_t waits;
    bool callsHost;
};

TEST_F(ServiceIdle, WaitsForInputOrTheHostsNextIdleEvery50Ms) {
    const ServiceIdleCase cases[] = {
        {1000, 10, Input::none, 0, 40, true},
        {1000, 49, Input::none, 0, 1, true},
        {1000, 50, Input::none, 0, 0, true},
        {1000, 150, Input::none, 0, 0, true},
        // Input ends the wait, and the host's idle is not due yet.
        {1000, 10, Input::move, 15, 15, false},
        {1000, 10, Input::key, 5, 5, false},
        {1000, 10, Input::move, 39, 39, false},
        // Input at the moment the idle is due: the host idles.
        {1000, 10, Input::move, 40, 40, true},
        // The same around the wrap of the tick count: differences, not sums, decide.
        {0xFFFFFF00u, 10, Input::none, 0, 40, true},
        {0xFFFFFFD0u, 10, Input::none, 0, 40, true},
        {0xFFFFFFE0u, 10, Input::move, 25, 25, false},
        {0xFFFFFFF0u, 60, Input::none, 0, 0, true},
        {0xFFFFFFC0u, 150, Input::none, 0, 0, true},
    };
    for (const ServiceIdleCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "start " << c.startTick << " elapsed " << c.elapsed
                                        << " input after " << c.inputAfter);
        start(c.startTick);
        const uint32_t constructed = editor->lastHostIdleTick();
        EXPECT_EQ(constructed, c.startTick);
        DesktopAdvanceClock(c.elapsed);
        HWND window = editor->openFrame()->frameWindow();
        InvalidateRect(window, nullptr, FALSE);
        editor->requestRefresh();
        // Only paint messages are pumped: a click queued meanwhile waits for the host's loop.
        // The loop has looked at its queue since, so the click does not end the wait either.
        PostMessageA(window, WM_LBUTTONDOWN, 0, 0);
        MSG queued{};
        ASSERT_TRUE(PeekMessageA(&queued, nullptr, 0, 0, PM_NOREMOVE));
        if (c.input == Input::move) scheduleMove(c.inputAfter, 30, 100);
        if (c.input == Input::key) DesktopScheduleKey(c.inputAfter, VK_SHIFT, TRUE);
        const uint32_t before = GetTickCount();
        editor->serviceIdle();
        EXPECT_EQ(editor->refreshes, 1) << "every call runs idle";
        EXPECT_EQ(GetTickCount() - before, c.waits);
        EXPECT_EQ(testHost().idleTicks.size(), c.callsHost ? 1u : 0u);
        // One paint message is pumped exactly when the host is called.
        EXPECT_EQ(GetUpdateRect(window, nullptr, FALSE) == 0, c.callsHost);
        EXPECT_EQ(editor->lastHostIdleTick(), c.callsHost ? GetTickCount() : constructed);
        EXPECT_TRUE(PeekMessageA(&queued, window, WM_LBUTTONDOWN, WM_LBUTTONDOWN, PM_REMOVE));
        TearDown();
        log.clear();
        effectsDestroyed = 0;
    }
}

TEST_F(ServiceIdle, ANestedIdleFromInsideTheHostRequestReturnsAtOnce) {
    start(5000);
    editor->idle();  // the refresh that open asked for
    editor->refreshes = 0;
    DesktopAdvanceClock(200);
    int nestedRefreshes = -1;
    testHost().onIdle = [&] {
        editor->requestRefresh();
        effect->pluginDescriptor()->dispatchEntry(effect->pluginDescriptor(), opEditorIdle, 0, 0,
                                                  nullptr, 0.0f);
        nestedRefreshes = editor->refreshes;
    };
    editor->serviceIdle();
    ASSERT_EQ(testHost().idleTicks.size(), 1u);
    EXPECT_EQ(nestedRefreshes, 0);
    editor->idle();  // outside the request the pending refresh runs
    EXPECT_EQ(editor->refreshes, 1);
}

// A drag that lasts 400 ms of virtual time: the host idles at once, then every 50 ms.
class DragIdle : public EditorTest, public testing::WithParamInterface<uint32_t> {};

TEST_P(DragIdle, TheHostIdlesAtOnceThenEvery50Ms) {
    start(GetParam());
    auto* fader = editor->add(new GuiFader(GuiRect{20, 20, 56, 205}, editor, 4, 24, 171, nullptr,
                                           nullptr, GuiPoint{0, 0}, faderDragFromBottom));
    DesktopAdvanceClock(120);
    moveTo(30, 100);
    const uint32_t pressed = GetTickCount();
    pressAndPump(400);
    ASSERT_GE(testHost().idleTicks.size(), 7u);
    EXPECT_EQ(testHost().idleTicks[0], pressed);
    for (size_t i = 1; i < testHost().idleTicks.size(); ++i)
        EXPECT_EQ(testHost().idleTicks[i] - testHost().idleTicks[i - 1], 50u) << "call " << i;
    EXPECT_EQ(GetTickCount() - pressed, 400u);
    EXPECT_GT(fader->value(), 0.0f);
}

// A fader held for a virtual second: the loop sleeps until the host's next idle, a step every
// 50 ms and not every 4 ms, and each input wakes it once, whether the loop reads it (a move,
// Shift) or leaves its message queued (a right click).
TEST_F(ServiceIdle, AHeldDragWaitsForInputOrTheHostsNextIdle) {
    struct Scripted {
        uint32_t at;
        int key;  // 0: a move sideways
        bool down;
    };
    const struct {
        const char* what;
        std::vector<Scripted> input;
    } cases[] = {
        {"held still", {}},
        {"a move sideways", {{333, 0, false}}},
        {"Shift down and up", {{510, VK_SHIFT, true}, {530, VK_SHIFT, false}}},
        {"a right click", {{310, VK_RBUTTON, true}, {320, VK_RBUTTON, false}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        start(1000);
        editor->add(new GuiFader(GuiRect{20, 20, 56, 205}, editor, 4, 24, 171, nullptr, nullptr,
                                 GuiPoint{0, 0}, faderDragFromBottom));
        DesktopAdvanceClock(120);
        moveTo(30, 100);
        for (const Scripted& s : c.input) {
            if (s.key == 0)
                scheduleMove(s.at, 32, 100);
            else
                DesktopScheduleKey(s.at, s.key, s.down ? TRUE : FALSE);
        }
        pressAndPump(1000);
        // At once, then at 50, 100, ... 1000 ms, the last step seeing the release.
        EXPECT_EQ(testHost().idleTicks.size(), 21u);
        EXPECT_EQ(editor->serviceIdles, 21 + static_cast<int>(c.input.size()));
        TearDown();
        log.clear();
        effectsDestroyed = 0;
    }
}

// From 0xFFFFFF00 the drag crosses the wrap of the tick count.
INSTANTIATE_TEST_SUITE_P(Clock, DragIdle, testing::Values(1000u, 0xFFFFFF00u));

}  // namespace
