// An output file that appears under its final name only when it is complete: the bytes go to
// a temporary name in the same folder and commit() renames it into place. A pending file that
// is never committed removes itself, and a signal removes it too. A symbolic link as the
// output is written through: the temporary file goes beside the link's target, which the
// rename replaces.
#pragma once

#include <string>

class PendingFile {
public:
    // [main] Creates the temporary file beside finalPath's target; throws ToolError when
    // the target is a folder or a read-only file, or the folder cannot be written.
    explicit PendingFile(const std::string& finalPath);
    ~PendingFile();
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    int descriptor() const { return fd; }
    const std::string& temporaryPath() const { return temporaryPath_; }
    // The name the user gave, for messages.
    const std::string& finalPath() const { return finalPath_; }

    // Writes all bytes through the descriptor; throws ToolError on a short write.
    void write(const void* data, size_t size);
    // Flushes to the disk and closes; throws ToolError when either fails. The file is then
    // complete under its temporary name.
    void finish();
    // Finishes when that is still to do, and renames into place; throws ToolError when any
    // step fails.
    void commit();

private:
    std::string finalPath_;
    std::string targetPath;
    std::string temporaryPath_;
    int fd = -1;
    int cleanupSlot = -1;
    bool committed = false;
};

// True when both paths name the same existing file (also through links or other spellings).
bool sameFile(const std::string& a, const std::string& b);
// The file a path finally names, following symbolic links (also a dangling last one).
std::string linkTarget(const std::string& path);
// Throws the ToolError that writing path as an output would meet, creating nothing: a
// missing folder, a folder as the file, a read-only file, an unwritable folder (also one
// without any write permission that the system would let root write). "-" (standard output)
// and existing files that are not regular files (written in place) pass.
void checkOutputPath(const std::string& path);
