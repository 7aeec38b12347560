/*
 * Owns drawing objects and device contexts in two maps keyed by address, and ties the two together
 * through selection counts. The constructor registers the stock objects once; later objects enter
 * through add, and find turns a handle back into a pointer. selectDefaults fills a context's slots
 * from the stock and removing a context empties them, both through gdiRebind, so an object can be
 * freed only once its count is back to zero.
 */
#include "GdiRegistry.h"

#include <cstring>

GdiRegistry& GdiRegistry::instance() {
    static GdiRegistry* registry = new GdiRegistry();
    return *registry;
}

// Recursive, so a thread that already holds it can enter again, as when one locking call makes
// another.
std::recursive_mutex& GdiRegistry::lock() {
    static std::recursive_mutex* mutex = new std::recursive_mutex();
    return *mutex;
}

namespace {

std::unique_ptr<GdiObject> solidBrush(COLORREF c, UINT style = BS_SOLID) {
    return std::make_unique<GdiBrush>(LOGBRUSH{style, c, 0});
}
std::unique_ptr<GdiObject> pen(UINT style, COLORREF c) {
    return std::make_unique<GdiPen>(LOGPEN{style, POINT{1, 0}, c});
}
std::unique_ptr<GdiObject> font(LONG height, LONG weight, const char* face) {
    // Zeroing the record first matters: strncpy copies at most LF_FACESIZE - 1 characters, so the
    // last byte stays 0 and ends even a cut-off name.
    LOGFONTA l{};
    l.lfHeight = height;
    l.lfWeight = weight;
    l.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
    std::strncpy(l.lfFaceName, face, LF_FACESIZE - 1);
    return std::make_unique<GdiFont>(l);
}

}  // namespace

GdiRegistry::GdiRegistry() {
    addStock(WHITE_BRUSH, solidBrush(RGB(255, 255, 255)));
    addStock(LTGRAY_BRUSH, solidBrush(RGB(192, 192, 192)));
    addStock(GRAY_BRUSH, solidBrush(RGB(128, 128, 128)));
    addStock(DKGRAY_BRUSH, solidBrush(RGB(64, 64, 64)));
    addStock(BLACK_BRUSH, solidBrush(RGB(0, 0, 0)));
    addStock(NULL_BRUSH, solidBrush(0, BS_NULL));
    addStock(WHITE_PEN, pen(PS_SOLID, RGB(255, 255, 255)));
    addStock(BLACK_PEN, pen(PS_SOLID, RGB(0, 0, 0)));
    addStock(NULL_PEN, pen(PS_NULL, 0));
    addStock(SYSTEM_FONT, font(16, FW_BOLD, "System"));
    addStock(DEFAULT_GUI_FONT, font(-11, FW_NORMAL, "Arial"));
    auto bitmap = std::make_unique<GdiBitmap>(1, 1, true);
    defaultBitmap_ = bitmap.get();
    // The default bitmap is filed under -1, apart from the named stock numbers, so it gets the
    // same protection from remove.
    addStock(-1, std::move(bitmap));
}

GdiObject* GdiRegistry::addStock(int which, std::unique_ptr<GdiObject> object) {
    object->stock = true;
    GdiObject* raw = object.get();
    objects.emplace(raw, std::move(object));
    stock_[which] = raw;
    return raw;
}

HGDIOBJ GdiRegistry::add(std::unique_ptr<GdiObject> object) {
    GdiObject* raw = object.get();
    objects.emplace(raw, std::move(object));
    return handleOf(raw);
}

GdiObject* GdiRegistry::find(HGDIOBJ handle) const {
    auto it = objects.find(handle);
    return it == objects.end() ? nullptr : it->second.get();
}

// The flags are read through the pointer before the map is searched, so object must be null or
// come from find.
bool GdiRegistry::remove(GdiObject* object) {
    if (!object || object->stock || object->selections > 0) return false;
    return objects.erase(object) == 1;
}

HDC GdiRegistry::add(std::unique_ptr<DeviceContext> dc) {
    DeviceContext* raw = dc.get();
    contexts.emplace(raw, std::move(dc));
    return handleOf(raw);
}

DeviceContext* GdiRegistry::find(HDC handle) const {
    auto it = contexts.find(handle);
    return it == contexts.end() ? nullptr : it->second.get();
}

// The slots are emptied before the context goes; otherwise their objects would keep a count above
// zero and could never be freed.
void GdiRegistry::remove(DeviceContext* dc) {
    gdiRebind(dc->pen, static_cast<GdiPen*>(nullptr));
    gdiRebind(dc->brush, static_cast<GdiBrush*>(nullptr));
    gdiRebind(dc->font, static_cast<GdiFont*>(nullptr));
    gdiRebind(dc->bitmap, static_cast<GdiBitmap*>(nullptr));
    contexts.erase(dc);
}

GdiObject* GdiRegistry::stock(int which) const {
    auto it = stock_.find(which);
    return it == stock_.end() ? nullptr : it->second;
}

void GdiRegistry::selectDefaults(DeviceContext& dc) {
    gdiRebind(dc.pen, static_cast<GdiPen*>(stock(BLACK_PEN)));
    gdiRebind(dc.brush, static_cast<GdiBrush*>(stock(WHITE_BRUSH)));
    gdiRebind(dc.font, static_cast<GdiFont*>(stock(SYSTEM_FONT)));
    // A context of another type keeps its bitmap slot as it was.
    if (dc.type == DeviceContext::Type::memory) gdiRebind(dc.bitmap, defaultBitmap_);
}
