// The frame's drop target: cursor feedback, text and file lists delivered to the views with
// shortcuts resolved, hostile data objects, and the target's lifetime beside its frame's.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "GuiDropTestSupport.h"
#include "GuiTestSupport.h"
#include "gui/GuiDropTarget.h"

using namespace guitest;
using namespace droptest;

namespace {

std::string makeTempDir() {
    // A writable array and not a pointer to a literal, because mkdtemp replaces the X characters
    // in place.
    char pattern[] = "/tmp/lrm-guidrop-XXXXXX";
    return mkdtemp(pattern) != nullptr ? pattern : "";
}

// Returns nothing because ASSERT_NE can only be used in a void function. A failure there leaves
// this helper but not its caller, which carries on.
void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    // An empty vector may have a null data pointer, so the write is skipped. The file has already
    // been created by fopen and stays empty.
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

}  // namespace

// Gives each test a frame that fills a host window at screen point (300, 200), with two
// overlapping views. Lower covers the whole frame and accepts drops; upper covers x from 50 to 100
// and declines. The frame owns the views, and both write to the same log.
class GuiDropTargetTest : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        // Has to come before the frame is made, because the frame registers its drop target and
        // OLE accepts registrations only on a thread where it has been initialised.
        OleInitialize(nullptr);
        dir = makeTempDir();
        ASSERT_FALSE(dir.empty());
        host = DesktopCreateHostWindow(300, 200, 200, 100, "host");
        frame = new GuiFrame(GuiRect{0, 0, 200, 100}, host, nullptr);
        lower = new ProbeView(GuiRect{0, 0, 200, 100}, "lower", &log);
        lower->acceptsDrops = true;
        // Added after lower, so it is the first to be asked where the two overlap.
        upper = new ProbeView(GuiRect{50, 0, 100, 100}, "upper", &log);
        frame->addChild(lower);
        frame->addChild(upper);
        // Lets messages left from building the windows run now. Whatever they make the views log
        // is cleared next, so a test sees only its own entries.
        DesktopPumpMessages();
        log.clear();
    }
    void TearDown() override {
        // The frame goes before OleUninitialize, since its drop target's registration ends with
        // it. Tests that delete the frame themselves set the pointer to null, which makes this a
        // no-op.
        delete frame;
        OleUninitialize();
        // Removal is recursive because tests leave files here and one of them builds nested
        // directories.
        std::string command = "rm -rf '" + dir + "'";
        std::system(command.c_str());
        GuiTest::TearDown();
    }
    // Adds no reference, so the result must not be released by the caller and is good only while
    // the frame's window exists, unless the caller takes a reference of its own.
    IDropTarget* target() { return DesktopDropTargetOf(frame->frameWindow()); }
    // Drags the data onto client point (x, y) of the frame and drops it there.
    DesktopDragResult dropAt(IDataObject* data, LONG x, LONG y, DWORD keys = MK_LBUTTON) {
        // The drag starts at screen point (10, 10), outside the host window, and then jumps to the
        // drop point, so the frame is entered right where the drop happens.
        const POINT path[] = {{10, 10}, {300 + x, 200 + y}};
        DesktopDragResult r{};
        EXPECT_EQ(
            DesktopDragAndDrop(data, path, 2, keys, DROPEFFECT_COPY | DROPEFFECT_MOVE, TRUE, &r),
            S_OK);
        return r;
    }
    // Calls Drop on the target itself, with the cursor at client point (x, y).
    DWORD dropDirectly(IDataObject* data, LONG x = 20, LONG y = 30) {
        // The point handed to Drop below is the screen's corner, far from the host window, so it
        // is the cursor position set here that places the drop.
        DesktopSetCursorPos(300 + x, 200 + y);
        // Starts as the mask of allowed effects. A target that wrote no answer would leave both
        // bits set, which matches neither of the results the tests expect.
        DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
        EXPECT_EQ(target()->Drop(data, MK_LBUTTON, POINTL{0, 0}, &effect), S_OK);
        return effect;
    }
    std::string file(const std::string& name, const std::vector<uint8_t>& bytes = {1}) {
        const std::string path = dir + "/" + name;
        writeFile(path, bytes);
        return path;
    }

    std::string dir;
    HWND host = nullptr;
    GuiFrame* frame = nullptr;
    ProbeView* lower = nullptr;
    ProbeView* upper = nullptr;
    // Shared by the views in call order, so it also shows which view was asked first.
    std::vector<std::string> log;
};

TEST_F(GuiDropTargetTest, CursorFeedbackFollowsTheFormatsAndTheControlKey) {
    const LPCSTR files[] = {"/tmp/a.wav"};
    struct Case {
        const char* name;
        LPCSTR text;
        // A null text or a null list means that the data object does not offer that format.
        const LPCSTR* files;
        DWORD keys;
        DWORD effect;
    };
    // Ctrl turns a move into a copy, but only for a format the target knows: with neither format
    // the answer is no effect, even with Ctrl held.
    const Case cases[] = {
        {"files", nullptr, files, MK_LBUTTON, DROPEFFECT_MOVE},
        {"files with Ctrl", nullptr, files, MK_LBUTTON | MK_CONTROL, DROPEFFECT_COPY},
        {"text", "abc", nullptr, MK_LBUTTON, DROPEFFECT_MOVE},
        {"text with Ctrl", "abc", nullptr, MK_LBUTTON | MK_CONTROL, DROPEFFECT_COPY},
        {"neither format", nullptr, nullptr, MK_LBUTTON | MK_CONTROL, DROPEFFECT_NONE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IDataObject* data = DesktopCreateDataObject(c.text, c.files, c.files ? 1 : 0, FALSE);
        // Both points are inside the frame, so the first brings a DragEnter and the second a
        // DragOver, and both answers can be compared.
        const POINT path[] = {{300 + 20, 200 + 20}, {300 + 30, 200 + 40}};
        DesktopDragResult r{};
        DesktopDragAndDrop(data, path, 2, c.keys, DROPEFFECT_COPY | DROPEFFECT_MOVE, FALSE, &r);
        EXPECT_EQ(r.target, frame->frameWindow());
        EXPECT_EQ(r.enterEffect, c.effect);
        EXPECT_EQ(r.lastEffect, c.effect);
        // The drag ends without a drop, so the target must be told once that it has left.
        EXPECT_EQ(r.leaveCalls, 1);
        data->Release();
    }
    // DragLeave and Drop keep the answer of the last DragEnter; only the next DragEnter decides
    // afresh.
    IDataObject* text = DesktopCreateDataObject("abc", nullptr, 0, FALSE);
    DWORD effect = DROPEFFECT_NONE;
    target()->DragEnter(text, 0, POINTL{0, 0}, &effect);
    target()->DragLeave();
    // Reset before each call, so that the expected value can only have been written by DragOver
    // itself.
    effect = DROPEFFECT_NONE;
    target()->DragOver(MK_CONTROL, POINTL{0, 0}, &effect);
    EXPECT_EQ(effect, DROPEFFECT_COPY) << "after DragLeave";
    EXPECT_EQ(dropDirectly(text), DROPEFFECT_COPY);
    effect = DROPEFFECT_NONE;
    target()->DragOver(0, POINTL{0, 0}, &effect);
    EXPECT_EQ(effect, DROPEFFECT_MOVE) << "after Drop";
    text->Release();

    // No data object at all.
    effect = DROPEFFECT_COPY;
    EXPECT_EQ(target()->DragEnter(nullptr, MK_CONTROL, POINTL{0, 0}, &effect), S_OK);
    EXPECT_EQ(effect, DROPEFFECT_NONE);
    effect = DROPEFFECT_COPY;
    // The refused DragEnter has replaced the earlier acceptance, so DragOver must refuse as well,
    // even with Ctrl.
    target()->DragOver(MK_CONTROL, POINTL{0, 0}, &effect);
    EXPECT_EQ(effect, DROPEFFECT_NONE);
}

TEST_F(GuiDropTargetTest, TextIsDeliveredWithTheBlockSizeAndTheCursorPoint) {
    const LPCSTR files[] = {"/tmp/a.wav"};
    IDataObject* both = DesktopCreateDataObject("abc", files, 1, FALSE);
    const DesktopDragResult r = dropAt(both, 20, 30);
    both->Release();
    EXPECT_TRUE(r.dropped);
    // The drag ran without Ctrl, for which the cursor feedback is a move, yet the drop itself
    // answers copy.
    EXPECT_EQ(r.dropEffect, DROPEFFECT_COPY);
    ASSERT_EQ(log, std::vector<std::string>{"lower:drop"});
    EXPECT_EQ(lower->dropKind, dropText);  // text is preferred
    // The count is the size of the memory block and not the length of the text. Three letters and
    // the terminator need 4 bytes, and the allocator may round the block up.
    EXPECT_GE(lower->dropCount, 4);
    EXPECT_EQ(lower->dropItems, std::vector<std::string>{"abc"});
    EXPECT_EQ(lower->lastPoint.x, 20);
    EXPECT_EQ(lower->lastPoint.y, 30);
}

TEST_F(GuiDropTargetTest, FilesArriveWithShortcutsReplacedByTheirTargets) {
    const std::string wav = file("take.wav");
    const std::string target = file("target.aif");
    // The extension in capitals checks that shortcuts are recognised whatever the case of their
    // ending.
    const std::string shortcut = file("Song.LNK", shortcutBytes(target));
    // The target does not exist, so the shortcut's own path must be delivered instead.
    const std::string broken = file("broken.lnk", shortcutBytes(dir + "/no-such-file.wav"));
    // Holds the bytes of a working shortcut, but its name ends in .txt. The ending decides, so it
    // is passed on unresolved.
    const std::string notShortcut = file("x.lnk.txt", shortcutBytes(target));
    const std::string noDot = file("README", {});
    const std::vector<std::string> names = {wav, shortcut, noDot, broken, notShortcut};
    std::vector<LPCSTR> list;
    // The list only borrows the characters of the strings in names, which must stay unchanged as
    // long as the list is used.
    for (const std::string& n : names) list.push_back(n.c_str());

    IDataObject* three = DesktopCreateDataObject(nullptr, list.data(), 3, FALSE);
    DesktopDragResult r = dropAt(three, 70, 60);  // over both views: upper declines first
    three->Release();
    EXPECT_EQ(r.dropEffect, DROPEFFECT_COPY);
    EXPECT_EQ(log, (std::vector<std::string>{"upper:drop", "lower:drop"}));
    EXPECT_EQ(lower->dropKind, dropFileNames);
    EXPECT_EQ(lower->dropCount, 3);
    EXPECT_EQ(lower->dropItems, (std::vector<std::string>{wav, target, noDot}));
    EXPECT_EQ(lower->lastPoint.x, 70);
    EXPECT_EQ(lower->lastPoint.y, 60);

    // The remaining two names, broken and notShortcut, both of which must arrive as they were
    // given.
    IDataObject* others = DesktopCreateDataObject(nullptr, list.data() + 3, 2, TRUE);
    r = dropAt(others, 10, 10);
    others->Release();
    EXPECT_EQ(lower->dropItems, (std::vector<std::string>{broken, notShortcut}));

    // Delivered to the frame but taken by no view: still a copy, so the source keeps its data.
    lower->acceptsDrops = false;
    IDataObject* again = DesktopCreateDataObject(nullptr, list.data(), 1, FALSE);
    r = dropAt(again, 10, 10);
    again->Release();
    EXPECT_EQ(r.dropEffect, DROPEFFECT_COPY);
}

TEST_F(GuiDropTargetTest, NothingDeliveredAnswersNoEffect) {
    IDataObject* nothing = DesktopCreateDataObject(nullptr, nullptr, 0, FALSE);
    EXPECT_EQ(dropDirectly(nothing), DROPEFFECT_NONE);
    nothing->Release();
    EXPECT_EQ(dropDirectly(nullptr), DROPEFFECT_NONE);
    // A list without names is still a well-formed block: the header followed by the single zero
    // byte that ends the list.
    const std::vector<uint8_t> empty = dropListBytes({});
    // With no release object the medium's block belongs to the receiver, so the target has to free
    // it even though it delivers nothing.
    HandOutData noNames(CF_HDROP, STGMEDIUM{TYMED_HGLOBAL, {}, nullptr});
    noNames.medium.hGlobal = globalBlock(empty.data(), empty.size());
    EXPECT_EQ(dropDirectly(&noNames), DROPEFFECT_NONE);
    EXPECT_EQ(GlobalSize(noNames.medium.hGlobal), 0u) << "the medium was released";
    EXPECT_EQ(log, std::vector<std::string>{});
}

TEST_F(GuiDropTargetTest, HostileMediaAreReleasedOnceAndNeverReadAmiss) {
    CountingRelease releaser;
    // Unterminated text: the view gets the block's size, and the block goes to its release
    // object instead of being freed.
    const char letters[5] = {'a', 'b', 'c', 'd', 'e'};
    HGLOBAL unterminated = globalBlock(letters, sizeof(letters));
    HandOutData text(CF_TEXT, STGMEDIUM{TYMED_HGLOBAL, {}, &releaser});
    text.medium.hGlobal = unterminated;
    EXPECT_EQ(dropDirectly(&text), DROPEFFECT_COPY);
    // Five bytes with no terminator among them, so the count is the only thing that tells the view
    // where the text ends.
    EXPECT_EQ(lower->dropCount, 5);
    EXPECT_EQ(lower->dropItems, std::vector<std::string>{"abcde"});
    EXPECT_EQ(releaser.releases, 1);
    EXPECT_EQ(GlobalSize(unterminated), 5u) << "freed by its release object, not by the target";
    // The release object only counts its calls, so the block is still there and the test has to
    // free it.
    GlobalFree(unterminated);

    // Another kind of medium, and a global one without a handle: released, nothing delivered.
    struct Case {
        const char* name;
        DWORD tymed;
    };
    for (Case c : {Case{"stream", TYMED_ISTREAM}, Case{"file", TYMED_FILE},
                   Case{"null handle", TYMED_HGLOBAL}}) {
        SCOPED_TRACE(c.name);
        // Text and file lists are both tried, so that each format is shown to turn the medium
        // away.
        for (CLIPFORMAT format : {CLIPFORMAT(CF_TEXT), CLIPFORMAT(CF_HDROP)}) {
            releaser.releases = 0;
            log.clear();
            HandOutData odd(format, STGMEDIUM{c.tymed, {}, &releaser});
            // A handle that is not a global block: it must not be locked as one.
            if (c.tymed != TYMED_HGLOBAL) odd.medium.pstm = reinterpret_cast<IStream*>(&releaser);
            EXPECT_EQ(dropDirectly(&odd), DROPEFFECT_NONE);
            EXPECT_EQ(releaser.releases, 1);
            EXPECT_EQ(log, std::vector<std::string>{});
        }
    }
    // A failed GetData hands out nothing to release.
    releaser.releases = 0;
    // HandOutData fills in the medium, release object included, before it returns E_FAIL. The
    // target must go by the result and leave the medium alone, or the count below would not stay
    // at 0.
    HandOutData refused(CF_TEXT, STGMEDIUM{TYMED_HGLOBAL, {}, &releaser}, E_FAIL);
    EXPECT_EQ(dropDirectly(&refused), DROPEFFECT_NONE);
    EXPECT_EQ(releaser.releases, 0);
}

TEST_F(GuiDropTargetTest, ATextBlockPastTheLargestCountIsNotNarrowedIntoANegativeOne) {
    // The block is allocated but never touched past its first bytes, so it costs no memory.
    const size_t hugeSize = (size_t{1} << 31) + 4096;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, hugeSize);
    if (block == nullptr) GTEST_SKIP() << "no room for a block of " << hugeSize << " bytes here";
    // Copies the terminator along with the three letters, so the text ends long before the block
    // does.
    std::memcpy(GlobalLock(block), "big", 4);
    GlobalUnlock(block);
    HandOutData text(CF_TEXT, STGMEDIUM{TYMED_HGLOBAL, {}, nullptr});
    text.medium.hGlobal = block;
    EXPECT_EQ(dropDirectly(&text), DROPEFFECT_COPY);
    // The size is held at the largest 32-bit count, 2147483647, instead of wrapping round.
    EXPECT_EQ(lower->dropCount, INT32_MAX);
    EXPECT_EQ(lower->dropItems, std::vector<std::string>{"big"});
    EXPECT_EQ(GlobalSize(block), 0u) << "the target frees a block that has no release object";
}

TEST_F(GuiDropTargetTest, NamesThatWouldArriveCutAreLeftOutAndHugeListsAreBounded) {
    // A target path too long for a name block: the shortcut's own path is delivered.
    std::string deep = dir;
    // Each step adds 201 characters, 1206 in all. The path is built from nested directories
    // because a single name may not be that long, and mkdir creates only one level at a time.
    for (int i = 0; i < 6; ++i) {
        deep += "/" + std::string(200, static_cast<char>('a' + i));
        ASSERT_EQ(mkdir(deep.c_str(), 0700), 0);
    }
    const std::string far = deep + "/target.wav";
    // Confirms the premise: a shorter path would fit a name block, and the test would no longer
    // reach the case it is about.
    ASSERT_GT(far.size(), 1024u);
    writeFile(far, {1});
    const std::string shortcut = file("far.lnk", shortcutBytes(far));
    const std::string tooLong = "/" + std::string(1100, 'n');
    // The second name has 1101 characters. It is placed between two good ones to show that leaving
    // it out does not disturb the names around it.
    const std::vector<uint8_t> list = dropListBytes({shortcut, tooLong, "/ok"});
    HandOutData files(CF_HDROP, STGMEDIUM{TYMED_HGLOBAL, {}, nullptr});
    files.medium.hGlobal = globalBlock(list.data(), list.size());
    EXPECT_EQ(dropDirectly(&files), DROPEFFECT_COPY);
    EXPECT_EQ(lower->dropItems, (std::vector<std::string>{shortcut, "/ok"}));
    // Counts the names that were delivered, not the three in the list.
    EXPECT_EQ(lower->dropCount, 2);
    EXPECT_EQ(GlobalSize(files.medium.hGlobal), 0u) << "the block was freed";

    // One name more than the limit. The list is cut at the limit and not refused, so the drop
    // still succeeds.
    std::vector<std::string> many(GuiDropTarget::mostDroppedNames + 1, "/f");
    const std::vector<uint8_t> huge = dropListBytes(many);
    HandOutData hugeList(CF_HDROP, STGMEDIUM{TYMED_HGLOBAL, {}, nullptr});
    hugeList.medium.hGlobal = globalBlock(huge.data(), huge.size());
    EXPECT_EQ(dropDirectly(&hugeList), DROPEFFECT_COPY);
    EXPECT_EQ(lower->dropCount, static_cast<int32_t>(GuiDropTarget::mostDroppedNames));
}

TEST_F(GuiDropTargetTest, AnswersForItsTwoInterfacesOnly) {
    IDropTarget* t = target();
    ASSERT_NE(t, nullptr);
    void* out = nullptr;
    EXPECT_EQ(t->QueryInterface(IID_IDropTarget, &out), S_OK);
    EXPECT_EQ(out, t);
    EXPECT_EQ(t->QueryInterface(IID_IUnknown, &out), S_OK);
    EXPECT_EQ(out, t);
    // Each successful QueryInterface has added a reference, making three with the registration's,
    // so the first Release leaves two.
    EXPECT_EQ(t->Release(), 2u);
    EXPECT_EQ(t->Release(), 1u);  // the registration's
    // Set to something other than null, so that the null expected below must have been written by
    // the refusal.
    out = &out;
    EXPECT_EQ(t->QueryInterface(IID_IDataObject, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    // Leaving is accepted even though no drag has entered the target.
    EXPECT_EQ(t->DragLeave(), S_OK);
}

// The registration holds the only reference: the target goes with the frame, on both ways the
// frame's window can go, and one kept alive by a drag in progress delivers nothing after.
TEST_F(GuiDropTargetTest, TargetEndsWithItsFrameAndOutlivesItHarmlessly) {
    EXPECT_EQ(GuiDropTarget::liveCount(), 1);
    delete frame;
    frame = nullptr;
    EXPECT_EQ(GuiDropTarget::liveCount(), 0);

    frame = new GuiFrame(GuiRect{0, 0, 200, 100}, host, nullptr);
    EXPECT_EQ(GuiDropTarget::liveCount(), 1);
    // Destroying the host takes the frame's window with it, and the target ends at that moment,
    // while the GuiFrame object still exists.
    DestroyWindow(host);  // the host's window first
    EXPECT_EQ(GuiDropTarget::liveCount(), 0);
    // The frame object outlived its window and must cope with being deleted after it, without
    // releasing the target a second time.
    delete frame;
    frame = nullptr;
    EXPECT_EQ(GuiDropTarget::liveCount(), 0);

    host = DesktopCreateHostWindow(300, 200, 200, 100, "host");
    frame = new GuiFrame(GuiRect{0, 0, 200, 100}, host, nullptr);
    bool probeGone = false;
    auto* probe = new ProbeView(GuiRect{0, 0, 200, 100}, "late", &log);
    probe->acceptsDrops = true;
    // The flag is a local that outlives the frame, so it can still be read after the frame has
    // deleted the view.
    probe->destroyed = &probeGone;
    frame->addChild(probe);
    IDropTarget* held = target();
    held->AddRef();  // as OLE does during a drag
    delete frame;
    frame = nullptr;
    EXPECT_TRUE(probeGone);
    // Only the reference taken above keeps the target alive now; the frame and the view it
    // delivered to are both gone.
    EXPECT_EQ(GuiDropTarget::liveCount(), 1);
    IDataObject* text = DesktopCreateDataObject("abc", nullptr, 0, FALSE);
    log.clear();
    DWORD effect = DROPEFFECT_COPY;
    EXPECT_EQ(held->DragEnter(text, 0, POINTL{0, 0}, &effect), S_OK);
    // Both calls still succeed, but with no frame to deliver to, the effect must be changed from
    // copy to none and no view may be called.
    EXPECT_EQ(held->Drop(text, 0, POINTL{0, 0}, &effect), S_OK);
    EXPECT_EQ(effect, DROPEFFECT_NONE);
    text->Release();
    EXPECT_EQ(log, std::vector<std::string>{});
    // Gives up the last reference, which destroys the target, so held must not be used after this.
    held->Release();
    EXPECT_EQ(GuiDropTarget::liveCount(), 0);
}
