// The text-configured engine and method 2 through the library interface, with a stand-in kernel set.

#include <gtest/gtest.h>

#include <string>

#include "cm_ic_test_blocks.h"
#include "engine/cm_ic.h"
#include "engine/ht2_object.h"
#include "engine_test_support.h"

namespace {

// What the kernel last saw. The -1 and null defaults differ from the values the test expects, so a
// field that never reached the kernel shows up as a mismatch.
struct Seen {
    int32_t calls = 0;
    const uint8_t* frame[4] = {};
    int32_t startX = -1, endX = -1, bandWidth = -1, lineCount = -1, lineNumber = -1, previousLineNumber = -1;
    int32_t bitOffset = -1, planeBytes = -1;
    uint8_t* const* outputLines = nullptr;
};
Seen gSeen;

// Copies the band fields out while the call runs, since the test has no pointer to the Ht2Object
// behind the library handle. The pixels are left alone, and the 0 it returns has to come out of
// Halftone as kHtOk.
int32_t StandIn(Ht2Object* o) {
    ++gSeen.calls;
    for (int32_t i = 0; i < 4; ++i) gSeen.frame[i] = o->inputLines[i];
    gSeen.startX = o->startX;
    gSeen.endX = o->endX;
    gSeen.bandWidth = o->bandWidth;
    gSeen.lineCount = o->lineCount;
    gSeen.lineNumber = o->lineNumber;
    gSeen.previousLineNumber = o->previousLineNumber;
    gSeen.bitOffset = o->bitOffset;
    gSeen.planeBytes = o->planeBytes;
    gSeen.outputLines = o->outputLines;
    return 0;
}

class Ht2LibraryTest : public MemJobTest {
protected:
    // The kernel set is installed without naming an object, so it would outlast this test and
    // reach the next one; the null entry takes it out again.
    void TearDown() override { Ht2SetBandSet(2, kHt2RatioEqual, nullptr); }
};

TEST_F(Ht2LibraryTest, AStandInKernelSetGetsTheBandFieldsAndTheInputFrame) {
    CmAdjustParam adjust = cm_ic_test::DefaultAdjust();
    CmParam cm{};
    cm.intent = kCmIntentTextConfigured;
    cm.adjustment = &adjust;
    HalftoneParam param = cm_ic_test::Param();
    CmObject* colour = nullptr;
    int32_t next = -5;
    ASSERT_EQ(CmNew(&cm, &param, 0, &next, &colour), kHtOk);
    // Of these four numbers 100, 600 and 701 come back through next as the resources to feed; 500
    // is not asked for in this run.
    const std::string header = cm_ic_test::HeaderTable({"100 500 600 701"});
    ASSERT_EQ(CmSetResource(colour, header.data(), header.size(), &next), kHtOk);
    ASSERT_EQ(next, 100);
    const Bytes table = cm_ic_test::ColourTable();
    ASSERT_EQ(CmSetResource(colour, table.data(), table.size(), &next), kHtOk);
    ASSERT_EQ(next, -1);
    CmOutput* output = CmGetOutput(colour);
    ASSERT_EQ(output->engineFlag, kCmEngineTextConfigured);
    CmOutput* outputs[2] = {output, nullptr};

    HalftoneObject* halftone = nullptr;
    ASSERT_EQ(HalftoneNew(&param, outputs, 0, &next, &halftone), kHtOk);
    EXPECT_EQ(next, 600);
    const Bytes dots = cm_ic_test::DotTableForm4Kind9();
    ASSERT_EQ(HalftoneSetResource(halftone, dots.data(), dots.size(), &next), kHtOk);
    EXPECT_EQ(next, 701);
    const Bytes matrix = cm_ic_test::DitherMatrix(8, 4);
    ASSERT_EQ(HalftoneSetResource(halftone, matrix.data(), matrix.size(), &next), kHtOk);
    EXPECT_EQ(next, -1);

    uint8_t line1[16] = {}, line2[16] = {}, out1[16] = {}, out2[16] = {};
    const uint8_t* in[2] = {line1, line2};
    uint8_t* out[2] = {out1, out2};
    // No kernel set installed: 512.
    EXPECT_EQ(Halftone(halftone, in, out, 100, 1, 8, 2, 2, 40, 0, 0), kHtBadArgument);
    Ht2SetBandSet(2, kHt2RatioEqual, StandIn);
    ASSERT_EQ(Halftone(halftone, in, out, 100, 1, 8, 2, 2, 41, 0, 0), kHtOk);
    EXPECT_EQ(gSeen.calls, 1);
    EXPECT_EQ(gSeen.frame[0], line1);
    EXPECT_EQ(gSeen.frame[1], line2);
    EXPECT_EQ(gSeen.frame[2], line1);
    EXPECT_EQ(gSeen.frame[3], line2);
    EXPECT_EQ(gSeen.startX, 2);
    EXPECT_EQ(gSeen.endX, 10);
    EXPECT_EQ(gSeen.bandWidth, 8);
    EXPECT_EQ(gSeen.lineCount, 2);
    EXPECT_EQ(gSeen.lineNumber, 41);
    EXPECT_EQ(gSeen.previousLineNumber, 40);
    EXPECT_EQ(gSeen.bitOffset, 1);
    EXPECT_EQ(gSeen.planeBytes, 100);
    EXPECT_EQ(gSeen.outputLines, out);
    // One line: the frame repeats it.
    ASSERT_EQ(Halftone(halftone, in, out, 100, 0, 8, 0, 1, 42, 0, 0), kHtOk);
    EXPECT_EQ(gSeen.frame[1], line1);
    EXPECT_EQ(gSeen.frame[3], line1);

    // 9 x 65536 x 12 is 7077888 bytes, so the size has to count the large tables as well as the
    // object itself.
    EXPECT_GT(HalftoneGetMemorySize(halftone), 9 * 65536 * 12);
    EXPECT_EQ(HalftoneUnlock(halftone), kHtOk);
    EXPECT_EQ(HalftoneLock(halftone), kHtOk);
    EXPECT_EQ(HalftoneResetRandom(halftone), kHtOk);
    EXPECT_EQ(HalftoneDelete(halftone), kHtOk);
    EXPECT_EQ(CmDelete(colour), kHtOk);
}

}  // namespace
