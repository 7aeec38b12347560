// The panel in a real host: jalv.gtk3 (which embeds X11 UIs through suil) under a private Xvfb,
// on a JACK server with the dummy driver. Both servers and jalv are started and stopped here by
// their process ids.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <png.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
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

TEST(JalvPanel, JalvShowsThePanelAsTheHeadlessCaptureAndADragMovesIt) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // jalv is not built with the sanitizer, so it cannot load a module that is: the sanitizer's
    // runtime must come first in the process. The plain build runs this test.
    GTEST_SKIP() << "jalv cannot load a sanitized UI module";
#endif
    const std::vector<uint32_t> expected = headlessCapture({});
    ASSERT_EQ(expected.size(), size_t(panelW) * panelH);
    XvfbServer server(1024, 768, 24);
    ASSERT_TRUE(server.ok()) << server.error();
    const std::string dir = ::testing::TempDir() + "lv2ui-" + std::to_string(getpid()) + "-";
    const std::string jackName = "lrm-lv2ui-" + std::to_string(getpid());
    Program jackd(
        {"jackd", "--no-realtime", "-n", jackName, "-d", "dummy", "-r", "48000", "-p", "256"}, {},
        dir + "lv2ui-jackd.log");
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    ASSERT_TRUE(jackd.running());
    // An LV2 path with the built bundle and the system's vocabularies only.
    const std::string path = dir + "lv2ui-path";
    std::system(("rm -rf '" + path + "' && mkdir -p '" + path +
                 "' && ln -s '" LRM_LV2_BUNDLE "' '" + path + "/lirandomere.lv2'")
                    .c_str());
    std::vector<std::string> environment{
        "DISPLAY=" + server.name(), "LV2_PATH=" + path + ":/usr/lib/lv2",
        "JACK_DEFAULT_SERVER=" + jackName, "JACK_NO_START_SERVER=1"};
    const std::string jalvLog = dir + "lv2ui-jalv.log";
    Program jalv({"jalv.gtk3", "urn:hollowmar:lirandomere"}, environment, jalvLog);
    // Closed however the test ends.
    const std::unique_ptr<Display, int (*)(Display*)> connection(
        XOpenDisplay(server.name().c_str()), XCloseDisplay);
    Display* display = connection.get();
    ASSERT_NE(display, nullptr);
    Window panel = 0;
    EXPECT_TRUE(
        waitFor([&] { return (panel = findPanel(display, DefaultRootWindow(display))); }, 15000));
    ASSERT_NE(panel, 0u);
    std::vector<uint32_t> shown;
    EXPECT_TRUE(waitFor(
        [&] { return (shown = serverPixels(display, panel, panelW, panelH)) == expected; }, 5000));

    // The host's whole window, for the README's picture.
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(display, panel, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    if (const char* shot = std::getenv("LRM_JALV_SCREENSHOT")) {
        const Window top = findTopLevel(display, "Lirandomere");
        XWindowAttributes a{};
        if (top && XGetWindowAttributes(display, top, &a))
            writePng(shot, serverPixels(display, top, a.width, a.height), a.width, a.height);
    }

    // A drag of the Decay handle, from where its default (the port's, 2.33 s) puts it, moves it.
    const float v = normalizedNearestTo(parameterTable[paramDecay], 2.328401);
    const int handleX = x + 180 + 18;
    const int handleY = y + 24 + static_cast<int>(147.0f * (1.0f - v)) + 12;
    ASSERT_EQ(server.run({"xdotool", "mousemove", std::to_string(handleX), std::to_string(handleY),
                          "mousedown", "1"}),
              0);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_EQ(
        server.run({"xdotool", "mousemove", std::to_string(handleX), std::to_string(handleY - 60)}),
        0);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_EQ(server.run({"xdotool", "mouseup", "1"}), 0);
    EXPECT_TRUE(
        waitFor([&] { return serverPixels(display, panel, panelW, panelH) != expected; }, 3000));
    EXPECT_TRUE(jalv.running()) << "jalv ended";
    jalv.stop();
    const std::string said = fileText(jalvLog);
    // No X error printed by the host's toolkit on our account.
    EXPECT_EQ(said.find("X Error"), std::string::npos) << said;
    EXPECT_EQ(said.find("Gdk-ERROR"), std::string::npos) << said;
    jackd.stop();
}

}  // namespace
