// play IN: the file through the effect in real time on an ALSA device, with the plug-in's
// editor (or, without one, a small status panel) in a window on the X display. The
// user-interface thread pumps the window's messages and idles the editor; the audio work is
// RealtimePlayer's.
#include "tools/playback/AlsaOutput.h"
#include "tools/commands/EditorBounds.h"
#include "tools/commands/CommandLine.h"
#include "tools/render/EffectSetup.h"
#include "tools/render/ParameterValue.h"
#include "tools/commands/HostCommand.h"
#include "tools/audiofile/OutputFormat.h"
#include "tools/audiofile/PendingFile.h"
#include "tools/playback/RealtimePlayer.h"
#include "tools/audiofile/SoundFileReader.h"
#include "tools/audiofile/SoundFileWriter.h"
#include "tools/support/ToolError.h"

#include "host/HostRequest.h"
#include "hostkit/HostVersion.h"
#include "hostkit/HostedEffect.h"
#include "platform/Desktop.h"
#include "platform/Gdi.h"
#include "platform/Kernel.h"

#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

constexpr int blockFrames = 512;
constexpr int windowX = 60, windowY = 60;
constexpr int statusWidth = 420, statusHeight = 96;
// The user-interface thread's round: about 50 times a second, as hosts idle their editors.
constexpr DWORD roundMs = 20;
constexpr DWORD statusRefreshMs = 250;
constexpr char statusClass[] = "LirandomerePlayStatus";

std::atomic<bool> interrupted{false};

// What the plug-in's editor tells the host: edits begun and ended (requests 43 and 44) and
// parameter changes it reports (request 0). Every other request gets the plain answer.
struct EditorActivity {
    std::atomic<int> begun{0}, ended{0}, changes{0};
    std::atomic<HostedEffect*> effect{nullptr};  // set once the effect exists
};

HostedEffect::Answer answering(EditorActivity& activity) {
    return [&activity](const PluginRequest& r) -> int32_t {
        switch (r.request) {
        case reqEditStart: ++activity.begun; return 1;
        case reqEditEnd: ++activity.ended; return 1;
        case reqParameterChanged: ++activity.changes; return 0;
        default: break;
        }
        if (HostedEffect* effect = activity.effect.load()) return effect->plainAnswer(r);
        return r.request == reqVersion ? hostVersionAnswer : 0;
    };
}
extern "C" void onInterrupt(int) { interrupted.store(true); }

// What the status panel shows; user-interface thread only.
struct Status {
    std::string file;
    std::string state;
    std::string position;
} status;

LRESULT CALLBACK statusProc(HWND hwnd, UINT message, WPARAM wp, LPARAM lp) {
    if (message != WM_PAINT) return DefWindowProcA(hwnd, message, wp, lp);
    PAINTSTRUCT ps{};
    HDC dc = BeginPaint(hwnd, &ps);
    RECT all{0, 0, statusWidth, statusHeight};
    HBRUSH back = CreateSolidBrush(RGB(236, 236, 232));
    FillRect(dc, &all, back);
    DeleteObject(back);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(24, 24, 24));
    const std::string lines[] = {status.file, status.state + "   " + status.position,
                                 "space: bypass    q: quit"};
    int y = 10;
    for (const std::string& text : lines) {
        RECT r{12, y, statusWidth - 12, y + 24};
        DrawTextA(dc, text.c_str(), -1, &r, DT_LEFT | DT_TOP | DT_SINGLELINE);
        y += 26;
    }
    EndPaint(hwnd, &ps);
    return 0;
}

std::string clock(int64_t frames, int rate) {
    const int64_t tenths = frames * 10 / std::max(1, rate);
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld.%lld", static_cast<long long>(tenths / 600),
                  static_cast<long long>(tenths / 10 % 60), static_cast<long long>(tenths % 10));
    return text;
}

// The plug-in's editor in a host window of its size, or the status panel when it has none.
class PlayWindow {
public:
    PlayWindow(HostedEffect& host, const std::string& title) : host_(host) {
        int width = 0, height = 0;
        if (readEditorSize(host_, width, height)) {
            window_ = DesktopCreateHostWindow(windowX, windowY, width, height, title.c_str());
            if (window_ == nullptr) throw processingError("cannot create a window for the editor");
            editorOpen_ = host_.dispatch(opEditorOpen, 0, 0, window_, 0.0f) != 0;
            if (!editorOpen_) std::fprintf(stderr, "play: the plug-in did not open its editor\n");
        }
        if (!editorOpen_) {
            if (window_ != nullptr) DestroyWindow(window_);
            WNDCLASSA wc{};
            wc.lpfnWndProc = statusProc;
            wc.lpszClassName = statusClass;
            wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
            RegisterClassA(&wc);
            window_ = CreateWindowExA(0, statusClass, title.c_str(), WS_OVERLAPPED | WS_VISIBLE,
                                      windowX, windowY, statusWidth, statusHeight, nullptr, nullptr,
                                      nullptr, nullptr);
            if (window_ == nullptr) throw processingError("cannot create the player's window");
        }
    }
    ~PlayWindow() {
        if (editorOpen_) host_.dispatch(opEditorClose, 0, 0, nullptr, 0.0f);
        if (IsWindow(window_)) DestroyWindow(window_);
        DesktopPumpMessages();
        if (!editorOpen_) UnregisterClassA(statusClass, nullptr);
    }
    PlayWindow(const PlayWindow&) = delete;
    PlayWindow& operator=(const PlayWindow&) = delete;

    bool open() const { return IsWindow(window_) != FALSE; }
    bool showsEditor() const { return editorOpen_; }
    int idles() const { return idles_; }
    void idle() {
        if (!editorOpen_) return;
        host_.dispatch(opEditorIdle, 0, 0, nullptr, 0.0f);
        ++idles_;
    }
    void refresh() {
        if (!editorOpen_ && open()) InvalidateRect(window_, nullptr, FALSE);
    }

private:
    HostedEffect& host_;
    HWND window_ = nullptr;
    bool editorOpen_ = false;
    int idles_ = 0;
};

// A terminal on standard input gives its keys one by one, unechoed, while playing.
class TerminalKeys {
public:
    TerminalKeys() {
        if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &saved_) != 0) return;
        termios raw = saved_;
        raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
        raw.c_cc[VMIN] = 0;
        raw.c_cc[VTIME] = 0;
        active_ = tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0;
    }
    ~TerminalKeys() {
        if (active_) tcsetattr(STDIN_FILENO, TCSANOW, &saved_);
    }
    TerminalKeys(const TerminalKeys&) = delete;
    TerminalKeys& operator=(const TerminalKeys&) = delete;

    // The next key typed, or 0.
    char next() {
        if (!active_) return 0;
        pollfd p{STDIN_FILENO, POLLIN, 0};
        char c = 0;
        if (poll(&p, 1, 0) > 0 && read(STDIN_FILENO, &c, 1) == 1) return c;
        return 0;
    }

private:
    termios saved_{};
    bool active_ = false;
};

// Interrupt and terminate end the play as q does; the previous handlers come back after.
class InterruptGuard {
public:
    InterruptGuard() {
        interrupted.store(false);
        struct sigaction a {};
        a.sa_handler = onInterrupt;
        sigemptyset(&a.sa_mask);
        sigaction(SIGINT, &a, &savedInt_);
        sigaction(SIGTERM, &a, &savedTerm_);
    }
    ~InterruptGuard() {
        sigaction(SIGINT, &savedInt_, nullptr);
        sigaction(SIGTERM, &savedTerm_, nullptr);
    }
    InterruptGuard(const InterruptGuard&) = delete;
    InterruptGuard& operator=(const InterruptGuard&) = delete;

private:
    struct sigaction savedInt_ {
    }, savedTerm_{};
};

std::vector<float> decodeAll(SoundFileReader& reader) {
    std::vector<float> all;
    if (reader.frames() > 0) all.reserve(static_cast<size_t>(reader.frames() * reader.channels()));
    std::vector<float> chunk(static_cast<size_t>(65536 * reader.channels()));
    for (int64_t got; (got = reader.read(chunk.data(), 65536)) > 0;)
        all.insert(all.end(), chunk.begin(), chunk.begin() + got * reader.channels());
    return all;
}

// The editor's work, and the options that set the parameters as it left them.
void reportEditor(HostedEffect& host, const EditorActivity& activity, int idles, double seconds,
                  const ParameterSnapshot& before) {
    std::fprintf(
        stderr,
        "editor: %d edits begun, %d ended, %d parameter changes; idled %.0f times a second\n",
        activity.begun.load(), activity.ended.load(), activity.changes.load(),
        seconds > 0.0 ? idles / seconds : 0.0);
    const std::string options = changedSettings(host, before);
    if (!options.empty()) std::fprintf(stderr, "changed while playing:%s\n", options.c_str());
}

std::string fileName(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

int runPlay(const CommandLine& line) {
    line.expectPositional(1, 1);
    const std::string& inPath = line.positional()[0];
    const std::string device = line.value("--device", "default");
    const std::string recordPath = line.value("--record");
    const bool loop = line.has("--loop");
    const bool quiet = line.has("--quiet");
    if (!recordPath.empty() && sameFile(inPath, recordPath))
        throw usageError("the recording " + recordPath +
                         " is the input file; it is never overwritten");

    // The chunks are written only when playing ends: their names are checked before it starts.
    checkEffectOutputs(line, recordPath.empty() ? "-" : recordPath);
    SoundFileReader reader(inPath);
    const int channels = reader.channels();
    if (channels > 2)
        throw processingError(inPath + " has " + std::to_string(channels) +
                              " channels; only mono and stereo files can be played");
    const int recordFormat =
        recordPath.empty() ? 0 : chooseOutputFormat(reader.format(), recordPath, "", "float", 2);
    RealtimePlayer::Setup setup;
    setup.source = decodeAll(reader);
    setup.channels = channels;
    setup.sampleRate = reader.sampleRate();
    setup.blockFrames = blockFrames;
    setup.loop = loop;
    if (setup.source.empty()) throw processingError(inPath + " holds no sound");

    EditorActivity activity;
    std::unique_ptr<HostedEffect> host = loadPlugin(line, answering(activity));
    activity.effect.store(host.get());
    if (!host->canReplace()) throw processingError("the plug-in cannot replace its output");
    // The chunks are saved when playing ends, with what was done in the window.
    applyEffectOptions(*host, line, false);
    double tailSeconds = defaultTailSeconds(*host);
    if (line.has("--tail")) {
        tailSeconds = parseNumber(line.value("--tail"), "--tail");
        if (tailSeconds < 0.0 || tailSeconds > 3600.0)
            throw usageError("--tail must be between 0 and 3600 seconds");
    }
    setup.tailFrames = std::llround(tailSeconds * setup.sampleRate);

    AlsaOutput output(device, setup.sampleRate);
    std::unique_ptr<SoundFileWriter> record;
    if (!recordPath.empty())
        record = std::make_unique<SoundFileWriter>(recordPath, recordFormat, 2, setup.sampleRate);

    // The window goes to the X display when there is one; the headless desktop keeps it otherwise.
    const bool shown = DesktopUseX11Display(nullptr, 0) != FALSE;
    if (!shown && !quiet)
        std::fprintf(stderr, "play: no X display; playing without a window (q or Ctrl-C stops)\n");

    InterruptGuard interruptGuard;
    TerminalKeys terminal;
    status.file = fileName(inPath) + "  (" + std::to_string(setup.sampleRate) + " Hz, " +
                  (channels == 1 ? "mono" : "stereo") + ", " + device + ")";
    status.state = "playing";
    host->start(static_cast<float>(setup.sampleRate), blockFrames, channels);
    RealtimePlayer::Report report;
    bool closed = false;
    bool displayLost = false;
    const ParameterSnapshot valuesBefore = snapshotParameters(*host);
    int idles = 0;
    bool hadEditor = false;
    const DWORD playStarted = GetTickCount();
    {
        PlayWindow window(*host, "Lirandomere - " + fileName(inPath));
        RealtimePlayer player(*host, output, std::move(setup), record.get());
        const int rate = reader.sampleRate();
        player.start();
        bool quit = false;
        DWORD lastRefresh = GetTickCount();
        while (!quit && !player.finished()) {
            auto toggleBypass = [&] {
                player.setBypass(!player.bypassed());
                status.state = player.bypassed() ? "bypassed" : "playing";
                window.refresh();
            };
            MSG m;
            while (!quit && PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
                if (m.message == WM_KEYDOWN && m.wParam == VK_SPACE) {
                    toggleBypass();
                    continue;
                }
                if (m.message == WM_KEYDOWN && m.wParam == 'Q') quit = true;
                if (m.message == WM_QUIT) quit = true;
                TranslateMessage(&m);
                DispatchMessageA(&m);
            }
            for (char c; (c = terminal.next()) != 0;) {
                if (c == ' ') toggleBypass();
                if (c == 'q' || c == 'Q') quit = true;
            }
            if (!window.open()) quit = closed = true;
            // The X server went away: the sound stops and what was sent is kept.
            if (shown && DesktopDisplayLost()) quit = displayLost = true;
            if (interrupted.load()) quit = true;
            window.idle();
            if (GetTickCount() - lastRefresh >= statusRefreshMs) {
                status.position = clock(player.framesPlayed(), rate);
                window.refresh();
                lastRefresh = GetTickCount();
            }
            Sleep(roundMs);
        }
        report = player.stop(quit);
        idles = window.idles();
        hadEditor = window.showsEditor();
    }
    const double playedSeconds = (GetTickCount() - playStarted) / 1000.0;
    host->stop();
    DesktopUseHeadlessDisplay();

    if (record) {
        if (!report.recordingError.empty())
            throw processingError("recording: " + report.recordingError);
        if (report.recordingLost > 0)
            throw processingError("recording: the file could not keep up; " +
                                  std::to_string(report.recordingLost / 2) + " frames were lost");
        record->commit();
    }
    // Kept, as the recording is, also when the display or the device went away.
    saveEffectChunks(*host, line);
    if (!quiet) {
        std::fprintf(stderr, "played %s of %s on \"%s\"%s\n",
                     clock(report.framesPlayed, reader.sampleRate()).c_str(),
                     fileName(inPath).c_str(), device.c_str(),
                     closed        ? " (window closed)"
                     : displayLost ? " (X display lost)"
                                   : "");
        std::fprintf(stderr, "underruns: %lld\n", static_cast<long long>(report.underruns));
        std::fprintf(stderr, "heap calls on the audio thread while processing: %lld\n",
                     static_cast<long long>(report.heapCalls));
        std::fprintf(stderr, "audio thread priority: %s\n",
                     report.realtimePriority ? "real-time" : "normal (real-time not allowed here)");
        if (record) std::fprintf(stderr, "recorded %s\n", recordPath.c_str());
        if (hadEditor) reportEditor(*host, activity, idles, playedSeconds, valuesBefore);
    }
    if (report.deviceFailed)
        throw processingError("audio device \"" + device + "\" failed while playing");
    if (displayLost)
        throw processingError("the X display went away; playing stopped" +
                              (record ? ", what was played is in " + recordPath : std::string()));
    return exitSuccess;
}

std::vector<OptionRule> playOptions() {
    std::vector<OptionRule> o = effectOptions();
    o.push_back({"--loop", nullptr, false});
    o.push_back({"--device", "NAME", false});
    o.push_back({"--record", "OUT", false});
    o.push_back({"--tail", "SECONDS", false});
    o.push_back({"--quiet", nullptr, false});
    return o;
}

}  // namespace

extern const HostCommand playCommand;
const HostCommand playCommand{
    "play",
    "play a sound file through the reverb in real time",
    "play IN [--program NAME|INDEX] [--set PARAM=VALUE]... [--loop] [--device NAME] [--record OUT]",
    "Plays IN (mono or stereo; mono sounds from both speakers) through the effect on an ALSA\n"
    "device, followed by the reverb tail, and shows the plug-in's editor in a window on the X\n"
    "display (DISPLAY); without a display it plays without a window. In the window or the\n"
    "terminal, space toggles bypass and q quits; closing the window quits as well. Underruns\n"
    "are counted and reported at the end. When the X display goes away, playing stops, the\n"
    "recording keeps what was played and the command fails.\n"
    "\n"
    "  --loop                 repeat the file until stopped (no tail)\n"
    "  --device NAME          ALSA playback device (default \"default\"; \"null\" plays nowhere)\n"
    "  --record OUT           also write exactly what was sent to the device (float samples)\n"
    "  --tail SECONDS         tail played after the file (default: from the decay time)\n"
    "  --quiet, -q            no messages\n",
    playOptions(),
    runPlay,
};
