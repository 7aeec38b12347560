// play: real-time playback on ALSA's null device and on a paced test device. A recording of a
// play in which nothing moved is the offline render, bit for bit, also when the player was
// stalled into an underrun (counted, recovered); the audio thread never touches the heap;
// under a private X server the window's keys bypass and quit, looping repeats the file, and
// closing the window ends the play.
#include "HostRun.h"
#include "SoundFiles.h"
#include "tests/support/X11Probe.h"
#include "tests/support/XvfbServer.h"

#include "engine/ParameterTable.h"

#include <X11/Xutil.h>
#include <png.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <array>
#include <chrono>
#include <cstring>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <future>
#include <optional>
#include <thread>

namespace {

constexpr int rate = 44100;
const int wav16 = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
constexpr int playTimeoutMs = 30000;

class PlayTest : public HostProgramTest {
protected:
    std::vector<std::string> play(const std::vector<std::string>& extra) {
        std::vector<std::string> argv{HOST_PROGRAM, "play", path("in.wav"), "--device", "null"};
        argv.insert(argv.end(), extra.begin(), extra.end());
        return argv;
    }

    // The render of in.wav with the options, for comparing a take with.
    void render(const std::vector<std::string>& options) {
        std::vector<std::string> args{"render", "-q",           "--bits",
                                      "float",  path("in.wav"), path("render.wav")};
        args.insert(args.end(), options.begin(), options.end());
        HostResult rendered = runHost(args);
        ASSERT_EQ(rendered.exitCode, 0) << rendered.err;
    }

    // Presses the reverb panel's Decay handle (Decay at its top, the window where play puts it) and
    // moves it a little, so that the fader's drag loop runs while the button is held.
    static void holdDecayHandle(const XvfbServer& server) {
        ASSERT_EQ(server.run({"xdotool", "mousemove", "252", "90", "mousedown", "1"}), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ASSERT_EQ(server.run({"xdotool", "mousemove", "252", "100"}), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }

    // The take (stereo) holds the render of a file of the given channels, every sample equal.
    void expectTakeIsTheRender(int channels) {
        const Sound rendered = readSound(path("render.wav"));
        const Sound take = readSound(path("take.wav"));
        ASSERT_EQ(take.channels, 2);
        ASSERT_EQ(take.sampleRate, rate);
        ASSERT_EQ(take.frames(), rendered.frames());
        int64_t differing = 0;
        for (int64_t i = 0; i < take.frames(); ++i)
            for (int c = 0; c < 2; ++c)
                differing +=
                    take.samples[i * 2 + c] != rendered.samples[i * channels + c % channels];
        EXPECT_EQ(differing, 0);
    }
};

// The count after "underruns: " in a play's report, if there is one.
std::optional<long> underrunsIn(const std::string& report) {
    const size_t at = report.find("underruns: ");
    if (at == std::string::npos) return std::nullopt;
    return std::atol(report.c_str() + at + 11);
}

// Mono and stereo: what was sent is the render of the same input (a mono file on both outputs).
TEST_F(PlayTest, RecordingOfAnUntouchedPlayIsTheRenderBitForBit) {
    for (int channels : {1, 2}) {
        SCOPED_TRACE(channels);
        writeSound(path("in.wav"), testSignal(channels, rate, 0.6, 41 + channels, wav16));
        const std::vector<std::string> options{"--program", "1", "--tail", "0.4"};
        render(options);

        std::vector<std::string> extra = options;
        extra.insert(extra.end(), {"--record", path("take.wav")});
        ProgramRun played = runWithDisplay(play(extra), "", playTimeoutMs);
        ASSERT_EQ(played.exitCode, 0) << played.err;
        EXPECT_NE(played.err.find("underruns: 0"), std::string::npos) << played.err;
        EXPECT_NE(played.err.find("heap calls on the audio thread while processing: 0"),
                  std::string::npos)
            << played.err;
        expectTakeIsTheRender(channels);
    }
}

// A device paced by the clock, as a sound card is (ALSA's null device takes everything at
// once and never underruns), named "paced" by an ALSA configuration of the test's own.
class PacedDeviceTest : public PlayTest {
protected:
    void SetUp() override {
        PlayTest::SetUp();
        std::ofstream(path("alsa.conf")) << "pcm_type.lrmpaced { lib \"" PACED_DEVICE_PATH "\" }\n"
                                         << "pcm.paced { type lrmpaced }\n";
        // Only the player started below reads these; the play runs without a window.
        setenv("ALSA_CONFIG_PATH", path("alsa.conf").c_str(), 1);
        if (const char* d = std::getenv("DISPLAY")) display = d;
        unsetenv("DISPLAY");
    }
    void TearDown() override {
        unsetenv("ALSA_CONFIG_PATH");
        if (!display.empty()) setenv("DISPLAY", display.c_str(), 1);
        PlayTest::TearDown();
    }
    std::string display;
};

// The player stopped for longer than the device's buffer (a tenth of a second) falls behind
// the sound: the device reports the underrun, the player recovers, counts it, and plays
// everything to the end, so what was sent is still the whole render.
TEST_F(PacedDeviceTest, AStalledPlayerRecoversCountsTheUnderrunAndPlaysToTheEnd) {
    writeSound(path("in.wav"), testSignal(2, rate, 1.0, 23, wav16));
    const std::vector<std::string> options{"--program", "1", "--tail", "0.2"};
    render(options);
    std::vector<std::string> args{"play",  path("in.wav"), "--device",
                                  "paced", "--record",     path("take.wav")};
    args.insert(args.end(), options.begin(), options.end());
    const auto started = std::chrono::steady_clock::now();
    const pid_t pid = startHost(args, path("err.txt"));
    ASSERT_GT(pid, 0);
    // Stalled once the sound runs: the message comes just before the audio thread starts.
    bool playing = false;
    for (int i = 0; i < 1000 && !playing; ++i) {
        playing = readBytes(path("err.txt")).find("without a window") != std::string::npos;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(playing) << readBytes(path("err.txt"));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    kill(pid, SIGSTOP);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    kill(pid, SIGCONT);
    const int status = waitBounded(pid, playTimeoutMs);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const std::string err = readBytes(path("err.txt"));
    ASSERT_TRUE(status >= 0 && WIFEXITED(status)) << err;
    ASSERT_EQ(WEXITSTATUS(status), 0) << err;
    const std::optional<long> underruns = underrunsIn(err);
    ASSERT_TRUE(underruns) << err;
    EXPECT_GE(*underruns, 1) << err;
    // The device took the sound at its own pace: no faster than it lasts.
    EXPECT_GE(seconds, 1.2) << err;
    expectTakeIsTheRender(2);
}

TEST_F(PlayTest, RefusesWhatItCannotPlay) {
    writeSound(path("in.wav"), testSignal(2, rate, 0.1, 7, wav16));
    writeSound(path("three.wav"), Sound{wav16, 3, rate, std::vector<float>(300, 0.0f)});
    const struct {
        std::vector<std::string> args;
        int exitCode;
        const char* says;
    } cases[] = {
        {{"play", path("in.wav"), "--device", "no-such-device"}, 2, "no-such-device"},
        {{"play", path("three.wav"), "--device", "null"}, 2, "3 channels"},
        {{"play", path("missing.wav"), "--device", "null"}, 2, "missing.wav"},
        {{"play", path("in.wav"), "--device", "null", "--record", path("in.wav")}, 1, "input file"},
        {{"play", path("in.wav"), "--device", "null", "--tail", "-1"}, 1, "--tail"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[1] + " " + c.args.back());
        HostResult r = runHost(c.args, "unset DISPLAY;");
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
    EXPECT_EQ(readSound(path("in.wav")).frames(), 4410) << "the input was touched";
}

// In the window: space bypasses (the file goes out as it is), q quits a loop that would never
// end by itself, and what was sent shows both.
TEST_F(PlayTest, WindowKeysBypassAndQuitALoopingPlay) {
    XvfbServer server;
    ASSERT_TRUE(server.ok()) << server.error();
    Display* display = XOpenDisplay(server.name().c_str());
    ASSERT_NE(display, nullptr);
    const Sound in = testSignal(2, rate, 0.25, 5, wav16);
    writeSound(path("in.wav"), in);
    const Sound dry = readSound(path("in.wav"));

    auto running = std::async(std::launch::async, [&] {
        return runWithDisplay(play({"--loop", "--record", path("take.wav")}), server.name(),
                              playTimeoutMs);
    });
    const Window w = findTopLevel(display, "Lirandomere", 10000);
    ASSERT_NE(w, 0u);
    ASSERT_EQ(server.run({"xdotool", "mousemove", "100", "100"}), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(600));  // more than one round of the file
    ASSERT_EQ(server.run({"xdotool", "key", "space"}), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    ASSERT_EQ(server.run({"xdotool", "key", "q"}), 0);
    const ProgramRun r = running.get();
    XCloseDisplay(display);
    ASSERT_EQ(r.exitCode, 0) << r.err;

    const Sound take = readSound(path("take.wav"));
    const int64_t length = dry.frames();
    ASSERT_GT(take.frames(), 3 * length) << "the file did not loop";
    // Each frame went out either processed or, once bypassed, exactly as the file holds it.
    auto isDry = [&](int64_t frame) {
        const int64_t at = frame % length;
        return take.samples[frame * 2] == dry.samples[at * 2] &&
               take.samples[frame * 2 + 1] == dry.samples[at * 2 + 1];
    };
    // The reverb makes the processed frames differ from the file; after the key every frame is dry.
    int64_t lastProcessed = -1;
    for (int64_t i = 0; i < take.frames(); ++i)
        if (!isDry(i)) lastProcessed = i;
    EXPECT_GT(lastProcessed, length) << "the effect was bypassed from the start";
    EXPECT_GT(take.frames() - lastProcessed, length) << "bypass never took effect";
}

TEST_F(PlayTest, ClosingTheWindowEndsThePlay) {
    XvfbServer server;
    ASSERT_TRUE(server.ok()) << server.error();
    Display* display = XOpenDisplay(server.name().c_str());
    ASSERT_NE(display, nullptr);
    writeSound(path("in.wav"), testSignal(1, rate, 0.2, 9, wav16));
    auto running = std::async(std::launch::async, [&] {
        return runWithDisplay(play({"--loop"}), server.name(), playTimeoutMs);
    });
    const Window w = findTopLevel(display, "Lirandomere", 10000);
    ASSERT_NE(w, 0u);
    sendCloseRequest(display, w);
    const ProgramRun r = running.get();
    XCloseDisplay(display);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("window closed"), std::string::npos) << r.err;
}

// The X server goes away during a recorded play, while the window idles and while a fader is
// held: the program does not die with it nor hang in the drag, but stops the sound within a
// second, keeps the take (a whole, readable file of what was played: the start of the render,
// no temporary file beside it) and says why it ended, failing.
TEST_F(PlayTest, LosingTheDisplayStopsThePlayAndKeepsTheTake) {
    writeSound(path("in.wav"), testSignal(2, rate, 6.0, 17, wav16));
    const std::vector<std::string> options{"--program", "1", "--set", "Decay=@1", "--tail", "0"};
    render(options);
    for (const bool dragging : {false, true}) {
        SCOPED_TRACE(dragging ? "mid-drag" : "idle");
        std::remove(path("take.wav").c_str());
        XvfbServer server;
        ASSERT_TRUE(server.ok()) << server.error();
        Display* display = XOpenDisplay(server.name().c_str());
        ASSERT_NE(display, nullptr);
        std::vector<std::string> extra = options;
        extra.insert(extra.end(), {"--record", path("take.wav")});
        auto running = std::async(std::launch::async, [&] {
            return runWithDisplay(play(extra), server.name(), playTimeoutMs);
        });
        const Window w = findTopLevel(display, "Lirandomere", 10000);
        XCloseDisplay(display);
        ASSERT_NE(w, 0u);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        if (dragging) holdDecayHandle(server);
        const auto lost = std::chrono::steady_clock::now();
        server.stop();
        const ProgramRun r = running.get();
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - lost).count();
        EXPECT_EQ(r.exitCode, 2) << r.err;
        EXPECT_LT(seconds, 1.0) << r.err;
        EXPECT_NE(r.err.find("the X display went away"), std::string::npos) << r.err;
        EXPECT_EQ(listing(), (std::vector<std::string>{"in.wav", "render.wav", "take.wav"}));

        const Sound rendered = readSound(path("render.wav"));
        const Sound take = readSound(path("take.wav"));
        ASSERT_EQ(take.channels, 2) << "the take is not a readable file";
        EXPECT_GT(take.frames(), 0);
        ASSERT_LT(take.frames(), rendered.frames()) << "the play did not stop with the display";
        if (dragging) continue;  // the drag moved Decay: the take follows the render no longer
        int64_t differing = 0;
        for (size_t i = 0; i < take.samples.size(); ++i)
            differing += take.samples[i] != rendered.samples[i];
        EXPECT_EQ(differing, 0);
    }
}

// SIGINT, SIGTERM and SIGHUP end a looping play promptly, while the window idles and while a
// fader is held, as q does: the take is kept, nothing temporary is left, and the exit code says
// which signal it was.
TEST_F(PlayTest, SignalsEndThePlayInEveryStateAndKeepTheTake) {
    writeSound(path("in.wav"), testSignal(2, rate, 0.5, 29, wav16));
    XvfbServer server;
    ASSERT_TRUE(server.ok()) << server.error();
    Display* display = XOpenDisplay(server.name().c_str());
    ASSERT_NE(display, nullptr);
    const std::string saved = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
    for (const bool dragging : {false, true})
        for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
            SCOPED_TRACE(std::string(dragging ? "mid-drag, " : "idle, ") + strsignal(signal));
            std::remove(path("take.wav").c_str());
            setenv("DISPLAY", server.name().c_str(), 1);
            const pid_t pid = startHost({"play", path("in.wav"), "--device", "null", "--set",
                                         "Decay=@1", "--loop", "--record", path("take.wav")},
                                        path("err.txt"));
            if (saved.empty())
                unsetenv("DISPLAY");
            else
                setenv("DISPLAY", saved.c_str(), 1);
            ASSERT_GT(pid, 0);
            const Window w = findTopLevel(display, "Lirandomere", 10000);
            ASSERT_NE(w, 0u);
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
            if (dragging) holdDecayHandle(server);
            const auto sent = std::chrono::steady_clock::now();
            kill(pid, signal);
            const int status = waitBounded(pid, 10000);
            const double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count();
            if (dragging) server.run({"xdotool", "mouseup", "1"});
            const std::string err = readBytes(path("err.txt"));
            ASSERT_TRUE(status >= 0 && WIFEXITED(status)) << err;
            EXPECT_EQ(WEXITSTATUS(status), 128 + signal) << err;
            EXPECT_LT(seconds, 1.0) << err;
            EXPECT_NE(err.find("recorded " + path("take.wav")), std::string::npos) << err;
            EXPECT_EQ(listing(), (std::vector<std::string>{"err.txt", "in.wav", "take.wav"}));
            EXPECT_GT(readSound(path("take.wav")).frames(), 0);
            // The window is gone before the next play looks for its own.
            for (int i = 0; i < 100 && findTopLevel(display, "Lirandomere") != 0; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    XCloseDisplay(display);
}

// A plug-in with an editor: its window opens through the editor operations and is idled; a
// real drag of its fader reaches it through the server's pointer, the host hears the edit
// begin and end, the window shows the knob where the pointer went and the sound follows.
TEST_F(PlayTest, EditorFaderFollowsARealDragWhilePlaying) {
    XvfbServer server;
    ASSERT_TRUE(server.ok()) << server.error();
    Display* display = XOpenDisplay(server.name().c_str());
    ASSERT_NE(display, nullptr);
    writeSound(path("in.wav"), testSignal(2, rate, 0.25, 3, wav16));
    const Sound dry = readSound(path("in.wav"));
    auto running = std::async(std::launch::async, [&] {
        return runWithDisplay(
            play({"--plugin", FADER_PLUGIN_PATH, "--loop", "--record", path("take.wav")}),
            server.name(), playTimeoutMs);
    });
    const Window w = findTopLevel(display, "Lirandomere", 10000);
    ASSERT_NE(w, 0u);
    XWindowAttributes a{};
    XGetWindowAttributes(display, w, &a);
    EXPECT_EQ(a.width, 160);  // the editor's own size
    EXPECT_EQ(a.height, 240);
    auto knobAt = [&](int y) {
        XImage* image = XGetImage(display, w, 80, y, 1, 1, AllPlanes, ZPixmap);
        const bool red = image && (XGetPixel(image, 0, 0) & 0xFFFFFF) == 0xFF0000;
        if (image) XDestroyImage(image);
        return red;
    };
    // The window sits where the host put it (no window manager here): the knob at full level.
    auto at = [](int x, int y) {
        return std::vector<std::string>{"xdotool", "mousemove", std::to_string(60 + x),
                                        std::to_string(60 + y)};
    };
    ASSERT_EQ(server.run(at(80, 20)), 0);
    ASSERT_EQ(server.run({"xdotool", "mousedown", "1"}), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_EQ(server.run(at(80, 120)), 0);
    ASSERT_EQ(server.run(at(80, 170)), 0);  // level 1 - 150/200 = 0.25
    bool moved = false;
    for (int i = 0; i < 200 && !moved; ++i) {
        moved = knobAt(170) && !knobAt(20);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(moved) << "the window does not show the knob where the pointer went";
    ASSERT_EQ(server.run({"xdotool", "mouseup", "1"}), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_EQ(server.run({"xdotool", "key", "q"}), 0);
    const ProgramRun r = running.get();
    XCloseDisplay(display);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("editor: 1 edits begun, 1 ended,"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("--set 'Level=@0.25'"), std::string::npos) << r.err;
    const size_t idled = r.err.find("idled ");
    ASSERT_NE(idled, std::string::npos) << r.err;
    const int perSecond = std::atoi(r.err.c_str() + idled + 6);
    EXPECT_GE(perSecond, 5) << r.err;  // the host's usual 30 to 60, with room for a busy machine
    EXPECT_LE(perSecond, 60) << r.err;

    // The sound followed: full level at first, a quarter of it at the end.
    const Sound take = readSound(path("take.wav"));
    ASSERT_GT(take.frames(), 2 * dry.frames());
    auto gainAt = [&](int64_t frame) {
        const size_t i = static_cast<size_t>((frame % dry.frames()) * 2);
        return dry.samples[i] != 0.0f
                   ? take.samples[static_cast<size_t>(frame) * 2] / dry.samples[i]
                   : -1.0f;
    };
    int64_t first = 0, last = take.frames() - 1;
    while (gainAt(first) < 0.0f) ++first;
    while (gainAt(last) < 0.0f) --last;
    EXPECT_EQ(gainAt(first), 1.0f);
    EXPECT_EQ(gainAt(last), 0.25f);
}

std::vector<uint32_t> pngPixels(const std::string& file, int* width, int* height) {
    std::vector<uint32_t> out;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, file.c_str())) return out;
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return out;
    *width = static_cast<int>(image.width);
    *height = static_cast<int>(image.height);
    for (size_t i = 0; i + 2 < rgb.size(); i += 3)
        out.push_back((uint32_t(rgb[i]) << 16) | (uint32_t(rgb[i + 1]) << 8) | rgb[i + 2]);
    return out;
}

void savePng(const std::string& file, const std::vector<uint32_t>& pixels, int width, int height) {
    std::vector<uint8_t> rgb;
    for (uint32_t p : pixels)
        rgb.insert(rgb.end(), {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)});
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGB;
    png_image_write_to_file(&image, file.c_str(), 0, rgb.data(), 0, nullptr);
}

// A 16-bit TrueColor server shows the panel as the headless desktop draws it, each channel's
// top bits where the visual keeps them; an 8-bit server, which the layer cannot draw, is named
// with its visual and the play goes on without a window.
TEST_F(PlayTest, A16BitServerShowsThePanelAndAnUndrawableOneIsNamed) {
    constexpr int width = 479, height = 292;
    writeSound(path("in.wav"), testSignal(2, rate, 0.5, 31, wav16));
    HostResult headless =
        runHost({"editor", "-q", "--program", "Hall", path("panel.png")}, "unset DISPLAY;");
    ASSERT_EQ(headless.exitCode, 0) << headless.err;
    int w = 0, h = 0;
    std::vector<uint32_t> expected = pngPixels(path("panel.png"), &w, &h);
    ASSERT_EQ(expected.size(), size_t(width) * height);
    for (uint32_t& p : expected)
        p = (((p >> 19) & 0x1Fu) << 11) | (((p >> 10) & 0x3Fu) << 5) | ((p >> 3) & 0x1Fu);
    {
        XvfbServer server(1024, 768, 16);
        ASSERT_TRUE(server.ok()) << server.error();
        Display* display = XOpenDisplay(server.name().c_str());
        ASSERT_NE(display, nullptr);
        auto running = std::async(std::launch::async, [&] {
            return runWithDisplay(play({"--program", "Hall", "--loop"}), server.name(),
                                  playTimeoutMs);
        });
        const Window window = findTopLevel(display, "Lirandomere", 10000);
        ASSERT_NE(window, 0u);
        std::vector<uint32_t> shown;
        for (int i = 0; i < 100 && shown != expected; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            shown = serverPixels(display, window, width, height);
        }
        EXPECT_TRUE(shown == expected) << "the 16-bit server does not show the panel";
        server.run({"xdotool", "mousemove", "65", "65", "key", "q"});
        const ProgramRun r = running.get();
        XCloseDisplay(display);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.err.find("without a window"), std::string::npos) << r.err;
    }
    XvfbServer eight(640, 480, 8);
    ASSERT_TRUE(eight.ok()) << eight.error();
    const ProgramRun r = runWithDisplay(play({"--tail", "0"}), eight.name(), playTimeoutMs);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("PseudoColor visual of depth 8"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("playing without a window"), std::string::npos) << r.err;
}

// The reverb's own panel, played live on a private X server.
class LivePanelTest : public PlayTest {
protected:
    void SetUp() override {
        PlayTest::SetUp();
        ASSERT_TRUE(server.ok()) << server.error();
        display = XOpenDisplay(server.name().c_str());
        ASSERT_NE(display, nullptr);
        writeSound(path("in.wav"), testSignal(2, rate, 0.5, 13, wav16));
    }
    void TearDown() override {
        if (running.valid()) quit();
        if (display) XCloseDisplay(display);
        PlayTest::TearDown();
    }
    // Starts the play and waits for its window; the window's pixels once they hold still.
    Window start(const std::vector<std::string>& options) {
        std::vector<std::string> extra = options;
        extra.push_back("--loop");
        running = std::async(std::launch::async, [this, extra] {
            return runWithDisplay(play(extra), server.name(), playTimeoutMs);
        });
        return findTopLevel(display, "Lirandomere", 10000);
    }
    std::vector<uint32_t> steadyPixels(Window w) {
        std::vector<uint32_t> last, now;
        for (int i = 0; i < 100; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(60));
            now = serverPixels(display, w, panelWidth, panelHeight);
            if (now == last && !now.empty()) break;
            last = now;
        }
        return now;
    }
    // The server's pixels of a part of the panel.
    std::vector<uint32_t> pixelsOf(Window w, int left, int top, int right, int bottom) {
        const std::vector<uint32_t> all = serverPixels(display, w, panelWidth, panelHeight);
        std::vector<uint32_t> part;
        for (int y = top; y < bottom && !all.empty(); ++y)
            for (int x = left; x < right; ++x) part.push_back(all[y * panelWidth + x]);
        return part;
    }
    // Runs xdotool with the arguments count times, pixels of the part steady in between, and
    // answers how many times the part changed from what it showed before.
    int changesOf(Window w, const std::array<int, 4>& part, const std::vector<std::string>& args,
                  int count) {
        int changed = 0;
        for (int i = 0; i < count; ++i) {
            const std::vector<uint32_t> before = pixelsOf(w, part[0], part[1], part[2], part[3]);
            std::vector<std::string> argv{"xdotool"};
            argv.insert(argv.end(), args.begin(), args.end());
            EXPECT_EQ(server.run(argv), 0);
            bool moved = false;
            for (int t = 0; t < 50 && !moved; ++t) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                moved = pixelsOf(w, part[0], part[1], part[2], part[3]) != before;
            }
            if (moved) ++changed;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return changed;
    }
    // The window y of the top row of the handle of the fader at x (its light top edge), as the
    // server shows it; -1 when there is none.
    int handleTopOf(Window w, int x) {
        const std::vector<uint32_t> all = serverPixels(display, w, panelWidth, panelHeight);
        for (int y = 20; y < 205 && !all.empty(); ++y)
            if (all[y * panelWidth + x + 12] == 0xF0F0F0) return y;
        return -1;
    }
    // The handle of the fader at x once it holds still.
    int steadyHandleTop(Window w, int x) {
        int last = -2, now = -1;
        for (int i = 0; i < 50 && now != last; ++i) {
            last = now;
            std::this_thread::sleep_for(std::chrono::milliseconds(40));
            now = handleTopOf(w, x);
        }
        return now;
    }
    // xdotool's arguments that move to a point of the panel (the window at 60, 60).
    static std::vector<std::string> to(int x, int y) {
        return {"mousemove", std::to_string(60 + x), std::to_string(60 + y)};
    }
    // Keys go to the window under the pointer (there is no window manager to give focus).
    ProgramRun quit() {
        server.run({"xdotool", "mousemove", "65", "65"});
        server.run({"xdotool", "key", "q"});
        return running.get();
    }
    static constexpr int panelWidth = 479, panelHeight = 292;
    XvfbServer server;
    Display* display = nullptr;
    std::future<ProgramRun> running;
};

// The window on the server holds exactly what the headless desktop draws for the same panel.
TEST_F(LivePanelTest, ServerShowsTheHeadlessPanelPixelForPixel) {
    HostResult headless =
        runHost({"editor", "-q", "--program", "Hall", path("panel.png")}, "unset DISPLAY;");
    ASSERT_EQ(headless.exitCode, 0) << headless.err;
    int width = 0, height = 0;
    const std::vector<uint32_t> expected = pngPixels(path("panel.png"), &width, &height);
    ASSERT_EQ(width, panelWidth);
    ASSERT_EQ(height, panelHeight);

    const Window w = start({"--program", "Hall"});
    ASSERT_NE(w, 0u);
    const std::vector<uint32_t> shown = steadyPixels(w);
    // The editor's frame, a child window, is a window of its own on the server.
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    ASSERT_TRUE(XQueryTree(display, w, &root, &parent, &children, &count));
    ASSERT_EQ(count, 1u);
    XWindowAttributes frame{};
    XGetWindowAttributes(display, children[0], &frame);
    XFree(children);
    EXPECT_EQ(frame.map_state, IsViewable);
    EXPECT_EQ(std::vector<int>({frame.x, frame.y, frame.width, frame.height}),
              std::vector<int>({0, 0, panelWidth, panelHeight}));
    ASSERT_EQ(shown.size(), expected.size());
    int wrong = 0;
    for (size_t i = 0; i < shown.size(); ++i)
        if (shown[i] != expected[i] && wrong++ < 5)
            ADD_FAILURE() << "pixel " << i % panelWidth << "," << i / panelWidth << std::hex
                          << ": server " << shown[i] << ", headless " << expected[i];
    EXPECT_EQ(wrong, 0);
    // LRM_PLAY_SCREENSHOT=FILE keeps what the server showed (the README's picture).
    if (const char* keep = std::getenv("LRM_PLAY_SCREENSHOT"))
        savePng(keep, shown, panelWidth, panelHeight);
    const ProgramRun r = quit();
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// The --set options of a play's report ("changed while playing: --set 'A=1' --set 'B=2'").
std::vector<std::string> reportedOptions(const std::string& report) {
    std::vector<std::string> options;
    const size_t line = report.find("changed while playing:");
    if (line == std::string::npos) return options;
    const size_t end = report.find('\n', line);
    for (size_t at = line; (at = report.find("--set '", at)) < end;) {
        const size_t close = report.find('\'', at + 7);
        options.push_back("--set");
        options.push_back(report.substr(at + 7, close - at - 7));
        at = close;
    }
    return options;
}

// The pointer moved to (x, y) in the window, which sits at (60, 60) with no window manager.
std::vector<std::string> pointerAt(int x, int y) {
    return {"xdotool", "mousemove", std::to_string(60 + x), std::to_string(60 + y)};
}

// The panel's fader at x, its handle at the top of the track, dragged down by pixels.
void dragFaderDown(XvfbServer& server, int x, int pixels) {
    constexpr int grabY = 30;
    ASSERT_EQ(server.run(pointerAt(x + 12, grabY)), 0);
    ASSERT_EQ(server.run({"xdotool", "mousedown", "1"}), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_EQ(server.run(pointerAt(x + 12, grabY + pixels)), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_EQ(server.run({"xdotool", "mouseup", "1"}), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
}

// A real drag of the Decay fader: the host hears the edit begin and end, Decay follows the
// pointer (full travel is 147 pixels) and the window shows the handle where the pointer took it;
// the report's option sets that value again, bit for bit.
TEST_F(LivePanelTest, DecayFaderFollowsARealDrag) {
    constexpr int decayX = 180, handleTop = 24, grabY = 30, moveBy = 73;
    const Window w = start({"--set", "Decay=@1"});
    ASSERT_NE(w, 0u);
    const std::vector<uint32_t> before = steadyPixels(w);
    ASSERT_FALSE(before.empty());
    const uint32_t handleEdge = before[handleTop * panelWidth + decayX + 8];
    ASSERT_EQ(server.run(pointerAt(decayX + 12, grabY)), 0);
    ASSERT_EQ(server.run({"xdotool", "mousedown", "1"}), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_EQ(server.run(pointerAt(decayX + 12, grabY + moveBy)), 0);
    bool moved = false;
    for (int i = 0; i < 100 && !moved; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const std::vector<uint32_t> now = serverPixels(display, w, panelWidth, panelHeight);
        moved = !now.empty() && now[(handleTop + moveBy) * panelWidth + decayX + 8] == handleEdge &&
                now[handleTop * panelWidth + decayX + 8] != handleEdge;
    }
    EXPECT_TRUE(moved) << "the window does not show the handle where the pointer took it";
    ASSERT_EQ(server.run({"xdotool", "mouseup", "1"}), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const ProgramRun r = quit();
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("editor: 1 edits begun, 1 ended,"), std::string::npos) << r.err;
    std::vector<std::string> args{"params", "--save-program", path("again.prog")};
    const std::vector<std::string> reported = reportedOptions(r.err);
    ASSERT_EQ(reported.size(), 2u) << r.err;
    args.insert(args.end(), reported.begin(), reported.end());
    ASSERT_EQ(runHost(args).exitCode, 0);
    const std::string chunk = readBytes(path("again.prog"));
    ASSERT_EQ(chunk.size(), 288u);
    float decay = 0.0f;
    std::memcpy(&decay, chunk.data() + recordImage::decay, sizeof decay);
    EXPECT_EQ(decay, decayFromNormalized(1.0f - float(moveBy) / 147.0f)) << reported[1];
}

// Five faders dragged while playing: the report's options, given to a fresh run after the
// play's own, rebuild the program and the bank the play saved when it ended, byte for byte;
// the report has no negative zero and gives each value in its unit where that is exact.
TEST_F(LivePanelTest, ReportedOptionsRebuildThePlayedProgramBitForBit) {
    const std::vector<std::string> options{"--set", "Room Size=@1",  "--set", "Decay=@1",
                                           "--set", "Stereo mix=@1", "--set", "Wet/Dry=@1",
                                           "--set", "Threshold=@1",  "--set", "Pre-Delay=@1"};
    std::vector<std::string> playOptions = options;
    for (const char* o : {"--save-program", "played.prog", "--save-bank", "played.bank"})
        playOptions.push_back(o[0] == '-' ? o : path(o));
    const Window w = start(playOptions);
    ASSERT_NE(w, 0u);
    ASSERT_FALSE(steadyPixels(w).empty());
    // Room Size, Decay, Stereo mix, Wet/Dry, Threshold (to the bottom), Pre-Delay.
    const int drags[][2] = {{140, 50}, {180, 29}, {260, 61}, {300, 100}, {380, 160}, {20, 37}};
    for (const auto& d : drags) dragFaderDown(server, d[0], d[1]);
    const ProgramRun r = quit();
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::vector<std::string> reported = reportedOptions(r.err);
    EXPECT_EQ(reported.size(), 12u) << r.err;
    EXPECT_EQ(r.err.find("-0."), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Threshold=-100dB"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("--set 'Stereo mix="), std::string::npos) << r.err;

    std::vector<std::string> again{"params", "--save-program", path("again.prog"), "--save-bank",
                                   path("again.bank")};
    again.insert(again.end(), options.begin(), options.end());
    again.insert(again.end(), reported.begin(), reported.end());
    const HostResult rebuilt = runHost(again);
    ASSERT_EQ(rebuilt.exitCode, 0) << rebuilt.err;
    ASSERT_EQ(readBytes(path("played.prog")).size(), 288u);
    EXPECT_EQ(readBytes(path("again.prog")), readBytes(path("played.prog")));
    EXPECT_EQ(readBytes(path("again.bank")), readBytes(path("played.bank")));
    // The play's chunks hold the drags, not the program as it was before playing.
    const HostResult unplayed = runHost([&] {
        std::vector<std::string> a{"params", "--save-program", path("unplayed.prog")};
        a.insert(a.end(), options.begin(), options.end());
        return a;
    }());
    ASSERT_EQ(unplayed.exitCode, 0) << unplayed.err;
    EXPECT_NE(readBytes(path("unplayed.prog")), readBytes(path("played.prog")));
}

// Clicks as short as a tap (press and release in one command, 0 ms apart) each count: on the
// gate button, on the logo (the diagram shows, the next click hides it) and Ctrl+click, which
// resets each fader to the middle.
TEST_F(LivePanelTest, EveryClickCountsHoweverShort) {
    const Window w =
        start({"--set", "Pre-Delay=@1", "--set", "HPF=@1", "--set", "LPF=@0", "--set", "Room=@1"});
    ASSERT_NE(w, 0u);
    ASSERT_FALSE(steadyPixels(w).empty());
    std::vector<std::string> tap = to(393, 258);
    tap.insert(tap.end(), {"click", "1"});
    EXPECT_EQ(changesOf(w, {377, 249, 409, 267}, tap, 4), 4) << "gate";
    std::vector<std::string> logo = to(120, 255);
    logo.insert(logo.end(), {"click", "1"});
    EXPECT_EQ(changesOf(w, {0, 230, 337, 280}, logo, 10), 10) << "logo";
    for (const int x : {20, 60, 100, 140}) {
        SCOPED_TRACE(x);
        std::vector<std::string> reset = to(x + 18, 120);
        reset.insert(reset.end(), {"keydown", "ctrl", "click", "1", "keyup", "ctrl"});
        EXPECT_EQ(changesOf(w, {x, 20, x + 36, 205}, reset, 1), 1);
        EXPECT_EQ(steadyHandleTop(w, x), 20 + 4 + 73) << "the middle";
    }
}

// No motion is lost before a release: a move and a release in one command, and flicks in
// steps 4 ms apart (one with a Shift tap and a right click on the way), leave the Decay handle
// exactly where the pointer went.
TEST_F(LivePanelTest, AMoveBeforeAReleaseIsNeverLost) {
    constexpr int decayX = 180, grabY = 30;
    const Window w = start({"--set", "Decay=@1"});
    ASSERT_NE(w, 0u);
    ASSERT_EQ(steadyHandleTop(w, decayX), 24);
    std::vector<std::string> oneCommand = to(decayX + 12, grabY);
    oneCommand.push_back("mousedown");
    oneCommand.push_back("1");
    for (const std::string& a : to(decayX + 12, grabY + 73)) oneCommand.push_back(a);
    oneCommand.insert(oneCommand.end(), {"mouseup", "1"});
    ASSERT_EQ(server.run({"xdotool"}), 1);  // xdotool is there (no command: usage, exit 1)
    std::vector<std::string> argv{"xdotool"};
    argv.insert(argv.end(), oneCommand.begin(), oneCommand.end());
    ASSERT_EQ(server.run(argv), 0);
    // The handle's top for the value the fader takes from a pointer `by` pixels below value 1.
    auto topAfter = [](int by) {
        const float value = 1.0f - static_cast<float>(by) / 147.0f;
        return 24 + static_cast<int>(147.0f * (1.0f - value));
    };
    EXPECT_EQ(steadyHandleTop(w, decayX), topAfter(73)) << "a move and a release in one command";
    // Back up in a flick: 60 pixels in steps of 4, 4 ms apart, released at once.
    std::vector<std::string> flick{"xdotool"};
    for (const std::string& a : to(decayX + 12, grabY + 73)) flick.push_back(a);
    flick.insert(flick.end(), {"mousedown", "1"});
    for (int dy = 4; dy <= 60; dy += 4) {
        for (const std::string& a : to(decayX + 12, grabY + 73 - dy)) flick.push_back(a);
        flick.insert(flick.end(), {"sleep", "0.004"});
    }
    flick.insert(flick.end(), {"mouseup", "1"});
    ASSERT_EQ(server.run(flick), 0);
    EXPECT_EQ(steadyHandleTop(w, decayX), topAfter(73 - 60)) << "a flick";
    // Down again with a tap of Shift and a right click on the way, which the loop reads or
    // leaves queued: neither holds the pointer back, and the handle still ends where it went.
    std::vector<std::string> busy{"xdotool"};
    for (const std::string& a : to(decayX + 12, grabY + 13)) busy.push_back(a);
    busy.insert(busy.end(), {"mousedown", "1"});
    for (int dy = 4; dy <= 60; dy += 4) {
        for (const std::string& a : to(decayX + 12, grabY + 13 + dy)) busy.push_back(a);
        busy.insert(busy.end(), {"sleep", "0.004"});
        if (dy == 16) busy.insert(busy.end(), {"keydown", "shift", "keyup", "shift"});
        if (dy == 36) busy.insert(busy.end(), {"mousedown", "3", "mouseup", "3"});
    }
    busy.insert(busy.end(), {"mouseup", "1"});
    ASSERT_EQ(server.run(busy), 0);
    EXPECT_EQ(steadyHandleTop(w, decayX), topAfter(13 + 60)) << "a flick with Shift and a click";
}

// A press on a handle and a release without motion change nothing: not the value between two
// pixels (its text in the value box shows it), not a pixel of the panel.
TEST_F(LivePanelTest, APressWithoutMotionChangesNothing) {
    const Window w = start({"--set", "Decay=@0.53125"});
    ASSERT_NE(w, 0u);
    const std::vector<uint32_t> before = steadyPixels(w);
    ASSERT_FALSE(before.empty());
    std::vector<std::string> press{"xdotool"};
    for (const std::string& a : to(192, 100)) press.push_back(a);
    press.insert(press.end(), {"mousedown", "1", "sleep", "0.2", "mouseup", "1"});
    ASSERT_EQ(server.run(press), 0);
    EXPECT_EQ(steadyPixels(w), before);
    const ProgramRun r = quit();
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("editor: 1 edits begun, 1 ended,"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("Decay="), std::string::npos) << "Decay changed: " << r.err;
}

// The wheel over a fader turns it a step a notch (button 4 up, 5 down); over the shown diagram
// nothing moves.
TEST_F(LivePanelTest, TheWheelTurnsTheFaderUnderThePointer) {
    constexpr int decayX = 180;
    const Window w = start({"--set", "Decay=@1"});
    ASSERT_NE(w, 0u);
    ASSERT_EQ(steadyHandleTop(w, decayX), 24);
    std::vector<std::string> down{"xdotool"};
    for (const std::string& a : to(decayX + 18, 150)) down.push_back(a);
    down.insert(down.end(), {"click", "5", "click", "5"});
    ASSERT_EQ(server.run(down), 0);
    EXPECT_EQ(steadyHandleTop(w, decayX), 24 + static_cast<int>(147 * (1.0f - 0.8f)));
    ASSERT_EQ(server.run({"xdotool", "click", "4"}), 0);
    EXPECT_EQ(steadyHandleTop(w, decayX), 24 + static_cast<int>(147 * (1.0f - 0.9f)));
    std::vector<std::string> logo{"xdotool"};
    for (const std::string& a : to(120, 255)) logo.push_back(a);
    logo.insert(logo.end(), {"click", "1"});
    ASSERT_EQ(server.run(logo), 0);
    const std::vector<uint32_t> diagram = steadyPixels(w);
    std::vector<std::string> over{"xdotool"};
    for (const std::string& a : to(decayX + 18, 150)) over.push_back(a);
    over.insert(over.end(), {"click", "5"});
    ASSERT_EQ(server.run(over), 0);
    EXPECT_EQ(steadyPixels(w), diagram) << "something moved under the diagram";
}

// The window's name is the file's, in UTF-8, and says when bypass is on.
TEST_F(LivePanelTest, TheTitleNamesTheFileInUtf8AndShowsBypass) {
    const std::string name = "caf\xc3\xa9 \xe2\x99\xaa.wav";
    writeSound(path(name), testSignal(2, rate, 0.5, 13, wav16));
    running = std::async(std::launch::async, [this, name] {
        return runWithDisplay({HOST_PROGRAM, "play", path(name), "--device", "null", "--loop"},
                              server.name(), playTimeoutMs);
    });
    const Window w = findTopLevel(display, "Lirandomere", 10000);
    ASSERT_NE(w, 0u);
    auto title = [&] {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, left = 0;
        unsigned char* bytes = nullptr;
        std::string text;
        XSync(display, False);
        if (XGetWindowProperty(display, w, XInternAtom(display, "_NET_WM_NAME", False), 0, 1024,
                               False, XInternAtom(display, "UTF8_STRING", False), &type, &format,
                               &items, &left, &bytes) == Success &&
            bytes != nullptr) {
            text.assign(reinterpret_cast<char*>(bytes), items);
            XFree(bytes);
        }
        return text;
    };
    EXPECT_EQ(title(), "Lirandomere - " + name);
    std::vector<std::string> space{"xdotool"};
    for (const std::string& a : to(20, 260)) space.push_back(a);
    space.insert(space.end(), {"key", "space"});
    ASSERT_EQ(server.run(space), 0);
    std::string shown;
    for (int i = 0; i < 50 && shown.find("bypassed") == std::string::npos; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        shown = title();
    }
    EXPECT_EQ(shown, "Lirandomere - " + name + " (bypassed)");
    const ProgramRun r = quit();
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("ended bypassed"), std::string::npos) << r.err;
}

}  // namespace
