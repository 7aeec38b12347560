/*
 * Gives a command one way to write its bytes, wherever they go. The constructor picks the
 * destination: standard output, an existing device or FIFO opened in place, or a PendingFile under
 * a temporary name; write then needs only the descriptor. finish moves a PendingFile onto a list
 * shared by the whole process, and commitFinishedOutputs or discardFinishedOutputs later settles
 * that list together with the folders makeOutputFolder has made. Neither list is locked, so these
 * calls belong on one thread.
 */
#include "tools/audiofile/OutputFile.h"

#include "tools/support/ToolError.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace {

// Finished outputs waiting for the command's end, in the order they were finished.
std::vector<std::unique_ptr<PendingFile>>& finishedOutputs() {
    static std::vector<std::unique_ptr<PendingFile>> files;
    return files;
}

// Folders made by this command, outermost first.
std::vector<std::string>& newFolders() {
    static std::vector<std::string> folders;
    return folders;
}

bool isStreamNode(const struct stat& st) { return S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode); }

// An existing node that is neither a regular file nor a folder: a device or a FIFO.
bool isWrittenInPlace(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}

// A FIFO, socket or terminal is ruled out by its kind before lseek is tried; for the rest, a move
// by zero bytes tells whether the descriptor has a position, without changing it.
bool descriptorSeekable(int fd) {
    struct stat st {};
    if (fstat(fd, &st) == 0 && isStreamNode(st)) return false;
    if (isatty(fd)) return false;
    return lseek(fd, 0, SEEK_CUR) >= 0;
}

}  // namespace

OutputFile::OutputFile(const std::string& path) : shown(path == "-" ? "standard output" : path) {
    if (path == "-") {
        refuseTerminalOutput(path);
        fd = STDOUT_FILENO;
    } else if (isWrittenInPlace(path)) {
        // Renaming a file over a device or a FIFO would replace the node itself.
        fd = open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) throw processingError("cannot write " + shown + ": " + std::strerror(errno));
        ownsDescriptor = true;
        if (isatty(fd)) {
            // A destructor does not run for an object whose constructor throws, so the descriptor
            // is closed by hand.
            close(fd);
            throw usageError(shown + " is a terminal: give a file, or a pipe into a program");
        }
    } else {
        pending = std::make_unique<PendingFile>(path);
        fd = pending->descriptor();
    }
    seekable_ = descriptorSeekable(fd);
}

OutputFile::~OutputFile() {
    if (ownsDescriptor) close(fd);
}

void OutputFile::write(const void* data, size_t size) {
    const auto* p = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        // A result of 0 is treated as a full disk; retrying it could loop for ever.
        if (n <= 0)
            throw processingError("cannot write " + shown + ": " +
                                  std::strerror(n < 0 ? errno : ENOSPC));
        p += n;
        size -= static_cast<size_t>(n);
    }
}

void OutputFile::finish() {
    if (ownsDescriptor) {
        // Cleared before close is tried: if that fails and throws, the destructor must not close
        // the same descriptor number again.
        ownsDescriptor = false;
        if (close(fd) != 0)
            throw processingError("cannot write " + shown + ": " + std::strerror(errno));
    }
    if (pending) {
        pending->finish();
        finishedOutputs().push_back(std::move(pending));
    }
    fd = -1;
}

// commit finishes the temporary file itself, and the reset keeps it off the waiting list, so
// finish has only an output written in place left to close. If commit throws, pending is still
// held and its destructor removes the temporary file.
void OutputFile::finishNow() {
    if (pending) pending->commit();
    pending.reset();
    finish();
}

void refuseTerminalOutput(const std::string& path) {
    if (path == "-" && isatty(STDOUT_FILENO))
        throw usageError("standard output is a terminal: redirect it to a file or a pipe "
                         "(> FILE, | PROGRAM), or give a file name");
}

bool isStreamOutput(const std::string& path) {
    if (path == "-") return !descriptorSeekable(STDOUT_FILENO);
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && isStreamNode(st);
}

void writeOutputFile(const std::string& path, const void* data, size_t size) {
    OutputFile file(path);
    file.write(data, size);
    file.finish();
}

void makeOutputFolder(const std::string& folder) {
    std::vector<std::string> missing;
    // Walks up to the nearest existing folder: with only a present, a/b/c collects a/b/c and a/b,
    // which are then made in reverse. A trailing slash, as in out/, lists both out/ and out, so
    // mkdir must accept EEXIST below.
    for (std::string at = folder; !at.empty() && at != "/" && at != ".";) {
        struct stat st {};
        if (stat(at.c_str(), &st) == 0) {
            if (!S_ISDIR(st.st_mode))
                throw processingError("cannot make the folder " + folder + ": " + at +
                                      " is not a folder");
            break;
        }
        missing.push_back(at);
        const auto slash = at.find_last_of('/');
        at = slash == std::string::npos ? std::string() : at.substr(0, slash);
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        if (mkdir(it->c_str(), 0777) != 0 && errno != EEXIST)
            throw processingError("cannot make the folder " + *it + ": " + std::strerror(errno));
        newFolders().push_back(*it);
    }
}

void commitFinishedOutputs() {
    newFolders().clear();
    auto& files = finishedOutputs();
    // Held in a local so that a commit that throws destroys the rest on the way out, and their
    // destructors delete the temporary files; outputs already renamed stay.
    std::vector<std::unique_ptr<PendingFile>> waiting = std::move(files);
    files.clear();
    for (auto& file : waiting) file->commit();
}

void discardFinishedOutputs() {
    finishedOutputs().clear();
    // Innermost first; a folder that holds anything (a batch's kept outputs) stays.
    auto& folders = newFolders();
    for (auto it = folders.rbegin(); it != folders.rend(); ++it) rmdir(it->c_str());
    folders.clear();
}

void forgetInheritedOutputs() {
    // Released, not destroyed: destroying would remove the parent's temporary files.
    for (auto& file : finishedOutputs()) (void)file.release();
    finishedOutputs().clear();
    newFolders().clear();
}
