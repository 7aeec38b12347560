// The drop target of a frame's window: tells the dragging program whether a drop would be
// taken and turns a drop of text or files into one acceptDrop call of the frame, shortcuts
// replaced by the paths they point to.
#pragma once

#include <cstdint>

#include "platform/Ole.h"

class GuiFrame;

// OLE calls the target on the thread that registered it ([ui]); nothing is locked.
class GuiDropTarget : public IDropTarget {
public:
    // [ui] Count 0: the registration takes the only reference.
    explicit GuiDropTarget(GuiFrame* frame);
    GuiDropTarget(const GuiDropTarget&) = delete;
    GuiDropTarget& operator=(const GuiDropTarget&) = delete;

    // [ui] This target for IID_IDropTarget and IID_IUnknown, else E_NOINTERFACE.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    // [ui]
    ULONG STDMETHODCALLTYPE AddRef() override;
    // [ui] Destroys the target when the count falls to 0 or below.
    ULONG STDMETHODCALLTYPE Release() override;
    // [ui] Accepting when the data offers text or a file list.
    HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD keyState, POINTL point,
                                        DWORD* effect) override;
    // [ui] Copy with Ctrl, move without, none when not accepting.
    HRESULT STDMETHODCALLTYPE DragOver(DWORD keyState, POINTL point, DWORD* effect) override;
    // [ui]
    HRESULT STDMETHODCALLTYPE DragLeave() override;
    // [ui] Delivers text, else a file list, to the frame; copy when it did, else none.
    HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD keyState, POINTL point,
                                   DWORD* effect) override;

    // [ui] The frame is going: later drops deliver nothing. OLE may still hold a reference.
    void forgetFrame() { frame = nullptr; }
    // [ui] How many targets exist in the process.
    static int32_t liveCount();

    // The most file names one drop delivers; a longer list is cut there.
    static constexpr uint32_t mostDroppedNames = 4096;

protected:
    virtual ~GuiDropTarget();

private:
    // Delivers the medium's content; true when acceptDrop was called.
    bool deliverText(HGLOBAL block);
    bool deliverFiles(HGLOBAL block);

    int32_t references = 0;
    bool accepting = false;
    GuiFrame* frame;
};
