// Long random sessions with the open panel, as a restless user and a busy host give them:
// clicks and drags anywhere (also far outside the window, with Shift and Ctrl changing
// mid-drag), wheel turns of any size, drops, automation, program changes and chunk loads, a
// host that closes or idles the editor from inside a drag, audio between the idles; also with
// two effects of the library in two host windows at once, the actions going to either and a
// host acting on both from inside a drag, and that on an X server. After every action every
// parameter still reads as a text, the host has heard as many edit ends as starts, and the
// audio stays finite; now and then the panel must look exactly as a freshly opened one does
// for the same state (and the server show what the desktop holds). Every session prints its
// seed and replays from it.
#include "tests/editor/PanelHost.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/Kernel.h"
#include "tests/support/TestSeed.h"
#include "tests/support/X11Probe.h"
#include "tests/support/XvfbServer.h"

namespace {

constexpr int32_t parameterCount = 12;
constexpr int32_t programCount = 32;
constexpr LONG panelWidth = 479, panelHeight = 292;
// Where the faders stand and how far a handle travels: a handle of value v has its top row at
// handleTop0 + travel x (1 - v).
constexpr LONG faderX[] = {20, 60, 100, 140, 180, 220, 260, 300, 340, 380, 420};
constexpr int32_t faderParameter[] = {0, 1, 2, 3, 4, 5, 10, 11, 7, 8, 9};
constexpr LONG handleTop0 = 24;
constexpr float travel = 147.0f;
// A pixel of the panel's dark face that the signal-flow diagram shows white.
constexpr LONG diagramProbeX = 240, diagramProbeY = 282;

class PanelSession : public PanelHost {
protected:
    // A host window with its effect and editor; the first is the fixture's own.
    struct Side {
        TestHost* host = nullptr;
        HWND window = nullptr;
        POINT origin{};  // the client area's top left on the screen
        bool open = false;
        int number = 1;
    };

    void SetUp() override {
        PanelHost::SetUp();
        if (HasFatalFailure()) return;
        sides[0] = Side{&host, window, {windowX, windowY}, false, 1};
        ASSERT_NE(second.open(), nullptr);
        const HWND other =
            DesktopCreateHostWindow(secondX, secondY, panelWidth, panelHeight, "second host");
        ASSERT_NE(other, nullptr);
        sides[1] = Side{&second, other, {secondX, secondY}, false, 2};
        for (Side& side : sides)
            side.host->setResponder(reqIdle, [this](const RecordedRequest&) {
                if (duringDrag) hostActs(anySide(), /*inDrag=*/true);
                return 0;
            });
    }

    void TearDown() override {
        second.dispatch(opEditorClose);
        second.close();
        PanelHost::TearDown();
        if (server != nullptr) {
            DesktopUseHeadlessDisplay();
            if (server->display != nullptr) XCloseDisplay(server->display);
            server.reset();
        }
    }

    // The desktop shown on a private X server: both host windows made again there, and each
    // compared with what the server shows of it whenever a panel is held to a fresh one.
    struct RealServer {
        XvfbServer xvfb;
        Display* display = nullptr;
    };
    void showOnAServer() {
        server = std::make_unique<RealServer>();
        ASSERT_TRUE(server->xvfb.ok()) << server->xvfb.error();
        server->display = XOpenDisplay(server->xvfb.name().c_str());
        ASSERT_NE(server->display, nullptr);
        ASSERT_TRUE(DesktopUseX11Display(server->xvfb.name().c_str(), 0));
        for (Side& side : sides) {
            DestroyWindow(side.window);
            const std::string title = "host " + std::to_string(side.number);
            side.window = DesktopCreateHostWindow(side.origin.x, side.origin.y, panelWidth,
                                                  panelHeight, title.c_str());
            ASSERT_NE(side.window, nullptr);
        }
        window = sides[0].window;
    }
    // Polls (pumping) until the server shows the host window as the desktop holds it.
    void expectServerShows(Side& side) {
        const std::string title = "host " + std::to_string(side.number);
        const Window xw = findTopLevel(server->display, title.c_str(), 3000);
        ASSERT_NE(xw, 0u) << title;
        const Capture want = captureOf(side.window);
        size_t wrong = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        do {
            DesktopPumpMessages();
            const std::vector<uint32_t> shown =
                serverPixels(server->display, xw, want.width, want.height);
            ASSERT_EQ(shown.size(), static_cast<size_t>(want.width) * want.height);
            wrong = 0;
            for (LONG y = 0; y < want.height; ++y)
                for (LONG x = 0; x < want.width; ++x)
                    wrong += shown[static_cast<size_t>(y) * want.width + x] != want.rgb(x, y);
            if (wrong == 0) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        } while (std::chrono::steady_clock::now() < deadline);
        ADD_FAILURE() << wrong << " pixels of " << title << " differ on the server" << recent();
    }

    Side& anySide() { return sides[std::uniform_int_distribution<int>(0, panels - 1)(random)]; }

    // One random action of the user or the host on one of the panels, then the windows'
    // messages and an idle of every editor.
    void act() {
        at = &anySide();
        switch (std::uniform_int_distribution<int>(0, 19)(random)) {
        case 0:
        case 1:
        case 2: randomClick(); break;
        case 3:
        case 4:
        case 5:
        case 6: drag(); break;
        case 7:
        case 8: wheel(); break;
        case 9: drop(); break;
        case 10:
        case 11: hostActs(*at, /*inDrag=*/false); break;
        case 12: playBlock(); break;
        case 13:
            note(testing::Message() << (at->open ? "close" : "open"));
            if (at->open)
                closeOn(*at);
            else
                openOn(*at);
            break;
        default: idleOn(*at); break;
        }
        DesktopPumpMessages();
        for (int i = 0; i < panels; ++i) {
            if (!sides[i].open) openOn(sides[i]);
            idleOn(sides[i]);
        }
    }

    void openOn(Side& side) {
        side.open = true;
        openEditorIn(*side.host, side.window);
    }
    void closeOn(Side& side) {
        side.open = false;
        closeEditorOf(*side.host);
    }
    void idleOn(Side& side) { idleEditorOf(*side.host); }
    // The cursor at a point of the current panel.
    void moveOn(LONG x, LONG y) { DesktopSetCursorPos(at->origin.x + x, at->origin.y + y); }

    LONG anyX() { return std::uniform_int_distribution<LONG>(-200, panelWidth + 200)(random); }
    LONG anyY() { return std::uniform_int_distribution<LONG>(-200, panelHeight + 200)(random); }
    bool chance(double p) { return std::bernoulli_distribution(p)(random); }

    // Mostly inside the panel, on a handle a third of the time.
    POINT target() {
        if (chance(0.35)) {
            const int f = std::uniform_int_distribution<int>(0, 10)(random);
            const float v = at->host->parameterValue(faderParameter[f]);
            const LONG top = handleTop0 + static_cast<LONG>(travel * (1.0f - v));
            return {faderX[f] + std::uniform_int_distribution<LONG>(0, 35)(random),
                    top + std::uniform_int_distribution<LONG>(-3, 33)(random)};
        }
        if (chance(0.9))
            return {std::uniform_int_distribution<LONG>(0, panelWidth - 1)(random),
                    std::uniform_int_distribution<LONG>(0, panelHeight - 1)(random)};
        return {anyX(), anyY()};
    }

    void modifiers() {
        DesktopSetKeyState(VK_SHIFT, chance(0.2));
        DesktopSetKeyState(VK_CONTROL, chance(0.15));
    }

    void randomClick() {
        const POINT p = target();
        modifiers();
        const int button = chance(0.85) ? VK_LBUTTON : VK_RBUTTON;
        moveOn(p.x, p.y);
        // Released a moment later: a control that tracks the button sees it go up.
        const DWORD up = std::uniform_int_distribution<DWORD>(0, 60)(random);
        note(testing::Message() << (button == VK_LBUTTON ? "click" : "right click") << " at " << p.x
                                << "," << p.y << keys() << ", up after " << up << " ms");
        DesktopScheduleKey(up, button, FALSE);
        DesktopPressButton(button);
        DesktopPumpMessages();
        settle();
        DesktopReleaseButton(button);
        DesktopPumpMessages();
        releaseModifiers();
    }

    // What the scripted timeline still holds (a loop that ended early left it) plays out.
    void settle() {
        while (DesktopPendingInputCount() > 0) {
            DesktopAdvanceClock(50);
            DesktopPumpMessages();
        }
    }

    // Press, cursor moves and key changes on the virtual clock while the drag loop runs, then
    // the release; the host may act at each of its idle requests meanwhile.
    void drag() {
        const POINT p = target();
        modifiers();
        moveOn(p.x, p.y);
        testing::Message what;
        what << "drag from " << p.x << "," << p.y << keys();
        const int moves = std::uniform_int_distribution<int>(1, 6)(random);
        DWORD at = 0;
        for (int i = 0; i < moves; ++i) {
            at += std::uniform_int_distribution<DWORD>(1, 120)(random);
            const LONG x = anyX(), y = anyY();
            what << "; at " << at << " ms to " << x << "," << y;
            DesktopScheduleCursorMove(at, this->at->origin.x + x, this->at->origin.y + y);
            if (chance(0.2)) {
                const bool down = chance(0.5);
                what << (down ? " Shift down" : " Shift up");
                DesktopScheduleKey(at, VK_SHIFT, down);
            }
            if (chance(0.1)) {
                const bool down = chance(0.5);
                what << (down ? " Ctrl down" : " Ctrl up");
                DesktopScheduleKey(at, VK_CONTROL, down);
            }
        }
        const DWORD up = at + std::uniform_int_distribution<DWORD>(0, 200)(random);
        note(what << "; up at " << up << " ms");
        DesktopScheduleKey(up, VK_LBUTTON, FALSE);
        duringDrag = true;
        DesktopPressButton(VK_LBUTTON);
        DesktopPumpMessages();
        duringDrag = false;
        settle();
        DesktopReleaseButton(VK_LBUTTON);
        DesktopPumpMessages();
        releaseModifiers();
    }

    void releaseModifiers() {
        DesktopSetKeyState(VK_SHIFT, FALSE);
        DesktopSetKeyState(VK_CONTROL, FALSE);
    }

    void wheel() {
        static constexpr int deltas[] = {120, -120, 240, -360, 1, -7, 32767, -32768};
        const POINT p = target();
        modifiers();
        moveOn(p.x, p.y);
        const int delta = deltas[std::uniform_int_distribution<int>(0, 7)(random)];
        note(testing::Message() << "wheel " << delta << " at " << p.x << "," << p.y << keys());
        DesktopWheel(delta);
        DesktopPumpMessages();
        releaseModifiers();
    }

    void drop() {
        static const LPCSTR files[] = {"/nonexistent/take.wav", "/tmp", "/dev/null"};
        const POINT p = target();
        IDataObject* data =
            DesktopCreateDataObject(chance(0.5) ? "Hall" : nullptr, files,
                                    std::uniform_int_distribution<int>(0, 3)(random), chance(0.5));
        note(testing::Message() << "drop at " << p.x << "," << p.y);
        const POINT path[] = {{at->origin.x - 20, at->origin.y - 20},
                              {at->origin.x + p.x, at->origin.y + p.y}};
        DesktopDragResult r{};
        DesktopDragAndDrop(data, path, 2, MK_LBUTTON, DROPEFFECT_COPY | DROPEFFECT_MOVE,
                           chance(0.8), &r);
        data->Release();
    }

    // What a host does: automation (also of values out of range), program changes (also to
    // numbers that do not exist), chunks saved and loaded back, an idle call to the editor,
    // and, from inside a drag (of this panel or the other), closing the editor.
    void hostActs(Side& side, bool inDrag) {
        if (inDrag && !chance(0.3)) return;
        TestHost& host = *side.host;
        const std::string who = panels > 1 ? "host " + std::to_string(side.number) : "host";
        switch (std::uniform_int_distribution<int>(0, inDrag ? 5 : 4)(random)) {
        case 0: {
            static constexpr float odd[] = {-1.0f, 2.0f, 1e30f, -1e30f, 1e-30f, NAN, INFINITY};
            const int32_t index = std::uniform_int_distribution<int32_t>(0, 13)(random) - 1;
            const float value = chance(0.2) ? odd[std::uniform_int_distribution<int>(0, 6)(random)]
                                            : std::uniform_real_distribution<float>(0, 1)(random);
            note(testing::Message() << who << " sets " << index << " to " << value);
            host.changeParameter(index, value);
            break;
        }
        case 1: {
            const int32_t program =
                std::uniform_int_distribution<int32_t>(-2, programCount + 2)(random);
            note(testing::Message() << who << " selects program " << program);
            host.dispatch(opSelectProgram, 0, program);
            break;
        }
        case 2:
        case 3: {
            const int32_t bank = chance(0.3) ? 0 : 1;
            void* chunk = nullptr;
            const int32_t size = host.dispatch(opSaveChunk, bank, 0, &chunk);
            ASSERT_GT(size, 0);
            std::vector<uint8_t> saved(static_cast<uint8_t*>(chunk),
                                       static_cast<uint8_t*>(chunk) + size);
            if (chance(0.2))
                saved.resize(std::uniform_int_distribution<size_t>(0, saved.size())(random));
            note(testing::Message() << who << " reloads its " << (bank ? "program" : "bank")
                                    << " chunk, " << saved.size() << " of " << size << " bytes");
            host.dispatch(opLoadChunk, bank, static_cast<int32_t>(saved.size()), saved.data());
            break;
        }
        case 4:
            note(testing::Message() << who << " idles the editor");
            if (side.open) host.dispatch(opEditorIdle);
            break;
        default:
            note(testing::Message() << who << " closes the editor");
            host.dispatch(opEditorClose);
            side.open = false;
            break;
        }
    }

    void playBlock() {
        const int32_t frames = std::uniform_int_distribution<int32_t>(1, 600)(random);
        note(testing::Message() << "audio, " << frames << " frames");
        std::vector<float> in[2], out[2];
        std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
        for (int c = 0; c < 2; ++c) {
            in[c].resize(frames);
            out[c].resize(frames);
            for (float& s : in[c]) s = noise(random);
        }
        float* inputs[2] = {in[0].data(), in[1].data()};
        float* outputs[2] = {out[0].data(), out[1].data()};
        at->host->processReplace(inputs, outputs, frames);
        for (int c = 0; c < 2; ++c)
            for (float s : out[c]) ASSERT_TRUE(std::isfinite(s)) << "channel " << c;
    }

    // Out-of-range values are the host's to give (they map through the same formulas), so
    // what is checked is that every value still reads as a short text and the edits balance.
    void expectSound(Side& side, int step) {
        SCOPED_TRACE(testing::Message() << "panel " << side.number << " after step " << step);
        TestHost& host = *side.host;
        for (int32_t i = 0; i < parameterCount; ++i) {
            const std::string text = host.dispatchText(opParameterText, i);
            // The longest: two 32-bit numbers and a dash.
            ASSERT_TRUE(!text.empty() && text.size() <= 22)
                << "parameter " << i << ": " << text << recent();
        }
        ASSERT_EQ(host.requestsOf(reqEditStart).size(), host.requestsOf(reqEditEnd).size())
            << "edits begun and not ended" << recent();
    }

    // The panel against a freshly opened one for the same state (the diagram hidden first: the
    // next click anywhere hides it). A fader of parameters 3 to 11 keeps the value the user gave
    // it where the effect reports a slightly different one (a Sensitivity of 0 is stored as
    // 1 ms), so those faders are held to a fresh panel only after the host has sent their
    // values back, and everything else as it was left: the program is put back from its chunk
    // before the fresh panel opens, so that it shows exactly the state before the echo.
    void expectLooksFresh(Side& side, int step) {
        SCOPED_TRACE(testing::Message() << "panel " << side.number << " after step " << step);
        TestHost& host = *side.host;
        if (captureOf(side.window).rgb(diagramProbeX, diagramProbeY) == 0xFFFFFF) {
            DesktopSetCursorPos(side.origin.x + 5, side.origin.y + 5);
            DesktopPressButton(VK_LBUTTON);
            DesktopPumpMessages();
            DesktopReleaseButton(VK_LBUTTON);
            DesktopPumpMessages();
            idleOn(side);
        }
        void* chunk = nullptr;
        const int32_t size = host.dispatch(opSaveChunk, 1, 0, &chunk);
        ASSERT_GT(size, 0);
        std::vector<uint8_t> program(static_cast<uint8_t*>(chunk),
                                     static_cast<uint8_t*>(chunk) + size);
        const Capture asLeft = captureOf(side.window);
        for (int f = 0; f < 11; ++f)
            if (faderParameter[f] >= 3)
                host.changeParameter(faderParameter[f], host.parameterValue(faderParameter[f]));
        idleOn(side);
        const Capture echoed = captureOf(side.window);
        ASSERT_EQ(host.dispatch(opLoadChunk, 1, size, program.data()), 1);
        idleOn(side);
        closeOn(side);
        openOn(side);
        const Capture fresh = captureOf(side.window);
        // Rows 20 to 203 of a fader are its own; row 204 is its value box's top.
        auto ownedByEchoedFader = [](LONG x, LONG y) {
            for (int f = 0; f < 11; ++f)
                if (faderParameter[f] >= 3 && x >= faderX[f] && x < faderX[f] + 36 && y >= 20 &&
                    y < 204)
                    return true;
            return false;
        };
        size_t differing = 0;
        LONG left = fresh.width, top = fresh.height, right = -1, bottom = -1;
        for (LONG y = 0; y < fresh.height; ++y)
            for (LONG x = 0; x < fresh.width; ++x) {
                const Capture& now = ownedByEchoedFader(x, y) ? echoed : asLeft;
                if (now.rgb(x, y) != fresh.rgb(x, y)) {
                    ++differing;
                    left = std::min(left, x), right = std::max(right, x);
                    top = std::min(top, y), bottom = std::max(bottom, y);
                }
            }
        ASSERT_EQ(differing, 0u) << "pixels differ from a freshly opened panel, within (" << left
                                 << ", " << top << ")-(" << right << ", " << bottom << ")"
                                 << recent();
    }

    // What the session did, shown with a failure.
    void note(const testing::Message& what) {
        journal.push_back((panels > 1 ? "[panel " + std::to_string(at->number) + "] " : "") +
                          what.GetString());
    }
    std::string recent() const {
        std::string text = "\nthe last actions:";
        for (size_t i = journal.size() > 8 ? journal.size() - 8 : 0; i < journal.size(); ++i)
            text += "\n  " + journal[i];
        return text;
    }
    static const char* keys() {
        const bool shift = GetAsyncKeyState(VK_SHIFT) != 0,
                   ctrl = GetAsyncKeyState(VK_CONTROL) != 0;
        return shift && ctrl ? " with Shift+Ctrl"
               : shift       ? " with Shift"
               : ctrl        ? " with Ctrl"
                             : "";
    }

    std::vector<std::string> journal;
    std::mt19937 random;
    TestHost second;
    static constexpr LONG secondX = 50, secondY = 400;
    Side sides[2];
    int panels = 1;        // how many of the sides the session uses
    Side* at = &sides[0];  // the panel the current action goes to
    bool duringDrag = false;
    std::unique_ptr<RealServer> server;

    // Sessions of 150 actions each, every panel checked after each action and compared with a
    // fresh one every 10.
    void runSessions(uint32_t seed, int panelsInUse, uint32_t sessions = 4) {
        panels = panelsInUse;
        for (uint32_t session = 0; session < sessions; ++session) {
            SCOPED_TRACE(testing::Message() << "session " << session << " of seed " << seed);
            random.seed(seed + session);
            for (int i = 0; i < panels; ++i) {
                sides[i].host->dispatch(opSelectProgram, 0, static_cast<int32_t>(session + i));
                openOn(sides[i]);
            }
            for (int step = 0; step < 150; ++step) {
                act();
                for (int i = 0; i < panels; ++i) expectSound(sides[i], step);
                if (HasFatalFailure()) return;
                if (step % 10 != 9) continue;
                for (int i = 0; i < panels; ++i) {
                    if (server != nullptr) expectServerShows(sides[i]);
                    expectLooksFresh(sides[i], step);
                    if (server != nullptr) expectServerShows(sides[i]);
                }
                if (HasFatalFailure() || (server != nullptr && HasFailure())) return;
            }
            for (int i = 0; i < panels; ++i) closeOn(sides[i]);
        }
    }
};

TEST_F(PanelSession, RandomSessionsKeepThePanelTheParametersAndTheSoundSound) {
    runSessions(testSeed(20261222u), 1);
}

TEST_F(PanelSession, TwoPanelsOfTwoEffectsStayApartThroughRandomSessions) {
    runSessions(testSeed(20261223u), 2);
}

// The same on an X server: what the server shows of both host windows (the panels as child
// windows) stays what the desktop holds. One session: every pump compares each shown window
// with what was last sent, which makes this the slow one.
TEST_F(PanelSession, OnAnXServerBothWindowsShowWhatTheDesktopHolds) {
    showOnAServer();
    if (HasFatalFailure()) return;
    runSessions(testSeed(20261224u), 2, 1);
}

}  // namespace
