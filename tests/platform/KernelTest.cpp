// Kernel calls: code-page conversion, critical sections across threads, global memory.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/Kernel.h"

namespace {

// ---- Code pages ---------------------------------------------------------------------------

TEST(CodePageTest, AnsiIsWindows1252IncludingItsHighControlRange) {
    struct Case {
        unsigned char byte;
        WCHAR unit;
    };
    // Covers both ends and the irregular middle. Bytes 0x81, 0x8D, 0x8F, 0x90 and 0x9D have no
    // printable character and map to the control code of equal value; from 0xA0 up, byte and unit
    // are equal again.
    const Case cases[] = {
        {0x41, 0x0041}, {0x7F, 0x007F}, {0x80, 0x20AC}, {0x81, 0x0081}, {0x82, 0x201A},
        {0x83, 0x0192}, {0x8A, 0x0160}, {0x8C, 0x0152}, {0x8D, 0x008D}, {0x8E, 0x017D},
        {0x8F, 0x008F}, {0x90, 0x0090}, {0x91, 0x2018}, {0x94, 0x201D}, {0x96, 0x2013},
        {0x99, 0x2122}, {0x9C, 0x0153}, {0x9D, 0x009D}, {0x9E, 0x017E}, {0x9F, 0x0178},
        {0xA0, 0x00A0}, {0xE9, 0x00E9}, {0xFF, 0x00FF},
    };
    for (const Case& c : cases) {
        const char in = static_cast<char>(c.byte);
        WCHAR out = 0;
        // The length of 1 is explicit because the single byte has no terminator after it.
        EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, &in, 1, &out, 1), 1);
        EXPECT_EQ(out, c.unit) << "byte 0x" << std::hex << int(c.byte);
    }
    // Every byte goes there and back unchanged.
    char all[256];
    // Byte 0 is part of the data, so both conversions get a length of 256 instead of stopping at a
    // terminator.
    for (int i = 0; i < 256; ++i) all[i] = static_cast<char>(i);
    WCHAR wide[256];
    ASSERT_EQ(MultiByteToWideChar(CP_ACP, 0, all, 256, wide, 256), 256);
    char back[256];
    // Starts TRUE so that the check below passes only if the call itself clears it.
    BOOL lossy = TRUE;
    ASSERT_EQ(WideCharToMultiByte(CP_ACP, 0, wide, 256, back, 256, nullptr, &lossy), 256);
    EXPECT_FALSE(lossy);
    EXPECT_EQ(std::memcmp(all, back, 256), 0);
}

TEST(CodePageTest, LengthsTerminatorsAndSizeQueries) {
    // The hex escape ends at 'n', which is not a hex digit. The text is thus 4 bytes, or 5 with
    // its terminator.
    const char* text = "L\x80nk";
    // -1: through the terminator, which is counted; 0 output units: the size needed.
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0), 5);
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, text, 4, nullptr, 0), 4);
    WCHAR out[8];
    // The filler shows where writing stops: five units are stored, and out[5] must still hold
    // 0xAAAA.
    std::fill(std::begin(out), std::end(out), WCHAR(0xAAAA));
    ASSERT_EQ(MultiByteToWideChar(CP_ACP, 0, text, -1, out, 8), 5);
    EXPECT_EQ(out[1], 0x20AC);
    EXPECT_EQ(out[4], 0);
    EXPECT_EQ(out[5], 0xAAAA);
    // Too small a buffer, no input, or an unknown code page: 0 and a reason.
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, text, -1, out, 4), 0);
    // Read straight after the failing call, since a later call may replace the thread's last
    // error.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, text, 0, out, 8), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, nullptr, -1, out, 8), 0);
    EXPECT_EQ(MultiByteToWideChar(932, 0, text, -1, out, 8), 0);
    // A character 1252 lacks comes back as the default character.
    const WCHAR snowman[] = {0x2603, 'x', 0};
    char narrow[4];
    BOOL used = FALSE;
    // The result of 3 counts the replacement '?', the 'x' and the terminator.
    ASSERT_EQ(WideCharToMultiByte(CP_ACP, 0, snowman, -1, narrow, 4, nullptr, &used), 3);
    EXPECT_STREQ(narrow, "?x");
    EXPECT_TRUE(used);
}

// ---- Critical sections ------------------------------------------------------------------------

TEST(CriticalSectionTest, OwnerReentersAndOthersWaitUntilEveryEnterIsLeft) {
    CRITICAL_SECTION cs;
    InitializeCriticalSection(&cs);
    EnterCriticalSection(&cs);
    EnterCriticalSection(&cs);  // the owner again: no deadlock
    // The attempt needs a thread of its own, because the owner would simply enter again. Trying
    // instead of waiting keeps the test from hanging, and the join makes got safe to read. A
    // successful try is left on the same thread, so the probe does not change the state it tests.
    auto otherThreadGetsIt = [&cs] {
        BOOL got = FALSE;
        std::thread([&] {
            got = TryEnterCriticalSection(&cs);
            if (got) LeaveCriticalSection(&cs);
        }).join();
        return got != FALSE;
    };
    EXPECT_FALSE(otherThreadGetsIt());
    LeaveCriticalSection(&cs);
    EXPECT_FALSE(otherThreadGetsIt());  // still held once
    // The second leave matches the second enter. Only now does the hold count drop from 1 to 0 and
    // let another thread in.
    LeaveCriticalSection(&cs);
    EXPECT_TRUE(otherThreadGetsIt());
    DeleteCriticalSection(&cs);
}

TEST(CriticalSectionTest, NestedEntersFromManyThreadsSerialise) {
    CRITICAL_SECTION cs;
    InitializeCriticalSection(&cs);
    constexpr int threads = 4, rounds = 20000;
    long counter = 0;  // plain on purpose: only the section protects it
    // Counts threads between the inner enter and leave. fetch_add returns the value before the
    // addition, so anything but 0 means another thread was there too.
    std::atomic<int> inside{0};
    std::atomic<bool> overlap{false};
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) {
        pool.emplace_back([&] {
            for (int i = 0; i < rounds; ++i) {
                EnterCriticalSection(&cs);
                EnterCriticalSection(&cs);
                if (inside.fetch_add(1) != 0) overlap = true;
                ++counter;
                inside.fetch_sub(1);
                LeaveCriticalSection(&cs);
                LeaveCriticalSection(&cs);
            }
        });
    }
    // Joining first makes each thread's writes visible here, so the plain counter can be read
    // without the section. It must equal 4 * 20000 = 80000; a lost update would leave it lower.
    for (auto& t : pool) t.join();
    EXPECT_FALSE(overlap);
    EXPECT_EQ(counter, long(threads) * rounds);
    DeleteCriticalSection(&cs);
}

// ---- Global memory -------------------------------------------------------------------------------

TEST(GlobalMemoryTest, MoveableBlocksCountLocksAndFixedBlocksAreTheirAddress) {
    // GHND asks for a moveable block filled with zeros, which the byte loop below checks.
    HGLOBAL m = GlobalAlloc(GHND, 10);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(GlobalSize(m), 10u);
    auto* p = static_cast<unsigned char*>(GlobalLock(m));
    ASSERT_NE(p, nullptr);
    // A moveable block's handle is not its address: the data may be reached only through the
    // pointer from GlobalLock.
    EXPECT_NE(static_cast<void*>(p), m);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(p[i], 0);
    EXPECT_EQ(GlobalLock(m), p);
    EXPECT_TRUE(GlobalUnlock(m));  // one lock left
    // Dropping the last lock also returns FALSE. Only the NO_ERROR checked next tells this from a
    // failed unlock.
    EXPECT_FALSE(GlobalUnlock(m));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(NO_ERROR));
    EXPECT_EQ(GlobalFree(m), nullptr);
    // Freed and unknown handles are refused.
    EXPECT_EQ(GlobalLock(m), nullptr);
    EXPECT_EQ(GlobalSize(m), 0u);
    // GlobalFree returns null on success and the handle itself on failure, so getting m back means
    // the second free was refused.
    EXPECT_EQ(GlobalFree(m), m);
    int local = 0;
    EXPECT_EQ(GlobalLock(&local), nullptr);

    HGLOBAL f = GlobalAlloc(GMEM_FIXED, 3);
    // For fixed memory the handle is the pointer, so locking returns the same value.
    EXPECT_EQ(GlobalLock(f), f);
    EXPECT_EQ(GlobalFree(f), nullptr);

    // A zero-byte moveable block exists but cannot be locked.
    HGLOBAL empty = GlobalAlloc(GMEM_MOVEABLE, 0);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(GlobalLock(empty), nullptr);
    EXPECT_EQ(GlobalFree(empty), nullptr);
}

}  // namespace
