/*
 * Runs the checks one after another on the calling thread, turning what each returns or throws
 * into a PASS, SKIP or FAIL line and a count. Endings that cannot come back as an exception take
 * another path: the crash handler, the watchdog thread and abandonRun write the FAIL line straight
 * to the descriptor and end the process. They learn which check to blame from runningCheck, which
 * therefore has to be set before a check starts. Each check gets its own random generator, so its
 * results do not depend on which others ran.
 */
#include "tools/validate/Validator.h"

#include "tools/support/CrashHandler.h"
#include "tools/support/ToolError.h"
#include "tools/validate/CheckFailure.h"
#include "tools/validate/CheckSkipped.h"
#include "tools/validate/EffectInstance.h"
#include "tools/validate/ValidatorCheck.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace {

// The check running now, for the crash handler and the watchdog.
std::atomic<const char*> runningCheck{nullptr};

// Async-signal-safe: only write(2).
void writeRaw(const char* text) {
    size_t n = std::strlen(text);
    while (n > 0) {
        ssize_t w = write(STDOUT_FILENO, text, n);
        // write may take only part of the text: if 3 of 5 bytes go out, the loop goes on with the
        // last 2. On an error it gives up, as a crash handler has nowhere to report it.
        if (w <= 0) return;
        text += w;
        n -= static_cast<size_t>(w);
    }
}

void writeFailLine(const char* reason) {
    const char* name = runningCheck.load();
    writeRaw("FAIL ");
    // No check is running while the plug-in is first loaded, so a crash there is reported under
    // "validate".
    writeRaw(name != nullptr ? name : "validate");
    writeRaw(": ");
    writeRaw(reason);
    writeRaw("\n");
}

// Runs inside the signal, possibly with the heap or stdio locked by the interrupted code, so it
// neither allocates nor flushes stdout.
extern "C" void onCrash(int signal) {
    switch (signal) {
    case SIGSEGV: writeFailLine("crashed (segmentation fault)"); break;
    case SIGBUS: writeFailLine("crashed (bus error)"); break;
    case SIGFPE: writeFailLine("crashed (arithmetic exception)"); break;
    case SIGILL: writeFailLine("crashed (illegal instruction)"); break;
    default: writeFailLine("crashed (aborted)"); break;
    }
    // The handler was reset on entry: raising again ends the process as the signal would.
    raise(signal);
}

// Ends the process when one check runs past its limit: a hung or deadlocked plug-in cannot
// be unwound, only reported.
class Watchdog {
public:
    explicit Watchdog(double limitSeconds)
        : limit(std::chrono::duration_cast<std::chrono::steady_clock::duration>(
              std::chrono::duration<double>(limitSeconds))),
          thread([this] { watch(); }) {}
    ~Watchdog() {
        {
            // The flag changes under the mutex so that watch() cannot miss it between testing it
            // and going to sleep. The inner block releases the mutex before the join; held any
            // longer, watch() could not wake to finish and the join would never return.
            std::lock_guard<std::mutex> guard(mutex);
            finished = true;
        }
        wake.notify_all();
        thread.join();
    }
    void checkStarted() {
        std::lock_guard<std::mutex> guard(mutex);
        deadline = std::chrono::steady_clock::now() + limit;
        armed = true;
        // Wakes watch() from its untimed wait, or from a wait for an earlier check's deadline, so
        // that it takes up the new one.
        wake.notify_all();
    }
    void checkEnded() {
        std::lock_guard<std::mutex> guard(mutex);
        // No wake-up is needed: if the old deadline passes, watch() finds armed false and goes
        // back to the untimed wait.
        armed = false;
    }

private:
    void watch() {
        std::unique_lock<std::mutex> lock(mutex);
        while (!finished) {
            if (!armed) {
                wake.wait(lock);
                continue;
            }
            // A timeout alone proves nothing, since the check may have ended and another begun
            // before the mutex was regained. With a limit of 120 s, a check started at 0 s and
            // followed by one at 5 s moves the deadline to 125 s, so waking at 120 s ends nothing.
            if (wake.wait_until(lock, deadline) == std::cv_status::timeout && armed &&
                std::chrono::steady_clock::now() >= deadline) {
                std::fflush(stdout);
                writeFailLine("did not finish within its time limit (hung or deadlocked)");
                // _exit runs no destructors or exit handlers, which could block on whatever the
                // hung check still holds.
                _exit(exitProcessing);
            }
        }
    }

    std::chrono::steady_clock::duration limit;
    std::mutex mutex;
    std::condition_variable wake;
    std::chrono::steady_clock::time_point deadline{};
    bool armed = false;
    bool finished = false;
    // Declared last because members are initialised in this order: watch() starts at once and uses
    // the mutex, the condition and the flags above.
    std::thread thread;
};

// FNV-1a: each check's own stream of randomness, from the run's seed and its name.
uint64_t nameHash(const char* name) {
    // The name is part of the seed, so renaming a check changes its random stream and an old seed
    // no longer replays it. The multiplication is meant to wrap at 64 bits.
    uint64_t h = 14695981039346656037ull;
    for (const char* c = name; *c != '\0'; ++c)
        h = (h ^ static_cast<unsigned char>(*c)) * 1099511628211ull;
    return h;
}

}  // namespace

void abandonRun(const std::string& reason) {
    // Lines still buffered by printf would be lost at _exit, and have to come out before the raw
    // write to keep their order.
    std::fflush(stdout);
    writeFailLine(reason.c_str());
    _exit(exitProcessing);
}

std::string validatorCheckNames() {
    std::string names;
    for (const ValidatorCheck& c : validatorChecks())
        names += (names.empty() ? "" : ", ") + std::string(c.name);
    return names;
}

bool runValidator(const ValidatorOptions& options) {
    const ValidatorCheck* onlyCheck = nullptr;
    if (!options.only.empty()) {
        // Keeps the address of the matching entry, which the loop below compares, so
        // validatorChecks() has to return the same vector on each call.
        for (const ValidatorCheck& c : validatorChecks())
            if (options.only == c.name) onlyCheck = &c;
        if (onlyCheck == nullptr)
            throw usageError("unknown check '" + options.only +
                             "'; checks are: " + validatorCheckNames());
    }
    // Quiet, the first line comes only with a failure, which it lets replay.
    bool headed = false;
    auto head = [&] {
        if (headed) return;
        headed = true;
        std::printf("validate %s, seed %llu%s\n", options.pluginPath.c_str(),
                    static_cast<unsigned long long>(options.seed), options.quick ? ", quick" : "");
        std::fflush(stdout);
    };
    if (!options.quiet) head();

    installCrashHandler(onCrash);
    Watchdog watchdog(options.timeLimitSeconds);
    int passed = 0, failed = 0, skipped = 0;
    try {
        // A trial load, so that a plug-in that cannot be opened gives one "FAIL load" line instead
        // of a failure from each check. The watchdog is not armed yet, so the time limit does not
        // cover it.
        openPluginLibrary(options.pluginPath);
    } catch (const CheckFailure& e) {
        head();
        std::printf("FAIL load: %s\n", e.what());
        return false;
    }
    for (const ValidatorCheck& check : validatorChecks()) {
        if (onlyCheck != nullptr && onlyCheck != &check) continue;
        runningCheck = check.name;
        SeededRandom random(options.seed ^ nameHash(check.name));
        CheckContext context{options.pluginPath, random, options.quick};
        auto started = std::chrono::steady_clock::now();
        watchdog.checkStarted();
        std::string details;
        std::string failure;
        // An empty string means "did not happen", so a CheckSkipped or CheckFailure has to carry a
        // reason; with an empty one the check would count as passed.
        std::string skip;
        try {
            details = check.run(context);
        } catch (const CheckSkipped& e) {
            skip = e.what();
        } catch (const CheckFailure& e) {
            failure = e.what();
        } catch (const std::exception& e) {
            failure = std::string("unexpected error: ") + e.what();
        }
        watchdog.checkEnded();
        double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        if (!skip.empty()) {
            ++skipped;
            if (!options.quiet) std::printf("SKIP %s: %s\n", check.name, skip.c_str());
        } else if (failure.empty()) {
            ++passed;
            if (!options.quiet)
                std::printf("PASS %s (%s%s%.1f s)\n", check.name, details.c_str(),
                            details.empty() ? "" : ", ", seconds);
        } else {
            ++failed;
            head();
            std::printf("FAIL %s: %s\n", check.name, failure.c_str());
        }
        // Neither the crash handler nor a raised signal flushes stdout, so each result is pushed
        // out before the next check can bring the process down.
        std::fflush(stdout);
        runningCheck = nullptr;
    }
    if (!options.quiet || failed > 0)
        std::printf("%d passed, %d failed, %d skipped\n", passed, failed, skipped);
    return failed == 0;
}
