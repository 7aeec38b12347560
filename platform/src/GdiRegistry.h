// The live drawing objects and device contexts, the stock objects, and the one lock that
// serialises every drawing call. Handles are object addresses, accepted only while the
// registry holds them, so a stale or foreign handle gets a refusal instead of a crash.
#pragma once

#include <memory>
#include <mutex>
#include <unordered_map>

#include "DeviceContext.h"

class GdiRegistry {
public:
    // [any] The registry lives until the process ends (never destroyed, so calls made
    // from other modules' exit code still find it).
    static GdiRegistry& instance();
    // Taken by every exported drawing call.
    static std::recursive_mutex& lock();

    // Caller holds the lock for everything below.
    HGDIOBJ add(std::unique_ptr<GdiObject> object);
    GdiObject* find(HGDIOBJ handle) const;
    template <class T> T* find(HGDIOBJ handle, GdiKind kind) const {
        GdiObject* o = find(handle);
        return o && o->kind == kind ? static_cast<T*>(o) : nullptr;
    }
    // Frees an object unless it is stock or selected; false then.
    bool remove(GdiObject* object);

    HDC add(std::unique_ptr<DeviceContext> dc);
    DeviceContext* find(HDC handle) const;
    // Puts the context's objects free and deletes it.
    void remove(DeviceContext* dc);

    GdiObject* stock(int which) const;
    GdiBitmap* defaultBitmap() const { return defaultBitmap_; }
    // Fills a new context with the documented defaults: black pen, white brush, system font,
    // and for a memory context the 1x1 monochrome bitmap.
    void selectDefaults(DeviceContext& dc);

    static HGDIOBJ handleOf(GdiObject* o) { return static_cast<HGDIOBJ>(o); }
    static HDC handleOf(DeviceContext* dc) { return reinterpret_cast<HDC>(dc); }

private:
    GdiRegistry();
    GdiObject* addStock(int which, std::unique_ptr<GdiObject> object);

    std::unordered_map<const void*, std::unique_ptr<GdiObject>> objects;
    std::unordered_map<const void*, std::unique_ptr<DeviceContext>> contexts;
    std::unordered_map<int, GdiObject*> stock_;
    GdiBitmap* defaultBitmap_ = nullptr;
};

// Moves a context's slot to another object, keeping both selection counts right.
template <class T> void gdiRebind(T*& slot, T* object) {
    if (slot) --slot->selections;
    slot = object;
    if (slot) ++slot->selections;
}
