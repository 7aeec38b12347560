// The panel in a real host: jalv.gtk3 (which embeds X11 UIs through suil) under a private Xvfb,
// on a JACK server with the dummy driver. Both servers and jalv are started and stopped here by
// their process ids.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <png.h>
#include <sndfile.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "HeadlessCapture.h"
#include "engine/ParameterTable.h"
#include "tests/support/X11Probe.h"
#include "tests/support/XvfbServer.h"

namespace {

constexpr int panelW = 479, panelH = 292;

// A program started with extra environment, output to a file, stopped by its pid.
class Program {
public:
    Program(const std::vector<std::string>& argv, const std::vector<std::string>& env,
            const std::string& log) {
        pid = fork();
        if (pid == 0) {
            const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (out >= 0) {
                dup2(out, 1);
                dup2(out, 2);
            }
            const int in = open("/dev/null", O_RDONLY);
            if (in >= 0) dup2(in, 0);
            for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
            std::vector<char*> args;
            for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            execvp(args[0], args.data());
            _exit(127);
        }
    }
    ~Program() { stop(); }
    void stop() {
        if (pid <= 0) return;
        kill(pid, SIGTERM);
        if (waitBounded(pid, 3000) == -1) waitBounded(pid, 1000);
        pid = -1;
    }
    bool running() const { return pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0; }
    // Waits for the program to end by itself (killed past timeoutMs); its exit code, or -1.
    int finish(int timeoutMs) {
        const int status = pid > 0 ? waitBounded(pid, timeoutMs) : -1;
        pid = -1;
        return status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    pid_t pid = -1;
};

bool waitFor(const std::function<bool()>& done, int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

// Our panel's X window below w: the one of our class and the panel's size.
Window findPanel(Display* display, Window w) {
    XClassHint hint{};
    if (XGetClassHint(display, w, &hint)) {
        const bool ours = hint.res_class && std::string(hint.res_class) == "Lirandomere";
        if (hint.res_name) XFree(hint.res_name);
        if (hint.res_class) XFree(hint.res_class);
        XWindowAttributes a{};
        if (ours && XGetWindowAttributes(display, w, &a) && a.width == panelW &&
            a.height == panelH && a.map_state == IsViewable)
            return w;
    }
    Window root = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    Window found = 0;
    if (XQueryTree(display, w, &root, &parent, &children, &n)) {
        for (unsigned i = 0; i < n && !found; ++i) found = findPanel(display, children[i]);
        if (children) XFree(children);
    }
    return found;
}

// Writes 0x00RRGGBB pixels as an RGB PNG.
bool writePng(const std::string& path, const std::vector<uint32_t>& pixels, int w, int h) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    bool ok = false;
    if (!setjmp(png_jmpbuf(png))) {
        png_init_io(png, f);
        png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        std::vector<uint8_t> row(static_cast<size_t>(w) * 3);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const uint32_t p = pixels[static_cast<size_t>(y) * w + x];
                row[x * 3] = p >> 16;
                row[x * 3 + 1] = (p >> 8) & 0xff;
                row[x * 3 + 2] = p & 0xff;
            }
            png_write_row(png, row.data());
        }
        png_write_end(png, nullptr);
        ok = true;
    }
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return ok;
}

std::string fileText(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// jalv.gtk3 with our panel, on its own JACK server and X server. The JACK client is named so
// that the tests can wire and record its ports.
class JalvPanel : public ::testing::Test {
protected:
    void SetUp() override {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
        // jalv is not built with the sanitizer, so it cannot load a module that is: the
        // sanitizer's runtime must come first in the process. The plain build runs these tests.
        GTEST_SKIP() << "jalv cannot load a sanitized UI module";
#endif
        expected = headlessCapture({});
        ASSERT_EQ(expected.size(), size_t(panelW) * panelH);
        server = std::make_unique<XvfbServer>(1024, 768, 24);
        ASSERT_TRUE(server->ok()) << server->error();
        dir = ::testing::TempDir() + "lv2ui-" + std::to_string(getpid()) + "-";
        const std::string jackName = "lrm-lv2ui-" + std::to_string(getpid());
        environment = {"DISPLAY=" + server->name(), "JACK_DEFAULT_SERVER=" + jackName,
                       "JACK_NO_START_SERVER=1"};
        jackd = std::make_unique<Program>(
            std::vector<std::string>{"jackd", "--no-realtime", "-n", jackName, "-d", "dummy", "-r",
                                     std::to_string(rate), "-p", "256"},
            std::vector<std::string>{}, dir + "lv2ui-jackd.log");
        // Up once a client can list its ports.
        ASSERT_TRUE(waitFor([&] { return jackd->running() && jack({"jack_lsp"}) == 0; }, 20000))
            << fileText(dir + "lv2ui-jackd.log");
        // An LV2 path with the built bundle and the system's vocabularies only.
        const std::string path = dir + "lv2ui-path";
        std::system(("rm -rf '" + path + "' && mkdir -p '" + path +
                     "' && ln -s '" LRM_LV2_BUNDLE "' '" + path + "/lirandomere.lv2'")
                        .c_str());
        std::vector<std::string> jalvEnvironment = environment;
        jalvEnvironment.push_back("LV2_PATH=" + path + ":/usr/lib/lv2");
        jalvLog = dir + "lv2ui-jalv.log";
        jalv = std::make_unique<Program>(std::vector<std::string>{"jalv.gtk3", "--jack-name",
                                                                  jalvClient, "-x",
                                                                  "urn:hollowmar:lirandomere"},
                                         jalvEnvironment, jalvLog);
        // The host maps, reparents and resizes its windows while it starts, so a read of the
        // panel can miss; Xlib's own handler would end the test process then (and leave the
        // servers running). A miss reads as no picture, and the waits below try again.
        previousHandler = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        connection.reset(XOpenDisplay(server->name().c_str()));
        display = connection.get();
        ASSERT_NE(display, nullptr);
        EXPECT_TRUE(waitFor(
            [&] { return (panel = findPanel(display, DefaultRootWindow(display))); }, 20000));
        ASSERT_NE(panel, 0u) << fileText(jalvLog);
        locatePanel();
    }

    // Where the panel is on the screen.
    void locatePanel() {
        Window child = 0;
        XTranslateCoordinates(display, panel, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    }
    // The panel's pixels; when the window could not be read, it is looked for again.
    std::vector<uint32_t> panelPixels() {
        std::vector<uint32_t> pixels = serverPixels(display, panel, panelW, panelH);
        if (pixels.empty()) {
            if (const Window found = findPanel(display, DefaultRootWindow(display))) {
                panel = found;
                locatePanel();
            }
        }
        return pixels;
    }

    void TearDown() override {
        connection.reset();
        if (previousHandler) XSetErrorHandler(previousHandler);
        if (!jalv) return;
        EXPECT_TRUE(jalv->running()) << "jalv ended";
        jalv->stop();
        const std::string said = fileText(jalvLog);
        // No X error printed by the host's toolkit on our account.
        EXPECT_EQ(said.find("X Error"), std::string::npos) << said;
        EXPECT_EQ(said.find("Gdk-ERROR"), std::string::npos) << said;
        jackd->stop();
    }

    // Runs a JACK client program of the test's server to its end (bounded); its exit code.
    int jack(const std::vector<std::string>& argv, int timeoutMs = 10000,
             const std::string& log = "/dev/null") const {
        Program client(argv, environment, log);
        return client.finish(timeoutMs);
    }
    std::string jackPorts() const {
        const std::string log = dir + "lv2ui-ports.txt";
        return jack({"jack_lsp"}, 10000, log) == 0 ? fileText(log) : std::string();
    }

    // Presses the Decay handle where its value v puts it, moves the pointer by dy and releases;
    // the motion is waited for on the panel's pixels, so the drag has written when it returns.
    void dragDecay(float v, int dy) {
        const int handleX = x + 180 + 18;
        const int handleY = y + 24 + static_cast<int>(147.0f * (1.0f - v)) + 12;
        std::vector<uint32_t> before;
        ASSERT_TRUE(waitFor([&] { return !(before = panelPixels()).empty(); }, 10000));
        ASSERT_EQ(server->run({"xdotool", "mousemove", std::to_string(handleX),
                               std::to_string(handleY), "mousedown", "1"}),
                  0);
        ASSERT_EQ(server->run({"xdotool", "mousemove", std::to_string(handleX),
                               std::to_string(handleY + dy)}),
                  0);
        EXPECT_TRUE(waitFor(
            [&] {
                const std::vector<uint32_t> now = panelPixels();
                return !now.empty() && now != before;
            },
            10000));
        ASSERT_EQ(server->run({"xdotool", "mouseup", "1"}), 0);
    }

    static constexpr int rate = 48000;
    static constexpr const char* jalvClient = "lrm-jalv";
    std::vector<uint32_t> expected;
    std::string dir, jalvLog;
    std::vector<std::string> environment;
    std::unique_ptr<XvfbServer> server;
    std::unique_ptr<Program> jackd, jalv;
    // Closed before the server stops, however the test ends.
    std::unique_ptr<Display, int (*)(Display*)> connection{nullptr, XCloseDisplay};
    Display* display = nullptr;
    int (*previousHandler)(Display*, XErrorEvent*) = nullptr;
    Window panel = 0;
    int x = 0, y = 0;  // the panel's place on the screen
};

// The Decay handle's place at the port's default, 2.33 s.
float defaultDecay() { return normalizedNearestTo(parameterTable[paramDecay], 2.328401); }

TEST_F(JalvPanel, JalvShowsThePanelAsTheHeadlessCaptureAndADragMovesIt) {
    std::vector<uint32_t> shown;
    EXPECT_TRUE(waitFor([&] { return (shown = panelPixels()) == expected; }, 5000));

    // The host's whole window, for the README's picture.
    if (const char* shot = std::getenv("LRM_JALV_SCREENSHOT")) {
        const Window top = findTopLevel(display, "Lirandomere");
        XWindowAttributes a{};
        if (top && XGetWindowAttributes(display, top, &a))
            writePng(shot, serverPixels(display, top, a.width, a.height), a.width, a.height);
    }

    ASSERT_NO_FATAL_FAILURE(dragDecay(defaultDecay(), -60));
    EXPECT_TRUE(waitFor(
        [&] {
            const std::vector<uint32_t> now = panelPixels();
            return !now.empty() && now != expected;
        },
        3000));
}

// Both channels of a recording summed into energies of 10 ms blocks, the first skipFrames left
// out (the tail still settling to the value in force).
std::vector<double> blockEnergies(const std::string& path, sf_count_t skipFrames) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) return {};
    std::vector<float> samples(static_cast<size_t>(info.frames) * info.channels);
    const sf_count_t got = sf_readf_float(file, samples.data(), info.frames);
    sf_close(file);
    const sf_count_t block = info.samplerate / 100;
    std::vector<double> energies;
    for (sf_count_t start = skipFrames; start + block <= got; start += block) {
        double sum = 0;
        for (sf_count_t i = start * info.channels; i < (start + block) * info.channels; ++i)
            sum += double(samples[i]) * samples[i];
        energies.push_back(sum);
    }
    return energies;
}

// The energy of a block in the middle of a gap: the median block (a click and its first echoes
// take a few of the fifty blocks of a beat, wherever the clicks fall, and a dropped cycle or
// two under load does not move it far).
double gapEnergy(std::vector<double> energies) {
    if (energies.empty()) return 0;
    std::nth_element(energies.begin(), energies.begin() + energies.size() / 2, energies.end());
    return energies[energies.size() / 2];
}

// Clicks from jack_metro into jalv's inputs, its outputs recorded before and after a drag of
// Decay to the top of its travel: the tail between the clicks must have grown.
TEST_F(JalvPanel, ADragOfDecayToTheTopLengthensTheTailJalvRenders) {
    const std::string in = std::string(jalvClient) + ":in_";
    const std::string out = std::string(jalvClient) + ":out_";
    const std::string metroPort = "lrm-metro:120_bpm";
    Program metro({"jack_metro", "-n", "lrm-metro", "-b", "120", "-D", "10", "-A", "0.5"},
                  environment, dir + "lv2ui-metro.log");
    ASSERT_TRUE(waitFor(
        [&] {
            const std::string ports = jackPorts();
            return ports.find(metroPort) != std::string::npos &&
                   ports.find(out + "right") != std::string::npos;
        },
        20000))
        << jackPorts();
    ASSERT_EQ(jack({"jack_connect", metroPort, in + "left"}), 0);
    ASSERT_EQ(jack({"jack_connect", metroPort, in + "right"}), 0);

    // Three seconds each (counted in the server's frames, so load only slows them): the first
    // is left out, while the tail settles.
    const auto record = [&](const std::string& name) {
        const std::string path = dir + name;
        std::remove(path.c_str());
        const int code =
            jack({"jack_rec", "-f", path, "-d", "3", "-b", "32", out + "left", out + "right"},
                 60000, path + ".log");
        EXPECT_EQ(code, 0) << fileText(path + ".log");
        return blockEnergies(path, rate);
    };
    const std::vector<double> before = record("lv2ui-before.wav");
    ASSERT_GE(before.size(), 150u);
    ASSERT_NO_FATAL_FAILURE(dragDecay(defaultDecay(), -200));
    const std::vector<double> after = record("lv2ui-after.wav");
    ASSERT_GE(after.size(), 150u);
    const double gapBefore = gapEnergy(before), gapAfter = gapEnergy(after);
    std::printf("gap energy: %g at the default Decay, %g at the top\n", gapBefore, gapAfter);
    EXPECT_GT(gapBefore, 0) << "no tail at the default Decay";
    // About three times as much here; twice is far beyond what an unchanged tail varies by.
    EXPECT_GT(gapAfter, 2 * gapBefore);
}
}  // namespace
