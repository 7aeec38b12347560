/*
 * Creates a hidden temporary file beside the target, fills it, and renames it over the target in
 * commit(). Until that rename succeeds an existing target keeps its old contents. fd_ and
 * committed_ carry the state: the destructor closes a descriptor still open and unlinks a file not
 * committed, which also covers a commit() that threw halfway.
 */
#include "tools/PendingFile.h"

#include "tools/ToolError.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

std::string folderOf(const std::string& path) {
    auto slash = path.find_last_of('/');
    // "a.wav" gives ".", "/a.wav" gives "/" and "out/a.wav" gives "out".
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string leafOf(const std::string& path) {
    auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

PendingFile::PendingFile(const std::string& finalPath) : finalPath_(finalPath) {
    if (finalPath.empty() || finalPath.back() == '/')
        throw usageError("not a file name: '" + finalPath + "'");
    struct stat st {};
    // A rename onto a folder would fail only at the end, after all the work was done.
    if (stat(finalPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        throw processingError("cannot write " + finalPath + ": it is a folder");
    // rename() cannot cross file systems, hence the same folder: "out/a.wav" becomes "out/.a.wav."
    // plus six characters that mkstemp fills in.
    std::string pattern = folderOf(finalPath) + "/." + leafOf(finalPath) + ".XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    fd_ = mkstemp(name.data());
    if (fd_ < 0)
        throw processingError("cannot write " + finalPath + ": " + std::strerror(errno));
    temporaryPath_ = name.data();
    // mkstemp makes the file private; give it the mode an ordinary new file would get.
    mode_t mask = umask(0);
    // The mask can be read only by setting it, so it is put straight back. A mask of 022 gives
    // mode 0644.
    umask(mask);
    fchmod(fd_, 0666 & ~mask);
}

PendingFile::~PendingFile() {
    if (fd_ >= 0) close(fd_);
    if (!committed_ && !temporaryPath_.empty()) unlink(temporaryPath_.c_str());
}

void PendingFile::write(const void* data, size_t size) {
    const auto* p = static_cast<const char*>(data);
    while (size > 0) {
        // The system may take only part of the data, so the loop moves on by what was taken and
        // retries after a signal.
        ssize_t n = ::write(fd_, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0)
            throw processingError("cannot write " + finalPath_ + ": " + std::strerror(errno));
        p += n;
        size -= static_cast<size_t>(n);
    }
}

void PendingFile::commit() {
    // The data is synced before the rename, so the final name does not point at unwritten data
    // after a crash. EINVAL means the descriptor cannot be synced and is let through.
    if (fsync(fd_) != 0 && errno != EINVAL)
        throw processingError("cannot write " + finalPath_ + ": " + std::strerror(errno));
    int result = close(fd_);
    // Cleared before the result is tested, so the destructor does not close the descriptor a
    // second time.
    fd_ = -1;
    if (result != 0)
        throw processingError("cannot write " + finalPath_ + ": " + std::strerror(errno));
    if (rename(temporaryPath_.c_str(), finalPath_.c_str()) != 0)
        throw processingError("cannot write " + finalPath_ + ": " + std::strerror(errno));
    committed_ = true;
}

bool sameFile(const std::string& a, const std::string& b) {
    struct stat sa {}, sb {};
    // An output that does not exist yet cannot be the same file, so a failed stat answers false.
    if (stat(a.c_str(), &sa) != 0 || stat(b.c_str(), &sb) != 0) return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}
