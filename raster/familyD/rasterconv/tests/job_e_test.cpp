#include <gtest/gtest.h>

#include <set>

#include "job.h"
#include "job_e.h"
#include "rasterconv/model.h"
#include "sv_fixture.h"

namespace {

class JobETest : public testing::Test {
protected:
    void TearDown() override {
        End();
        EXPECT_EQ(client_.LiveBlocks(), 0u);
        EXPECT_EQ(client_.LiveResources(), 0);
    }

    int32_t Start(const TestPrinterE& printer, int32_t variant = 3, uint32_t flags = 0) {
        End();
        printer.Install(client_);
        args_.mode.variant = variant;
        args_.options.flags = flags;
        return Qoma_StartJobOf(kQomaGenerationE, &job_, &args_.mode, &args_.geometry, &args_.options,
                               &args_.headSize, &client_.callbacks);
    }
    void End() {
        QOMA_EndJob(job_);
        job_ = nullptr;
    }

    TestClient client_;
    TestJobArguments args_;
    QomaJob* job_ = nullptr;
};

// Variant 2, or options flag bit 2, turn switching off for the job: the plane code table goes with it,
// a density block without a repeat plane is forgotten, and the ring is sized from the head's span.
TEST_F(JobETest, SwitchingOffByVariantTwoOrOptionBitTwo) {
    struct Case {
        const char* name;
        int32_t variant;
        uint32_t flags;
        bool repeatPlane;
        bool blankSkip;
        bool switching;
        int32_t ringHeight;
    };
    const Case cases[] = {
        {"variant 3 keeps switching", 3, 0, true, false, true, 400},
        {"variant 2", 2, 0, true, false, false, 180},
        {"flag bit 2 with variant 3", 3, 4, true, false, false, 180},
        {"without a repeat plane", 3, 4, false, false, false, 180},
        {"blank skipping raises the ring", 2, 0, true, true, false, 501},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestPrinterE printer = FullPrinterE();
        for (SvVariant& variant : printer.weave.variants) {
            variant.ringHeight = 400;
            variant.blankSkip = c.blankSkip;
        }
        printer.weave.skipWindowEnd = 500;
        if (!c.repeatPlane) {
            printer.weave.repeatPlane = false;
            printer.weave.repeatCodes.clear();
        }
        ASSERT_EQ(Start(printer, c.variant, c.flags), kQomaOk);
        const QomaHeadTable* head = job_->head;
        EXPECT_EQ(head->switching != 0, c.switching);
        EXPECT_EQ(head->planeCodeTablePresent != 0, c.switching);
        EXPECT_EQ(job_->e.colourSplit, c.switching ? 2 : 1);
        EXPECT_EQ(job_->e.monoCodes != nullptr, c.switching);
        EXPECT_EQ(head->density != nullptr, c.switching || c.repeatPlane);
        EXPECT_EQ(job_->e.density != nullptr, c.switching || c.repeatPlane);
        EXPECT_EQ(job_->ringHeight, c.ringHeight);
        EXPECT_EQ(LineRing_DataSize(job_->lineRing) / job_->page.ringStride / 4, c.ringHeight);
    }
}

// Every allocation of a full job can fail: the start returns that step's code and the job ends with
// nothing left allocated, the steps after the mask sets and line ring included.
TEST_F(JobETest, AFailedStartFreesWhatWasMade) {
    const TestPrinterE printer = FullPrinterE();
    ASSERT_EQ(Start(printer), kQomaOk);
    End();
    const int calls = client_.allocCalls;
    std::set<int32_t> codes;
    for (int at = 0; at < calls; ++at) {
        client_.allocCalls = 0;
        client_.failAllocAt = at;
        const int32_t code = Start(printer);
        job_ = nullptr;
        EXPECT_NE(code, kQomaOk) << at;
        EXPECT_EQ(client_.LiveBlocks(), 0u) << at;
        codes.insert(code);
    }
    for (int32_t code : {kQomaShiftTablesNotAllocated, kQomaByteMaskComplementNotAllocated,
                         kQomaMaskSetListNotAllocated, kQomaMaskTablesNotAllocated, kQomaCycleMasksNotAllocated,
                         kQomaBlankRowNotAllocated, kQomaDensityRecordsNotAllocated,
                         kQomaRepeatPlaneIndexNotAllocated, kQomaDotSwitchNotAllocated,
                         kQomaColourCodesNotAllocated})
        EXPECT_TRUE(codes.count(code)) << code;
    client_.failAllocAt = -1;
}

TEST_F(JobETest, MaskSetsTheModelCannotServeAreRefused) {
    struct Case {
        const char* name;
        SvMaskSet record;
        std::vector<uint8_t> shiftList1;
        int32_t code;
    };
    const Case cases[] = {
        {"pattern row past the patterns", {1, 1, {2}}, {1, 5, 9}, kQomaBadModelDefinition},
        {"cycle shifts with a negative sum", {4, 3, {}}, {0xF0, 1}, kQomaBadWeave},
        {"cycle set of no rows", {4, 0, {}}, {1, 5, 9}, kQomaBadWeave},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestPrinterE printer;
        printer.weave.maskSets = {c.record};
        printer.model.shiftList1 = c.shiftList1;
        EXPECT_EQ(Start(printer), c.code);
        job_ = nullptr;
    }
}

// A weave resource the job could not print is refused at the job start: only 1, 2, 4, 8 and 16 input
// bytes per output byte have row converters, and a staggered head needs a row group to place a pass.
TEST_F(JobETest, WeaveResourcesWithoutConverterOrPositionsAreRefused) {
    struct Case {
        const char* name;
        uint16_t inputDivisor;  // of a 720-dot resource
        bool staggered;
        int32_t code;
    };
    const Case cases[] = {
        {"16 input bytes per output byte", 45, false, kQomaOk},
        {"3 input bytes per output byte", 240, false, kQomaBadWeave},
        {"32 input bytes per output byte", 22, false, kQomaBadWeave},
        {"staggered without row groups", 720, true, kQomaBadWeave},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestPrinterE printer;
        printer.weave.inputDivisor = c.inputDivisor;
        printer.weave.staggered = c.staggered;
        ASSERT_EQ(Start(printer), c.code);
        if (c.code == kQomaOk) continue;
        job_ = nullptr;
        EXPECT_EQ(client_.LiveBlocks(), 0u);
    }
}

// Cycle and pattern sets: one table per mask row of the model for a pattern set, rows from the shift
// list's period (at most the record's count) for a cycle set.
TEST_F(JobETest, MaskSetListHoldsOneSetPerLeadingMaskRecord) {
    TestPrinterE printer = FullPrinterE();
    printer.model.shiftList1 = {32, 32};  // sum 64: period 1, rows = the list's length
    ASSERT_EQ(Start(printer), kQomaOk);
    ASSERT_EQ(job_->e.maskSetCount, 2);
    EXPECT_EQ(job_->e.maskSets[0].rows, 2);
    EXPECT_EQ(job_->e.maskSets[0].tableSize, 2 * 64);
    EXPECT_EQ(job_->e.maskSets[1].rows, 2);
    EXPECT_EQ(job_->e.maskSets[1].inverted[0], static_cast<uint8_t>(~job_->e.maskSets[1].table[0]));
    EXPECT_EQ(job_->e.byteMaskCount, 2);
    EXPECT_EQ(job_->e.byteMaskComplement[1], static_cast<uint16_t>(~0xAA));
    // Colour-code rows: the repeat plane's three codes, one sub-row while switching keeps the table.
    EXPECT_EQ(job_->e.colourCodeWidth, 3);
    EXPECT_EQ(job_->e.monoCodeWidth, 2);
    EXPECT_EQ(job_->e.dotSwitch->feedSteps, 2);
}

TEST_F(JobETest, WorkSizeOfAHeadWithoutOptionalBlocks) {
    ASSERT_EQ(Start(TestPrinterE()), kQomaOk);
    const QomaPageBlock& page = job_->page;
    const int64_t oneSetOfShiftTables = int64_t{page.inputBytesPerOutputByte} * 1 * 512;
    EXPECT_EQ(Job_WorkSize(job_), (page.inputBytesPerOutputByte + 1) * int64_t{page.bandBytesPerRow} +
                                      oneSetOfShiftTables + page.planeCount * 1 +
                                      static_cast<int64_t>(sizeof(QomaJob)));
    End();
    int32_t sizes[3] = {};
    ASSERT_EQ(Qoma_GetMemorySizeOf(kQomaGenerationE, &args_.mode, &args_.geometry, &args_.options, sizes,
                                   &client_.callbacks),
              kQomaOk);
    EXPECT_GT(sizes[1], oneSetOfShiftTables);
}

}  // namespace

namespace {

const uint8_t kInks[] = {1, 2, 3, 4};

// The full printer without its closing section, which would need a run-in to plan.
TestPrinterE PlannablePrinter() {
    TestPrinterE printer = FullPrinterE();
    printer.weave.entries[0].sections.resize(1);
    return printer;
}

// Generation E reports the row before the tail's first pass when the run-in part is empty and the
// entry's second report flag is set (generation D: that pass's row, 991, raised to 992).
TEST_F(JobETest, GetValueReportsTheRowBeforeTheTail) {
    TestPrinterE printer;
    printer.model.nozzlesPerPlane = 5;
    SvWeaveEntry& entry = printer.weave.entries[0];
    entry.pitch = 2;
    entry.secondReportFlag = 1;
    entry.sections = {Section(0, 0, 1, {1}, {{0, 5}}), Section(1, 5, -10, {5}, {{0, 5}}),
                      Section(5, 5, -1, {5}, {{0, 5}}), Section(2, -9, -1, {1}, {{0, 5}})};
    ASSERT_EQ(Start(printer), kQomaOk);
    ASSERT_EQ(QOMA_StartPage(job_, 0, kInks), kQomaOk);
    QomaValue value{};
    ASSERT_EQ(QOMA_GetValue(job_, 1, &value), kQomaOk);
    EXPECT_EQ(value.first, 990);
    EXPECT_EQ(value.third, 6);
    QOMA_AbortJob(job_);
    job_ = nullptr;
}

// The page start fills the features from the page's planes: the repeat plane, the colour-code rows,
// the monochrome codes and each density plane's offsets.
TEST_F(JobETest, PageStartFillsTheFeatures) {
    ASSERT_EQ(Start(PlannablePrinter()), kQomaOk);
    ASSERT_EQ(QOMA_StartPage(job_, 0, kInks), kQomaOk);
    EXPECT_EQ(*job_->e.repeatPlane, 3);  // ink 4 has colour code 4
    const int32_t width = job_->e.colourCodeWidth;
    EXPECT_EQ(job_->e.colourCodes[3 * width], 4);
    EXPECT_EQ(job_->e.colourCodes[3 * width + 2], 6);
    EXPECT_EQ(job_->e.monoCodes[0], 0);
    EXPECT_EQ(job_->e.monoCodes[1], 8);
    EXPECT_TRUE(job_->e.density[1].active);  // colour code 1 is the density block's first code
    EXPECT_FALSE(job_->e.density[0].active);
    EXPECT_EQ(job_->switchState, 1);
    EXPECT_EQ(job_->blackPlane, 0);
    QOMA_AbortJob(job_);
    job_ = nullptr;
}

// A density split whose upper threshold asks for more nozzle groups than a plane has offsets is refused
// at page start, and the job ends with nothing left.
TEST_F(JobETest, DensityPastThePlaneOffsetsFailsThePage) {
    TestPrinterE printer = PlannablePrinter();
    printer.weave.densityUpper = 180 * 3 * 100;  // three groups of 180 nozzles; K = 2
    ASSERT_EQ(Start(printer), kQomaOk);
    EXPECT_EQ(QOMA_StartPage(job_, 0, kInks), kQomaDensityWithoutOffsets);
    EXPECT_EQ(QOMA_StartPage(job_, 0, kInks), kQomaStartPageState);
}

// With the tail check and blank skipping, the closing start row comes from the plan end less the head's
// tail span when that is earlier.
TEST_F(JobETest, TailCheckMovesTheClosingStartToThePlanEnd) {
    TestPrinterE printer;
    for (SvVariant& variant : printer.weave.variants) {
        variant.blankSkip = 1;
        variant.tailCheck = 1;
        variant.closingOverride = 10;
    }
    ASSERT_EQ(Start(printer), kQomaOk);
    ASSERT_EQ(QOMA_StartPage(job_, 0, kInks), kQomaOk);
    EXPECT_TRUE(job_->closingKnown);
    EXPECT_EQ(PassPlan_PlanEnd(job_->planner), 1000 + 10);
    EXPECT_EQ(job_->closingStart, 1000 + 10 - 180 - 1);
    EXPECT_EQ(job_->e.blankSkipStartRow, 0);
    QOMA_AbortJob(job_);
    job_ = nullptr;
}

}  // namespace
