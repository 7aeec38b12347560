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

#include <chrono>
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

// The X server goes away during a recorded play: the program does not die with it but stops
// the sound, keeps the take (a whole, readable file of what was played: the start of the
// render) and says why it ended, failing.
TEST_F(PlayTest, LosingTheDisplayStopsThePlayAndKeepsTheTake) {
    XvfbServer server;
    ASSERT_TRUE(server.ok()) << server.error();
    Display* display = XOpenDisplay(server.name().c_str());
    ASSERT_NE(display, nullptr);
    writeSound(path("in.wav"), testSignal(2, rate, 3.0, 17, wav16));
    const std::vector<std::string> options{"--program", "1", "--tail", "0"};
    render(options);
    std::vector<std::string> extra = options;
    extra.insert(extra.end(), {"--record", path("take.wav")});
    auto running = std::async(std::launch::async, [&] {
        return runWithDisplay(play(extra), server.name(), playTimeoutMs);
    });
    const Window w = findTopLevel(display, "Lirandomere", 10000);
    XCloseDisplay(display);
    ASSERT_NE(w, 0u);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    server.stop();
    const ProgramRun r = running.get();
    EXPECT_EQ(r.exitCode, 2) << r.err;
    EXPECT_NE(r.err.find("the X display went away"), std::string::npos) << r.err;

    const Sound rendered = readSound(path("render.wav"));
    const Sound take = readSound(path("take.wav"));
    ASSERT_EQ(take.channels, 2) << "the take is not a readable file";
    EXPECT_GT(take.frames(), 0);
    ASSERT_LT(take.frames(), rendered.frames()) << "the play did not stop with the display";
    int64_t differing = 0;
    for (size_t i = 0; i < take.samples.size(); ++i)
        differing += take.samples[i] != rendered.samples[i];
    EXPECT_EQ(differing, 0);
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

}  // namespace
