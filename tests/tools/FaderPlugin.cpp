// A small plug-in with an editor, for the host's live tests: one parameter, Level, that
// scales the sound, and an editor with one vertical fader. A press on the fader starts an
// edit (request 43), a loop follows the pointer while the button is held, as plug-in editors
// do, reporting each value (request 0) and repainting through the window's context, and the
// release ends the edit (request 44). Its knob is pure red, so a test can find it on screen.
#include "host/EffectOpcode.h"
#include "host/HostRequest.h"
#include "host/PluginDescriptor.h"
#include "tests/support/TestPluginDescriptor.h"

#include "platform/Gdi.h"
#include "platform/Kernel.h"
#include "platform/User.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>

namespace {

// The host calls faderMain, which keeps the callback and returns a descriptor holding the
// functions below. From then on the host drives the plug-in through dispatch, the two process
// functions and the parameter calls, while the editor window reports back through the callback.
// They all meet in level, the one value that is heard, shown and dragged. The state is global, so
// a loaded module has one instance and one editor.
constexpr int editorWidth = 160, editorHeight = 240;
constexpr int slotTop = 20, slotHeight = 200, knobHalf = 8;
constexpr char editorClass[] = "FaderPluginEditor";

// The order is top, left, bottom, right in 16 bits, unlike the RECT of the window functions, so
// the two cannot be exchanged.
struct EditorRect {
    int16_t top, left, bottom, right;
};

PluginDescriptor descriptor;
HostCallback host = nullptr;
// Atomic because the sound may be processed on another thread than the one that moves the fader.
std::atomic<float> level{1.0f};
EditorRect bounds{0, 0, editorHeight, editorWidth};
HWND editor = nullptr;

// Value 1 is at y 20 and value 0 at y 220; 0.25 gives 20 + 150 = 170. Adding 0.5 rounds to the
// nearest pixel.
int knobY(float value) { return slotTop + static_cast<int>((1.0f - value) * slotHeight + 0.5f); }

void fill(HDC dc, RECT r, COLORREF c) {
    HBRUSH b = CreateSolidBrush(c);
    FillRect(dc, &r, b);
    DeleteObject(b);
}

// The background goes first and covers the old knob, so a move needs no separate erasing.
void drawFader(HDC dc) {
    fill(dc, RECT{0, 0, editorWidth, editorHeight}, RGB(60, 64, 70));
    fill(dc, RECT{76, slotTop, 84, slotTop + slotHeight}, RGB(20, 20, 24));
    const int y = knobY(level.load());
    fill(dc, RECT{60, y - knobHalf, 100, y + knobHalf}, RGB(255, 0, 0));
}

LRESULT CALLBACK editorProc(HWND hwnd, UINT message, WPARAM wp, LPARAM lp) {
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT ps{};
        HDC dc = BeginPaint(hwnd, &ps);
        drawFader(dc);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_LBUTTONDOWN: {
        host(&descriptor, reqEditStart, 0, 0, nullptr, 0.0f);
        // The loop handles no window messages, so it asks for the button's current state and draws
        // by itself instead of waiting for WM_PAINT.
        while (GetAsyncKeyState(VK_LBUTTON) & 0x8000) {
            POINT p{};
            GetCursorPos(&p);
            ScreenToClient(hwnd, &p);
            // The inverse of knobY: y 170 gives 1 - 150 / 200 = 0.25. Clamping holds the end value
            // when the pointer leaves the slot.
            const float value = std::clamp(1.0f - float(p.y - slotTop) / slotHeight, 0.0f, 1.0f);
            if (value != level.load()) {
                // Stored before the report and the drawing, since drawFader and the host's queries
                // read level.
                level.store(value);
                host(&descriptor, reqParameterChanged, 0, 0, nullptr, value);
                HDC dc = GetDC(hwnd);
                drawFader(dc);
                ReleaseDC(hwnd, dc);
            }
            Sleep(5);
        }
        host(&descriptor, reqEditEnd, 0, 0, nullptr, 0.0f);
        return 0;
    }
    default: return DefWindowProcA(hwnd, message, wp, lp);
    }
}

int32_t dispatch(PluginDescriptor*, int32_t opcode, int32_t, int32_t, void* pointer, float) {
    switch (opcode) {
    case opIdentify: return codeIdentify;
    case opParameterName:
        if (pointer) std::strcpy(static_cast<char*>(pointer), "Level");
        return 0;
    case opParameterText:
        if (pointer) std::snprintf(static_cast<char*>(pointer), 16, "%.2f", level.load());
        return 0;
    case opEditorBounds:
        // The host receives the address of bounds, not a copy, so bounds must outlive the call.
        if (pointer) *static_cast<EditorRect**>(pointer) = &bounds;
        return 1;
    case opEditorOpen: {
        WNDCLASSA wc{};
        wc.lpfnWndProc = editorProc;
        wc.lpszClassName = editorClass;
        RegisterClassA(&wc);
        editor =
            CreateWindowExA(0, editorClass, "", WS_CHILD | WS_VISIBLE, 0, 0, editorWidth,
                            editorHeight, static_cast<HWND>(pointer), nullptr, nullptr, nullptr);
        return editor ? 1 : 0;
    }
    case opEditorClose:
        // The window goes before its class, because a class with a living window cannot be
        // unregistered.
        if (editor) DestroyWindow(editor);
        editor = nullptr;
        UnregisterClassA(editorClass, nullptr);
        return 1;
    case opEditorIdle: return 1;
    default: return 0;
    }
}

void process(float** inputs, float** outputs, int32_t frames, bool replacing) {
    // Read once, so the gain stays the same over the whole block.
    const float gain = level.load(std::memory_order_relaxed);
    for (int c = 0; c < 2; ++c)
        for (int32_t f = 0; f < frames; ++f)
            outputs[c][f] = (replacing ? 0.0f : outputs[c][f]) + inputs[c][f] * gain;
}

void processAdd(PluginDescriptor*, float** in, float** out, int32_t frames) {
    process(in, out, frames, false);
}
void processReplace(PluginDescriptor*, float** in, float** out, int32_t frames) {
    process(in, out, frames, true);
}
void changeParameter(PluginDescriptor*, int32_t index, float value) {
    if (index == 0) level.store(std::clamp(value, 0.0f, 1.0f));
}
float parameterValue(PluginDescriptor*, int32_t index) { return index == 0 ? level.load() : 0.0f; }

}  // namespace

// The label exports the function as "main", a name C++ reserves for programs. It needs this
// separate declaration because a definition cannot carry it.
extern "C" LRM_EXPORT PluginDescriptor* faderMain(HostCallback) __asm__("main");

extern "C" PluginDescriptor* faderMain(HostCallback callback) {
    // The descriptor is not filled yet, so the version request passes null in its place. An answer
    // of 0 refuses the host before anything is stored.
    if (callback == nullptr || callback(nullptr, reqVersion, 0, 0, nullptr, 0.0f) == 0)
        return nullptr;
    host = callback;
    fillTestPluginDescriptor(descriptor, dispatch, processAdd, processReplace, changeParameter,
                             parameterValue, flagEditor | flagReplace);
    return &descriptor;
}
