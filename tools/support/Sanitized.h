// LRM_SANITIZED is defined when the build runs under the address or thread sanitizer: those
// keep their own crash handlers and their own heap, which the tools then leave alone.
#pragma once

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define LRM_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define LRM_SANITIZED 1
#endif
#endif
