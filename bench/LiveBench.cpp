// What the live window costs on a real X server: `play` with the reverb's panel on a private
// Xvfb, driven through the XTEST extension. For each state (the window idle, a fader held
// still, a continuous drag) it counts the X requests play's connection sends (through the
// RECORD extension, only that client) and the user-interface thread's CPU time and wake-ups;
// then it times input to pixel: a drag step until the handle shows at its new place, and a
// press on the gate button until the button shows its new state. Prints a markdown table.
// Usage: lrm-bench-live [--seconds S] [--trials N]
#include "tests/support/X11Probe.h"
#include "tests/support/XvfbServer.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/record.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Where play puts its window, and the panel's places used here.
constexpr int windowX = 60, windowY = 60;
constexpr int decayX = 180, grabY = 30;  // the Decay handle at value 1
constexpr int handleColumn = decayX + 12;
constexpr uint32_t handleTopEdge = 0xF0F0F0;
constexpr int gateLeft = 377, gateTop = 249, gateRight = 409, gateBottom = 267;
constexpr int gateX = 393, gateY = 258;  // its middle

struct Options {
    double seconds = 3.0;
    int trials = 40;
};

// The user-interface thread's CPU time (ns) and its context switches so far.
struct ThreadUse {
    long long cpuNs = 0;
    long long switches = 0;
};

ThreadUse threadUse(pid_t pid) {
    ThreadUse u;
    const std::string task = "/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid);
    std::ifstream(task + "/schedstat") >> u.cpuNs;
    std::ifstream status(task + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0 ||
            line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
            u.switches += std::atoll(line.c_str() + line.find(':') + 1);
    return u;
}

// Counts the requests of one client, from a connection of its own.
class RequestCounter {
public:
    RequestCounter(const std::string& display, XID clientResource) {
        control = XOpenDisplay(display.c_str());
        data = XOpenDisplay(display.c_str());
        int major = 0, minor = 0;
        if (!control || !data || !XRecordQueryVersion(control, &major, &minor)) return;
        XRecordRange* range = XRecordAllocRange();
        range->core_requests.first = 1;
        range->core_requests.last = 255;
        range->ext_requests.ext_major.first = 128;
        range->ext_requests.ext_major.last = 255;
        range->ext_requests.ext_minor.first = 0;
        range->ext_requests.ext_minor.last = 255;
        XRecordClientSpec client = clientResource;
        context = XRecordCreateContext(control, 0, &client, 1, &range, 1);
        XFree(range);
        XSync(control, False);
        if (context == 0) return;
        reader = std::thread([this] {
            XRecordEnableContext(data, context, &RequestCounter::intercepted,
                                 reinterpret_cast<XPointer>(this));
        });
        ready = true;
    }
    ~RequestCounter() {
        if (ready) {
            XRecordDisableContext(control, context);
            XSync(control, False);
            reader.join();
            XRecordFreeContext(control, context);
        }
        if (data) XCloseDisplay(data);
        if (control) XCloseDisplay(control);
    }
    bool ok() const { return ready; }
    long long count() const { return requests.load(); }

private:
    static void intercepted(XPointer self, XRecordInterceptData* d) {
        if (d->category == XRecordFromClient)
            reinterpret_cast<RequestCounter*>(self)->requests.fetch_add(1);
        XRecordFreeData(d);
    }
    Display* control = nullptr;
    Display* data = nullptr;
    XRecordContext context = 0;
    std::thread reader;
    std::atomic<long long> requests{0};
    bool ready = false;
};

// Input as the server's own devices give it.
void moveTo(Display* d, int x, int y) {
    XTestFakeMotionEvent(d, 0, windowX + x, windowY + y, CurrentTime);
    XFlush(d);
}
void button(Display* d, bool down) {
    XTestFakeButtonEvent(d, 1, down ? True : False, CurrentTime);
    XFlush(d);
}

// The window y of the top row of the Decay handle, from one column of the server's pixels.
int handleTop(Display* d, Window w) {
    XImage* image = XGetImage(d, w, handleColumn, 20, 1, 185, AllPlanes, ZPixmap);
    int top = -1;
    for (int y = 0; image && y < 185 && top < 0; ++y)
        if ((XGetPixel(image, 0, y) & 0xFFFFFF) == handleTopEdge) top = 20 + y;
    if (image) XDestroyImage(image);
    return top;
}

// What the server shows of the gate button.
std::vector<uint32_t> gatePixels(Display* d, Window w) {
    std::vector<uint32_t> out;
    XImage* image = XGetImage(d, w, gateLeft, gateTop, gateRight - gateLeft, gateBottom - gateTop,
                              AllPlanes, ZPixmap);
    for (int y = 0; image && y < gateBottom - gateTop; ++y)
        for (int x = 0; x < gateRight - gateLeft; ++x)
            out.push_back(static_cast<uint32_t>(XGetPixel(image, x, y) & 0xFFFFFF));
    if (image) XDestroyImage(image);
    return out;
}

// Milliseconds from now until done() holds, polling; -1 past a second.
template <typename Done> double millisecondsUntil(Clock::time_point from, Done done) {
    while (Clock::now() - from < std::chrono::seconds(1))
        if (done()) return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
    return -1.0;
}

// Between trials: 40 ms and a part of 20 ms that changes from trial to trial, so that the
// trials do not fall at one phase of a loop that wakes at a fixed pace.
void pause(int trial) {
    std::this_thread::sleep_for(std::chrono::microseconds(40000 + (trial * 7919) % 20000));
}

double median(std::vector<double> v) {
    v.erase(std::remove(v.begin(), v.end(), -1.0), v.end());
    if (v.empty()) return -1.0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

struct StateFigures {
    double requestsPerSecond, cpuPercent, wakeupsPerSecond;
};

// Requests, CPU and wake-ups of play's interface thread over the measuring time, while
// during() runs (it returns when the time is up).
template <typename During>
StateFigures measure(pid_t pid, const RequestCounter& counter, double seconds, During during) {
    const ThreadUse before = threadUse(pid);
    const long long requestsBefore = counter.count();
    const Clock::time_point start = Clock::now();
    during(start +
           std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds)));
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    const ThreadUse after = threadUse(pid);
    return {static_cast<double>(counter.count() - requestsBefore) / elapsed,
            static_cast<double>(after.cpuNs - before.cpuNs) / 1e9 / elapsed * 100.0,
            static_cast<double>(after.switches - before.switches) / elapsed};
}

int run(const Options& o) {
    XvfbServer server;
    if (!server.ok()) {
        std::fprintf(stderr, "lrm-bench-live: no X server: %s\n", server.error().c_str());
        return 1;
    }
    char folder[] = "/tmp/lrm-bench-live-XXXXXX";
    if (!mkdtemp(folder)) return 1;
    const std::string in = std::string(folder) + "/in.wav";
    const std::string makeInput =
        "sox -q -n -r 44100 -c 2 -b 16 '" + in + "' synth 2 pinknoise vol 0.1";
    if (std::system(makeInput.c_str()) != 0) return 1;

    const pid_t pid = fork();
    if (pid == 0) {
        setenv("DISPLAY", server.name().c_str(), 1);
        execl(HOST_PROGRAM, HOST_PROGRAM, "play", in.c_str(), "--device", "null", "--loop",
              "--quiet", "--set", "Decay=@1", static_cast<char*>(nullptr));
        _exit(127);
    }
    Display* d = XOpenDisplay(server.name().c_str());
    const Window w = d ? findTopLevel(d, "Lirandomere", 10000) : 0;
    int status = 1;
    if (w != 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        RequestCounter counter(server.name(), w);
        if (!counter.ok()) std::fprintf(stderr, "lrm-bench-live: no RECORD extension\n");
        auto still = [](Clock::time_point end) { std::this_thread::sleep_until(end); };
        moveTo(d, 20, 260);
        const StateFigures idle = measure(pid, counter, o.seconds, still);

        moveTo(d, handleColumn, grabY);
        button(d, true);
        moveTo(d, handleColumn, grabY + 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const StateFigures held = measure(pid, counter, o.seconds, still);
        // A continuous drag: a step every 4 ms over half the travel and back.
        int step = 0;
        const StateFigures dragging = measure(pid, counter, o.seconds, [&](Clock::time_point end) {
            while (Clock::now() < end) {
                const int phase = step++ % 140;
                moveTo(d, handleColumn, grabY + 10 + (phase < 70 ? phase : 140 - phase));
                std::this_thread::sleep_for(std::chrono::milliseconds(4));
            }
        });

        // A drag step: 20 pixels each way, until the handle shows where it went.
        std::vector<double> stepMs, clickMs;
        moveTo(d, handleColumn, grabY + 40);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        for (int i = 0; i < o.trials; ++i) {
            const int from = handleTop(d, w);
            const int by = i % 2 ? -20 : 20;
            const Clock::time_point sent = Clock::now();
            moveTo(d, handleColumn, grabY + 40 + (i % 2 ? 0 : 20));
            stepMs.push_back(millisecondsUntil(sent, [&] { return handleTop(d, w) == from + by; }));
            pause(i);
        }
        button(d, false);
        // A press on the gate, until the button shows its other state; released after.
        moveTo(d, gateX, gateY);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        for (int i = 0; i < o.trials; ++i) {
            const std::vector<uint32_t> shown = gatePixels(d, w);
            const Clock::time_point sent = Clock::now();
            button(d, true);
            clickMs.push_back(millisecondsUntil(sent, [&] { return gatePixels(d, w) != shown; }));
            button(d, false);
            pause(i);
        }

        std::printf("| state (play's interface thread, %.0f s each) | X requests/s | CPU %% | "
                    "wake-ups/s |\n|---|---:|---:|---:|\n",
                    o.seconds);
        const struct {
            const char* name;
            StateFigures f;
        } rows[] = {{"window idle", idle},
                    {"a fader held still", held},
                    {"a continuous drag (a step every 4 ms)", dragging}};
        for (const auto& r : rows)
            std::printf("| %s | %.0f | %.2f | %.0f |\n", r.name, r.f.requestsPerSecond,
                        r.f.cpuPercent, r.f.wakeupsPerSecond);
        std::printf("\n| input to pixel, median of %d | ms |\n|---|---:|\n", o.trials);
        std::printf("| a drag step (20 px) | %.2f |\n", median(stepMs));
        std::printf("| a press on the gate button | %.2f |\n", median(clickMs));
        status = 0;
    } else {
        std::fprintf(stderr, "lrm-bench-live: play's window did not show\n");
    }
    if (d) XCloseDisplay(d);
    kill(pid, SIGTERM);
    waitBounded(pid, 10000);
    std::system(("rm -rf '" + std::string(folder) + "'").c_str());
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    // The request counter reads its connection on a thread of its own.
    XInitThreads();
    Options o;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--seconds") == 0) o.seconds = std::atof(argv[i + 1]);
        if (std::strcmp(argv[i], "--trials") == 0) o.trials = std::atoi(argv[i + 1]);
    }
    if (o.seconds <= 0.0 || o.trials <= 0) {
        std::fprintf(stderr, "usage: lrm-bench-live [--seconds S] [--trials N]\n");
        return 1;
    }
    return run(o);
}
