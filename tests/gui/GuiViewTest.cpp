// Views and the frame's child list: defaults, reference counts, growth, removal, the modal
// child and the routing of paints, clicks, drops and wheel turns.
#include <string>
#include <vector>

#include "GuiTestSupport.h"

using namespace guitest;
using Log = std::vector<std::string>;

// Checks reference counts, the child list and event routing on frames without a window or an
// editor, so calls go straight to the frame, often with a null canvas. Probes write name:event
// lines into a log, which tests usually clear before a step and then compare whole, so extra calls
// fail as well as missing ones. Adding a child hands the creator's reference to the frame, while a
// modal child stays the test's to release. The routing tests share one layout of three overlapping
// children.
class GuiViewTest : public GuiTest {};

TEST_F(GuiViewTest, DefaultsAndSettersOfAView) {
    auto* view = new GuiView(GuiRect{1, 2, 3, 4});
    EXPECT_EQ(view->referenceCount(), 1);
    // A new view starts marked, so its first refresh paints it without anyone asking.
    EXPECT_TRUE(view->needsPaint());
    EXPECT_TRUE(view->isClickable());
    EXPECT_FALSE(view->usesTransparentDrawing());
    EXPECT_EQ(view->frame(), nullptr);
    EXPECT_FALSE(view->acceptDrop(nullptr, 0, dropText, GuiPoint{}));
    EXPECT_FALSE(view->turnWheel(nullptr, GuiPoint{}, 1.0f));
    EXPECT_TRUE(view->attachedTo(nullptr));
    EXPECT_TRUE(view->detachedFrom(nullptr));
    GuiRect hit;
    // The caller's rectangle is filled in and returned by reference. Until it is set separately,
    // the hit area equals the bounds given at construction.
    EXPECT_EQ(&view->hitArea(hit), &hit);
    EXPECT_EQ(hit.right, 3);

    // Clears the initial mark, so the mark seen next can only come from setBounds.
    view->markNeedsPaint(false);
    view->setBounds(GuiRect{10, 20, 30, 40});
    EXPECT_TRUE(view->needsPaint());  // moving marks it
    EXPECT_EQ(view->viewBounds().left, 10);
    view->hitArea(hit);
    // Whoever moves a view must set its hit area too, or clicks keep going to the old place.
    EXPECT_EQ(hit.left, 1);  // but keeps its hit area
    view->setHitArea(GuiRect{5, 6, 7, 8});
    EXPECT_EQ(view->hitArea(hit).bottom, 8);
    view->setClickable(false);
    view->setTransparentDrawing(true);
    EXPECT_FALSE(view->isClickable());
    EXPECT_TRUE(view->usesTransparentDrawing());

    // paintIfDirty paints only when marked and clears the mark.
    Log log;
    auto* probe = new ProbeView(GuiRect{0, 0, 5, 5}, "p", &log);
    // The first call paints and clears the initial mark, so the second does nothing. The probe
    // counts a paint even when the canvas is null.
    probe->paintIfDirty(nullptr);
    probe->paintIfDirty(nullptr);
    EXPECT_EQ(probe->paints, 1);
    EXPECT_FALSE(probe->needsPaint());

    bool destroyed = false;
    probe->destroyed = &destroyed;
    // The count goes from 1 to 2, back to 1 and then to 0, and only the last step destroys the
    // view.
    probe->retain();
    probe->release();
    EXPECT_FALSE(destroyed);
    probe->release();
    EXPECT_TRUE(destroyed);
    view->release();
}

TEST_F(GuiViewTest, ChildListGrowsByTenAndRemovesInPlace) {
    GuiFrame frame(GuiRect{0, 0, 100, 100}, nullptr, nullptr);
    Log log;
    EXPECT_EQ(frame.childSlots(), 0);
    std::vector<ProbeView*> views;
    // Eleven views cross one growth step: the first makes room for 10, the eleventh raises that to
    // 20.
    for (int i = 0; i < 11; ++i) {
        views.push_back(new ProbeView(GuiRect{0, 0, 1, 1}, "v" + std::to_string(i), &log));
        ASSERT_TRUE(frame.addChild(views.back()));
        EXPECT_EQ(frame.childSlots(), i < 10 ? 10 : 20);
        EXPECT_EQ(views.back()->frame(), &frame);
    }
    EXPECT_EQ(log.front(), "v0:attached");
    EXPECT_EQ(frame.childTotal(), 11);

    // removeChild without release keeps the view's count and its owner field.
    ProbeView* x = views[5];
    log.clear();
    // With false the view leaves the list but its reference is not dropped. It passes to the
    // caller, who releases x further down.
    EXPECT_TRUE(frame.removeChild(x, false));
    EXPECT_EQ(log, Log{"v5:detached"});
    EXPECT_EQ(frame.childTotal(), 10);
    EXPECT_FALSE(frame.hasChild(x));
    // The views behind the gap move down by one: index 4 still holds v4, while index 5 now holds
    // v6.
    EXPECT_EQ(frame.childAt(4), views[4]);
    EXPECT_EQ(frame.childAt(5), views[6]);
    EXPECT_EQ(x->referenceCount(), 1);
    // The owner field outlives the removal, so it does not tell whether a view is still a child;
    // hasChild does.
    EXPECT_EQ(x->frame(), &frame);
    // Not in the list: nothing changes, still true.
    EXPECT_TRUE(frame.removeChild(x, true));
    EXPECT_EQ(frame.childTotal(), 10);
    // Although release was asked for, a view that is not in the list keeps its count. Releasing it
    // here would have destroyed x.
    EXPECT_EQ(x->referenceCount(), 1);

    // With release: the frame's reference goes.
    bool destroyed = false;
    views[0]->destroyed = &destroyed;
    // The extra reference keeps the view alive through the removal, so its count can still be read
    // afterwards.
    views[0]->retain();
    EXPECT_TRUE(frame.removeChild(views[0], true));
    EXPECT_EQ(views[0]->referenceCount(), 1);
    views[0]->release();
    EXPECT_TRUE(destroyed);
    x->release();

    EXPECT_TRUE(frame.removeAllChildren(true));
    EXPECT_EQ(frame.childTotal(), 0);
    // The storage goes along with the children, and removing from an already empty list still
    // succeeds.
    EXPECT_EQ(frame.childSlots(), 0);
    EXPECT_TRUE(frame.removeAllChildren(true));
}

TEST_F(GuiViewTest, FrameDestructionReleasesEachChildOnce) {
    Log log;
    auto* kept = new ProbeView(GuiRect{0, 0, 1, 1}, "kept", &log);
    bool goneDestroyed = false;
    auto* gone = new ProbeView(GuiRect{0, 0, 1, 1}, "gone", &log);
    gone->destroyed = &goneDestroyed;
    {
        GuiFrame frame(GuiRect{0, 0, 10, 10}, nullptr, nullptr);
        frame.addChild(kept);
        frame.addChild(gone);
        // Raises the count to 2, so the frame's single release leaves the test's reference. The
        // other view has only the frame's and is destroyed.
        kept->retain();
    }
    EXPECT_TRUE(goneDestroyed);
    EXPECT_EQ(kept->referenceCount(), 1);
    // A child is told of its detachment when the frame goes, and the one added last is the last to
    // be told.
    EXPECT_EQ(log.back(), "gone:detached");
    kept->release();
}

TEST_F(GuiViewTest, ModalChildIsSetOnlyOverNone) {
    GuiFrame frame(GuiRect{0, 0, 100, 100}, nullptr, nullptr);
    Log log;
    auto* a = new ProbeView(GuiRect{0, 0, 10, 10}, "A", &log);
    auto* b = new ProbeView(GuiRect{0, 0, 10, 10}, "B", &log);
    EXPECT_TRUE(frame.setModalChild(a));
    // The refused view is not attached either: the log below holds only one B:attached, from the
    // later call that succeeds.
    EXPECT_FALSE(frame.setModalChild(b));
    EXPECT_EQ(frame.currentModalChild(), a);
    // Null takes the current modal child off, which has to happen before another can be set.
    EXPECT_TRUE(frame.setModalChild(nullptr));
    EXPECT_TRUE(frame.setModalChild(b));
    EXPECT_EQ(log, (Log{"A:attached", "A:detached", "B:attached"}));
    EXPECT_EQ(a->referenceCount(), 1);  // neither retained nor released
    frame.setModalChild(nullptr);
    a->release();
    b->release();
}

// Two overlapping children A (added first) and B, plus a non-clickable C on top of both.
class GuiRoutingTest : public GuiViewTest {
protected:
    void SetUp() override {
        GuiViewTest::SetUp();
        // A and B share the square from 30 to 50, B and C the one from 60 to 70; A and C do not
        // meet.
        a = new ProbeView(GuiRect{10, 10, 50, 50}, "A", &log);
        b = new ProbeView(GuiRect{30, 30, 70, 70}, "B", &log);
        c = new ProbeView(GuiRect{60, 60, 90, 90}, "C", &log);
        c->setClickable(false);
        for (GuiView* v :
             {static_cast<GuiView*>(a), static_cast<GuiView*>(b), static_cast<GuiView*>(c)})
            frame.addChild(v);
        // Drops the three attached entries, so tests start with an empty log.
        log.clear();
    }
    Log clickAt(GuiPoint p) {
        log.clear();
        frame.onMouseDown(nullptr, p);
        return log;
    }
    Log dropAt(GuiPoint p, bool* taken) {
        log.clear();
        *taken = frame.acceptDrop(nullptr, 0, dropText, p);
        return log;
    }

    // Declared before the frame and so destroyed after it. The children log their detachment while
    // the frame is destroyed and need the log to exist then.
    Log log;
    GuiFrame frame{GuiRect{0, 0, 100, 100}, nullptr, nullptr};
    ProbeView* a = nullptr;
    ProbeView* b = nullptr;
    ProbeView* c = nullptr;
};

TEST_F(GuiRoutingTest, ClicksReachTheTopmostClickableChildUnderThePoint) {
    struct Case {
        GuiPoint p;
        Log expected;
    };
    // Two corners lie in more than one child: (50, 50) is also in B, which wins over A, and (70,
    // 70) is also in C, which is passed over for B because it takes no clicks.
    const Case cases[] = {
        {{40, 40}, {"B:click"}},  // overlap: the later child only
        {{20, 20}, {"A:click"}}, {{50, 50}, {"B:click"}}, {{10, 10}, {"A:click"}},  // edges count
        {{70, 70}, {"B:click"}},  // right and bottom edges too
        {{80, 80}, {}},           // C is not clickable
        {{95, 5}, {}},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(clickAt(k.p), k.expected) << k.p.x << "," << k.p.y;
        // Nobody was hit, so there is no probe whose point could be checked.
        if (k.expected.empty()) continue;
        const ProbeView* hit = k.expected[0][0] == 'A' ? a : b;
        EXPECT_EQ(hit->lastPoint.x, k.p.x);
        EXPECT_EQ(hit->lastPoint.y, k.p.y);
    }
}

TEST_F(GuiRoutingTest, DropsAreOfferedTopFirstUntilOneTakesThem) {
    bool taken = true;
    // Unlike a click, a refused drop goes on to the next child below, so both are asked from the
    // top down.
    EXPECT_EQ(dropAt({40, 40}, &taken), (Log{"B:drop", "A:drop"}));
    EXPECT_FALSE(taken);
    b->acceptsDrops = true;
    EXPECT_EQ(dropAt({40, 40}, &taken), Log{"B:drop"});
    EXPECT_TRUE(taken);
    c->acceptsDrops = true;
    EXPECT_EQ(dropAt({80, 80}, &taken), Log{});  // not clickable: never offered
    EXPECT_FALSE(taken);
    // While a modal child is set no drop is offered at all, neither to B, which would take it, nor
    // to the modal child A under the point.
    EXPECT_TRUE(frame.setModalChild(a));
    EXPECT_EQ(dropAt({40, 40}, &taken), Log{});
    EXPECT_FALSE(taken);
    frame.setModalChild(nullptr);
}

TEST_F(GuiRoutingTest, ModalChildTakesClicksInsideItAndDropsOthers) {
    auto* modal = new ProbeView(GuiRect{0, 0, 20, 20}, "M", &log);
    ASSERT_TRUE(frame.setModalChild(modal));
    // The point is the modal child's corner and also lies in A, which gets nothing.
    EXPECT_EQ(clickAt({20, 20}), Log{"M:click"});
    // B lies here and would take the click, but outside the modal child the click is lost.
    EXPECT_EQ(clickAt({40, 40}), Log{});
    frame.setModalChild(nullptr);
    EXPECT_EQ(clickAt({40, 40}), Log{"B:click"});
    modal->release();
}

TEST_F(GuiRoutingTest, FullPaintKeepsMarksAndTheRefreshClearsThem) {
    auto* modal = new ProbeView(GuiRect{0, 0, 5, 5}, "M", &log);
    // A is painted by the full paint all the same and stays unmarked, so that paint neither reads
    // marks nor changes them.
    a->markNeedsPaint(false);
    frame.paint(nullptr);
    EXPECT_EQ(log, (Log{"A:paint", "B:paint", "C:paint"}));
    EXPECT_FALSE(a->needsPaint());
    EXPECT_TRUE(b->needsPaint());
    EXPECT_TRUE(c->needsPaint());

    log.clear();
    frame.paintIfDirty(nullptr);
    EXPECT_EQ(log, (Log{"A:paint", "B:paint", "C:paint"})) << "the frame's own mark: a full paint";
    EXPECT_FALSE(frame.needsPaint());
    log.clear();
    frame.paintIfDirty(nullptr);
    // The frame's own mark is used up, so only the children still marked are painted; A has had
    // none since the start.
    EXPECT_EQ(log, (Log{"B:paint", "C:paint"}));
    EXPECT_FALSE(b->needsPaint());
    log.clear();
    frame.paintIfDirty(nullptr);
    EXPECT_EQ(log, Log{});

    // With a modal child the refresh paints it alone; the full paint puts it on top.
    frame.setModalChild(modal);
    // A is marked but must not be painted while the modal child is there.
    a->markNeedsPaint(true);
    log.clear();
    frame.paintIfDirty(nullptr);
    EXPECT_EQ(log, Log{"M:paint"});
    log.clear();
    frame.paint(nullptr);
    EXPECT_EQ(log, (Log{"A:paint", "B:paint", "C:paint", "M:paint"}));
    frame.setModalChild(nullptr);
    modal->release();
}

// A refresh paints a marked child and then every later child that overlaps what it painted,
// as the full paint layers them; children apart from the painted ones are left alone.
TEST_F(GuiRoutingTest, RefreshRepaintsTheLaterChildrenOverlappingAPaintedOne) {
    struct Case {
        const char* marked;
        Log expected;
    };
    // A and C do not touch, but painting A brings in B, and the repainted B brings in C. Starting
    // from B leaves A alone, since only later children follow.
    const Case cases[] = {
        {"A", {"A:paint", "B:paint", "C:paint"}},  // B lies over A, C over B
        {"B", {"B:paint", "C:paint"}},
        {"C", {"C:paint"}},
        {"AC", {"A:paint", "B:paint", "C:paint"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.marked);
        // A frame still carrying its own mark would turn the measured refresh into a full paint,
        // so that mark must be gone first. Each child's mark is then set or cleared by the loop
        // below.
        frame.paintIfDirty(nullptr);  // clears every mark
        for (ProbeView* v : {a, b, c})
            v->markNeedsPaint(std::string(k.marked).find(v->name[0]) != std::string::npos);
        log.clear();
        frame.paintIfDirty(nullptr);
        EXPECT_EQ(log, k.expected);
        // Children painted only because of an overlap must end up unmarked too, or the next
        // refresh would paint them again.
        for (ProbeView* v : {a, b, c}) EXPECT_FALSE(v->needsPaint()) << v->name;
    }
    // Children that only touch along an edge do not overlap.
    EXPECT_FALSE((GuiRect{0, 0, 10, 10}.overlaps(GuiRect{10, 0, 20, 10})));
    // Here the edges do not count, whereas a click on a child's right or bottom edge still hits
    // it.
    EXPECT_FALSE((GuiRect{0, 0, 10, 10}.overlaps(GuiRect{0, 10, 10, 20})));
    // The first rectangle ends at 205 and the second starts at 204, so a single shared row is
    // enough.
    EXPECT_TRUE((GuiRect{0, 20, 36, 205}.overlaps(GuiRect{0, 204, 36, 218})));
}
