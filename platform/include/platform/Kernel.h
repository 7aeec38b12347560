// Kernel calls: critical sections, the tick count and sleeping, global memory blocks,
// code-page conversion and the per-thread last-error value.
#pragma once

#include "platform/WinTypes.h"

// ---- Critical sections ---------------------------------------------------------------
// An opaque record the size of the documented one (40 bytes on 64-bit builds, 24 on
// 32-bit); it holds a re-entrant mutex.
struct CRITICAL_SECTION {
    alignas(void*) unsigned char opaque[sizeof(void*) == 8 ? 40 : 24];
};
typedef CRITICAL_SECTION* LPCRITICAL_SECTION;

// [any] The record must not be in use.
PLATFORM_API void WINAPI InitializeCriticalSection(LPCRITICAL_SECTION cs);
// [any] The record must be initialised and owned by nobody.
PLATFORM_API void WINAPI DeleteCriticalSection(LPCRITICAL_SECTION cs);
// [any] Blocks until the calling thread owns it (again, if it already does).
PLATFORM_API void WINAPI EnterCriticalSection(LPCRITICAL_SECTION cs);
// [any] TRUE when the calling thread now owns it, without waiting.
PLATFORM_API BOOL WINAPI TryEnterCriticalSection(LPCRITICAL_SECTION cs);
// The owning thread; one call per successful enter.
PLATFORM_API void WINAPI LeaveCriticalSection(LPCRITICAL_SECTION cs);

// ---- Time -----------------------------------------------------------------------------
// [any] Milliseconds since an arbitrary start, wrapping at 2^32; follows the
// desktop's clock mode (real or virtual, see Desktop.h).
PLATFORM_API DWORD WINAPI GetTickCount(void);
// [any] In the virtual clock mode this advances the clock instead of waiting.
PLATFORM_API void WINAPI Sleep(DWORD milliseconds);

// Results and the endless timeout of the waits.
#define INFINITE 0xFFFFFFFFu
#define WAIT_OBJECT_0 0x00000000u
#define WAIT_TIMEOUT 0x00000102u
#define WAIT_FAILED 0xFFFFFFFFu

// ---- Last error -----------------------------------------------------------------------
#define ERROR_SUCCESS 0L
#define NO_ERROR 0L
#define ERROR_FILE_NOT_FOUND 2L
#define ERROR_INVALID_HANDLE 6L
#define ERROR_NOT_ENOUGH_MEMORY 8L
#define ERROR_INVALID_PARAMETER 87L
#define ERROR_INSUFFICIENT_BUFFER 122L
#define ERROR_NO_UNICODE_TRANSLATION 1113L
#define ERROR_CLASS_ALREADY_EXISTS 1410L
#define ERROR_CLASS_DOES_NOT_EXIST 1411L
#define ERROR_CLASS_HAS_WINDOWS 1412L
#define ERROR_INVALID_WINDOW_HANDLE 1400L
#define ERROR_CANNOT_FIND_WND_CLASS 1407L
#define ERROR_TLW_WITH_WSCHILD 1406L

// [any, per-thread value]
PLATFORM_API DWORD WINAPI GetLastError(void);
PLATFORM_API void WINAPI SetLastError(DWORD error);

// ---- Global memory --------------------------------------------------------------------
#define GMEM_FIXED 0x0000u
#define GMEM_MOVEABLE 0x0002u
#define GMEM_ZEROINIT 0x0040u
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)

// [any; takes its own lock] A fixed block's handle is its
// address; a moveable block's handle is not and must be locked to reach the memory.
// A zero-byte moveable block exists but cannot be locked (it is "discarded").
PLATFORM_API HGLOBAL WINAPI GlobalAlloc(UINT flags, size_t bytes);
// [any] NULL for an unknown handle or a discarded block; counts moveable locks.
PLATFORM_API LPVOID WINAPI GlobalLock(HGLOBAL block);
// [any] Nonzero while the block is still locked; zero once unlocked (last error
// NO_ERROR) or on a block that was not locked or is unknown (last error set).
PLATFORM_API BOOL WINAPI GlobalUnlock(HGLOBAL block);
// [any] The size asked at allocation; 0 for an unknown handle.
PLATFORM_API size_t WINAPI GlobalSize(HGLOBAL block);
// [any] NULL on success; the handle itself when it is unknown.
PLATFORM_API HGLOBAL WINAPI GlobalFree(HGLOBAL block);

// ---- Code pages -----------------------------------------------------------------------
// The ANSI code page of this platform is Windows-1252.
#define CP_ACP 0u
#define CP_OEMCP 1u
#define CP_UTF8 65001u
#define CP_WINDOWS_1252 1252u
#define MB_ERR_INVALID_CHARS 0x00000008u

// [any] Length -1 converts through the terminating zero (counted in the answer);
// an output length of 0 asks for the size needed. 0 on failure, with the last error.
PLATFORM_API int WINAPI MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR source,
                                            int sourceBytes, LPWSTR target, int targetUnits);
// [any] Characters that the code page lacks become defaultChar (or '?') and set
// *usedDefault. Same length and size-query rules as MultiByteToWideChar.
PLATFORM_API int WINAPI WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR source,
                                            int sourceUnits, LPSTR target, int targetBytes,
                                            LPCSTR defaultChar, BOOL* usedDefault);
