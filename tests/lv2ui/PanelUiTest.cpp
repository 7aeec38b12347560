// The panel inside a host's window, driven through a small host of our own under a private Xvfb
// with real xdotool input: what it shows, what it writes and touches, what the host's port
// events show, the host's thread during a drag, and its lifetime.
#include <gtest/gtest.h>

#include <dirent.h>

#include <chrono>
#include <cmath>
#include <thread>
#include <cstdlib>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "HeadlessCapture.h"
#include "LilvHost.h"
#include "UiTestHost.h"
#include "engine/ParameterTable.h"
#include "tests/support/X11Probe.h"
#include "tests/support/XvfbServer.h"

namespace {

constexpr int panelW = 479, panelH = 292;
// The faders' left edges and their parameters, left to right (the panel's layout).
constexpr int faderX[] = {20, 60, 100, 140, 180, 220, 260, 300, 340, 380, 420};
constexpr int faderParameter[] = {0, 1, 2, 3, 4, 5, 10, 11, 7, 8, 9};
constexpr uint32_t firstControl = 4;
constexpr uint32_t gatePort = firstControl + paramGate;
constexpr uint32_t decayPort = firstControl + paramDecay;
// A handle of value v has its top row at handleTop0 + travel x (1 - v); it is about 30 high.
constexpr int handleTop0 = 24;
constexpr float travel = 147.0f;

// The port's value for a normalized value, as the plug-in's ports hold it.
float portValueAt(int parameter, float normalized) {
    const ParameterInfo& p = parameterTable[parameter];
    return static_cast<float>(p.display(p.fromNormalized(normalized)));
}

// Where to press a handle standing at the middle of its travel.
constexpr int middleHandleY = handleTop0 + static_cast<int>(travel * 0.5f) + 12;

// The port's range in its units: the panel's numbers at both ends of the normalized range.
void portRange(int parameter, double* low, double* high) {
    const ParameterInfo& p = parameterTable[parameter];
    const double a = p.display(p.fromNormalized(0.0f)), b = p.display(p.fromNormalized(1.0f));
    *low = std::min(a, b);
    *high = std::max(a, b);
}

int openDescriptors() {
    int n = 0;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (readdir(d) != nullptr) ++n;
        closedir(d);
    }
    return n;
}

class PanelUi : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        server = new XvfbServer(1024, 768, 24);
        if (server->ok()) setenv("DISPLAY", server->name().c_str(), 1);
    }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(server->ok()) << server->error();
        ASSERT_NE(UiTestHost::descriptor(), nullptr);
        display = XOpenDisplay(server->name().c_str());
        ASSERT_NE(display, nullptr);
    }
    void TearDown() override {
        if (display) XCloseDisplay(display);
    }

    int xdotool(const std::vector<std::string>& args) {
        std::vector<std::string> argv{"xdotool"};
        argv.insert(argv.end(), args.begin(), args.end());
        return server->run(argv);
    }
    int moveTo(int x, int y) {
        return xdotool({"mousemove", std::to_string(x), std::to_string(y)});
    }

    std::vector<uint32_t> shown(const UiTestHost& host) {
        return serverPixels(display, host.widget, panelW, panelH);
    }

    // Idles until the server shows what is expected, or a few seconds have passed.
    bool idleUntilShown(UiTestHost& host, const std::vector<uint32_t>& expected) {
        for (int i = 0; i < 150; ++i) {
            host.idleFor(20);
            if (shown(host) == expected) return true;
        }
        return false;
    }

    // Puts the Decay handle of the panel at left to the middle, presses it and moves it a little
    // with idle calls between: the drag then has the host's thread given back.
    void holdDecayDrag(UiTestHost& host, int left = 0) {
        host.portEvent(decayPort, portValueAt(paramDecay, 0.5f));
        host.idleFor(100);
        ASSERT_EQ(moveTo(left + faderX[4] + 18, middleHandleY), 0);
        ASSERT_EQ(xdotool({"mousedown", "1"}), 0);
        host.idleFor(100);
        ASSERT_EQ(moveTo(left + faderX[4] + 18, middleHandleY - 20), 0);
        host.idleFor(150);
        ASSERT_FALSE(host.events.empty());
        ASSERT_EQ(host.events.front().kind, UiEvent::Kind::grab);
    }

    static XvfbServer* server;
    Display* display = nullptr;
};

XvfbServer* PanelUi::server = nullptr;

TEST_F(PanelUi, WithoutAParentOrForAnotherPluginItFailsWithAMessageInTheHostsLog) {
    const struct {
        bool parent;
        const char* plugin;
        const char* says;
    } cases[] = {{false, "urn:hollowmar:lirandomere", "ui:parent"},
                 {true, "urn:someone:else", "urn:someone:else"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.says);
        UiTestHost host(display, 0, 0);
        EXPECT_FALSE(host.open(c.parent, c.plugin));
        EXPECT_NE(host.log.find(c.says), std::string::npos) << host.log;
        EXPECT_TRUE(host.events.empty());
    }
}

TEST_F(PanelUi, ThePanelShowsInTheHostsWindowAsTheHeadlessCaptureAndTheDiagramAsWell) {
    const std::vector<uint32_t> panel = headlessCapture({});
    const std::vector<uint32_t> diagram = headlessCapture({"--diagram"});
    ASSERT_EQ(panel.size(), size_t(panelW) * panelH);
    UiTestHost host(display, 0, 0);
    ASSERT_TRUE(host.open()) << host.log;
    EXPECT_EQ(host.resizedWidth, panelW);
    EXPECT_EQ(host.resizedHeight, panelH);
    ASSERT_NE(host.widget, 0u);
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    ASSERT_TRUE(XQueryTree(display, host.widget, &root, &parent, &children, &count));
    if (children) XFree(children);
    EXPECT_EQ(parent, host.parent);
    EXPECT_TRUE(idleUntilShown(host, panel));

    ASSERT_EQ(moveTo(160, 256), 0);
    ASSERT_EQ(xdotool({"click", "1"}), 0);
    EXPECT_TRUE(idleUntilShown(host, diagram));
    EXPECT_TRUE(host.events.empty()) << "the diagram edits no port";
}

// Each fader dragged with the button held a while: the host's idle calls go on returning at
// once, and the writes are in the port's units, inside its range, between grab and release.
TEST_F(PanelUi, ADragOfEachFaderWritesUnitsBracketedByTouchAndLeavesTheHostsThreadFree) {
    UiTestHost host(display, 0, 0);
    ASSERT_TRUE(host.open()) << host.log;
    // The host's initial values: every handle in the middle.
    for (int p = 0; p < parameterCountTotal; ++p)
        host.portEvent(firstControl + static_cast<uint32_t>(p), portValueAt(p, 0.5f));
    host.idleFor(200);
    for (int f = 0; f < 11; ++f) {
        SCOPED_TRACE("fader " + std::to_string(f));
        host.events.clear();
        const int x = faderX[f] + 18;
        ASSERT_EQ(moveTo(x, middleHandleY), 0);
        ASSERT_EQ(xdotool({"mousedown", "1"}), 0);
        double longest = host.idleFor(150);
        ASSERT_EQ(moveTo(x, middleHandleY - 40), 0);
        longest = std::max(longest, host.idleFor(250));
        ASSERT_EQ(xdotool({"mouseup", "1"}), 0);
        host.idleFor(150);
        // An idle period is a few tens of milliseconds; a loop holding the thread would hold
        // it for the whole 400 ms the button was down.
        EXPECT_LT(longest, 250.0);

        const uint32_t port = firstControl + static_cast<uint32_t>(faderParameter[f]);
        ASSERT_GE(host.events.size(), 3u);
        EXPECT_EQ(host.events.front().kind, UiEvent::Kind::grab);
        EXPECT_EQ(host.events.back().kind, UiEvent::Kind::release);
        double low = 0, high = 0;
        portRange(faderParameter[f], &low, &high);
        for (size_t i = 0; i < host.events.size(); ++i) {
            EXPECT_EQ(host.events[i].port, port);
            if (i == 0 || i + 1 == host.events.size()) continue;
            EXPECT_EQ(host.events[i].kind, UiEvent::Kind::write);
            EXPECT_GE(host.events[i].value, low);
            EXPECT_LE(host.events[i].value, high);
        }
    }
}

// The host of both: the plug-in loaded through lilv, the UI in the same process, and every
// write of the UI passed to the plug-in's control port. What a drag of Decay writes changes
// the plug-in's sound, to exactly what the plug-in renders at the written value.
TEST_F(PanelUi, ADragOfAFaderChangesWhatThePluginRendersToItsSoundAtTheWrittenValue) {
    constexpr double rate = 48000.0;
    constexpr unsigned seed = 28;
    SCOPED_TRACE("noise seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
    std::vector<float> in(static_cast<size_t>(rate) / 4 * 2);
    for (float& x : in) x = noise(random);
    const auto render = [&](Lv2Instance& plugin) {
        return plugin.render(in, Wiring::separate, 256, static_cast<int>(rate));
    };
    LilvHost& lv2 = LilvHost::shared();
    Lv2Instance live(lv2, rate);
    const std::vector<float> before = render(live);

    UiTestHost host(display, 0, 0);
    host.onWrite = [&](uint32_t port, float value) {
        if (port >= firstControl && port < firstControl + parameterCountTotal)
            live.control[port - firstControl] = value;
    };
    ASSERT_TRUE(host.open()) << host.log;
    // As a host does: the plug-in's port values to the UI first.
    for (int32_t p = 0; p < parameterCountTotal; ++p)
        host.portEvent(firstControl + static_cast<uint32_t>(p), live.control[p]);
    host.idleFor(150);
    const float v = normalizedNearestTo(parameterTable[paramDecay], live.control[paramDecay]);
    const int handleY = handleTop0 + static_cast<int>(travel * (1.0f - v)) + 12;
    ASSERT_EQ(moveTo(faderX[4] + 18, handleY), 0);
    ASSERT_EQ(xdotool({"mousedown", "1"}), 0);
    host.idleFor(150);
    ASSERT_EQ(moveTo(faderX[4] + 18, handleY - 50), 0);
    host.idleFor(250);
    ASSERT_EQ(xdotool({"mouseup", "1"}), 0);
    host.idleFor(150);
    host.close();

    float lastDecay = std::numeric_limits<float>::quiet_NaN();
    for (const UiEvent& e : host.events) {
        if (e.kind != UiEvent::Kind::write) continue;
        EXPECT_EQ(e.port, decayPort);
        lastDecay = e.value;
    }
    ASSERT_FALSE(std::isnan(lastDecay)) << "the drag wrote nothing";
    Lv2Instance defaults(lv2, rate);
    EXPECT_GT(lastDecay, defaults.control[paramDecay]);
    const std::vector<float> after = render(live);
    EXPECT_NE(after, before);
    Lv2Instance atWritten(lv2, rate);
    atWritten.control[paramDecay] = lastDecay;
    EXPECT_TRUE(render(atWritten) == after) << "decay " << lastDecay;
    EXPECT_TRUE(render(defaults) == before);
}

TEST_F(PanelUi, CtrlClickResetsTheGateTogglesAndTheHostsValuesMoveTheHandles) {
    UiTestHost host(display, 0, 0);
    ASSERT_TRUE(host.open()) << host.log;
    host.idleFor(200);
    const std::vector<uint32_t> start = shown(host);

    // The host's value for Decay: the handle moves; the value back puts it back exactly.
    double low = 0, high = 0;
    portRange(paramDecay, &low, &high);
    host.portEvent(decayPort, static_cast<float>(high));
    host.idleFor(200);
    const std::vector<uint32_t> atTop = shown(host);
    EXPECT_NE(atTop, start);
    // Values beyond the range, infinities and NaN: bounded, or nothing; unknown ports ignored.
    const struct {
        uint32_t port;
        float value;
        const std::vector<uint32_t>* shows;
    } bad[] = {{decayPort, std::numeric_limits<float>::infinity(), &atTop},
               {decayPort, 1e30f, &atTop},
               {decayPort, std::numeric_limits<float>::quiet_NaN(), &atTop},
               {99, 0.0f, &atTop},
               {2, 0.0f, &atTop},
               {decayPort + 100, 1.0f, &atTop}};
    for (const auto& b : bad) {
        host.portEvent(b.port, b.value);
        host.idleFor(50);
        EXPECT_EQ(shown(host), *b.shows) << b.port << " " << b.value;
    }
    EXPECT_TRUE(host.events.empty());

    // Ctrl+click on the Decay fader: its default, written with no touch.
    ASSERT_EQ(moveTo(faderX[4] + 18, 150), 0);
    ASSERT_EQ(xdotool({"keydown", "ctrl", "click", "1", "keyup", "ctrl"}), 0);
    host.idleFor(300);
    ASSERT_FALSE(host.events.empty());
    for (const UiEvent& e : host.events) EXPECT_EQ(e.kind, UiEvent::Kind::write);
    EXPECT_EQ(host.events.back().port, decayPort);
    EXPECT_LT(host.events.back().value, high);

    // The gate: one click writes it on, the next off.
    for (const float expected : {1.0f, 0.0f}) {
        host.events.clear();
        ASSERT_EQ(moveTo(393, 258), 0);
        ASSERT_EQ(xdotool({"click", "1"}), 0);
        host.idleFor(200);
        bool wrote = false;
        for (const UiEvent& e : host.events)
            if (e.kind == UiEvent::Kind::write && e.port == gatePort) wrote = e.value == expected;
        EXPECT_TRUE(wrote) << expected;
    }
}

TEST_F(PanelUi, OpensAndClosesTwoHundredTimesAndTwoAtOnceKeepTheirOwnPorts) {
    const int descriptorsBefore = openDescriptors();
    for (int i = 0; i < 200; ++i) {
        UiTestHost host(display, 0, 0);
        ASSERT_TRUE(host.open()) << i << host.log;
        host.idle();
        host.close();
    }
    EXPECT_LE(openDescriptors(), descriptorsBefore + 1);

    UiTestHost first(display, 0, 0), second(display, 500, 0);
    ASSERT_TRUE(first.open());
    ASSERT_TRUE(second.open());
    second.portEvent(decayPort, portValueAt(paramDecay, 0.5f));
    first.idleFor(100);
    second.idleFor(100);
    ASSERT_EQ(moveTo(500 + faderX[4] + 18, middleHandleY), 0);
    ASSERT_EQ(xdotool({"mousedown", "1"}), 0);
    for (int i = 0; i < 10; ++i) {
        first.idleFor(16);
        second.idleFor(16);
    }
    ASSERT_EQ(moveTo(500 + faderX[4] + 18, middleHandleY - 40), 0);
    for (int i = 0; i < 10; ++i) {
        first.idleFor(16);
        second.idleFor(16);
    }
    ASSERT_EQ(xdotool({"mouseup", "1"}), 0);
    second.idleFor(100);
    first.idleFor(100);
    EXPECT_TRUE(first.events.empty());
    ASSERT_GE(second.events.size(), 3u);
    EXPECT_EQ(second.events.front().kind, UiEvent::Kind::grab);
    EXPECT_EQ(second.events.back().kind, UiEvent::Kind::release);
}

TEST_F(PanelUi, ClosedMidDragItReleasesTheTouchAndAGoneParentEndsNothing) {
    {
        UiTestHost host(display, 0, 0);
        ASSERT_TRUE(host.open());
        host.portEvent(firstControl, portValueAt(0, 0.5f));
        host.idleFor(100);
        ASSERT_EQ(moveTo(faderX[0] + 18, middleHandleY), 0);
        ASSERT_EQ(xdotool({"mousedown", "1"}), 0);
        host.idleFor(100);
        ASSERT_EQ(moveTo(faderX[0] + 18, middleHandleY - 40), 0);
        host.idleFor(100);
        host.close();
        ASSERT_EQ(xdotool({"mouseup", "1"}), 0);
        ASSERT_FALSE(host.events.empty());
        EXPECT_EQ(host.events.front().kind, UiEvent::Kind::grab);
        EXPECT_EQ(host.events.back().kind, UiEvent::Kind::release);
    }
    {
        UiTestHost host(display, 0, 0);
        ASSERT_TRUE(host.open());
        host.idleFor(100);
        host.destroyParent();
        host.idleFor(100);
        host.close();
    }
    // The module goes on working after both.
    UiTestHost host(display, 0, 0);
    ASSERT_TRUE(host.open());
    host.idleFor(100);
}

// The wheel over a fader writes its port, each turn between a touch grab and release as a drag's
// writes are (hosts pair them to record automation).
TEST_F(PanelUi, TheWheelOverAFaderWritesItsPortBracketedByTouch) {
    UiTestHost host(display, 0, 0);
    ASSERT_TRUE(host.open()) << host.log;
    host.portEvent(decayPort, portValueAt(paramDecay, 0.5f));
    host.idleFor(150);
    ASSERT_EQ(moveTo(faderX[4] + 18, middleHandleY), 0);
    for (const char* button : {"4", "5", "5"}) {
        host.events.clear();
        ASSERT_EQ(xdotool({"click", button}), 0);
        host.idleFor(150);
        SCOPED_TRACE(std::string("button ") + button);
        ASSERT_EQ(host.events.size(), 3u);
        const UiEvent::Kind kinds[] = {UiEvent::Kind::grab, UiEvent::Kind::write,
                                       UiEvent::Kind::release};
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(host.events[i].kind, kinds[i]) << i;
            EXPECT_EQ(host.events[i].port, decayPort) << i;
        }
    }
}

// One process, one message queue, one context: a drag suspended in one panel while another
// panel closes stays a drag (it goes on writing and ends with its release), and the panel
// whose drag it is can then close mid-drag too.
TEST_F(PanelUi, ADragInOnePanelOutlivesAnotherPanelsClose) {
    for (const bool dragCloses : {false, true}) {
        SCOPED_TRACE(dragCloses ? "then the dragged panel closes" : "then released");
        UiTestHost dragged(display, 0, 0);
        auto other = std::make_unique<UiTestHost>(display, 500, 0);
        ASSERT_TRUE(dragged.open()) << dragged.log;
        ASSERT_TRUE(other->open()) << other->log;
        ASSERT_NO_FATAL_FAILURE(holdDecayDrag(dragged));
        other->close();
        other.reset();
        const size_t beforeMove = dragged.events.size();
        ASSERT_EQ(moveTo(faderX[4] + 18, middleHandleY - 50), 0);
        const double longest = dragged.idleFor(250);
        EXPECT_LT(longest, 250.0) << "the drag holds the host's thread";
        EXPECT_GT(dragged.events.size(), beforeMove) << "the drag ended with the other's close";
        for (size_t i = 1; i < dragged.events.size(); ++i)
            EXPECT_EQ(dragged.events[i].kind, UiEvent::Kind::write) << i;
        if (dragCloses) dragged.close();
        ASSERT_EQ(xdotool({"mouseup", "1"}), 0);
        dragged.idleFor(150);
        ASSERT_GE(dragged.events.size(), 3u);
        EXPECT_EQ(dragged.events.back().kind, UiEvent::Kind::release);
        EXPECT_EQ(dragged.events.back().port, decayPort);
        dragged.close();
    }
    // The module goes on working after both.
    UiTestHost host(display, 0, 0);
    ASSERT_TRUE(host.open());
    host.idleFor(100);
    EXPECT_TRUE(host.events.empty());
}

// A panel opened while another's drag has the thread given back shows, takes the host's values
// and its own input, and leaves that drag going on to its release.
TEST_F(PanelUi, APanelOpenedDuringAnothersDragWorksAndLeavesTheDragGoing) {
    UiTestHost dragged(display, 0, 0);
    ASSERT_TRUE(dragged.open()) << dragged.log;
    ASSERT_NO_FATAL_FAILURE(holdDecayDrag(dragged));

    UiTestHost opened(display, 500, 0);
    ASSERT_TRUE(opened.open()) << opened.log;
    EXPECT_NE(opened.widget, 0u);
    const size_t beforeMove = dragged.events.size();
    ASSERT_EQ(moveTo(faderX[4] + 18, middleHandleY - 50), 0);
    double longest = 0;
    for (int i = 0; i < 10; ++i) {
        longest = std::max(longest, opened.idleFor(16));
        longest = std::max(longest, dragged.idleFor(16));
    }
    EXPECT_LT(longest, 250.0) << "the drag holds the host's thread";
    EXPECT_GT(dragged.events.size(), beforeMove) << "the drag ended with the other's open";
    ASSERT_EQ(xdotool({"mouseup", "1"}), 0);
    dragged.idleFor(150);
    EXPECT_EQ(dragged.events.front().kind, UiEvent::Kind::grab);
    EXPECT_EQ(dragged.events.back().kind, UiEvent::Kind::release);
    for (size_t i = 1; i + 1 < dragged.events.size(); ++i)
        EXPECT_EQ(dragged.events[i].kind, UiEvent::Kind::write) << i;

    // The new panel: the host's value moves its handle, and a drag of it is its own.
    const std::vector<uint32_t> before = shown(opened);
    opened.portEvent(decayPort, portValueAt(paramDecay, 0.5f));
    opened.idleFor(200);
    EXPECT_NE(shown(opened), before);
    ASSERT_EQ(moveTo(500 + faderX[4] + 18, middleHandleY), 0);
    ASSERT_EQ(xdotool({"mousedown", "1"}), 0);
    opened.idleFor(100);
    ASSERT_EQ(moveTo(500 + faderX[4] + 18, middleHandleY - 30), 0);
    opened.idleFor(150);
    ASSERT_EQ(xdotool({"mouseup", "1"}), 0);
    opened.idleFor(150);
    ASSERT_GE(opened.events.size(), 3u);
    EXPECT_EQ(opened.events.front().kind, UiEvent::Kind::grab);
    EXPECT_EQ(opened.events.back().kind, UiEvent::Kind::release);
    EXPECT_EQ(opened.events.back().port, decayPort);
}

// The X server goes away under an open panel: the idle call says so, and the cleanup and a
// later panel on another server work.
TEST(PanelUiDisplay, ALostDisplayEndsNothing) {
    XvfbServer lost(640, 480, 24);
    ASSERT_TRUE(lost.ok()) << lost.error();
    const char* before = std::getenv("DISPLAY");
    const std::string restore = before ? before : "";
    setenv("DISPLAY", lost.name().c_str(), 1);
    Display* d = XOpenDisplay(lost.name().c_str());
    ASSERT_NE(d, nullptr);
    {
        UiTestHost host(d, 0, 0);
        ASSERT_TRUE(host.open()) << host.log;
        host.idleFor(100);
        // The host's own connection goes first (Xlib would end the process on its loss).
        host.forgetDisplay();
        XCloseDisplay(d);
        lost.stop();
        int answer = 0;
        for (int i = 0; i < 50 && answer == 0; ++i) {
            answer = host.idle();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        EXPECT_NE(answer, 0);
    }
    setenv("DISPLAY", restore.c_str(), 1);
}

}  // namespace
