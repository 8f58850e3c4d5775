/*
 * Runs print jobs through the public QOMA calls against a test client that counts the blocks and
 * resources it has handed out. The fixture installs a test printer's resources, starts a job from
 * shared arguments and feeds it line blocks; tests change the printer or the arguments before the
 * start and compare result codes. The order under test is start job, start page, draw, end page,
 * end job, with abort as the short way out of an open page. Besides the codes, the tests check
 * ownership: a failed start, a refused page or an ended job must leave no live blocks.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "rasterconv/qoma.h"
#include "sv_fixture.h"

namespace {

// Ink numbers by plane, one for each of the four planes.
const uint8_t kInks[] = {1, 2, 3, 4};

// Holds the client, printer and arguments that one job needs. A test that ends its job and starts
// no other must set job_ to null, because the end calls take the handle by value and TearDown
// would otherwise end the freed job again.
class JobTest : public testing::Test {
protected:
    void SetUp() override { printer_.Install(client_); }
    void TearDown() override {
        if (job_ != nullptr) {
            // The result is ignored on purpose: without an open page this returns a state code,
            // but an open or failed page has to be ended before QOMA_EndJob will free the job.
            QOMA_EndPage(job_);
            QOMA_EndJob(job_);
        }
        EXPECT_EQ(client_.LiveBlocks(), 0u);
        EXPECT_EQ(client_.LiveResources(), 0);
    }

    // Changes to printer_ reach the job only after another Install, while changes to args_ take
    // effect directly.
    int32_t Start() {
        return QOMA_StartJob(&job_, &args_.mode, &args_.geometry, &args_.options, &args_.headSize,
                             &client_.callbacks);
    }
    // Draws one or two lines that share a buffer with a single non-zero byte. Buffer and pointer
    // array are members, so they stay valid after the call returns. The pointer array has two
    // elements, which limits count to 2.
    int32_t Draw(int32_t firstRow, int16_t count = 1) {
        row_.assign(static_cast<size_t>(args_.geometry.bytesPerRow * args_.geometry.planeCount), 0);
        row_[3] = 0x40;
        lines_[0] = lines_[1] = row_.data();
        const QomaLineBlock block{lines_, args_.geometry.bytesPerRow, count, firstRow};
        return QOMA_DrawData(job_, &block);
    }

    TestClient client_;
    TestPrinter printer_;
    TestJobArguments args_;
    QomaJob* job_ = nullptr;
    std::vector<uint8_t> row_;
    const uint8_t* lines_[2] = {};
};

TEST_F(JobTest, StartJobChecksItsArguments) {
    struct Case {
        std::string name;
        std::function<void(TestJobArguments&, QomaCallbacks&)> change;
        int32_t code;
    };
    std::vector<Case> cases = {
        {"plane count 17", [](auto& a, auto&) { a.geometry.planeCount = 17; }, kQomaBadArgument},
        {"plane count 0", [](auto& a, auto&) { a.geometry.planeCount = 0; }, kQomaBadArgument},
        {"variant 5", [](auto& a, auto&) { a.mode.variant = 5; }, kQomaBadArgument},
        {"no bytes per row", [](auto& a, auto&) { a.geometry.bytesPerRow = 0; }, kQomaBadArgument},
        {"no page rows", [](auto& a, auto&) { a.geometry.pageRows = 0; }, kQomaBadArgument},
        {"correction 128", [](auto& a, auto&) { a.options.correction = 128; }, kQomaBadArgument},
        {"per-plane byte 17", [](auto& a, auto&) { a.perPlane[3] = 17; }, kQomaBadPlaneByte},
        {"per-plane byte -16", [](auto& a, auto&) { a.perPlane[3] = -16; }, kQomaOk},
        {"no Log or WriteContext", [](auto&, auto& c) { c.Log = nullptr, c.WriteContext = nullptr; },
         kQomaOk},
        // The client's LoadResource finds nothing without its context.
        {"no ResourceContext", [](auto&, auto& c) { c.ResourceContext = nullptr; },
         kQomaModelDefinitionNotLoadable},
        {"mode not listed", [](auto& a, auto&) { a.mode.modeNumber = 0x102; }, kQomaModeNotListed},
    };
    // The callback structure is indexed here as an array of pointers, so these numbers follow its
    // member order. Reordering or inserting members changes which callback a case removes.
    for (int entry : {0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 12}) {
        cases.push_back({"callback " + std::to_string(entry) + " missing",
                         [entry](auto&, QomaCallbacks& c) { reinterpret_cast<void**>(&c)[entry] = nullptr; },
                         kQomaMissingCallback});
    }
    for (const Case& c : cases) {
        // Fresh arguments and a copy of the callbacks keep one case's change from leaking into the
        // next.
        TestJobArguments args;
        QomaCallbacks callbacks = client_.callbacks;
        c.change(args, callbacks);
        QomaJob* job = nullptr;
        EXPECT_EQ(QOMA_StartJob(&job, &args.mode, &args.geometry, &args.options, &args.headSize, &callbacks),
                  c.code)
            << c.name;
        // The handle is set exactly when the start succeeds, and QOMA_EndJob accepts null, so the
        // line below needs no branch.
        EXPECT_EQ(job == nullptr, c.code != kQomaOk) << c.name;
        QOMA_EndJob(job);
        EXPECT_EQ(client_.LiveBlocks(), 0u) << c.name;
    }
    EXPECT_EQ(QOMA_StartJob(&job_, &args_.mode, &args_.geometry, &args_.options, &args_.headSize, nullptr),
              kQomaNoCallbacks);
    EXPECT_EQ(QOMA_StartJob(&job_, &args_.mode, nullptr, &args_.options, &args_.headSize, &client_.callbacks),
              kQomaNullArgument);
}

TEST_F(JobTest, StartJobWritesTheHeadSize) {
    ASSERT_EQ(Start(), kQomaOk);
    EXPECT_EQ(args_.headSize.top, 360);
    EXPECT_EQ(args_.headSize.bottom, 720);
}

TEST_F(JobTest, RingLowerThanTheHeadSpanIsRefused) {
    // One row short of the head's span of 180.
    for (SvVariant& variant : printer_.weave.variants) variant.ringHeight = 179;
    printer_.Install(client_);
    EXPECT_EQ(Start(), kQomaBadWeave);
    // A weave entry whose nozzles reach further than the head's span needs that many rows.
    TestPrinter wide;
    wide.weave.entries[0].sections = {MainSection({200}, {{0, 200}})};
    wide.Install(client_);
    EXPECT_EQ(Start(), kQomaBadWeave);
    // Unless the caller asks for a ring of the head's span instead of the tail check.
    printer_.weave.variants[2].tailCheck = 1;
    // This brings back the ring height of 179 that was refused above, so the start now passes with
    // the ring still too low in the resource.
    printer_.Install(client_);
    args_.options.flags = 2;
    EXPECT_EQ(Start(), kQomaOk);
}

TEST_F(JobTest, CycleMaskNeedsACycleSection) {
    printer_.weave.maskKind = 3;
    printer_.Install(client_);
    EXPECT_EQ(Start(), kQomaNoCycleSection);
}

TEST_F(JobTest, PageStates) {
    ASSERT_EQ(Start(), kQomaOk);
    EXPECT_EQ(QOMA_EndPage(job_), kQomaEndPageState);
    ASSERT_EQ(QOMA_StartPage(job_, 0, kInks), kQomaOk);
    // A call in the wrong state is refused without failing the page, unlike a refused line block;
    // the draw below succeeds.
    EXPECT_EQ(QOMA_StartPage(job_, 0, kInks), kQomaStartPageState);
    ASSERT_EQ(Draw(10, 2), kQomaOk);  // the page is still open
    QOMA_EndJob(job_);                // frees nothing while the page is open
    EXPECT_GT(client_.LiveBlocks(), 0u);
    EXPECT_EQ(QOMA_EndPage(job_), kQomaOk);
    EXPECT_EQ(QOMA_StartPage(job_, 0, kInks), kQomaOk);
    EXPECT_EQ(QOMA_EndPage(job_), kQomaOk);
}

TEST_F(JobTest, RowsGoingBackFailThePage) {
    ASSERT_EQ(Start(), kQomaOk);
    ASSERT_EQ(QOMA_StartPage(job_, 0, kInks), kQomaOk);
    ASSERT_EQ(Draw(10), kQomaOk);
    EXPECT_EQ(Draw(9), kQomaBadLineBlock);
    // Row 11 would be in order after row 10, but the page has already failed, so the state code
    // comes back instead of the line block code.
    EXPECT_EQ(Draw(11), kQomaDrawDataState);
    QOMA_EndJob(job_);  // state 3: the page must be ended first
    EXPECT_GT(client_.LiveBlocks(), 0u);
    EXPECT_EQ(QOMA_EndPage(job_), kQomaOk);
    // The job failed: it can only be freed.
    EXPECT_EQ(QOMA_StartPage(job_, 0, kInks), kQomaStartPageState);
    EXPECT_EQ(QOMA_EndPage(job_), kQomaEndPageState);
    // Abort does not free a job that has already failed and whose page has ended; QOMA_EndJob
    // below does.
    QOMA_AbortJob(job_);
    EXPECT_GT(client_.LiveBlocks(), 0u);
    QOMA_EndJob(job_);
    job_ = nullptr;
}

TEST_F(JobTest, LineBlockChecks) {
    struct Case {
        const char* name;
        int32_t variant;
        int16_t count;
        int32_t firstRow;
        bool nullLines;
        int32_t code;
    };
    const Case cases[] = {
        {"three lines", 2, 3, 0, false, kQomaBadLineBlock},
        {"no lines", 2, 0, 0, false, kQomaBadLineBlock},
        {"null line array", 2, 1, 0, true, kQomaBadLineBlock},
        {"after the last page row", 2, 1, 1000, false, kQomaBadLineBlock},
        {"growing page takes rows past the end", 3, 1, 1000, false, kQomaOk},
    };
    for (const Case& c : cases) {
        args_.mode.variant = c.variant;
        ASSERT_EQ(Start(), kQomaOk) << c.name;
        ASSERT_EQ(QOMA_StartPage(job_, 0, kInks), kQomaOk) << c.name;
        // Takes rows 998 and 999, the last of the 1000-row page, so row 1000 in the cases above is
        // the first one past the end.
        ASSERT_EQ(Draw(998, 2), kQomaOk) << c.name;
        row_.assign(static_cast<size_t>(4 * args_.geometry.bytesPerRow), 0);
        // Set again because assign may have moved the buffer.
        lines_[0] = lines_[1] = row_.data();
        const QomaLineBlock block{c.nullLines ? nullptr : lines_, args_.geometry.bytesPerRow, c.count,
                                  c.firstRow};
        EXPECT_EQ(QOMA_DrawData(job_, &block), c.code) << c.name;
        // A refused block fails the page: nothing more is taken before it ends.
        if (c.code != kQomaOk) {
            // The state is checked before the row, so even a row past the end gets the state code.
            EXPECT_EQ(Draw(1000), kQomaDrawDataState) << c.name;
        }
        EXPECT_EQ(QOMA_EndPage(job_), kQomaOk) << c.name;
        QOMA_EndJob(job_);
        job_ = nullptr;
    }
    ASSERT_EQ(Start(), kQomaOk);
    ASSERT_EQ(QOMA_StartPage(job_, 0, kInks), kQomaOk);
    EXPECT_EQ(QOMA_DrawData(job_, nullptr), kQomaNullLineBlock);
}

TEST_F(JobTest, NullHandlesAndStartPageArguments) {
    EXPECT_EQ(QOMA_StartPage(nullptr, 0, kInks), kQomaStartPageNoJob);
    EXPECT_EQ(QOMA_EndPage(nullptr), kQomaEndPageNoJob);
    EXPECT_EQ(QOMA_DrawData(nullptr, nullptr), kQomaDrawDataNoJob);
    QomaValue value{};
    EXPECT_EQ(QOMA_GetValue(nullptr, 0, &value), kQomaBadValueRequest);
    QOMA_EndJob(nullptr);
    QOMA_AbortJob(nullptr);

    ASSERT_EQ(Start(), kQomaOk);
    EXPECT_EQ(QOMA_StartPage(job_, -1, kInks), kQomaBadPageArgument);
    // A refused page start opens no page, so the job can be freed without QOMA_EndPage.
    QOMA_EndJob(job_);
    ASSERT_EQ(Start(), kQomaOk);
    const uint8_t unknown[] = {1, 2, 9, 4};
    EXPECT_EQ(QOMA_StartPage(job_, 0, unknown), kQomaUnknownInk);
}

TEST_F(JobTest, AbortEndsAnOpenPageAndFreesTheJob) {
    ASSERT_EQ(Start(), kQomaOk);
    ASSERT_EQ(QOMA_StartPage(job_, 0, kInks), kQomaOk);
    ASSERT_EQ(Draw(0), kQomaOk);
    QOMA_AbortJob(job_);
    job_ = nullptr;
    EXPECT_EQ(client_.LiveBlocks(), 0u);
}

TEST_F(JobTest, GetValueReportsTheFirstSlot) {
    // Index 2 holds the only non-zero row, so reading 17 back shows which element the job picked.
    printer_.weave.firstPrintableRow = {0, 0, 17, 0, 0};
    // A slot of 0 counts as present, since 0 is a valid index, and -1 means none; the last element
    // therefore gives hasFourthSlot 1.
    printer_.weave.slots[2] = {0, -1, -1, 0};
    printer_.Install(client_);
    ASSERT_EQ(Start(), kQomaOk);
    QomaValue value{};
    EXPECT_EQ(QOMA_GetValue(job_, 2, &value), kQomaBadValueRequest);
    // Kind 1 needs an open page, while kind 0 is answered as soon as the job has started.
    EXPECT_EQ(QOMA_GetValue(job_, 1, &value), kQomaGetValueState);
    ASSERT_EQ(QOMA_GetValue(job_, 0, &value), kQomaOk);
    EXPECT_EQ(value.second, 17);
    EXPECT_EQ(value.hasStartSection, 0);
    EXPECT_EQ(value.hasFourthSlot, 1);
    EXPECT_EQ(value.hasClosingSection, 1);
    ASSERT_EQ(QOMA_StartPage(job_, 0, kInks), kQomaOk);
    EXPECT_EQ(QOMA_GetValue(job_, 1, &value), kQomaOk);
}

// Kind 1 on a plan with start, main and closing parts (2, 198 and 1 passes over rows 0 to 999): the
// head row where the tail begins and the feed into it.
TEST_F(JobTest, GetValueReportsTheTail) {
    auto section = [](int16_t kind, int32_t first, int32_t last, int16_t feed) {
        SvSection s = MainSection({feed}, {{0, 5}});
        s.kind = kind;
        s.first = first;
        s.last = last;
        return s;
    };
    printer_.model.nozzlesPerPlane = 5;
    SvWeaveEntry& entry = printer_.weave.entries[0];
    entry.pitch = 2;
    // Negative bounds count back from the 1000 page rows: -10 is row 990 and -9 is row 991. The
    // main part runs from 5 to 990 in steps of 5, which is (990 - 5) / 5 + 1 = 198 passes, and the
    // closing pass follows at 991.
    entry.sections = {section(0, 0, 1, 1), section(1, 5, -10, 5), section(5, 5, -1, 5),
                      section(2, -9, -1, 1)};
    struct Case {
        uint8_t secondReportFlag;
        int32_t first;
        int32_t third;
    };
    // Without the second flag the tail begins at the last main pass (990); with it at the closing
    // pass (991, raised to even), fed by the main feed of 5 plus the step of 1 between them.
    for (const Case& c : {Case{0, 990, 0}, Case{1, 992, 6}}) {
        entry.secondReportFlag = c.secondReportFlag;
        printer_.Install(client_);
        ASSERT_EQ(Start(), kQomaOk);
        ASSERT_EQ(QOMA_StartPage(job_, 0, kInks), kQomaOk);
        QomaValue value{};
        ASSERT_EQ(QOMA_GetValue(job_, 1, &value), kQomaOk);
        EXPECT_EQ(value.first, c.first);
        EXPECT_EQ(value.third, c.third);
        EXPECT_EQ(QOMA_EndPage(job_), kQomaOk);
        QOMA_EndJob(job_);
        job_ = nullptr;
    }
}

TEST_F(JobTest, MemorySizes) {
    args_.geometry.planeCount = 8;
    args_.geometry.bytesPerRow = 94;  // band bytes per row 100
    int32_t sizes[3] = {};
    ASSERT_EQ(QOMA_GetMemorySize(&args_.mode, &args_.geometry, &args_.options, sizes, &client_.callbacks),
              kQomaOk);
    EXPECT_EQ(sizes[2], 196608);
    // Eight planes of 98-byte rows, 180 rows high, make 141120 bytes.
    EXPECT_EQ(sizes[0], 8 * 98 * 180);
    EXPECT_GT(sizes[1], 0);
    EXPECT_EQ(client_.LiveBlocks(), 0u);

    const int callsBefore = client_.allocCalls;
    EXPECT_EQ(QOMA_GetMemorySize(&args_.mode, &args_.geometry, &args_.options, nullptr, &client_.callbacks),
              kQomaNullSizes);
    // The missing output array is noticed before anything is allocated.
    EXPECT_EQ(client_.allocCalls, callsBefore);
    args_.mode.modeNumber = 0x55;
    EXPECT_EQ(QOMA_GetMemorySize(&args_.mode, &args_.geometry, &args_.options, sizes, &client_.callbacks),
              kQomaModeNotListed);
    EXPECT_EQ(client_.LiveBlocks(), 0u);
}

TEST_F(JobTest, EveryFailedAllocationOfStartJobLeavesNothing) {
    // Fails allocation 0, then 1, and so on, until a start gets through. With N allocations,
    // failAt 0 to N - 1 must fail and failAt N succeeds, so no count has to be kept here when the
    // start gains a step.
    for (int failAt = 0;; ++failAt) {
        // The client's count runs on across starts, and failAllocAt is compared with it.
        client_.allocCalls = 0;
        client_.failAllocAt = failAt;
        const int32_t code = Start();
        if (code == kQomaOk) break;
        EXPECT_EQ(job_, nullptr);
        EXPECT_EQ(client_.LiveBlocks(), 0u) << failAt;
        EXPECT_EQ(client_.LiveResources(), 0) << failAt;
    }
    // The successful start made exactly failAt allocations, so without this reset the next one,
    // during the page, would be the one to fail.
    client_.failAllocAt = -1;
    ASSERT_EQ(QOMA_StartPage(job_, 0, kInks), kQomaOk);
    ASSERT_EQ(Draw(0), kQomaOk);
    ASSERT_EQ(QOMA_EndPage(job_), kQomaOk);
    QOMA_EndJob(job_);
    job_ = nullptr;
    EXPECT_EQ(client_.LiveBlocks(), 0u);
}

}  // namespace
