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
#include "tools/playback/PlayEnding.h"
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
#include <cstdlib>
#include <functional>
#include <string>

namespace {

constexpr int blockFrames = 512;
constexpr int windowX = 60, windowY = 60;
constexpr int statusWidth = 420, statusHeight = 96;
// The user-interface thread's round: about 50 times a second, as hosts idle their editors.
constexpr DWORD roundMs = 20;
constexpr DWORD statusRefreshMs = 250;
constexpr char statusClass[] = "LirandomerePlayStatus";

// The interrupting signal that arrived while playing, or 0.
std::atomic<int> interruptedBy{0};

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
// Also from inside a drag or modal loop: the layer lets go of every button and key, so the
// loop ends, and the round finds its quit message.
extern "C" void onInterrupt(int signal) {
    interruptedBy.store(signal);
    DesktopSignalQuit(128 + signal);
}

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
    PlayWindow(HostedEffect& effect, const std::string& name) : host(effect), title(name) {
        int width = 0, height = 0;
        if (readEditorSize(host, width, height)) {
            window = DesktopCreateHostWindow(windowX, windowY, width, height, title.c_str());
            if (window == nullptr) throw processingError("cannot create a window for the editor");
            editorOpen = host.dispatch(opEditorOpen, 0, 0, window, 0.0f) != 0;
            if (!editorOpen) std::fprintf(stderr, "play: the plug-in did not open its editor\n");
        }
        if (!editorOpen) {
            if (window != nullptr) DestroyWindow(window);
            WNDCLASSA wc{};
            wc.lpfnWndProc = statusProc;
            wc.lpszClassName = statusClass;
            wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
            RegisterClassA(&wc);
            window = CreateWindowExA(0, statusClass, title.c_str(), WS_OVERLAPPED | WS_VISIBLE,
                                     windowX, windowY, statusWidth, statusHeight, nullptr, nullptr,
                                     nullptr, nullptr);
            if (window == nullptr) throw processingError("cannot create the player's window");
        }
    }
    ~PlayWindow() {
        if (editorOpen) host.dispatch(opEditorClose, 0, 0, nullptr, 0.0f);
        if (IsWindow(window)) DestroyWindow(window);
        DesktopPumpMessages();
        if (!editorOpen) UnregisterClassA(statusClass, nullptr);
    }
    PlayWindow(const PlayWindow&) = delete;
    PlayWindow& operator=(const PlayWindow&) = delete;

    bool open() const { return IsWindow(window) != FALSE; }
    bool showsEditor() const { return editorOpen; }
    int idles() const { return idles_; }
    void idle() {
        if (!editorOpen) return;
        host.dispatch(opEditorIdle, 0, 0, nullptr, 0.0f);
        ++idles_;
    }
    void refresh() {
        if (!editorOpen && open()) InvalidateRect(window, nullptr, FALSE);
    }
    // The title says so while bypass is on. The display takes a new title with the window's
    // next picture, so the window is asked for one (nothing in it is erased).
    void showBypass(bool on) {
        if (!open()) return;
        SetWindowTextA(window, on ? (title + " (bypassed)").c_str() : title.c_str());
        InvalidateRect(window, nullptr, FALSE);
    }

private:
    HostedEffect& host;
    const std::string title;
    HWND window = nullptr;
    bool editorOpen = false;
    int idles_ = 0;
};

// A terminal on standard input gives its keys one by one, unechoed, while playing.
class TerminalKeys {
public:
    TerminalKeys() {
        if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &saved) != 0) return;
        termios raw = saved;
        raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
        raw.c_cc[VMIN] = 0;
        raw.c_cc[VTIME] = 0;
        active = tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0;
    }
    ~TerminalKeys() {
        if (active) tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    }
    TerminalKeys(const TerminalKeys&) = delete;
    TerminalKeys& operator=(const TerminalKeys&) = delete;

    // The next key typed, or 0.
    char next() {
        if (!active) return 0;
        pollfd p{STDIN_FILENO, POLLIN, 0};
        char c = 0;
        if (poll(&p, 1, 0) > 0 && read(STDIN_FILENO, &c, 1) == 1) return c;
        return 0;
    }

private:
    termios saved{};
    bool active = false;
};

// Interrupt, terminate and hang-up end the play as q does, the take kept; the previous
// handlers come back after.
class InterruptGuard {
public:
    InterruptGuard() {
        interruptedBy.store(0);
        struct sigaction a {};
        a.sa_handler = onInterrupt;
        sigemptyset(&a.sa_mask);
        for (int i = 0; i < 3; ++i) sigaction(signals[i], &a, &saved[i]);
    }
    ~InterruptGuard() {
        for (int i = 0; i < 3; ++i) sigaction(signals[i], &saved[i], nullptr);
    }
    InterruptGuard(const InterruptGuard&) = delete;
    InterruptGuard& operator=(const InterruptGuard&) = delete;

private:
    static constexpr int signals[3] = {SIGINT, SIGTERM, SIGHUP};
    struct sigaction saved[3]{};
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

// The file decoded whole, as the player takes it; a file it cannot play is refused.
RealtimePlayer::Setup playSetup(SoundFileReader& reader, const std::string& inPath, bool loop) {
    const int channels = reader.channels();
    if (channels > 2)
        throw processingError(inPath + " has " + std::to_string(channels) +
                              " channels; only mono and stereo files can be played");
    RealtimePlayer::Setup setup;
    setup.source = decodeAll(reader);
    setup.channels = channels;
    setup.sampleRate = reader.sampleRate();
    setup.blockFrames = blockFrames;
    setup.loop = loop;
    if (setup.source.empty()) throw processingError(inPath + " holds no sound");
    return setup;
}

// The tail after the file: --tail, else what the effect's settings call for.
int64_t tailFrames(HostedEffect& host, const CommandLine& line, int sampleRate) {
    double tailSeconds = defaultTailSeconds(host);
    if (line.has("--tail")) {
        tailSeconds = parseNumber(line.value("--tail"), "--tail");
        if (tailSeconds < 0.0 || tailSeconds > 3600.0)
            throw usageError("--tail must be between 0 and 3600 seconds");
    }
    return std::llround(tailSeconds * sampleRate);
}

// Takes the window's waiting messages; true when one of them quits.
bool takeWindowMessages(const std::function<void()>& toggleBypass) {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        if (m.message == WM_KEYDOWN && m.wParam == VK_SPACE) {
            toggleBypass();
            continue;
        }
        if (m.message == WM_KEYDOWN && m.wParam == 'Q') return true;
        if (m.message == WM_QUIT) return true;
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
    return false;
}

// Takes the keys typed in the terminal; true when one of them quits.
bool takeTerminalKeys(TerminalKeys& terminal, const std::function<void()>& toggleBypass) {
    for (char c; (c = terminal.next()) != 0;) {
        if (c == ' ') toggleBypass();
        if (c == 'q' || c == 'Q') return true;
    }
    return false;
}

// Plays in the window until the sound ends or something ends the play: q, the window closed,
// the display gone, a signal. The user-interface thread's round idles the editor and refreshes
// the status panel.
PlayEnding playInWindow(HostedEffect& host, AlsaOutput& output, RealtimePlayer::Setup setup,
                        SoundFileWriter* record, const std::string& title, bool shown,
                        TerminalKeys& terminal) {
    PlayEnding ending;
    PlayWindow window(host, title);
    const int rate = setup.sampleRate;
    RealtimePlayer player(host, output, std::move(setup), record);
    player.start();
    const std::function<void()> toggleBypass = [&] {
        player.setBypass(!player.bypassed());
        status.state = player.bypassed() ? "bypassed" : "playing";
        window.showBypass(player.bypassed());
        window.refresh();
    };
    bool quit = false;
    DWORD lastRefresh = GetTickCount();
    DWORD roundStarted = GetTickCount() - roundMs;
    while (!quit && !player.finished()) {
        quit = takeWindowMessages(toggleBypass);
        quit = takeTerminalKeys(terminal, toggleBypass) || quit;
        if (!window.open()) quit = ending.closed = true;
        // The X server went away: the sound stops and what was sent is kept.
        if (shown && DesktopDisplayLost()) quit = ending.displayLost = true;
        ending.signal = interruptedBy.load();
        if (ending.signal != 0) quit = true;
        if (quit) break;
        // The editor idles once a round, as hosts idle their editors; a message in between
        // is taken as soon as it comes.
        if (GetTickCount() - roundStarted >= roundMs) {
            roundStarted = GetTickCount();
            window.idle();
            if (GetTickCount() - lastRefresh >= statusRefreshMs) {
                status.position = clock(player.framesPlayed(), rate);
                window.refresh();
                lastRefresh = GetTickCount();
            }
        }
        const DWORD spent = GetTickCount() - roundStarted;
        if (spent < roundMs)
            MsgWaitForMultipleObjects(0, nullptr, FALSE, roundMs - spent, QS_ALLINPUT);
    }
    ending.report = player.stop(quit);
    ending.bypassed = player.bypassed();
    ending.idles = window.idles();
    ending.hadEditor = window.showsEditor();
    return ending;
}

// [main] The window goes to the X display when there is one; the headless desktop keeps it
// otherwise. A display that was named but could not be used says why (a visual the layer
// cannot draw is named).
bool useDisplay(bool quiet) {
    const char* named = std::getenv("DISPLAY");
    const bool shown = DesktopUseX11Display(named, 0) != FALSE;
    if (!shown && !quiet) {
        const char* why = DesktopDisplayFailure();
        std::fprintf(stderr, "play: %s; playing without a window (q or Ctrl-C stops)\n",
                     named != nullptr && *named != '\0' && why != nullptr && *why != '\0'
                         ? why
                         : "no X display");
    }
    return shown;
}

// [main] What the play did, on standard error: what was played and how it ended, the audio
// thread's figures, and the editor's edits.
void printReport(const PlayEnding& ending, HostedEffect& host, const EditorActivity& activity,
                 double playedSeconds, const ParameterSnapshot& valuesBefore,
                 const std::string& what, const std::string& device,
                 const std::string& recordPath) {
    const RealtimePlayer::Report& report = ending.report;
    std::fprintf(stderr, "played %s on \"%s\"%s\n", what.c_str(), device.c_str(),
                 ending.closed        ? " (window closed)"
                 : ending.displayLost ? " (X display lost)"
                 : ending.signal != 0 ? " (interrupted by a signal)"
                                      : "");
    if (ending.bypassed) std::fprintf(stderr, "ended bypassed: the effect was off\n");
    std::fprintf(stderr, "underruns: %lld\n", static_cast<long long>(report.underruns));
    std::fprintf(stderr, "heap calls on the audio thread while processing: %lld\n",
                 static_cast<long long>(report.heapCalls));
    std::fprintf(stderr, "audio thread priority: %s\n",
                 report.realtimePriority ? "real-time" : "normal (real-time not allowed here)");
    if (!recordPath.empty()) std::fprintf(stderr, "recorded %s\n", recordPath.c_str());
    if (ending.hadEditor) reportEditor(host, activity, ending.idles, playedSeconds, valuesBefore);
}

int runPlay(const CommandLine& line) {
    line.expectPositional(1, 1);
    const std::string& inPath = line.positional()[0];
    const std::string device = line.value("--device", "default");
    const std::string recordPath = line.value("--record");
    const bool quiet = line.has("--quiet");
    if (!recordPath.empty() && sameFile(inPath, recordPath))
        throw usageError("the recording " + recordPath +
                         " is the input file; it is never overwritten");

    // The chunks are written only when playing ends: their names are checked before it starts.
    checkEffectOutputs(line, recordPath.empty() ? "-" : recordPath);
    SoundFileReader reader(inPath);
    RealtimePlayer::Setup setup = playSetup(reader, inPath, line.has("--loop"));
    const int channels = setup.channels;
    const int recordFormat =
        recordPath.empty() ? 0 : chooseOutputFormat(reader.format(), recordPath, "", "float", 2);

    EditorActivity activity;
    std::unique_ptr<HostedEffect> host = loadPlugin(line, answering(activity));
    activity.effect.store(host.get());
    if (!host->canReplace()) throw processingError("the plug-in cannot replace its output");
    // The chunks are saved when playing ends, with what was done in the window.
    applyEffectOptions(*host, line, false);
    setup.tailFrames = tailFrames(*host, line, setup.sampleRate);

    AlsaOutput output(device, setup.sampleRate);
    std::unique_ptr<SoundFileWriter> record;
    if (!recordPath.empty())
        record = std::make_unique<SoundFileWriter>(recordPath, recordFormat, 2, setup.sampleRate);

    const bool shown = useDisplay(quiet);

    InterruptGuard interruptGuard;
    TerminalKeys terminal;
    status.file = fileName(inPath) + "  (" + std::to_string(setup.sampleRate) + " Hz, " +
                  (channels == 1 ? "mono" : "stereo") + ", " + device + ")";
    status.state = "playing";
    host->start(static_cast<float>(setup.sampleRate), blockFrames, channels);
    const ParameterSnapshot valuesBefore = snapshotParameters(*host);
    const DWORD playStarted = GetTickCount();
    const PlayEnding ending = playInWindow(*host, output, std::move(setup), record.get(),
                                           "Lirandomere - " + fileName(inPath), shown, terminal);
    const RealtimePlayer::Report& report = ending.report;
    const bool displayLost = ending.displayLost;
    const double playedSeconds = (GetTickCount() - playStarted) / 1000.0;
    host->stop();
    DesktopUseHeadlessDisplay();

    if (record) {
        if (!report.recordingError.empty())
            throw processingError("recording: " + report.recordingError);
        if (report.recordingLost > 0)
            throw processingError("recording: the file could not keep up; " +
                                  std::to_string(report.recordingLost / 2) + " frames were lost");
        record->commitNow();
    }
    // Kept, as the recording is, also when the display or the device went away.
    saveEffectChunks(*host, line);
    if (!quiet)
        printReport(ending, *host, activity, playedSeconds, valuesBefore,
                    clock(report.framesPlayed, reader.sampleRate()) + " of " + fileName(inPath),
                    device, record ? recordPath : std::string());
    if (report.deviceFailed)
        throw processingError("audio device \"" + device + "\" failed while playing");
    if (displayLost)
        throw processingError("the X display went away; playing stopped" +
                              (record ? ", what was played is in " + recordPath : std::string()));
    if (ending.signal != 0) return 128 + ending.signal;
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
    "terminal, space toggles bypass (the title says so) and q quits; closing the window quits\n"
    "as well. Ctrl-C, SIGTERM and SIGHUP end it as q does and exit with 128 + the signal.\n"
    "Underruns are counted and reported at the end. When the X display goes away, playing\n"
    "stops, the recording keeps what was played and the command fails.\n"
    "\n"
    "  --loop                 repeat the file until stopped (no tail)\n"
    "  --device NAME          ALSA playback device (default \"default\"; \"null\" plays nowhere)\n"
    "  --record OUT           also write exactly what was sent to the device (float samples)\n"
    "  --tail SECONDS         tail played after the file (default: from the decay time)\n"
    "  --quiet, -q            no messages\n",
    playOptions(),
    runPlay,
};
