// Drop target registration, the desktop's drag driver and data object, and file drop lists.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/Desktop.h"
#include "platform/Kernel.h"
#include "platform/Shell.h"

namespace {

// A target that answers like the editor's: copy with Ctrl, move without, none for data in
// neither text nor a file list; it logs every call and reads the data at the drop.
class RecordingTarget final : public IDropTarget {
public:
    // One callback as the target saw it; tests check the order of these entries as well as their
    // contents. A leave carries no keys or point and is logged with zeros.
    struct Call {
        std::string what;
        DWORD keyState;
        POINTL point;
    };
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDropTarget)) {
            *object = this;
            // A successful query hands out a reference, which the caller must release.
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        // The output is cleared before failing, as COM requires, so a caller never sees a stale
        // pointer.
        return E_NOINTERFACE;
    }
    // The count starts at 0 and so shows only the references that others hold: one registration
    // makes it 1.
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
    // Reaching 0 deletes nothing, because the target is a member of the fixture.
    ULONG STDMETHODCALLTYPE Release() override { return --references; }  // owned by the test
    HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD keys, POINTL p,
                                        DWORD* effect) override {
        calls.push_back({"enter", keys, p});
        // Decided once per entry and remembered, because DragOver gets no data object. Either
        // format is enough, and null data is not accepted.
        accepting = data && (query(data, CF_TEXT) == S_OK || query(data, CF_HDROP) == S_OK);
        // Uses the private overload without logging, so an entry leaves one "enter" and no "over".
        return DragOver(keys, p, effect, false);
    }
    HRESULT STDMETHODCALLTYPE DragOver(DWORD keys, POINTL p, DWORD* effect) override {
        return DragOver(keys, p, effect, true);
    }
    HRESULT STDMETHODCALLTYPE DragLeave() override {
        calls.push_back({"leave", 0, {0, 0}});
        return S_OK;
    }
    // Reads the file list from the data and answers copy when names were found. Data with text
    // alone gives no list, so the answer is none even if the earlier hover offered a move.
    HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD keys, POINTL p,
                                   DWORD* effect) override {
        calls.push_back({"drop", keys, p});
        POINT cursor;
        // Taken during the call, so a test can tell whether the cursor had already been moved to
        // the drop point.
        GetCursorPos(&cursor);
        cursorAtDrop = cursor;
        // Asks for the whole content (index -1) in global memory.
        FORMATETC f{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
        STGMEDIUM m{};
        if (data && data->GetData(&f, &m) == S_OK) {
            HDROP drop = static_cast<HDROP>(m.hGlobal);
            // The index 0xFFFFFFFF asks for the number of files instead of a name.
            const UINT n = DragQueryFileA(drop, 0xFFFFFFFFu, nullptr, 0);
            for (UINT i = 0; i < n; ++i) {
                char name[1024];
                DragQueryFileA(drop, i, name, sizeof name);
                droppedFiles.push_back(name);
            }
            // The receiver owns the medium after GetData and must release it, here once the names
            // have been copied out.
            ReleaseStgMedium(&m);
        }
        *effect = droppedFiles.empty() ? DROPEFFECT_NONE : DROPEFFECT_COPY;
        return S_OK;
    }

    // Asks only whether the data could be delivered, with the same request Drop makes; nothing is
    // transferred.
    static HRESULT query(IDataObject* data, CLIPFORMAT format) {
        FORMATETC f{format, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
        return data->QueryGetData(&f);
    }

    ULONG references = 0;
    // The answer of the latest DragEnter; leaving does not clear it.
    bool accepting = false;
    std::vector<Call> calls;
    std::vector<std::string> droppedFiles;
    // Negative until a drop happens, so it cannot be mistaken for one of the drop points used
    // here.
    POINT cursorAtDrop{-1, -1};

private:
    // Picks the effect from the keys: the left button with Ctrl gives copy, the left button alone
    // gives move. The effects the source allows, passed in through the same pointer, are not
    // looked at.
    HRESULT DragOver(DWORD keys, POINTL p, DWORD* effect, bool log) {
        if (log) calls.push_back({"over", keys, p});
        *effect = !accepting            ? DROPEFFECT_NONE
                  : (keys & MK_CONTROL) ? DROPEFFECT_COPY
                                        : DROPEFFECT_MOVE;
        return S_OK;
    }
};

// Sets up a host with two nested children and a recording target that no window has yet; each test
// registers it where it needs it. In screen coordinates the frame covers 100 to 299 both ways and
// the inner window 150 to 169, which explains the drag paths below.
class DragDropTest : public ::testing::Test {
protected:
    void SetUp() override {
        DesktopReset();
        // Drop target registration needs OLE initialized on this thread; TearDown makes the
        // matching call.
        OleInitialize(nullptr);
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "DropChild";
        ASSERT_NE(RegisterClassA(&wc), 0);
        host = DesktopCreateHostWindow(100, 100, 400, 300, "host");
        frame = CreateWindowExA(0, "DropChild", "", WS_CHILD | WS_VISIBLE, 0, 0, 200, 200, host,
                                nullptr, nullptr, nullptr);
        inner = CreateWindowExA(0, "DropChild", "", WS_CHILD | WS_VISIBLE, 50, 50, 20, 20, frame,
                                nullptr, nullptr, nullptr);
        ASSERT_NE(inner, nullptr);
    }
    void TearDown() override {
        // Windows go first, while the target they may still refer to exists, and before their
        // class is unregistered.
        DesktopReset();
        UnregisterClassA("DropChild", nullptr);
        OleUninitialize();
    }
    // Keeps only the names, so a whole sequence can be compared at once without keys and points.
    std::vector<std::string> callNames() const {
        std::vector<std::string> out;
        for (const auto& c : target.calls) out.push_back(c.what);
        return out;
    }
    HWND host = nullptr, frame = nullptr, inner = nullptr;
    RecordingTarget target;
};

TEST_F(DragDropTest, RegistrationHoldsOneReferenceUntilRevokeOrDestruction) {
    EXPECT_EQ(RegisterDragDrop(frame, &target), S_OK);
    EXPECT_EQ(target.references, 1u);
    // A second registration is refused and takes no further reference, so a single revoke brings
    // the count back to 0.
    EXPECT_EQ(RegisterDragDrop(frame, &target), DRAGDROP_E_ALREADYREGISTERED);
    EXPECT_EQ(target.references, 1u);
    EXPECT_EQ(DesktopDropTargetOf(frame), &target);
    EXPECT_EQ(RevokeDragDrop(frame), S_OK);
    EXPECT_EQ(target.references, 0u);
    EXPECT_EQ(RevokeDragDrop(frame), DRAGDROP_E_NOTREGISTERED);

    // A window destroyed while registered gives its reference back, children included.
    ASSERT_EQ(RegisterDragDrop(inner, &target), S_OK);
    // The frame's own registration was revoked above, so the reference returned here is the one
    // held for its child.
    DestroyWindow(frame);
    EXPECT_EQ(target.references, 0u);
    // The handle is stale after the destruction, which is reported differently from a window
    // without a target.
    EXPECT_EQ(RegisterDragDrop(frame, &target), DRAGDROP_E_INVALIDHWND);
    EXPECT_EQ(RegisterDragDrop(host, nullptr), E_INVALIDARG);
}

TEST_F(DragDropTest, DriverEntersHoversAndDropsOnTheNearestRegisteredAncestor) {
    ASSERT_EQ(RegisterDragDrop(frame, &target), S_OK);
    const char* files[] = {"/music/a.wav", "/music/b.lnk"};
    IDataObject* data = DesktopCreateDataObject(nullptr, files, 2, FALSE);
    // From the bare desktop onto the frame, over its child (which has no target), then drop.
    const POINT path[] = {{10, 10}, {120, 130}, {155, 160}, {160, 165}};
    DesktopDragResult r;
    ASSERT_EQ(DesktopDragAndDrop(data, path, 4, MK_LBUTTON | MK_CONTROL,
                                 DROPEFFECT_COPY | DROPEFFECT_MOVE, TRUE, &r),
              S_OK);
    // The first point is outside the host and causes no call. The second enters the frame. The
    // last two are over the inner window, yet reach the frame as "over" without a leave, and the
    // drop follows at the last point.
    EXPECT_EQ(callNames(), (std::vector<std::string>{"enter", "over", "over", "drop"}));
    EXPECT_EQ(r.target, frame);
    EXPECT_EQ(r.enterEffect, DROPEFFECT_COPY);
    EXPECT_TRUE(r.dropped);
    // The drop reports its own effect, here copy because the target read two file names.
    EXPECT_EQ(r.dropEffect, DROPEFFECT_COPY);
    // Screen points and the key state go with every call; the cursor is where the drop is.
    EXPECT_EQ(target.calls[0].point.x, 120);
    // Entry 3 is the drop, made at the last path point, (160, 165).
    EXPECT_EQ(target.calls[3].point.y, 165);
    EXPECT_EQ(target.calls[3].keyState, MK_LBUTTON | MK_CONTROL);
    EXPECT_EQ(target.cursorAtDrop.x, 160);
    EXPECT_EQ(target.cursorAtDrop.y, 165);
    EXPECT_EQ(target.droppedFiles, (std::vector<std::string>{"/music/a.wav", "/music/b.lnk"}));
    EXPECT_FALSE(GetAsyncKeyState(VK_LBUTTON) & 0x8000);  // the drag's button is up again
    // The count falls to 0, so neither the driver nor the target kept a reference to the data.
    EXPECT_EQ(data->Release(), 0u);
}

TEST_F(DragDropTest, LeavingOrRefusedDataEndsWithDragLeave) {
    ASSERT_EQ(RegisterDragDrop(frame, &target), S_OK);
    IDataObject* text = DesktopCreateDataObject("abc", nullptr, 0, FALSE);
    // The second point is still over the host but right of the frame, which ends at 299, so no
    // registered window is under it.
    const POINT outAgain[] = {{120, 120}, {450, 120}};
    DesktopDragResult r;
    DesktopDragAndDrop(text, outAgain, 2, MK_LBUTTON, DROPEFFECT_COPY | DROPEFFECT_MOVE, TRUE, &r);
    EXPECT_EQ(callNames(), (std::vector<std::string>{"enter", "leave"}));
    // The result keeps the answer given on entry, move because Ctrl is not held, even though the
    // drag then left the frame.
    EXPECT_EQ(r.enterEffect, DROPEFFECT_MOVE);
    EXPECT_FALSE(r.dropped);
    EXPECT_EQ(r.target, nullptr);
    text->Release();

    // Data in neither format: the target answers none, so the release is a DragLeave.
    target.calls.clear();
    IDataObject* nothing = DesktopCreateDataObject(nullptr, nullptr, 0, FALSE);
    const POINT onFrame[] = {{120, 120}};
    // A path of one point enters and releases at the same place, so the leave here comes from the
    // refused effect and not from movement.
    DesktopDragAndDrop(nothing, onFrame, 1, MK_LBUTTON, DROPEFFECT_COPY | DROPEFFECT_MOVE, TRUE,
                       &r);
    EXPECT_EQ(callNames(), (std::vector<std::string>{"enter", "leave"}));
    EXPECT_EQ(r.lastEffect, DROPEFFECT_NONE);
    EXPECT_FALSE(r.dropped);
    nothing->Release();
    // Missing data is an argument error, unlike an object that merely offers no format.
    EXPECT_EQ(DesktopDragAndDrop(nullptr, nullptr, 0, 0, 0, TRUE, &r), E_INVALIDARG);
}

TEST_F(DragDropTest, DataObjectOffersItsFormatsInGlobalMemoryOnly) {
    // The array of names lives only until the end of this statement; the object is used well
    // beyond it.
    IDataObject* both = DesktopCreateDataObject("abc", std::vector<LPCSTR>{"/x"}.data(), 1, FALSE);
    struct Case {
        CLIPFORMAT format;
        DWORD aspect;
        LONG index;
        DWORD tymed;
        HRESULT expected;
    };
    // The first row is a valid request, and the second shows that global memory may be one of
    // several media asked for. Each later row spoils one field and expects the error code that
    // belongs to that field.
    const Case cases[] = {
        {CF_TEXT, DVASPECT_CONTENT, -1, TYMED_HGLOBAL, S_OK},
        {CF_HDROP, DVASPECT_CONTENT, -1, TYMED_HGLOBAL | TYMED_ISTREAM, S_OK},
        {2, DVASPECT_CONTENT, -1, TYMED_HGLOBAL, DV_E_FORMATETC},
        {CF_TEXT, DVASPECT_ICON, -1, TYMED_HGLOBAL, DV_E_DVASPECT},
        {CF_TEXT, DVASPECT_CONTENT, 0, TYMED_HGLOBAL, DV_E_LINDEX},
        {CF_TEXT, DVASPECT_CONTENT, -1, TYMED_ISTREAM, DV_E_TYMED},
    };
    for (const Case& c : cases) {
        FORMATETC f{c.format, nullptr, c.aspect, c.index, c.tymed};
        EXPECT_EQ(both->QueryGetData(&f), c.expected) << c.format << " " << c.aspect;
    }
    // Text comes as a fresh block with its terminator, which the receiver frees.
    FORMATETC f{CF_TEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM m{};
    ASSERT_EQ(both->GetData(&f, &m), S_OK);
    EXPECT_EQ(m.tymed, static_cast<DWORD>(TYMED_HGLOBAL));
    // A null release object means the block belongs to the receiver, and ReleaseStgMedium frees
    // it.
    EXPECT_EQ(m.pUnkForRelease, nullptr);
    // Three letters and the terminator.
    EXPECT_EQ(GlobalSize(m.hGlobal), 4u);
    EXPECT_STREQ(static_cast<const char*>(GlobalLock(m.hGlobal)), "abc");
    GlobalUnlock(m.hGlobal);
    // The handle is kept aside so that it can be asked about after the medium is released; a size
    // of 0 then shows the block is gone.
    HGLOBAL block = m.hGlobal;
    ReleaseStgMedium(&m);
    EXPECT_EQ(GlobalSize(block), 0u);
    EXPECT_EQ(both->EnumFormatEtc(DATADIR_GET, nullptr), E_NOTIMPL);
    both->Release();
}

// ---- File drop lists -----------------------------------------------------------------------------

// A drop list block as the shell writes one.
HGLOBAL makeDropList(const std::vector<std::string>& names, bool wide,
                     size_t pFiles = sizeof(DROPFILES)) {
    // Each name ends with a terminator and one more ends the list: "a" becomes 3 bytes in a narrow
    // list and 6 in a wide one.
    std::string list;
    for (const std::string& n : names) {
        for (char c : n) {
            list += c;
            // A zero byte after each character makes little-endian UTF-16, which is right only for
            // ASCII names.
            if (wide) list += '\0';
        }
        list.append(wide ? 2 : 1, '\0');
    }
    list.append(wide ? 2 : 1, '\0');
    // GHND gives zeroed, movable memory, so the block has to be locked before it is written.
    HGLOBAL h = GlobalAlloc(GHND, sizeof(DROPFILES) + list.size());
    auto* p = static_cast<unsigned char*>(GlobalLock(h));
    // The offset goes into the head as given, while the names are always stored right after it. A
    // different offset therefore makes a malformed block on purpose.
    DROPFILES head{static_cast<DWORD>(pFiles), {0, 0}, FALSE, wide ? TRUE : FALSE};
    std::memcpy(p, &head, sizeof head);
    std::memcpy(p + sizeof head, list.data(), list.size());
    GlobalUnlock(h);
    return h;
}

TEST(DragQueryFileTest, CountsSizesAndCopiesNamesFromAnsiAndWideLists) {
    // Both encodings must give the same counts, lengths and text.
    for (bool wide : {false, true}) {
        SCOPED_TRACE(wide);
        HDROP drop =
            static_cast<HDROP>(makeDropList({"C:\\a.wav", "/tmp/second name.lnk", "z"}, wide));
        EXPECT_EQ(DragQueryFileA(drop, 0xFFFFFFFFu, nullptr, 0), 3u);
        EXPECT_EQ(DragQueryFileA(drop, 1, nullptr, 0), 20u);  // length without the terminator
        char name[1024];
        EXPECT_EQ(DragQueryFileA(drop, 1, name, sizeof name), 20u);
        EXPECT_STREQ(name, "/tmp/second name.lnk");
        // A buffer of 4 takes three characters and the terminator, and the result counts the three
        // copied.
        EXPECT_EQ(DragQueryFileA(drop, 0, name, 4), 3u);  // cut to the buffer, terminated
        EXPECT_STREQ(name, "C:\\");
        // Three names have indexes 0 to 2, so 3 is past the end.
        EXPECT_EQ(DragQueryFileA(drop, 3, name, sizeof name), 0u);
        GlobalFree(drop);
    }
}

TEST(DragQueryFileTest, WideNamesComeOutInTheAnsiCodePage) {
    const LPCSTR names[] = {"/caf\xC3\xA9", "/\xE2\x82\xAC", "/\xE2\x98\x83"};  // é, euro, snowman
    // The names go in as UTF-8 and TRUE asks for a wide list, so they are converted twice before
    // they are compared.
    IDataObject* data = DesktopCreateDataObject(nullptr, names, 3, TRUE);
    FORMATETC f{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM m{};
    ASSERT_EQ(data->GetData(&f, &m), S_OK);
    HDROP drop = static_cast<HDROP>(m.hGlobal);
    const DROPFILES* head = static_cast<const DROPFILES*>(GlobalLock(m.hGlobal));
    // Confirms the list really is wide; a narrow one would not exercise the conversion to the code
    // page.
    EXPECT_TRUE(head->fWide);
    GlobalUnlock(m.hGlobal);
    char name[64];
    DragQueryFileA(drop, 0, name, sizeof name);
    // One byte for each character in Windows-1252: é is E9 and the euro sign is 80.
    EXPECT_STREQ(name, "/caf\xE9");
    DragQueryFileA(drop, 1, name, sizeof name);
    EXPECT_STREQ(name, "/\x80");
    DragQueryFileA(drop, 2, name, sizeof name);
    EXPECT_STREQ(name, "/?");  // not in the code page
    ReleaseStgMedium(&m);
    data->Release();
}

TEST(DragQueryFileTest, MalformedBlocksAnswerZero) {
    EXPECT_EQ(DragQueryFileA(nullptr, 0xFFFFFFFFu, nullptr, 0), 0u);
    // An ordinary variable's address stands for a handle that was never allocated as global
    // memory.
    int notABlock = 0;
    EXPECT_EQ(DragQueryFileA(reinterpret_cast<HDROP>(&notABlock), 0xFFFFFFFFu, nullptr, 0), 0u);
    // The list offset past the block.
    HGLOBAL past = makeDropList({"a"}, false, 4096);
    // The block holds the head and 3 bytes, far less than the offset of 4096 it claims.
    EXPECT_EQ(DragQueryFileA(static_cast<HDROP>(past), 0xFFFFFFFFu, nullptr, 0), 0u);
    GlobalFree(past);
    // A list whose last name runs to the end of the block without a terminator.
    HGLOBAL cut = GlobalAlloc(GHND, sizeof(DROPFILES) + 3);
    auto* p = static_cast<unsigned char*>(GlobalLock(cut));
    DROPFILES head{sizeof(DROPFILES), {0, 0}, FALSE, FALSE};
    std::memcpy(p, &head, sizeof head);
    // The three letters fill the block to its last byte, so the zeroed allocation leaves no
    // terminator behind them.
    std::memcpy(p + sizeof head, "abc", 3);
    GlobalUnlock(cut);
    EXPECT_EQ(DragQueryFileA(static_cast<HDROP>(cut), 0xFFFFFFFFu, nullptr, 0), 0u);
    GlobalFree(cut);
    // Too small for its own head.
    HGLOBAL tiny = GlobalAlloc(GHND, 8);
    // Eight bytes can hold the offset field but not the whole head, so the size must be checked
    // before the other fields are read.
    EXPECT_EQ(DragQueryFileA(static_cast<HDROP>(tiny), 0xFFFFFFFFu, nullptr, 0), 0u);
    GlobalFree(tiny);
}

}  // namespace
