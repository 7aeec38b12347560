/*
 * Gives the calling thread an alternate signal stack, then points five crash signals at one
 * handler that runs on it.
 */
#include "tools/support/CrashHandler.h"

#include <csignal>
#include <initializer_list>

#include "tools/support/Sanitized.h"

void installCrashHandler([[maybe_unused]] void (*handler)(int)) {
#ifndef LRM_SANITIZED
    // Static because the kernel keeps using this memory after the function returns.
    static char alternateStack[64 * 1024];
    stack_t stack{};
    stack.ss_sp = alternateStack;
    stack.ss_size = sizeof alternateStack;
    sigaltstack(&stack, nullptr);
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_flags = SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (int s : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) sigaction(s, &action, nullptr);
#endif
}
