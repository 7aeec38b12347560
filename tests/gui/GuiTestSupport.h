// What the toolkit's tests share: a fresh desktop per test, bitmap resources made on the spot,
// pixels read back from window captures, and a view that records what reaches it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gui/GuiBitmap.h"
#include "gui/GuiCanvas.h"
#include "gui/GuiFrame.h"
#include "gui/GuiView.h"
#include "host/ModuleHandle.h"
#include "platform/Desktop.h"
#include "platform/Gdi.h"
#include "platform/Module.h"
#include "tests/support/GdiTestCanvas.h"

namespace guitest {

// A 24-bit bottom-up BMP file of w x h pixels coloured by colorAt(x, y).
inline std::vector<uint8_t> makeBmp(int w, int h,
                                    const std::function<COLORREF(int, int)>& colorAt) {
    const int rowBytes = (w * 3 + 3) & ~3;
    const uint32_t dataBytes = static_cast<uint32_t>(rowBytes * h);
    std::vector<uint8_t> f(54 + dataBytes, 0);
    auto put32 = [&f](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) f[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    f[0] = 'B';
    f[1] = 'M';
    put32(2, static_cast<uint32_t>(f.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<uint32_t>(w));
    put32(22, static_cast<uint32_t>(h));
    f[26] = 1;
    f[28] = 24;
    put32(34, dataBytes);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const COLORREF c = colorAt(x, y);
            uint8_t* p = &f[54 + static_cast<size_t>(h - 1 - y) * rowBytes + x * 3];
            p[0] = GetBValue(c);
            p[1] = GetGValue(c);
            p[2] = GetRValue(c);
        }
    return f;
}

// Registers a bitmap resource of the test program under the number id.
inline void registerBitmap(WORD id, int w, int h,
                           const std::function<COLORREF(int, int)>& colorAt) {
    const std::vector<uint8_t> bmp = makeBmp(w, h, colorAt);
    ASSERT_TRUE(PlatformRegisterBitmapResource(moduleHandle, id, bmp.data(), bmp.size()));
}

// A bitmap whose creator's reference goes at the end of the scope.
struct ReleaseBitmap {
    void operator()(GuiBitmap* b) const { b->release(); }
};
using BitmapRef = std::unique_ptr<GuiBitmap, ReleaseBitmap>;
inline BitmapRef loadBitmap(int32_t id) { return BitmapRef(new GuiBitmap(id)); }

// A memory device context holding a colour bitmap, filled with one colour.
using MemorySurface = GdiTestCanvas;

// The window as it shows on the desktop, as COLORREF values.
struct Capture {
    LONG width = 0;
    LONG height = 0;
    std::vector<BYTE> rgba;

    explicit Capture(HWND hwnd) {
        const size_t bytes = DesktopCaptureWindow(hwnd, nullptr, 0, &width, &height);
        rgba.resize(bytes);
        if (bytes != 0) DesktopCaptureWindow(hwnd, rgba.data(), rgba.size(), &width, &height);
    }
    COLORREF at(LONG x, LONG y) const {
        const BYTE* p = rgba.data() + (static_cast<size_t>(y) * width + x) * 4;
        return RGB(p[0], p[1], p[2]);
    }
};

// The test program is the module whose resources and window class the toolkit uses; every
// test starts on an empty desktop with a virtual clock.
class GuiTest : public ::testing::Test {
protected:
    void SetUp() override {
        DesktopReset();
        DesktopSetClockMode(DESKTOP_CLOCK_VIRTUAL, 1000);
        moduleHandle = PlatformModuleFromAddress(reinterpret_cast<const void*>(&makeBmp));
        ASSERT_NE(moduleHandle, nullptr);
    }
    void TearDown() override {
        PlatformUnregisterModuleResources(moduleHandle);
        DesktopReset();
    }
};

// Records what the frame routes to it. Paints fill its bounds with its colour.
class ProbeView : public GuiView {
public:
    ProbeView(const GuiRect& r, std::string name, std::vector<std::string>* log,
              COLORREF color = RGB(0, 0, 255))
        : GuiView(r),
          name(std::move(name)),
          log(log),
          color(color) {}
    ~ProbeView() override {
        if (destroyed != nullptr) *destroyed = true;
    }

    void paint(GuiCanvas* canvas) override {
        ++paints;
        record("paint");
        if (canvas == nullptr || canvas->deviceContext() == nullptr) return;
        HBRUSH b = CreateSolidBrush(color);
        RECT r{bounds.left, bounds.top, bounds.right, bounds.bottom};
        FillRect(canvas->deviceContext(), &r, b);
        DeleteObject(b);
    }
    void onMouseDown(GuiCanvas* canvas, const GuiPoint& where) override {
        lastPoint = where;
        lastButtons = canvas != nullptr ? canvas->readMouseButtons() : -1;
        record("click");
    }
    bool acceptDrop(void** items, int32_t count, GuiDropKind kind, const GuiPoint& point) override {
        record("drop");
        lastPoint = point;
        dropCount = count;
        dropKind = kind;
        dropItems.clear();
        if (kind == dropFileNames)
            for (int32_t i = 0; i < count; ++i)
                dropItems.push_back(static_cast<const char*>(items[i]));
        else if (kind == dropText && count > 0)  // the text need not end within its block
            dropItems.push_back(std::string(static_cast<const char*>(items[0]),
                                            strnlen(static_cast<const char*>(items[0]), count)));
        return acceptsDrops;
    }
    bool turnWheel(GuiCanvas* canvas, const GuiPoint& point, float distance) override {
        record("wheel");
        lastPoint = point;
        wheelDistance = distance;
        wheelHadCanvas = canvas != nullptr && canvas->deviceContext() != nullptr;
        return true;
    }
    bool detachedFrom(GuiFrame* frame) override {
        record("detached");
        return GuiView::detachedFrom(frame);
    }
    bool attachedTo(GuiFrame* frame) override {
        record("attached");
        return GuiView::attachedTo(frame);
    }

    std::string name;
    std::vector<std::string>* log;
    COLORREF color;
    bool* destroyed = nullptr;
    bool acceptsDrops = false;
    int paints = 0;
    GuiPoint lastPoint{-1, -1};
    int32_t lastButtons = 0;
    int32_t dropCount = 0;
    GuiDropKind dropKind = dropFileNames;
    std::vector<std::string> dropItems;
    float wheelDistance = 0;
    bool wheelHadCanvas = false;

private:
    void record(const char* what) {
        if (log != nullptr) log->push_back(name + ":" + what);
    }
};

}  // namespace guitest
