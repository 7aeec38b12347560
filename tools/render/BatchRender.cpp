#include "tools/render/BatchRender.h"

#include "tools/audiofile/OutputFile.h"
#include "tools/audiofile/PendingFile.h"
#include "tools/commands/CommandLine.h"
#include "tools/render/EffectSetup.h"
#include "tools/render/FileRender.h"
#include "tools/render/ProgressBar.h"
#include "tools/support/SignalCleanup.h"
#include "tools/support/ToolError.h"
#include "hostkit/HostedEffect.h"

#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

namespace {

constexpr int mostJobs = 256;
constexpr int pollMilliseconds = 100;

// What a child tells the parent, one record per write (never split in a pipe): the length of
// its file once opened, and the seconds of audio done.
struct Report {
    enum Kind : int32_t { total, done };
    double seconds;
    int32_t kind;
    int32_t unused = 0;
};

class PipeProgress : public RenderProgress {
public:
    explicit PipeProgress(int fd) : fd(fd) {}
    void total(double seconds) override { send({seconds, Report::total}); }
    void done(double seconds) override { send({seconds, Report::done}); }

private:
    void send(const Report& report) {
        // A report lost to a full pipe only makes the bar lag.
        if (write(fd, &report, sizeof report) < 0) return;
    }
    int fd;
};

struct Child {
    pid_t pid = -1;
    int fd = -1;
    size_t file = 0;
    double total = -1.0;  // seconds, once the child has opened its input
    double done = 0.0;
};

std::string leafOf(const std::string& path) {
    auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string parentOf(const std::string& folder) {
    auto slash = folder.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : folder.substr(0, slash);
}

// The output folder as given, without trailing slashes (so that joined names hold no "//").
struct OutputFolder {
    std::string path;
    bool create = false;  // it does not exist yet; its parent does
};

OutputFolder outputFolder(const CommandLine& line) {
    std::string folder = line.value("--output-dir");
    if (folder.empty()) throw usageError("--output-dir needs a folder");
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    struct stat st {};
    if (stat(folder.c_str(), &st) == 0) {
        if (!S_ISDIR(st.st_mode)) throw usageError("--output-dir " + folder + " is not a folder");
        return {folder, false};
    }
    struct stat parent {};
    if (stat(parentOf(folder).c_str(), &parent) != 0 || !S_ISDIR(parent.st_mode))
        throw usageError("--output-dir " + folder + " does not exist, nor does its parent " +
                         parentOf(folder));
    // The new folder is written like a new file: its parent must take it.
    checkOutputPath(folder);
    return {folder, true};
}

std::string joined(const std::string& folder, const std::string& leaf) {
    return folder == "/" ? "/" + leaf : folder + "/" + leaf;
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
    return joined(folder, leaf);
}

// Every output is known and checked before any render starts.
std::vector<std::string> plannedOutputs(const std::vector<std::string>& inputs,
                                        const OutputFolder& folder, const std::string& format) {
    std::vector<std::string> outputs;
    std::set<std::string> names;
    for (const std::string& in : inputs) {
        if (in == "-") throw usageError("standard input cannot be one of several inputs");
        std::string out = outputFor(folder.path, in, format);
        if (!names.insert(leafOf(out)).second)
            throw usageError("two inputs would both be written to " + out);
        if (!folder.create) {
            if (sameFile(in, out))
                throw usageError("the output " + out +
                                 " is the input file; it is never overwritten");
            checkOutputPath(out);
        }
        outputs.push_back(out);
    }
    return outputs;
}

long jobCount(const CommandLine& line) {
    if (!line.has("--jobs"))
        return static_cast<long>(std::max(1u, std::thread::hardware_concurrency()));
    long jobs = parseInteger(line.value("--jobs"), "--jobs");
    if (jobs < 1 || jobs > mostJobs) throw usageError("--jobs must be from 1 to 256");
    return jobs;
}

[[noreturn]] void runChild(const CommandLine& line, RenderJob job, int fd) {
    // The parent's chunk files are the parent's to keep or drop.
    forgetInheritedOutputs();
    PipeProgress progress(fd);
    int code = exitSuccess;
    try {
        renderFile(line, job, progress);
        commitFinishedOutputs();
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
    if (code != exitSuccess) discardFinishedOutputs();
    std::fflush(stderr);
    _exit(code);
}

// The renders running at once, each a child process reporting through a pipe.
class RenderPool {
public:
    RenderPool(const CommandLine& line, const std::vector<std::string>& inputs,
               const std::vector<std::string>& outputs)
        : line(line),
          inputs(inputs),
          outputs(outputs) {}

    size_t running() const { return children.size(); }
    size_t failures() const { return failed; }

    // [main] Starts the render of input index; throws ToolError when it cannot.
    void start(const RenderJob& options, size_t index) {
        int ends[2];
        if (pipe(ends) != 0)
            throw processingError(std::string("cannot start a render: ") + std::strerror(errno));
        RenderJob job = options;
        job.inPath = inputs[index];
        job.outPath = outputs[index];
        job.saveChunks = false;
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
            for (const Child& c : children) close(c.fd);
            runChild(line, job, ends[1]);
        }
        if (pid > 0) rememberChild(pid);
        sigprocmask(SIG_SETMASK, &previous, nullptr);
        if (pid < 0)
            throw processingError(std::string("cannot start a render: ") + std::strerror(errno));
        close(ends[1]);
        children.push_back({pid, ends[0], index});
    }

    // [main] Waits a moment for reports; collects the renders that ended.
    void follow() {
        std::vector<pollfd> fds;
        for (const Child& c : children) fds.push_back({c.fd, POLLIN, 0});
        if (poll(fds.data(), fds.size(), pollMilliseconds) < 0 && errno != EINTR)
            throw processingError(std::string("cannot follow the renders: ") +
                                  std::strerror(errno));
        for (size_t i = children.size(); i-- > 0;)
            if (fds[i].revents != 0 && !readReports(children[i])) finish(i);
    }

    // Seconds done and seconds known to render, over the files started and ended.
    double secondsDone() const {
        double now = finishedSeconds;
        for (const Child& c : children) now += c.done;
        return now;
    }
    // The length of the whole run: what the opened files hold, and their mean for each file
    // not opened yet.
    double secondsTotal() const {
        double known = finishedSeconds;
        size_t opened = finishedCount;
        for (const Child& c : children)
            if (c.total >= 0.0) {
                known += c.total;
                ++opened;
            }
        if (opened == 0) return 0.0;
        return known +
               known / static_cast<double>(opened) * static_cast<double>(inputs.size() - opened);
    }

private:
    // False at the end of the child's pipe.
    bool readReports(Child& c) {
        Report reports[256];
        ssize_t n = read(c.fd, reports, sizeof reports);
        if (n < 0 && errno == EINTR) return true;
        if (n < static_cast<ssize_t>(sizeof(Report))) return false;
        for (size_t k = 0; k < static_cast<size_t>(n) / sizeof(Report); ++k) {
            if (reports[k].kind == Report::total) c.total = reports[k].seconds;
            if (reports[k].kind == Report::done) c.done = reports[k].seconds;
        }
        return true;
    }

    void finish(size_t i) {
        Child& c = children[i];
        close(c.fd);
        int status = 0;
        while (waitpid(c.pid, &status, 0) < 0 && errno == EINTR) {
        }
        forgetChild(c.pid);
        if (WIFSIGNALED(status)) {
            std::fprintf(stderr, "lirandomere-host: %s: the render ended with signal %d (%s)\n",
                         inputs[c.file].c_str(), WTERMSIG(status), strsignal(WTERMSIG(status)));
            ++failed;
        } else if (WEXITSTATUS(status) != 0) {
            ++failed;
        }
        finishedSeconds += c.done;
        ++finishedCount;
        children.erase(children.begin() + static_cast<long>(i));
    }

    const CommandLine& line;
    const std::vector<std::string>& inputs;
    const std::vector<std::string>& outputs;
    std::vector<Child> children;
    double finishedSeconds = 0.0;
    size_t finishedCount = 0;
    size_t failed = 0;
};

}  // namespace

int renderMany(const CommandLine& line, const RenderJob& options) {
    const std::vector<std::string>& inputs = line.positional();
    if (inputs.empty()) throw usageError("usage: render IN... --output-dir DIR [--jobs N]");
    const OutputFolder folder = outputFolder(line);
    const long jobs = jobCount(line);
    const std::vector<std::string> outputs = plannedOutputs(inputs, folder, options.formatOption);
    checkEffectOutputs(line, "-");
    // The chunk files are written once, here, and kept with the command's success.
    if (line.has("--save-program") || line.has("--save-bank")) {
        auto host = loadPlugin(line);
        applyEffectOptions(*host, line, true);
    }
    if (folder.create) makeOutputFolder(folder.path);

    // Each input is opened once, by its own render, which reports its length.
    ProgressBar bar(0.0, options.quiet);
    RenderJob job = options;
    // Summaries of several files at once would run into the bar.
    job.quiet = options.quiet || bar.visible();
    std::fflush(stdout);
    std::fflush(stderr);
    RenderPool pool(line, inputs, outputs);
    for (size_t next = 0; next < inputs.size() || pool.running() > 0;) {
        while (next < inputs.size() && static_cast<long>(pool.running()) < jobs)
            pool.start(job, next++);
        pool.follow();
        bar.setTotal(pool.secondsTotal());
        bar.update(pool.secondsDone());
    }
    bar.finish();
    if (pool.failures() == 0) return exitSuccess;
    std::fprintf(stderr, "lirandomere-host: %zu of %zu files failed\n", pool.failures(),
                 inputs.size());
    return exitProcessing;
}
