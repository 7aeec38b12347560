// play: real-time playback on ALSA's null device. A recording of a play in which nothing
// moved is the offline render, bit for bit; the audio thread never touches the heap; under a
// private X server the window's keys bypass and quit, looping repeats the file, and closing
// the window ends the play.
#include "HostRun.h"
#include "SoundFiles.h"
#include "tests/support/X11Probe.h"
#include "tests/support/XvfbServer.h"

#include <X11/Xutil.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>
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
};

// Mono and stereo: what was sent is the render of the same input (a mono file on both outputs).
TEST_F(PlayTest, RecordingOfAnUntouchedPlayIsTheRenderBitForBit) {
    for (int channels : {1, 2}) {
        SCOPED_TRACE(channels);
        writeSound(path("in.wav"), testSignal(channels, rate, 0.6, 41 + channels, wav16));
        const std::vector<std::string> options{"--program", "1", "--tail", "0.4"};
        std::vector<std::string> renderArgs{"render", "-q", "--bits", "float", path("in.wav"), path("render.wav")};
        renderArgs.insert(renderArgs.end(), options.begin(), options.end());
        HostResult rendered = runHost(renderArgs);
        ASSERT_EQ(rendered.exitCode, 0) << rendered.err;

        std::vector<std::string> extra = options;
        extra.insert(extra.end(), {"--record", path("take.wav")});
        ProgramRun played = runWithDisplay(play(extra), "", playTimeoutMs);
        ASSERT_EQ(played.exitCode, 0) << played.err;
        EXPECT_NE(played.err.find("underruns: 0"), std::string::npos) << played.err;
        EXPECT_NE(played.err.find("heap calls on the audio thread while processing: 0"), std::string::npos)
            << played.err;

        const Sound render = readSound(path("render.wav"));
        const Sound take = readSound(path("take.wav"));
        ASSERT_EQ(take.channels, 2);
        ASSERT_EQ(take.sampleRate, rate);
        ASSERT_EQ(take.frames(), render.frames());
        int64_t differing = 0;
        for (int64_t i = 0; i < take.frames(); ++i)
            for (int c = 0; c < 2; ++c)
                differing += take.samples[i * 2 + c] != render.samples[i * channels + c % channels];
        EXPECT_EQ(differing, 0);
    }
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
        return runWithDisplay(play({"--loop", "--record", path("take.wav")}), server.name(), playTimeoutMs);
    });
    const Window w = findTopLevel(display, "Lirandomere", 10000);
    ASSERT_NE(w, 0u);
    ASSERT_EQ(server.run({"xdotool", "mousemove", "100", "100"}), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(600)); // more than one round of the file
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
        return take.samples[frame * 2] == dry.samples[at * 2] && take.samples[frame * 2 + 1] == dry.samples[at * 2 + 1];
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
    auto running = std::async(std::launch::async,
                              [&] { return runWithDisplay(play({"--loop"}), server.name(), playTimeoutMs); });
    const Window w = findTopLevel(display, "Lirandomere", 10000);
    ASSERT_NE(w, 0u);
    sendCloseRequest(display, w);
    const ProgramRun r = running.get();
    XCloseDisplay(display);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("window closed"), std::string::npos) << r.err;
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
        return runWithDisplay(play({"--plugin", FADER_PLUGIN_PATH, "--loop", "--record", path("take.wav")}),
                              server.name(), playTimeoutMs);
    });
    const Window w = findTopLevel(display, "Lirandomere", 10000);
    ASSERT_NE(w, 0u);
    XWindowAttributes a{};
    XGetWindowAttributes(display, w, &a);
    EXPECT_EQ(a.width, 160); // the editor's own size
    EXPECT_EQ(a.height, 240);
    auto knobAt = [&](int y) {
        XImage* image = XGetImage(display, w, 80, y, 1, 1, AllPlanes, ZPixmap);
        const bool red = image && (XGetPixel(image, 0, 0) & 0xFFFFFF) == 0xFF0000;
        if (image) XDestroyImage(image);
        return red;
    };
    // The window sits where the host put it (no window manager here): the knob at full level.
    auto at = [](int x, int y) { return std::vector<std::string>{"xdotool", "mousemove", std::to_string(60 + x), std::to_string(60 + y)}; };
    ASSERT_EQ(server.run(at(80, 20)), 0);
    ASSERT_EQ(server.run({"xdotool", "mousedown", "1"}), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_EQ(server.run(at(80, 120)), 0);
    ASSERT_EQ(server.run(at(80, 170)), 0); // level 1 - 150/200 = 0.25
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
    EXPECT_NE(r.err.find("--set 'Level=0.2500'"), std::string::npos) << r.err;
    const size_t idled = r.err.find("idled ");
    ASSERT_NE(idled, std::string::npos) << r.err;
    const int perSecond = std::atoi(r.err.c_str() + idled + 6);
    EXPECT_GE(perSecond, 5) << r.err; // the host's usual 30 to 60, with room for a busy machine
    EXPECT_LE(perSecond, 60) << r.err;

    // The sound followed: full level at first, a quarter of it at the end.
    const Sound take = readSound(path("take.wav"));
    ASSERT_GT(take.frames(), 2 * dry.frames());
    auto gainAt = [&](int64_t frame) {
        const size_t i = static_cast<size_t>((frame % dry.frames()) * 2);
        return dry.samples[i] != 0.0f ? take.samples[static_cast<size_t>(frame) * 2] / dry.samples[i] : -1.0f;
    };
    int64_t first = 0, last = take.frames() - 1;
    while (gainAt(first) < 0.0f) ++first;
    while (gainAt(last) < 0.0f) --last;
    EXPECT_EQ(gainAt(first), 1.0f);
    EXPECT_EQ(gainAt(last), 0.25f);
}

} // namespace
