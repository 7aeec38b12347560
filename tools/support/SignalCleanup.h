// What a signal must not leave behind: temporary output files, and the render processes of
// a many-file run. Interrupting signals (SIGINT, SIGTERM, SIGHUP, and SIGPIPE from a reader
// that went away) remove the temporary files, pass the signal on to the child processes, wait
// for them and end with 128 + the signal; crash signals remove the temporary files and then
// end the process as the signal would.
#pragma once

#include <sys/types.h>

#include <string>

// [main] Installs the handlers; once per process, before any output is opened.
void installSignalCleanup();

// [any] Remembers a file to remove on a signal; answers its slot, -1 when every slot
// is taken (the file is then only removed by its owner).
int rememberTemporary(const std::string& path);
// [any] Forgets the file of a slot (committed or removed by its owner).
void forgetTemporary(int slot);

// [main] The render processes a signal is passed on to.
void rememberChild(pid_t child);
void forgetChild(pid_t child);
// [main, in a new child process] Forgets what the parent had remembered.
void forgetInheritedCleanup();
