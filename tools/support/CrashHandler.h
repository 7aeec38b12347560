// One way for the host program's commands to catch a crash: the handler runs on a stack of its
// own (a stack overflow still reaches it), is reset on entry (raising the signal again ends
// the process as the signal would) and covers SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGABRT.
// Under a sanitizer nothing is installed: it reports crashes better itself.
#pragma once

// [main] Installs handler for the crash signals; the last call wins.
void installCrashHandler(void (*handler)(int));
