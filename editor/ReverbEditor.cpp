#include "editor/ReverbEditor.h"

#include <cstdio>
#include <cstring>
#include <mutex>

#include "editor/GuiFader.h"
#include "editor/GuiImageOverlay.h"
#include "editor/GuiToggle.h"
#include "editor/GuiValueDisplay.h"
#include "effect/ReverbEffect.h"
#include "gui/GuiBitmap.h"
#include "gui/GuiColor.h"
#include "gui/GuiFontTable.h"
#include "gui/GuiFrame.h"
#include "platform/Ole.h"

using namespace reverbLayout;

namespace {

using LockHolder = std::lock_guard<EffectLock>;

// A value box's text buffer, as the display hands it to its formatter.
constexpr size_t textCapacity = 256;

}  // namespace

ReverbEditor::ReverbEditor(ReverbEffect& effect) : EditorBase(effect), reverbEffect(effect) {
    for (const FaderPosition& position : faderPositions)
        groups[position.parameter].binding = ParameterBinding{&effect, position.parameter};
    rectangle = EditorRect{0, 0, panelHeight, panelWidth};
}

ReverbEditor::~ReverbEditor() { close(); }

// ---- open and close ----

int32_t ReverbEditor::open(void* parentWindow) {
    // A second open without a close in between starts from a closed editor, so neither the
    // old panel nor an OLE initialisation is left behind.
    close();
    OleInitialize(nullptr);
    oleOpen = true;
    EditorBase::open(parentWindow);

    diagramBitmap = new GuiBitmap(diagramResource);
    valueBoxBitmap = new GuiBitmap(valueBoxResource);
    panelBitmap = new GuiBitmap(panelResource);
    trackBitmap = new GuiBitmap(trackResource);
    greenHandleBitmap = new GuiBitmap(greenHandleResource);
    redHandleBitmap = new GuiBitmap(redHandleResource);
    yellowHandleBitmap = new GuiBitmap(yellowHandleResource);
    gateBitmap = new GuiBitmap(gateResource);

    // The panel is built aside and published in one step under the effect's lock: automation
    // on another thread sees either no panel or all of it.
    auto* panel = new GuiFrame(GuiRect{0, 0, panelBitmap->width(), panelBitmap->height()},
                               static_cast<HWND>(parentWindow), this);
    panel->setBackdrop(panelBitmap);
    panel->markNeedsPaint(false);

    ControlGroup built[faderCount];
    int32_t x = firstFaderX;
    for (int32_t i = 0; i < faderCount; ++i) {
        built[i].binding = groupOf(faderPositions[i].parameter)->binding;
        x = addControlGroup(*panel, x, built[i], handleBitmap(faderPositions[i].handle)) + faderGap;
    }

    auto* toggle = new GuiToggle(gateRect, this, paramGate, gateBitmap);
    panel->addChild(toggle);

    auto* diagram = new GuiImageOverlay(
        diagramArea, this, 0, diagramBitmap,
        GuiRect{0, 0, diagramBitmap->width(), diagramBitmap->height()}, GuiPoint{0, 0});
    diagram->setTag(noParameterTag);
    // Without its picture the overlay would cover nothing and, once shown, hide again only on a
    // click at its empty rectangle's corner: the area then does nothing.
    if (diagramBitmap->width() <= 0 || diagramBitmap->height() <= 0) diagram->setClickable(false);
    panel->addChild(diagram);

    {
        LockHolder hold(reverbEffect.stateLock());
        for (int32_t i = 0; i < faderCount; ++i) {
            ControlGroup* group = groupOf(faderPositions[i].parameter);
            group->fader = built[i].fader;
            group->display = built[i].display;
        }
        gateToggle = toggle;
        frame = panel;
    }

    reverbEffect.refreshDisplay();
    refreshPending.store(0, std::memory_order_relaxed);
    return 1;
}

int32_t ReverbEditor::addControlGroup(GuiFrame& panel, int32_t x, ControlGroup& group,
                                      GuiBitmap* handle) {
    const int32_t trackWidth = trackBitmap->width(), trackHeight = trackBitmap->height();
    const int32_t travelStart = faderTop + travelMargin;
    const int32_t travelEnd = faderTop + trackHeight - handle->height() - travelMargin;
    auto* fader = new GuiFader(GuiRect{x, faderTop, x + trackWidth, faderTop + trackHeight}, this,
                               group.binding.index, travelStart, travelEnd, handle, trackBitmap,
                               GuiPoint{0, 0}, faderDragFromBottom);
    fader->setGrabAnywhere(false);
    fader->setHandleOffset(GuiPoint{handleInsetX, travelMargin});
    panel.addChild(fader);

    const int32_t boxLeft = x + (trackWidth - valueBoxWidth) / 2;
    const int32_t boxTop = trackHeight + valueBoxTopBelowTrack;
    auto* display = new GuiValueDisplay(
        GuiRect{boxLeft, boxTop, boxLeft + valueBoxWidth, boxTop + valueBoxHeight}, nullptr, 0);
    display->setFontId(fontSmall10);
    display->setTextColor(colorWhite);
    display->setFormatterWithData(formatParameterText, &groupOf(group.binding.index)->binding);
    display->setTransparentText(true);
    display->setBackground(valueBoxBitmap);
    display->setTag(noParameterTag);
    panel.addChild(display);

    group.fader = fader;
    group.display = display;
    return x + trackWidth;
}

void ReverbEditor::close() {
    GuiFrame* panel = nullptr;
    if (frame != nullptr) {  // only this thread publishes a panel, so this needs no lock
        LockHolder hold(reverbEffect.stateLock());
        panel = frame;
        frame = nullptr;
        gateToggle = nullptr;
        for (ControlGroup& g : groups) g.fader = nullptr, g.display = nullptr;
    }
    // The frame releases its children and its backdrop, and destroys its window.
    if (panel != nullptr) panel->release();
    releaseBitmaps();
    if (oleOpen) {
        OleUninitialize();
        oleOpen = false;
    }
}

void ReverbEditor::releaseBitmaps() {
    GuiBitmap** fields[] = {&diagramBitmap,     &valueBoxBitmap,  &panelBitmap,        &trackBitmap,
                            &greenHandleBitmap, &redHandleBitmap, &yellowHandleBitmap, &gateBitmap};
    for (GuiBitmap** field : fields) {
        if (*field != nullptr) (*field)->release();
        *field = nullptr;
    }
}

void ReverbEditor::idle() { EditorBase::idle(); }

// ---- values in both directions ----

void ReverbEditor::parameterChanged(int32_t index, float value) {
    if (frame == nullptr) return;
    if (index == paramGate) {
        gateToggle->setValue(value);
    } else if (ControlGroup* group = groupOf(index)) {
        group->fader->setValue(value);
        group->display->setValue(value);
    }
    requestRefresh();
}

void ReverbEditor::controlChanged(GuiCanvas* canvas, GuiControl* control) {
    const int32_t tag = control->tag;
    if (tag == paramGate) {
        reverbEffect.changeParameter(tag, control->value());
        return;
    }
    ControlGroup* group = groupOf(tag);
    if (group == nullptr) {
        control->paintIfDirty(canvas);
        return;
    }
    reverbEffect.changeParameter(tag, control->value());
    // What the effect kept goes back into the fader for the filters and the pre-delay, into
    // the value box for the others.
    const float kept = reverbEffect.parameterValue(tag);
    const bool intoFader = parameterTable[tag].group == ParameterGroup::filters;
    GuiControl* target = intoFader ? static_cast<GuiControl*>(group->fader) : group->display;
    if (target != nullptr) target->setValue(kept);
}

void ReverbEditor::formatParameterText(float /*value*/, char* text, void* data) {
    const auto* binding = static_cast<const ParameterBinding*>(data);
    if (text == nullptr || binding == nullptr || binding->effect == nullptr) return;
    binding->effect->parameterText(binding->index, text);
    char unit[textCapacity] = {};
    binding->effect->parameterUnit(binding->index, unit);
    unit[textCapacity - 1] = '\0';
    if (unit[0] == '\0') return;
    const size_t length = strnlen(text, textCapacity - 1);
    text[length] = '\0';
    std::snprintf(text + length, textCapacity - length, " %s", unit);
}

// ---- helpers ----

ControlGroup* ReverbEditor::groupOf(int32_t parameter) {
    const ParameterInfo* info = parameterInfo(parameter);
    if (info == nullptr || info->toggled) return nullptr;
    return &groups[parameter];
}

GuiBitmap* ReverbEditor::handleBitmap(HandleColour colour) const {
    switch (colour) {
    case HandleColour::red: return redHandleBitmap;
    case HandleColour::green: return greenHandleBitmap;
    default: return yellowHandleBitmap;
    }
}
