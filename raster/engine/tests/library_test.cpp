/*
 * Tests the library's outer calls for halftone and colour objects with doubles in place of the
 * real methods and engines. The fixture swaps the global tables gHalftoneMethods and
 * gColourEngines for fakes, which record what reaches them in gSeen. The tests then check which
 * method a call is sent to, how statuses travel back, and that packed resources are unpacked on
 * the way. Creating an object also takes a block from the memory manager, so armed memory failures
 * must show up as statuses of these calls.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "engine/dispatch.h"
#include "engine/halftone_library.h"
#include "engine/rc_pack.h"
#include "engine_test_support.h"

namespace {

// What the method and engine doubles saw.
struct Seen {
    int32_t createdMethod = -1;
    Bytes block;
    int32_t destroyResult = kHtOk;
    int32_t destroyed = 0;
};
// The fakes capture nothing, so this global is their only way to report to a test. SetUp resets
// it, which keeps one test's results out of the next.
Seen gSeen;
int32_t gObjectToken = 0;

// The number is a template parameter so that each fake can report which method it is without
// capturing a variable.
template <int32_t Method>
HalftoneMethodOps FakeMethod() {
    HalftoneMethodOps ops{};
    ops.create = [](const HalftoneParam*, CmOutput* const*, int32_t, int32_t* first, void** object) {
        gSeen.createdMethod = Method;
        *first = 700 + Method;
        *object = &gObjectToken;
        return static_cast<int32_t>(kHtOk);
    };
    // Keeps a copy of the block, because the bytes may belong to a buffer that is reused after the
    // call.
    ops.setResource = [](void*, const uint8_t* block, size_t length, int32_t* next) {
        gSeen.block.assign(block, block + length);
        *next = -1;
        return static_cast<int32_t>(kHtOk);
    };
    // One line succeeds and any other count fails with 512, which lets a test see the result of
    // the method itself come back through Halftone.
    ops.halftone = [](void*, const HalftoneBand& band) { return band.lineCount == 1 ? 0 : 512; };
    ops.destroy = [](void*) {
        ++gSeen.destroyed;
        return gSeen.destroyResult;
    };
    return ops;
}

// Both engine slots get the same double, so these tests do not show which engine CmNew selected.
ColourEngineOps FakeEngine() {
    ColourEngineOps ops{};
    ops.create = [](const CmParam*, const HalftoneParam*, int32_t, int32_t* first, void** engine) {
        *first = 0;
        *engine = &gObjectToken;
        return static_cast<int32_t>(kHtOk);
    };
    ops.setResource = [](void*, const uint8_t* block, size_t length, int32_t* next) {
        gSeen.block.assign(block, block + length);
        *next = -1;
        return static_cast<int32_t>(kHtOk);
    };
    ops.output = [](void*) -> void* { return &gObjectToken; };
    ops.destroy = [](void*) {
        ++gSeen.destroyed;
        return gSeen.destroyResult;
    };
    return ops;
}

class LibraryTest : public MemJobTest {
protected:
    void SetUp() override {
        MemJobTest::SetUp();
        // The tables are global to the program, so they are saved before being replaced and put
        // back in TearDown; otherwise later tests would run against the fakes.
        savedMethods_ = gHalftoneMethods;
        savedEngines_ = gColourEngines;
        gHalftoneMethods = {FakeMethod<0>(), FakeMethod<1>(), FakeMethod<2>()};
        gColourEngines = {FakeEngine(), FakeEngine()};
        gSeen = Seen{};
        param_.mode = 1;
        param_.inkSetType = 1;
    }
    void TearDown() override {
        gHalftoneMethods = savedMethods_;
        gColourEngines = savedEngines_;
    }

    HalftoneObject* NewHalftone(int32_t inkSetType, int32_t engineFlag, int32_t* status) {
        param_.inkSetType = inkSetType;
        output_.engineFlag = engineFlag;
        // The array lasts only for this call, while the output it points to is a fixture member
        // and outlives the object.
        CmOutput* outputs[2] = {&output_, nullptr};
        HalftoneObject* object = nullptr;
        int32_t first = 0;
        *status = HalftoneNew(&param_, outputs, 0, &first, &object);
        return object;
    }

    HalftoneParam param_{};
    CmParam cmParam_{};
    CmOutput output_{0, nullptr};

private:
    std::array<HalftoneMethodOps, kHalftoneMethodCount> savedMethods_;
    std::array<ColourEngineOps, kColourEngineCount> savedEngines_;
};

TEST_F(LibraryTest, NullObjectsGetTheirStatus) {
    struct Case {
        const char* call;
        int64_t result;
        int64_t expected;
    };
    int32_t next = 0;
    int32_t length = 0;
    HalftoneObject* out = nullptr;
    CmOutput* noOutputs[2] = {nullptr, nullptr};
    // The calls run while the array is being filled, and the loop below only compares results.
    // Pointer results are turned into 0 or 1 by the comparison with null. Deleting a null halftone
    // object counts as success, but deleting a null colour object gives 512.
    const Case cases[] = {
        {"HalftoneDelete", HalftoneDelete(nullptr), 0},
        {"CmDelete", CmDelete(nullptr), 512},
        {"Halftone", Halftone(nullptr, nullptr, nullptr, 0, 0, 0, 0, 1, 0, 0, 0), 512},
        {"HalftoneUnlock", HalftoneUnlock(nullptr), 512},
        {"HalftoneLock", HalftoneLock(nullptr), 512},
        {"HalftoneResetRandom", HalftoneResetRandom(nullptr), 512},
        {"HalftoneGetMemorySize", HalftoneGetMemorySize(nullptr), 0},
        {"HalftoneSetBand", HalftoneSetBand(nullptr, 720, 720, 0, 0, 100, 1, 0, 1), 0},
        {"HalftoneGetInfo", HalftoneGetInfo(nullptr, &length) != nullptr, 0},
        {"HalftoneSetOption", HalftoneSetOption(nullptr, 1, 2), 0},
        {"HalftoneSetResource", HalftoneSetResource(nullptr, "x", 1, &next), 512},
        {"HalftoneNew without colour output", HalftoneNew(&param_, noOutputs, 0, &next, &out), 512},
        {"HalftoneNewFromResource", HalftoneNewFromResource(nullptr, "x", 1), 512},
        {"CmGetOutput", CmGetOutput(nullptr) != nullptr, 0},
        {"CmSetResource", CmSetResource(nullptr, "x", 1, &next), 512},
        {"CmUnlockOutput", CmUnlockOutput(nullptr), 512},
        {"CmLockOutput", CmLockOutput(nullptr), 512},
        {"CmGetMemorySize", CmGetMemorySize(nullptr), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(c.result, c.expected) << c.call;
    EXPECT_EQ(out, nullptr);
}

TEST_F(LibraryTest, MethodFollowsEngineFlagAndInkKind) {
    struct Case {
        int32_t inkSetType;
        int32_t engineFlag;
        int32_t method;
    };
    // A set engine flag selects method 2 whatever the ink set type. Without it the type decides: 1
    // and 9 go to method 1, 0 and 5 to method 0.
    for (const Case c :
         {Case{1, 0, 1}, Case{9, 0, 1}, Case{0, 0, 0}, Case{5, 0, 0}, Case{0, 1, 2}, Case{1, 1, 2}}) {
        int32_t status = -1;
        HalftoneObject* object = NewHalftone(c.inkSetType, c.engineFlag, &status);
        ASSERT_EQ(status, kHtOk);
        EXPECT_EQ(gSeen.createdMethod, c.method) << c.inkSetType << "/" << c.engineFlag;
        EXPECT_EQ(HalftoneDelete(object), kHtOk);
    }
}

TEST_F(LibraryTest, MissingMethodOrOperationGivesOneAndNoObject) {
    // An empty set of operations stands for a method that is not there, so creation must fail and
    // leave the object null.
    gHalftoneMethods[1] = HalftoneMethodOps{};
    int32_t status = -1;
    EXPECT_EQ(NewHalftone(1, 0, &status), nullptr);
    EXPECT_EQ(status, kHtUnknownMethod);

    HalftoneObject* object = NewHalftone(0, 0, &status);
    ASSERT_EQ(status, kHtOk);
    int32_t length = 0;
    // FakeMethod fills in only create, setResource, halftone and destroy. Calls that return a
    // status report a missing operation as kHtUnknownMethod; the size query gives 0 and the
    // information query null.
    EXPECT_EQ(HalftoneUnlock(object), kHtUnknownMethod);
    EXPECT_EQ(HalftoneResetRandom(object), kHtUnknownMethod);
    EXPECT_EQ(HalftoneSetBand(object, 720, 720, 0, 0, 100, 1, 0, 1), kHtUnknownMethod);
    EXPECT_EQ(HalftoneGetMemorySize(object), 0);
    EXPECT_EQ(HalftoneGetInfo(object, &length), nullptr);
    // The eighth argument arrives as the line count of the band: 1 line succeeds in the fake, 2
    // lines bring back its 512.
    EXPECT_EQ(Halftone(object, nullptr, nullptr, 0, 0, 10, 0, 1, 0, 0, 0), kHtOk);
    EXPECT_EQ(Halftone(object, nullptr, nullptr, 0, 0, 10, 0, 2, 0, 0, 0), kHtBadArgument);
    EXPECT_EQ(HalftoneDelete(object), kHtOk);
}

TEST_F(LibraryTest, ArmedFailuresReachTheCaller) {
    int32_t status = -1;
    MemSetUserError("lock", 0);
    testing::internal::CaptureStderr();
    EXPECT_EQ(NewHalftone(1, 0, &status), nullptr);
    EXPECT_EQ(status, kHtLockFailed);

    MemSetUserError("clear", 0);
    // Call numbers start at 0 and run on through the job. The failed NewHalftone above already
    // used allocation 0, so the record of CmNew is allocation 1.
    MemSetUserError("alloc", 1);
    CmObject* colour = nullptr;
    int32_t first = 0;
    EXPECT_EQ(CmNew(&cmParam_, &param_, 0, &first, &colour), kHtAllocFailed);
    EXPECT_EQ(colour, nullptr);

    MemSetUserError("clear", 0);
    HalftoneObject* object = NewHalftone(1, 0, &status);
    ASSERT_EQ(status, kHtOk);
    // A record stays locked from creation to deletion, so the first unlock of this job is the one
    // made by HalftoneDelete.
    MemSetUserError("unlock", 0);
    EXPECT_EQ(HalftoneDelete(object), kHtUnlockFailed);
    testing::internal::GetCapturedStderr();
}

TEST_F(LibraryTest, DeleteReportsTheMethodOrEngineFailureFirst) {
    int32_t status = -1;
    HalftoneObject* object = NewHalftone(1, 0, &status);
    // The failure of the method or engine is what the caller gets, but the record must still be
    // released, or the memory slot would stay taken.
    gSeen.destroyResult = 768;
    EXPECT_EQ(HalftoneDelete(object), 768);

    CmObject* colour = nullptr;
    int32_t first = -1;
    ASSERT_EQ(CmNew(&cmParam_, &param_, 0, &first, &colour), kHtOk);
    EXPECT_EQ(CmDelete(colour), 768);
    EXPECT_EQ(gSeen.destroyed, 2);
    // Both records were freed: a job of this size has every slot in the freed state.
    testing::internal::CaptureStderr();
    // Slot 1 belongs to the colour record, the second allocation of the job. Freeing it again
    // fails, and the reported state shows that CmDelete had already freed it.
    EXPECT_EQ(MemFree(MemHandle{1 ^ 0x5ac3}), kHtFreeFailed);
    EXPECT_THAT(testing::internal::GetCapturedStderr(), testing::HasSubstr("state = 4"));
}

TEST_F(LibraryTest, ResourcesPassThroughTheUnpacker) {
    CmObject* colour = nullptr;
    int32_t next = -1;
    cmParam_.intent = 7;
    ASSERT_EQ(CmNew(&cmParam_, &param_, 0, &next, &colour), kHtOk);
    EXPECT_EQ(next, 0);
    CmOutput* output = CmGetOutput(colour);
    ASSERT_NE(output, nullptr);
    EXPECT_EQ(output->engineFlag, kCmEngineTextConfigured);
    EXPECT_EQ(output->colourTable, &gObjectToken);

    const Bytes text = TextBytes("an ordinary resource block, repeated: an ordinary resource block");
    Bytes packed;
    ASSERT_EQ(RcPackBlock(text.data(), text.size(), false, &packed), kHtOk);
    // The engine must receive the unpacked bytes, not the packed ones. The plain text sent
    // afterwards has no signature and must arrive unchanged.
    ASSERT_EQ(CmSetResource(colour, packed.data(), packed.size(), &next), kHtOk);
    EXPECT_EQ(gSeen.block, text);
    EXPECT_EQ(next, -1);
    ASSERT_EQ(CmSetResource(colour, text.data(), text.size(), &next), kHtOk);
    EXPECT_EQ(gSeen.block, text);

    // Cleared first so that an empty block afterwards proves the engine was not called with a
    // damaged resource.
    gSeen.block.clear();
    packed.resize(packed.size() - 8);
    EXPECT_EQ(CmSetResource(colour, packed.data(), packed.size(), &next), kRcUndecodable);
    EXPECT_TRUE(gSeen.block.empty());
    EXPECT_EQ(CmDelete(colour), kHtOk);

    int32_t status = -1;
    HalftoneObject* object = NewHalftone(1, 0, &status);
    ASSERT_EQ(HalftoneSetResource(object, text.data(), text.size(), &next), kHtOk);
    EXPECT_EQ(gSeen.block, text);
    EXPECT_EQ(HalftoneDelete(object), kHtOk);
}

TEST_F(LibraryTest, InformationBlockTypeChoosesTheMethod) {
    // Only method 2 gets this operation, so type 1 below finds a method that exists but cannot be
    // made from a block.
    gHalftoneMethods[2].createFromInfo = [](const uint8_t*, size_t, void** object) {
        *object = &gObjectToken;
        return static_cast<int32_t>(kHtOk);
    };
    Bytes info(24, 0);
    // An entry is an id, a length and that many bytes. This one takes 4 + 4 + 4 = 12 bytes, so the
    // next entry starts at 12.
    Put32(info, 0, 0x20001);  // grid levels entry of 4 bytes
    Put32(info, 4, 4);
    Put32(info, 12, 2);  // grid entry, type 2
    HalftoneObject* object = nullptr;
    ASSERT_EQ(HalftoneNewFromResource(&object, info.data(), info.size()), kHtOk);
    EXPECT_EQ(HalftoneDelete(object), kHtOk);

    Put32(info, 12, 1);  // type 1: method 1 cannot be made from a block here
    EXPECT_EQ(HalftoneNewFromResource(&object, info.data(), info.size()), kHtUnknownMethod);
    // A type with no method behind it is bad data, unlike type 1, whose method lacks the
    // operation.
    Put32(info, 12, 7);
    EXPECT_EQ(HalftoneNewFromResource(&object, info.data(), info.size()), kHtBadData);
    Put32(info, 4, 0xFFFFFFF0u);  // entry length beyond the block
    EXPECT_EQ(HalftoneNewFromResource(&object, info.data(), info.size()), kHtBadData);
}

}  // namespace
