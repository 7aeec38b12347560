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

// elapsed: milliseconds since the last host idle when serviceIdle is called.
struct ServiceIdleCase {
    uint32_t startTick;
    uint32_t elapsed;
    bool sleeps;
    bool callsHost;
};

TEST_F(ServiceIdle, ThrottlesByTheTimeSinceTheLastHostIdle) {
    const ServiceIdleCase cases[] = {
        {1000, 10, true, false},
        {1000, 45, true, false},
        {1000, 46, true, true},
        {1000, 60, true, true},
        {1000, 99, true, true},
        {1000, 100, false, true},
        {1000, 150, false, true},
        // The same around the wrap of the tick count: differences, not sums, decide.
        {0xFFFFFF00u, 10, true, false},
        {0xFFFFFFD0u, 10, true, false},
        {0xFFFFFFF0u, 60, true, true},
        {0xFFFFFFC0u, 150, false, true},
    };
    for (const ServiceIdleCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "start " << c.startTick << " elapsed " << c.elapsed);
        start(c.startTick);
        const uint32_t constructed = editor->lastHostIdleTick();
        EXPECT_EQ(constructed, c.startTick);
        DesktopAdvanceClock(c.elapsed);
        HWND window = editor->openFrame()->frameWindow();
        InvalidateRect(window, nullptr, FALSE);
        editor->requestRefresh();
        // Only paint messages are pumped: a click queued meanwhile waits for the host's loop.
        PostMessageA(window, WM_LBUTTONDOWN, 0, 0);
        const uint32_t before = GetTickCount();
        editor->serviceIdle();
        EXPECT_EQ(editor->refreshes, 1) << "every call runs idle";
        EXPECT_EQ(GetTickCount() - before, c.sleeps ? 4u : 0u);
        EXPECT_EQ(testHost().idleTicks.size(), c.callsHost ? 1u : 0u);
        // One paint message is pumped exactly when the host is called.
        EXPECT_EQ(GetUpdateRect(window, nullptr, FALSE) == 0, c.callsHost);
        EXPECT_EQ(editor->lastHostIdleTick(), c.callsHost ? GetTickCount() : constructed);
        MSG queued{};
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

// A drag that lasts 400 ms of virtual time: the host idles at once, then every 52 ms.
class DragIdle : public EditorTest, public testing::WithParamInterface<uint32_t> {};

TEST_P(DragIdle, TheHostIdlesAtOnceThenEvery52Ms) {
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
        EXPECT_EQ(testHost().idleTicks[i] - testHost().idleTicks[i - 1], 52u) << "call " << i;
    EXPECT_EQ(GetTickCount() - pressed, 400u);
    EXPECT_GT(fader->value(), 0.0f);
}

// From 0xFFFFFF00 the drag crosses the wrap of the tick count.
INSTANTIATE_TEST_SUITE_P(Clock, DragIdle, testing::Values(1000u, 0xFFFFFF00u));

}  // namespace
