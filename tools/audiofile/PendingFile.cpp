#include "tools/audiofile/PendingFile.h"

#include "tools/support/SignalCleanup.h"
#include "tools/support/ToolError.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// The temporary name's length does not depend on the output's, so any name the folder takes
// can be written.
constexpr const char* temporaryLeaf = "/.lirandomere-XXXXXX";
constexpr int longestLinkChain = 40;

std::string folderOf(const std::string& path) {
    auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

ToolError cannotWrite(const std::string& path, int error) {
    return processingError("cannot write " + path + ": " + std::strerror(error));
}

// Refuses what can be seen before anything is created.
void refuseUnwritable(const std::string& shown, const std::string& target) {
    if (shown.empty() || shown.back() == '/') throw usageError("not a file name: '" + shown + "'");
    struct stat st {};
    if (stat(target.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            throw processingError("cannot write " + shown + ": it is a folder");
        // A file without any write permission is kept, also from a user the system would let
        // through (root).
        if (S_ISREG(st.st_mode) && (access(target.c_str(), W_OK) != 0 || (st.st_mode & 0222) == 0))
            throw cannotWrite(shown, EACCES);
        if (!S_ISREG(st.st_mode)) return;
    } else if (errno != ENOENT) {
        // A link that leads round in a circle, a folder on the way that cannot be searched:
        // known now, not only when the finished file is renamed into place.
        throw cannotWrite(shown, errno);
    }
    struct stat folder {};
    if (stat(folderOf(target).c_str(), &folder) != 0) throw cannotWrite(shown, errno);
    if (!S_ISDIR(folder.st_mode)) throw cannotWrite(shown, ENOTDIR);
    if (access(folderOf(target).c_str(), W_OK) != 0) throw cannotWrite(shown, errno);
    if ((folder.st_mode & 0222) == 0) throw cannotWrite(shown, EACCES);
}

}  // namespace

PendingFile::PendingFile(const std::string& finalPath)
    : finalPath_(finalPath),
      targetPath(linkTarget(finalPath)) {
    refuseUnwritable(finalPath, targetPath);
    std::string pattern = folderOf(targetPath) + temporaryLeaf;
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    fd = mkstemp(name.data());
    if (fd < 0) throw cannotWrite(finalPath, errno);
    temporaryPath_ = name.data();
    cleanupSlot = rememberTemporary(temporaryPath_);
    // mkstemp makes the file private; give it the mode of the file it replaces, or the one an
    // ordinary new file would get.
    struct stat st {};
    mode_t mode = 0;
    if (stat(targetPath.c_str(), &st) == 0) {
        mode = st.st_mode & 07777;
    } else {
        mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    fchmod(fd, mode);
}

PendingFile::~PendingFile() {
    if (fd >= 0) close(fd);
    if (!committed && !temporaryPath_.empty()) unlink(temporaryPath_.c_str());
    forgetTemporary(cleanupSlot);
}

void PendingFile::write(const void* data, size_t size) {
    const auto* p = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw cannotWrite(finalPath_, n < 0 ? errno : ENOSPC);
        p += n;
        size -= static_cast<size_t>(n);
    }
}

void PendingFile::finish() {
    if (fd < 0) return;
    if (fsync(fd) != 0 && errno != EINVAL) throw cannotWrite(finalPath_, errno);
    int result = close(fd);
    fd = -1;
    if (result != 0) throw cannotWrite(finalPath_, errno);
}

void PendingFile::commit() {
    finish();
    // Only a regular file or a new name is ever renamed over: a node that took the name
    // meanwhile (a FIFO, a device, a folder) stays.
    struct stat st {};
    if (lstat(targetPath.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        throw processingError("cannot write " + finalPath_ + ": it is no longer a regular file");
    if (rename(temporaryPath_.c_str(), targetPath.c_str()) != 0)
        throw cannotWrite(finalPath_, errno);
    committed = true;
}

bool sameFile(const std::string& a, const std::string& b) {
    struct stat sa {
    }, sb{};
    if (stat(a.c_str(), &sa) != 0 || stat(b.c_str(), &sb) != 0) return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

std::string linkTarget(const std::string& path) {
    std::string current = path;
    for (int i = 0; i < longestLinkChain; ++i) {
        struct stat st {};
        if (lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
        std::vector<char> buffer(static_cast<size_t>(st.st_size > 0 ? st.st_size : 4096) + 1);
        ssize_t n = readlink(current.c_str(), buffer.data(), buffer.size() - 1);
        if (n <= 0) return current;
        std::string next(buffer.data(), static_cast<size_t>(n));
        current = next[0] == '/' ? next : folderOf(current) + "/" + next;
    }
    return current;
}

void checkOutputPath(const std::string& path) {
    if (path == "-") return;
    refuseUnwritable(path, linkTarget(path));
}
