#include "editor/GuiFader.h"

#include <cmath>

#include "editor/EditorBase.h"
#include "gui/GuiFrame.h"
#include "gui/GuiMouseState.h"
#include "gui/GuiOffscreen.h"

namespace {

// A pixel position from a product that may lie far outside any window: truncated toward zero
// and held well inside the 32-bit range, so that the edges computed from it cannot overflow.
int32_t pixelFrom(double position) {
    const double limit = 1 << 30;
    const double t = std::trunc(position);
    if (!(t > -limit)) return -(1 << 30);
    if (t > limit) return 1 << 30;
    return static_cast<int32_t>(t);
}

}  // namespace

GuiFader::GuiFader(const GuiRect& bounds, ControlObserver* observer, int32_t tag,
                   int32_t travelStart, int32_t travelEnd, GuiBitmap* handle, GuiBitmap* background,
                   const GuiPoint& backgroundOffset, int32_t faderStyle)
    : GuiControl(bounds, observer, tag, background),
      backgroundOffset(backgroundOffset),
      handleBitmap(handle),
      handleWidth(handle != nullptr ? handle->width() : 1),
      handleHeight(handle != nullptr ? handle->height() : 1),
      travelStart(travelStart),
      travelEnd(travelEnd),
      faderStyle(faderStyle),
      handleY(travelEnd),
      handleMinY(travelStart - bounds.top),
      handleMaxY(travelEnd + handleHeight - bounds.top),
      faceWidth(bounds.right - bounds.left),
      faceHeight(bounds.bottom - bounds.top) {
    if (handleBitmap != nullptr) handleBitmap->retain();
}

GuiFader::~GuiFader() {
    if (handleBitmap != nullptr) handleBitmap->release();
}

// ---- Painting ------------------------------------------------------------------------------

GuiRect GuiFader::handleRect() {
    const float shown = clampedValue();
    const float v = (faderStyle & faderDrawFromTop) != 0 ? shown : 1.0f - shown;
    GuiRect r;
    r.left = handleOffset.x;
    r.right = r.left + handleWidth;
    r.top = pixelFrom(static_cast<float>(travelLength()) * v) + handleOffset.y;
    if (r.top < handleMinY) r.top = handleMinY;
    r.bottom = r.top + handleHeight;
    if (r.bottom > handleMaxY) r.bottom = handleMaxY;
    return r;
}

bool GuiFader::backgroundCoversFace() {
    // An opaque background whose picture reaches past the face on every side leaves nothing
    // of the offscreen's own fill to be seen.
    return backgroundBitmap != nullptr && backgroundBitmap->bitmapHandle() != nullptr &&
           !usesTransparentDrawing() && backgroundOffset.x >= 0 && backgroundOffset.y >= 0 &&
           backgroundBitmap->width() - backgroundOffset.x >= faceWidth &&
           backgroundBitmap->height() - backgroundOffset.y >= faceHeight;
}

void GuiFader::paint(GuiCanvas* canvas) {
    const GuiRect handleArea = handleRect();
    {
        GuiOffscreen face(ownerFrame, faceWidth, faceHeight, colorBlack, !backgroundCoversFace());
        if (backgroundBitmap != nullptr)
            drawBitmap(backgroundBitmap, face, GuiRect{0, 0, faceWidth, faceHeight},
                       backgroundOffset);
        if (handleBitmap != nullptr) {
            if (keyedHandle)
                handleBitmap->blitKeyed(face, handleArea, GuiPoint{0, 0});
            else
                handleBitmap->blit(face, handleArea, GuiPoint{0, 0});
        }
        if (canvas != nullptr) face.blitTo(*canvas, bounds, GuiPoint{0, 0});
    }
    handleY = bounds.top + handleArea.top;
    markNeedsPaint(false);
}

// ---- The mouse -----------------------------------------------------------------------------

void GuiFader::onMouseDown(GuiCanvas* canvas, const GuiPoint& where) {
    if (!isClickable() || canvas == nullptr) return;
    const int32_t buttons = canvas->readMouseButtons();
    if (buttons == (buttonLeft | keyControl)) {
        // Exactly Left+Ctrl: Ctrl+Shift+click is no reset. No edit notices for a reset.
        setValue(defaultNumber);
        notifyIfChanged(canvas);
        return;
    }
    if ((buttons & buttonLeft) == 0) return;
    // A travel of no length would divide by zero: such a fader does not drag.
    if (travelLength() <= 0) return;
    int32_t offset;
    if (grabsAnywhere) {
        // The handle's middle jumps under the cursor.
        offset = travelStart + handleHeight / 2 - 1;
    } else {
        // The box tested sits handleOffset.y above the drawn handle; kept as it always was.
        const int32_t left = bounds.left + handleOffset.x;
        const int32_t top = handleY - handleOffset.y;
        if (where.x < left || where.x > left + handleWidth || where.y < top ||
            where.y > top + handleHeight)
            return;
        // The handle does not jump.
        offset = travelStart + where.y - handleY;
    }
    track(canvas, where, buttons, offset);
}

void GuiFader::track(GuiCanvas* canvas, const GuiPoint& where, int32_t buttons, int32_t offset) {
    // The loop asks the host to idle, and the host may close the editor or destroy the effect
    // from there: the editor keeps such requests until endTracking, and nothing of this fader
    // or its frame is touched after that.
    EditorBase* editor = owningEditor();
    GuiFrame* const frame = ownerFrame;
    const int32_t editedTag = tag;
    const float range = static_cast<float>(travelLength());
    GuiPoint at = where;
    float anchorValue = value();
    float left = value();  // what the last step left in the fader
    int32_t lastButtons = buttons;
    // Grabbed by its handle, the fader keeps its value until the pointer leaves the y it was
    // pressed at; grabbed anywhere, the handle jumps under the cursor at once.
    bool moved = grabsAnywhere;
    // One step: the value for the pointer at `at`, with these buttons.
    auto follow = [&](int32_t stepButtons) {
        // The effect may set the value between steps (automation, or a program change the host
        // makes from its idle request in here). The cursor's value then wins, and the observer
        // hears of it even where the fader still shows that value: otherwise the fader would
        // show the user's value and the effect keep the other.
        const float meanwhile = value();
        // Fine-mode anchor: where Shift was first seen with these buttons. Releasing Shift
        // keeps the last buttons, so pressing it again with the same buttons anchors where the
        // plain drag had got to.
        if (stepButtons != lastButtons && (stepButtons & keyShift) != 0) {
            anchorValue = value();
            lastButtons = stepButtons;
        } else if ((stepButtons & keyShift) == 0) {
            anchorValue = value();
        }
        // A press that has not moved keeps the value exactly: a value between two pixels
        // would otherwise snap to the handle's pixel.
        moved = moved || at.y != where.y;
        if (!moved) return;
        float v = static_cast<float>(int64_t{at.y} - offset) / range;
        if ((faderStyle & faderDragFromBottom) != 0) v = 1.0f - v;
        if ((stepButtons & keyShift) != 0) v = anchorValue + (v - anchorValue) / fine;
        setValue(v);
        clampValue();
        if (meanwhile != left && value() != meanwhile) markNeedsPaint(true);
        notifyIfChanged(canvas);
        left = value();
    };
    if (editor != nullptr) editor->beginTracking();
    if (frame != nullptr) frame->notifyEditStart(editedTag);
    buttons = canvas->readMouseButtons();
    bool stopped = false;
    while ((buttons & buttonLeft) != 0) {
        follow(buttons);
        serviceIdle();
        stopped = editor != nullptr && editor->trackingMustStop();
        if (stopped) break;
        // Read after the wait, just before the buttons: a move is followed as soon as the
        // loop wakes, and a step that sees the release knows where the pointer was then.
        canvas->readMouseLocation(at);
        buttons = canvas->readMouseButtons();
    }
    // The button went up: the fader ends where the pointer was then, not a step short.
    if (!stopped) follow(buttons | buttonLeft);
    if (frame != nullptr) frame->notifyEditEnd(editedTag);
    if (editor != nullptr) editor->endTracking();
}

bool GuiFader::turnWheel(GuiCanvas* canvas, const GuiPoint&, float distance) {
    if (!isClickable()) return false;
    const int32_t buttons = canvas != nullptr ? canvas->readMouseButtons() : 0;
    float change = distance * step;
    if ((buttons & keyShift) != 0) change *= 0.1f;
    setValue(value() + change);
    clampValue();
    notifyIfChanged(canvas);
    return true;
}

// ---- Settings ------------------------------------------------------------------------------

void GuiFader::setKeyedHandle(bool on) { keyedHandle = on; }
void GuiFader::setGrabAnywhere(bool on) { grabsAnywhere = on; }
bool GuiFader::grabAnywhere() { return grabsAnywhere; }
void GuiFader::setHandleOffset(const GuiPoint& offset) { handleOffset = offset; }

void GuiFader::setHandle(GuiBitmap* bitmap) {
    // Retained first: the same bitmap set again must survive its own release.
    if (bitmap != nullptr) bitmap->retain();
    if (handleBitmap != nullptr) handleBitmap->release();
    handleBitmap = bitmap;
}

GuiBitmap* GuiFader::handle() { return handleBitmap; }
void GuiFader::setFineFactor(float factor) { fine = factor; }
float GuiFader::fineFactor() { return fine; }
