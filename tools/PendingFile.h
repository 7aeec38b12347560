// An output file that appears under its final name only when it is complete: the bytes go to
// a temporary name in the same folder and commit() renames it into place. A pending file that
// is never committed removes itself.
#pragma once

#include <string>

class PendingFile {
public:
    // [main thread] Creates the temporary file beside finalPath; throws ToolError when the
    // folder cannot be written.
    explicit PendingFile(const std::string& finalPath);
    ~PendingFile();
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    int descriptor() const { return fd_; }
    const std::string& temporaryPath() const { return temporaryPath_; }
    const std::string& finalPath() const { return finalPath_; }

    // Writes all bytes through the descriptor; throws ToolError on a short write.
    void write(const void* data, size_t size);
    // Flushes, closes and renames into place; throws ToolError when any step fails.
    void commit();

private:
    std::string finalPath_;
    std::string temporaryPath_;
    int fd_ = -1;
    bool committed_ = false;
};

// True when both paths name the same existing file (also through links or other spellings).
bool sameFile(const std::string& a, const std::string& b);
