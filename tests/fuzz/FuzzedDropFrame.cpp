/*
 * Plays the part of the system in a drag: it hands a data object straight to the drop target
 * registered for the frame's window. setUp builds one frame that serves every later drop, so it
 * has to run first. Each drop goes through DragEnter and Drop, which can reach the view's
 * acceptDrop, and the answers and the release of the block are then checked.
 */
#include "FuzzedDropFrame.h"

#include <cstdlib>
#include <cstring>

#include "gui/GuiDropTarget.h"
#include "gui/GuiFrame.h"
#include "host/ModuleHandle.h"
#include "platform/Desktop.h"
#include "platform/Module.h"
#include "tests/gui/GuiDropTestSupport.h"

namespace {

// Touches every byte it is handed, so that the sanitizers see any read beyond a name block
// or the text's block.
class ReadingView : public GuiView {
public:
    ReadingView() : GuiView(GuiRect{0, 0, 100, 100}) {}
    bool acceptDrop(void** items, int32_t count, GuiDropKind kind, const GuiPoint&) override {
        // volatile keeps the compiler from dropping reads whose sum nobody uses.
        volatile unsigned sum = 0;
        if (kind == dropText) {
            if (count <= 0) std::abort();
            const auto* text = static_cast<const unsigned char*>(items[0]);
            for (int32_t i = 0; i < count; ++i) sum = sum + text[i];
        } else {
            for (int32_t i = 0; i < count; ++i) {
                const auto* name = static_cast<const char*>(items[i]);
                const size_t length = strnlen(name, guiDropNameBytes);
                // A name must be non-empty and have its terminator within guiDropNameBytes.
                if (length == 0 || length >= static_cast<size_t>(guiDropNameBytes)) std::abort();
            }
        }
        return true;
    }
};

GuiFrame* frame = nullptr;

}  // namespace

namespace fuzzdrop {

void setUp() {
    moduleHandle = PlatformModuleFromAddress(reinterpret_cast<const void*>(&setUp));
    OleInitialize(nullptr);
    HWND host = DesktopCreateHostWindow(0, 0, 100, 100, "fuzz");
    frame = new GuiFrame(GuiRect{0, 0, 100, 100}, host, nullptr);
    frame->addChild(new ReadingView());
    // The middle of the view, and the same point that drop passes to the target.
    DesktopSetCursorPos(50, 50);
}

void drop(CLIPFORMAT format, HGLOBAL block) {
    IDropTarget* target = DesktopDropTargetOf(frame->frameWindow());
    if (target == nullptr) std::abort();
    droptest::HandOutData data(format, STGMEDIUM{TYMED_HGLOBAL, {}, nullptr});
    data.medium.hGlobal = block;
    DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    if (target->DragEnter(&data, 0, POINTL{50, 50}, &effect) != S_OK || effect != DROPEFFECT_MOVE)
        std::abort();
    // DragEnter has narrowed this to the move effect, so both are offered again.
    effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    if (target->Drop(&data, 0, POINTL{50, 50}, &effect) != S_OK) std::abort();
    // Either answer is allowed here, while a move reported after the drop is a fault.
    if (effect != DROPEFFECT_COPY && effect != DROPEFFECT_NONE) std::abort();
    // The medium was released: the block is gone.
    if (block != nullptr && GlobalSize(block) != 0) std::abort();
}

}  // namespace fuzzdrop
