// Long random sessions with the open panel, as a restless user and a busy host give them:
// clicks and drags anywhere (also far outside the window, with Shift and Ctrl changing
// mid-drag), wheel turns of any size, drops, automation, program changes and chunk loads, a
// host that closes the editor from inside a drag, audio between the idles. After every action
// every parameter still reads as a text, the host has heard as many edit ends as starts, and
// the audio stays finite; now and then the panel must look exactly as a freshly opened one
// does for the same state. Every session prints its seed and replays from it.
#include "tests/editor/PanelHost.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "platform/Kernel.h"
#include "tests/support/TestSeed.h"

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
    void SetUp() override {
        PanelHost::SetUp();
        if (HasFatalFailure()) return;
        host.setResponder(reqIdle, [this](const RecordedRequest&) {
            if (duringDrag) hostActs(/*inDrag=*/true);
            return 0;
        });
    }

    // One random action of the user or the host, then the window's messages.
    void act() {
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
        case 11: hostActs(/*inDrag=*/false); break;
        case 12: playBlock(); break;
        case 13:
            note(testing::Message() << (open ? "close" : "open"));
            if (open) {
                closeEditor();
                open = false;
            } else {
                reopen();
            }
            break;
        default: idle(); break;
        }
        DesktopPumpMessages();
        if (!open) reopen();
        idle();
    }

    void reopen() {
        openEditor();
        open = true;
    }

    LONG anyX() { return std::uniform_int_distribution<LONG>(-200, panelWidth + 200)(random); }
    LONG anyY() { return std::uniform_int_distribution<LONG>(-200, panelHeight + 200)(random); }
    bool chance(double p) { return std::bernoulli_distribution(p)(random); }

    // Mostly inside the panel, on a handle a third of the time.
    POINT target() {
        if (chance(0.35)) {
            const int f = std::uniform_int_distribution<int>(0, 10)(random);
            const float v = host.parameterValue(faderParameter[f]);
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
        moveTo(p.x, p.y);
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
        moveTo(p.x, p.y);
        testing::Message what;
        what << "drag from " << p.x << "," << p.y << keys();
        const int moves = std::uniform_int_distribution<int>(1, 6)(random);
        DWORD at = 0;
        for (int i = 0; i < moves; ++i) {
            at += std::uniform_int_distribution<DWORD>(1, 120)(random);
            const LONG x = anyX(), y = anyY();
            what << "; at " << at << " ms to " << x << "," << y;
            DesktopScheduleCursorMove(at, windowX + x, windowY + y);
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
        moveTo(p.x, p.y);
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
        const POINT path[] = {{windowX - 20, windowY - 20}, {windowX + p.x, windowY + p.y}};
        DesktopDragResult r{};
        DesktopDragAndDrop(data, path, 2, MK_LBUTTON, DROPEFFECT_COPY | DROPEFFECT_MOVE,
                           chance(0.8), &r);
        data->Release();
    }

    // What a host does: automation (also of values out of range), program changes (also to
    // numbers that do not exist), chunks saved and loaded back, and, from inside a drag, closing
    // the editor.
    void hostActs(bool inDrag) {
        if (inDrag && !chance(0.3)) return;
        switch (std::uniform_int_distribution<int>(0, inDrag ? 4 : 3)(random)) {
        case 0: {
            // Values that map to a field that is not finite (NaN, infinities, 1e30 for a
            // filter) are left to the parameter fuzzing: a value box may then go on showing
            // the text of such a value after the parameter has come back.
            static constexpr float odd[] = {-1.0f, 2.0f, -0.5f, 1.5f, 1e-30f};
            const int32_t index = std::uniform_int_distribution<int32_t>(0, 13)(random) - 1;
            const float value = chance(0.2) ? odd[std::uniform_int_distribution<int>(0, 4)(random)]
                                            : std::uniform_real_distribution<float>(0, 1)(random);
            note(testing::Message() << "host sets " << index << " to " << value);
            host.changeParameter(index, value);
            break;
        }
        case 1: {
            const int32_t program =
                std::uniform_int_distribution<int32_t>(-2, programCount + 2)(random);
            note(testing::Message() << "host selects program " << program);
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
            note(testing::Message() << "host reloads its " << (bank ? "program" : "bank")
                                    << " chunk, " << saved.size() << " of " << size << " bytes");
            host.dispatch(opLoadChunk, bank, static_cast<int32_t>(saved.size()), saved.data());
            break;
        }
        default:
            note(testing::Message() << "host closes the editor");
            host.dispatch(opEditorClose);
            open = false;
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
        host.processReplace(inputs, outputs, frames);
        for (int c = 0; c < 2; ++c)
            for (float s : out[c]) ASSERT_TRUE(std::isfinite(s)) << "channel " << c;
    }

    // Out-of-range values are the host's to give (they map through the same formulas), so
    // what is checked is that every value still reads as a short text and the edits balance.
    void expectSound(int step) {
        SCOPED_TRACE(testing::Message() << "after step " << step);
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
    // values back; echoing a value can move its field by a rounding step, so the program is
    // then put back exactly from its chunk before the fresh panel opens.
    void expectLooksFresh(int step) {
        SCOPED_TRACE(testing::Message() << "after step " << step);
        if (capture().rgb(diagramProbeX, diagramProbeY) == 0xFFFFFF) {
            click(5, 5);
            idle();
        }
        void* chunk = nullptr;
        const int32_t size = host.dispatch(opSaveChunk, 1, 0, &chunk);
        ASSERT_GT(size, 0);
        std::vector<uint8_t> program(static_cast<uint8_t*>(chunk),
                                     static_cast<uint8_t*>(chunk) + size);
        const Capture asLeft = capture();
        for (int f = 0; f < 11; ++f)
            if (faderParameter[f] >= 3)
                host.changeParameter(faderParameter[f], host.parameterValue(faderParameter[f]));
        idle();
        const Capture echoed = capture();
        ASSERT_EQ(host.dispatch(opLoadChunk, 1, size, program.data()), 1);
        idle();
        closeEditor();
        openEditor();
        const Capture fresh = capture();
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
    void note(const testing::Message& what) { journal.push_back(what.GetString()); }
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
    bool open = false;
    bool duringDrag = false;
};

TEST_F(PanelSession, RandomSessionsKeepThePanelTheParametersAndTheSoundSound) {
    const uint32_t seed = testSeed(20261222u);
    for (uint32_t session = 0; session < 4; ++session) {
        SCOPED_TRACE(testing::Message() << "session " << session << " of seed " << seed);
        random.seed(seed + session);
        host.dispatch(opSelectProgram, 0, static_cast<int32_t>(session));
        reopen();
        for (int step = 0; step < 150; ++step) {
            act();
            expectSound(step);
            if (HasFatalFailure()) return;
            if (step % 10 == 9) {
                expectLooksFresh(step);
                if (HasFatalFailure()) return;
            }
        }
        closeEditor();
        open = false;
    }
}

}  // namespace
