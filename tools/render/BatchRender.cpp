#include "tools/render/BatchRender.h"

#include "tools/commands/CommandLine.h"
#include "tools/render/EffectSetup.h"
#include "tools/render/FileRender.h"
#include "hostkit/HostedEffect.h"
#include "tools/audiofile/PendingFile.h"
#include "tools/render/ProgressBar.h"
#include "tools/support/SignalCleanup.h"
#include "tools/audiofile/SoundFileReader.h"
#include "tools/support/ToolError.h"

#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <thread>
#include <vector>

namespace {

constexpr int mostJobs = 256;
constexpr int pollMilliseconds = 100;

// A child's progress reaches the parent as one double at a time: seconds of audio done.
class PipeProgress : public RenderProgress {
public:
    explicit PipeProgress(int fd) : fd(fd) {}
    void total(double) override {}
    void done(double seconds) override {
        // A report lost to a full pipe only makes the bar lag.
        if (write(fd, &seconds, sizeof seconds) < 0) return;
    }

private:
    int fd;
};

struct Child {
    pid_t pid = -1;
    int fd = -1;
    size_t file = 0;
    double done = 0.0;
};

std::string leafOf(const std::string& path) {
    auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The output of one input: its own name in the folder, with the extension of --format.
std::string outputFor(const std::string& folder, const std::string& input,
                      const std::string& format) {
    std::string leaf = leafOf(input);
    if (!format.empty()) {
        auto dot = leaf.find_last_of('.');
        if (dot != std::string::npos && dot > 0) leaf.erase(dot);
        leaf += "." + format;
    }
    return folder + "/" + leaf;
}

[[noreturn]] void runChild(const CommandLine& line, RenderJob job, int fd) {
    PipeProgress progress(fd);
    int code = exitSuccess;
    try {
        renderFile(line, job, progress);
    } catch (const ToolError& e) {
        std::fprintf(stderr, "lirandomere-host: %s: %s\n", job.inPath.c_str(), e.what());
        code = e.exitCode();
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "lirandomere-host: %s: out of memory %s\n", job.inPath.c_str(),
                     currentActivity().c_str());
        code = exitProcessing;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "lirandomere-host: %s: %s\n", job.inPath.c_str(), e.what());
        code = exitProcessing;
    }
    std::fflush(stderr);
    _exit(code);
}

}  // namespace

int renderMany(const CommandLine& line, const RenderJob& options) {
    const std::vector<std::string>& inputs = line.positional();
    if (inputs.empty()) throw usageError("usage: render IN... --output-dir DIR [--jobs N]");
    const std::string folder = line.value("--output-dir");
    struct stat st {};
    if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        throw usageError("--output-dir " + folder + " is not a folder");
    long jobs = static_cast<long>(std::max(1u, std::thread::hardware_concurrency()));
    if (line.has("--jobs")) {
        jobs = parseInteger(line.value("--jobs"), "--jobs");
        if (jobs < 1 || jobs > mostJobs) throw usageError("--jobs must be from 1 to 256");
    }
    // Every output is known and checked before any render starts.
    std::vector<std::string> outputs;
    std::set<std::string> names;
    for (const std::string& in : inputs) {
        if (in == "-") throw usageError("standard input cannot be one of several inputs");
        std::string out = outputFor(folder, in, options.formatOption);
        if (!names.insert(leafOf(out)).second)
            throw usageError("two inputs would both be written to " + out);
        if (sameFile(in, out))
            throw usageError("the output " + out + " is the input file; it is never overwritten");
        checkOutputPath(out);
        outputs.push_back(out);
    }
    checkEffectOutputs(line, "-");

    // The chunk files are written once, here; the tail is the same for every file.
    double tail = tailSecondsFor(line, options);
    if (line.has("--save-program") || line.has("--save-bank")) {
        auto host = loadPlugin(line);
        applyEffectOptions(*host, line, true);
    }
    double total = 0.0;
    for (const std::string& in : inputs) {
        try {
            SoundFileReader reader(in);
            total += static_cast<double>(reader.frames()) / reader.sampleRate() + tail;
        } catch (const ToolError&) {
            // Its own render reports the problem.
        }
    }
    ProgressBar bar(total, options.quiet);
    std::fflush(stdout);
    std::fflush(stderr);

    std::vector<Child> running;
    double finished = 0.0;
    size_t next = 0, failures = 0;
    while (next < inputs.size() || !running.empty()) {
        while (next < inputs.size() && static_cast<long>(running.size()) < jobs) {
            int ends[2];
            if (pipe(ends) != 0)
                throw processingError(std::string("cannot start a render: ") +
                                      std::strerror(errno));
            RenderJob job = options;
            job.inPath = inputs[next];
            job.outPath = outputs[next];
            job.saveChunks = false;
            // Summaries of several files at once would run into the bar.
            job.quiet = options.quiet || bar.visible();
            // A signal between the fork and the child's entry in the list would miss the child:
            // it waits until both sides know where they stand.
            sigset_t interrupting, previous;
            sigemptyset(&interrupting);
            for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&interrupting, s);
            sigprocmask(SIG_BLOCK, &interrupting, &previous);
            pid_t pid = fork();
            if (pid == 0) {
                forgetInheritedCleanup();
                sigprocmask(SIG_SETMASK, &previous, nullptr);
                close(ends[0]);
                for (const Child& c : running) close(c.fd);
                runChild(line, job, ends[1]);
            }
            if (pid > 0) rememberChild(pid);
            sigprocmask(SIG_SETMASK, &previous, nullptr);
            if (pid < 0)
                throw processingError(std::string("cannot start a render: ") +
                                      std::strerror(errno));
            close(ends[1]);
            running.push_back({pid, ends[0], next, 0.0});
            ++next;
        }
        std::vector<pollfd> fds;
        for (const Child& c : running) fds.push_back({c.fd, POLLIN, 0});
        if (poll(fds.data(), fds.size(), pollMilliseconds) < 0 && errno != EINTR)
            throw processingError(std::string("cannot follow the renders: ") +
                                  std::strerror(errno));
        for (size_t i = running.size(); i-- > 0;) {
            if (fds[i].revents == 0) continue;
            Child& c = running[i];
            // Writes of one double are never split; only the latest report counts.
            double reports[512];
            ssize_t n = read(c.fd, reports, sizeof reports);
            if (n >= static_cast<ssize_t>(sizeof(double))) {
                c.done = reports[static_cast<size_t>(n) / sizeof(double) - 1];
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            // The end of the pipe: the render is over.
            close(c.fd);
            int status = 0;
            while (waitpid(c.pid, &status, 0) < 0 && errno == EINTR) {
            }
            forgetChild(c.pid);
            if (WIFSIGNALED(status)) {
                std::fprintf(stderr, "lirandomere-host: %s: the render ended with signal %d (%s)\n",
                             inputs[c.file].c_str(), WTERMSIG(status), strsignal(WTERMSIG(status)));
                ++failures;
            } else if (WEXITSTATUS(status) != 0) {
                ++failures;
            }
            finished += c.done;
            running.erase(running.begin() + static_cast<long>(i));
        }
        double now = finished;
        for (const Child& c : running) now += c.done;
        bar.update(now);
    }
    bar.finish();
    if (failures > 0) {
        std::fprintf(stderr, "lirandomere-host: %zu of %zu files failed\n", failures,
                     inputs.size());
        return exitProcessing;
    }
    return exitSuccess;
}
