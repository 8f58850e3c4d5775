/*
 * Tests the handle-based memory manager: allocate, lock to get a pointer, unlock, free. A handle
 * is the slot number XOR 0x5ac3, and slots are handed out in rising order until MemInit starts a
 * new job. Misuse is answered with a status or null and a message on stderr, which the tests
 * capture and compare. The last tests cover failures armed by call number and the optional call
 * log.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/mem.h"
#include "engine/status.h"
#include "engine_test_support.h"

namespace {

using testing::HasSubstr;
using testing::IsEmpty;
using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

using MemTest = MemJobTest;

TEST_F(MemTest, HandleIsSlotXorAndZeroFilledBlockIsUsable) {
    for (int32_t slot = 0; slot < 3; ++slot) {
        const MemHandle handle = MemAlloc(16, 1);
        // Slots 0, 1 and 2 give 0x5ac3, 0x5ac2 and 0x5ac1. The slot rises although each block is
        // freed before the next is allocated.
        EXPECT_EQ(static_cast<int32_t>(handle), slot ^ 0x5ac3);
        auto* bytes = static_cast<uint8_t*>(MemLock(handle));
        ASSERT_NE(bytes, nullptr);
        for (int i = 0; i < 16; ++i) EXPECT_EQ(bytes[i], 0);
        EXPECT_EQ(MemUnLock(handle), kHtOk);
        EXPECT_EQ(MemFree(handle), kHtOk);
    }
}

TEST_F(MemTest, JobMakesAtMost254AllocationsAndFreeingMakesNoRoom) {
    // Together with the allocation below this uses slots 0 to 253. Freed slots are not handed out
    // again, so the limit counts allocations in a job, not live blocks.
    for (int i = 0; i < 253; ++i) ASSERT_EQ(MemFree(MemAlloc(8, 0)), kHtOk);
    const MemHandle last = MemAlloc(8, 0);
    EXPECT_EQ(static_cast<int32_t>(last), 253 ^ 0x5ac3);
    EXPECT_EQ(MemFree(last), kHtOk);
    CaptureStderr();
    EXPECT_EQ(MemAlloc(8, 0), MemHandle{});
    EXPECT_THAT(GetCapturedStderr(), HasSubstr("Error too many MemAlloc."));

    MemInit();
    EXPECT_EQ(static_cast<int32_t>(MemAlloc(8, 0)), 0 ^ 0x5ac3);
}

TEST_F(MemTest, SizeZeroOrNegativeTakesNoSlot) {
    CaptureStderr();
    EXPECT_EQ(MemAlloc(0, 1), MemHandle{});
    EXPECT_EQ(MemAlloc(-5, 1), MemHandle{});
    EXPECT_THAT(GetCapturedStderr(), HasSubstr("Wrong argument in function MemAlloc. size = 0"));
    // Still slot 0: the two refused requests above did not use up a slot.
    EXPECT_EQ(static_cast<int32_t>(MemAlloc(4, 0)), 0 ^ 0x5ac3);
}

TEST_F(MemTest, MisuseIsRefusedWithItsMessage) {
    struct Case {
        const char* name;
        int32_t (*run)();
        int32_t expected;
        const char* message;
    };
    const Case cases[] = {
        {"lock lock unlock free",
         [] {
             const MemHandle h = MemAlloc(8, 0);
             MemLock(h);
             // Locks are counted, so two locks need two unlocks. After one unlock the block is
             // still locked and cannot be freed.
             MemLock(h);
             MemUnLock(h);
             return MemFree(h);
         },
         kHtFreeFailed, "MemFree State ERROR. MemIdx = 0, state = 2"},
        {"double free",
         [] {
             const MemHandle h = MemAlloc(8, 0);
             MemLock(h);
             MemUnLock(h);
             MemFree(h);
             return MemFree(h);
         },
         kHtFreeFailed, "MemFree State ERROR. MemIdx = 0, state = 4"},
        {"unlock without lock", [] { return MemUnLock(MemAlloc(8, 0)); }, kHtUnlockFailed, "MemUnlock ERROR"},
        {"foreign handle", [] { return MemFree(MemHandle{12345}); }, kHtFreeFailed,
         "Mem handle not correct. in MemFree"},
        {"handle of a slot not handed out", [] { return MemUnLock(MemHandle{5 ^ 0x5ac3}); }, kHtUnlockFailed,
         "Mem handle not correct. in MemUnLock"},
    };
    for (const Case& c : cases) {
        // A new job for each case puts its block in slot 0, which the expected messages rely on.
        MemInit();
        CaptureStderr();
        EXPECT_EQ(c.run(), c.expected) << c.name;
        EXPECT_THAT(GetCapturedStderr(), HasSubstr(c.message)) << c.name;
    }
}

TEST_F(MemTest, HandleFromBeforeMemInitIsRefusedUntilItsSlotIsReused) {
    const MemHandle old = MemAlloc(8, 0);
    MemInit();
    CaptureStderr();
    EXPECT_EQ(MemLock(old), nullptr);
    EXPECT_THAT(GetCapturedStderr(), HasSubstr("Mem handle not correct. in MemLock"));
    // Handles carry no mark of their job, so once slot 0 is handed out again the old handle equals
    // the new one and works on the new block.
    EXPECT_EQ(MemAlloc(8, 0), old);
    EXPECT_NE(MemLock(old), nullptr);
}

TEST_F(MemTest, BadHandleLeavesLiveBlocksIntact) {
    const MemHandle live = MemAlloc(4, 1);
    auto* value = static_cast<int32_t*>(MemLock(live));
    *value = 77;
    CaptureStderr();
    EXPECT_EQ(MemLock(MemHandle{1}), nullptr);
    GetCapturedStderr();
    EXPECT_EQ(*value, 77);
    EXPECT_EQ(MemUnLock(live), kHtOk);
    EXPECT_EQ(MemFree(live), kHtOk);
}

TEST_F(MemTest, ArmedFailuresHitTheNthCallOfTheirKind) {
    struct Case {
        const char* kind;
        int32_t number;
    };
    // Numbers count from 0 for each kind: alloc 1 strikes the second allocation and leaves the
    // first alone, while the others strike the first call.
    for (const Case c : {Case{"alloc", 1}, Case{"lock", 0}, Case{"unlock", 0}, Case{"free", 0}}) {
        MemInit();
        ASSERT_EQ(MemSetUserError(c.kind, c.number), 1);
        CaptureStderr();
        const MemHandle first = MemAlloc(8, 0);
        const MemHandle second = MemAlloc(8, 0);
        void* locked = MemLock(second);
        const int32_t unlocked = MemUnLock(second);
        const int32_t freed = MemFree(second);
        const std::string messages = GetCapturedStderr();
        const std::string kind = c.kind;
        EXPECT_NE(first, MemHandle{}) << kind;
        EXPECT_EQ(second == MemHandle{}, kind == "alloc") << kind;
        if (kind == "alloc") {
            EXPECT_THAT(messages, HasSubstr("User define error at MemAlloc 1"));
            // The second allocation failed, so there is no block for the lock, unlock and free
            // results to describe.
            continue;
        }
        EXPECT_EQ(locked == nullptr, kind == "lock") << kind;
        if (kind == "unlock") {
            EXPECT_EQ(unlocked, kHtUnlockFailed);
        } else if (kind == "free") {
            EXPECT_EQ(freed, kHtFreeFailed);
        }
        EXPECT_THAT(messages, HasSubstr("User define error at Mem")) << kind;
    }
    // The kind must match exactly, including case; an unknown kind returns 0.
    EXPECT_EQ(MemSetUserError("Alloc", 0), 0);
    EXPECT_EQ(MemSetUserError("clear", 0), 1);
}

TEST_F(MemTest, LogRecordsCallsOnlyWhileOpen) {
    const std::string path = testing::TempDir() + "engine_mem_log.txt";
    ASSERT_EQ(MemOpenLog(path.c_str()), 1);
    const MemHandle h = MemAlloc(8, 0);
    MemLock(h);
    MemUnLock(h);
    MemFree(h);
    MemInit();  // closes the log
    MemAlloc(8, 0);
    // Read only after MemInit has closed the log, so the four lines are complete and the
    // allocation that follows must not appear.
    std::ifstream in(path);
    const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(log, "000:000:MemAlloc\n000:000:MemLock\n000:000:MemUnLock\n000:000:MemFree\n");
    EXPECT_EQ(MemOpenLog(""), 1);
    CaptureStderr();
    EXPECT_EQ(MemOpenLog("/nonexistent-folder/log.txt"), 0);
    EXPECT_THAT(GetCapturedStderr(), testing::Not(IsEmpty()));
    std::remove(path.c_str());

    // A link planted at the log's name is not followed.
    const std::string target = testing::TempDir() + "engine_mem_log_target.txt";
    // A target left by an earlier run would make the existence check below fail for the wrong
    // reason.
    std::remove(target.c_str());
    std::filesystem::create_symlink(target, path);
    CaptureStderr();
    EXPECT_EQ(MemOpenLog(path.c_str()), 0);
    GetCapturedStderr();
    EXPECT_FALSE(std::filesystem::exists(target));
    std::remove(path.c_str());
}

}  // namespace
