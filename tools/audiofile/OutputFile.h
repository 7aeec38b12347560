// Any file a command writes: sound, picture, chunk. "-" is standard output; an existing
// device or FIFO is written in place, never replaced; any other name is written under a
// temporary name beside it and takes its name only when the whole command has succeeded
// (commitFinishedOutputs), so that a command that fails leaves none of its new outputs.
// Every write and close is checked.
#pragma once

#include "tools/audiofile/PendingFile.h"

#include <memory>
#include <string>

class OutputFile {
public:
    // [main] Opens path for writing; throws ToolError (processing) when it cannot be.
    explicit OutputFile(const std::string& path);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    int descriptor() const { return fd; }
    // "standard output" or the name given, for messages.
    const std::string& shownName() const { return shown; }
    // False for a pipe, a FIFO, a socket or a terminal: what is written cannot be gone back to.
    bool seekable() const { return seekable_; }

    // Writes all bytes; throws ToolError on any failure ("No space left on device").
    void write(const void* data, size_t size);
    // Every byte is out: an output written in place is closed (checked); a file under a
    // temporary name is flushed, closed and handed to commitFinishedOutputs. Throws ToolError.
    void finish();
    // The same, and a file under a temporary name takes its name at once, whatever follows:
    // for what is kept even when the command then fails (a recording of what was played).
    void finishNow();

private:
    std::string shown;
    std::unique_ptr<PendingFile> pending;
    int fd = -1;
    bool ownsDescriptor = false;
    bool seekable_ = true;
};

// True when writing path would write a pipe, a FIFO, a socket or a terminal (standard output
// for "-"), which take only formats written front to back.
bool isStreamOutput(const std::string& path);
// Refuses standard output ("-") when it is a terminal: sound, pictures and chunks are no text
// to show there. Throws ToolError (a command-line problem).
void refuseTerminalOutput(const std::string& path);
// Writes bytes as one whole output file; throws ToolError.
void writeOutputFile(const std::string& path, const void* data, size_t size);

// [main] Makes folder and any missing folder above it, each remembered as a new
// output: a command that fails removes them again when they hold nothing. Throws ToolError.
void makeOutputFolder(const std::string& folder);

// [main] The command succeeded: every finished output takes its name. Throws ToolError
// when a rename fails (the outputs not yet renamed are then dropped).
void commitFinishedOutputs();
// [main] The command failed: the finished outputs are dropped, with their temporary
// files, and the new folders that are left empty go too.
void discardFinishedOutputs();
// [main, in a new child process] The parent's finished outputs stay the parent's.
void forgetInheritedOutputs();
