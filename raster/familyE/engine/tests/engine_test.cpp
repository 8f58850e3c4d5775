// The top layer: argument checks, the open on a small resource set, and what the handle owns.

#include <gtest/gtest.h>

#include "colour_blocks.h"
#include "dot_blocks.h"
#include "fe_engine/engine.h"
#include "fe_engine/pipeline_b.h"
#include "fe_engine/status.h"
#include "fe_test_support.h"
#include "screen_blocks.h"
#include "select_blocks.h"

namespace familye {
namespace {

// Builds a job and five resource files that agree with each other, so that Open succeeds unchanged
// and a test breaks only the part it is about. A test that puts a fake value in handle_ must set
// it back to null before it ends, because TearDown closes whatever handle_ holds.
class EngineOpenTest : public ::testing::Test {
protected:
    void SetUp() override {
        MemInit();
        SetResourcePattern(folder_.path().c_str(), "Brnt%03d.bin");
        colour_.cmSubType = 3;    // print-mode id
        colour_.mediaKind = 11;   // print-mode value: "Super"
        colour_.intent = 4;       // print-mode type
        halftone_.mode = 1;       // "HT1"
        halftone_.inputKind = 9;  // ink values in, one byte an ink
        halftone_.inkSetType = 9;
        halftone_.lineCapacity = 64;
        halftone_.hRes = 720;
        halftone_.vRes = 720;
        halftone_.outputBits = 2;
        // params_ holds pointers to the fixture's own records, so editing colour_ or halftone_
        // changes what the next Open sees without rebuilding it.
        params_ = ::EngineParams{0, &colour_, 0, nullptr, 0, &halftone_, 0, 0, &token_};
        // File 0 is the selection table. Its row names resource 12, so the colour resource is
        // written under that number, and the job's modes must match the row for the open to find
        // it.
        Write(0, test::Table("500", test::kHeader, test::Row("12", "-1", "Super", "Gloss")));
        Write(12,
              test::ColourResource({test::Encd(0, 1), test::Clut(8, {0, 255}, std::vector<uint8_t>(64, 9))}));
        Write(300, test::DotV3(3));
        Write(400, test::ThresholdMatrix(1, 8, 4, 4, 2));
        Write(410, test::OffsetsResource(std::vector<std::vector<int>>(8, {1, 2, 0, 0, 0, 0})));
    }
    void TearDown() override {
        // The handle goes first, since the live count must be 0 before the manager is shut down.
        // Null is accepted here, which covers tests whose opens all fail.
        EngineClose(handle_);
        EXPECT_EQ(MemLiveCount(), 0);
        MemTerm();
    }
    void Write(int32_t number, const std::vector<uint8_t>& bytes) {
        Write(number, std::string(bytes.begin(), bytes.end()));
    }
    void Write(int32_t number, const std::string& bytes) {
        char name[32];
        std::snprintf(name, sizeof name, "Brnt%03d.bin", number);
        folder_.Write(name, bytes);
    }
    int32_t Open() { return EngineOpen(&handle_, kEngineVersion, &params_); }

    platform::test_support::TempFolder folder_{"fe_engine_open"};
    int token_ = 0;
    CmParam colour_{};
    HalftoneParam halftone_{};
    ::EngineParams params_{};
    EngineHandle* handle_ = nullptr;
};

TEST_F(EngineOpenTest, ArgumentChecks) {
    // A non-null value that the test only compares and never follows: if a refused open wrote to
    // the out pointer, even a null, the comparison would show it.
    auto* marker = reinterpret_cast<EngineHandle*>(&token_);
    handle_ = marker;
    EXPECT_EQ(EngineOpen(&handle_, 2, &params_), kFeBadVersion);
    EXPECT_EQ(handle_, marker);
    EXPECT_EQ(EngineOpen(static_cast<EngineHandle**>(nullptr), 1, &params_), kFeNoOutPointer);
    EXPECT_EQ(EngineOpen(&handle_, 1, nullptr), kFeBadParams);
    EXPECT_EQ(handle_, marker);
    // Differs from colour_ only in intent, 3 against 4, so the last case is refused because the
    // two records disagree.
    CmParam other = colour_;
    other.intent = 3;
    struct Case {
        const char* what;
        ::EngineParams params;
    } cases[] = {
        {"kind 2", {2, &colour_, 0, nullptr, 0, &halftone_, 0, 0, &token_}},
        {"no colour record", {0, nullptr, 0, nullptr, 0, &halftone_, 0, 0, &token_}},
        {"no halftone record", {0, &colour_, 0, nullptr, 0, nullptr, 0, 0, &token_}},
        {"kind 1 without a second record", {1, &colour_, 0, nullptr, 0, &halftone_, 0, 0, &token_}},
        {"two types", {1, &colour_, 0, &other, 0, &halftone_, 0, 0, &token_}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EngineOpen(&handle_, 1, &c.params), kFeBadParams) << c.what;
        EXPECT_EQ(handle_, marker) << c.what;
    }
    // Without this, TearDown would pass the marker to EngineClose, which would treat token_ as an
    // engine.
    handle_ = nullptr;
    EXPECT_EQ(EngineBand(static_cast<EngineHandle*>(nullptr), nullptr, nullptr, 0, 0, 0, 0, 1, 0, 0, 0),
              kFeNoBandHandle);
    EXPECT_EQ(EngineResetPage(static_cast<EngineHandle*>(nullptr)), kFeNoResetHandle);
    EngineClose(static_cast<EngineHandle*>(nullptr));
}

TEST_F(EngineOpenTest, OpensOnTheSelectedRowsResources) {
    ASSERT_EQ(Open(), kFeOk);
    ASSERT_NE(handle_, nullptr);
    // The pipeline is cast by hand below, and only pipelineA being 0 makes PipelineBObject the
    // right type.
    EXPECT_EQ(handle_->pipelineA, 0);
    const PipelineB* pipeline = static_cast<const PipelineBObject*>(handle_->pipeline)->pipeline;
    // Ink set 9 with the row's ink value 6: eight planes, the direct packers.
    EXPECT_EQ(pipeline->cells->planes, 8);
    EXPECT_EQ(pipeline->kernels->cells, &CellPackDirect);
    EXPECT_EQ(pipeline->screen->curves->dots->tables[0].sizeCount, 3);
    EXPECT_EQ(pipeline->screen->screen->offsets[0][0], 4);
    EXPECT_EQ(EngineResetPage(handle_), kFeOk);
    EXPECT_EQ(EngineBand(handle_, nullptr, nullptr, 0, 0, 8, 0, 1, 0, 0, 0), kFeBadBand);
}

// Runs several failing opens on one fixture, from the parameter checks through row selection to
// the reading of resources. The record changes are undone as the test goes along, but the broken
// file 300 is not, so that case comes last.
TEST_F(EngineOpenTest, FailuresLeaveNothingAllocated) {
    colour_.intent = 7;  // pipeline A without its tone-adjustment input
    colour_.cmKind = 1;  // mode flag 1: the row of derived type 4
    EXPECT_EQ(Open(), kFeBadParams);
    EXPECT_EQ(MemLiveCount(), 0);
    // With the adjustment record supplied, the same job passes the parameter check and gets as far
    // as the row's resource, so the status changes.
    CmAdjustParam adjustment{};
    colour_.adjustment = &adjustment;
    EXPECT_EQ(Open(), kFeBadTagData);  // the row's resource is pipeline B's, not an ink table
    colour_.adjustment = nullptr;
    EXPECT_EQ(handle_, nullptr);
    EXPECT_EQ(MemLiveCount(), 0);
    colour_.intent = 4;
    colour_.cmKind = 0;
    halftone_.inkSetType = 29;
    EXPECT_EQ(Open(), kFeBadParams);
    halftone_.inkSetType = 9;
    halftone_.hRes = 360;
    EXPECT_EQ(Open(), kFeNoMatch);
    halftone_.hRes = 720;
    Write(300, std::string("not a dot table"));
    EXPECT_EQ(Open(), kFeBadDotTable);
    EXPECT_EQ(MemLiveCount(), 0);
}

// The cases work by contrast: with ink set 0 and type 3, mode flag 1 gives 4 and flag 0 gives 0.
// With flag 0 and ink set 9, type 2 also gives 4, while type 7 comes through unchanged.
TEST(SelectKey, DerivedType) {
    struct Case {
        int32_t modeFlag, inkSet, type, derived;
    } cases[] = {{1, 0, 3, 4}, {4, 9, 3, 0}, {0, 0, 3, 0}, {0, 9, 2, 4}, {0, 9, 7, 7}};
    for (const Case& c : cases) {
        CmParam colour{};
        HalftoneParam halftone{};
        colour.cmKind = c.modeFlag;
        colour.intent = c.type;
        halftone.inkSetType = c.inkSet;
        EXPECT_EQ(DerivedType(colour, halftone), c.derived) << c.modeFlag << " " << c.inkSet << " " << c.type;
    }
}

}  // namespace
}  // namespace familye

namespace familye {
namespace {

// The print modes of the shipped resource set: print-mode id, resolution and bits per dot.
struct ShippedMode {
    int32_t id, hRes, vRes, bits;
};

// Opens the shipped resources instead of files made by the fixture, so it also catches a selection
// row or resource that no longer fits a mode.
TEST(ShippedResources, EveryPrintModeOpensAndClosesClean) {
    const ShippedMode modes[] = {
        {1, 720, 720, 2}, {2, 1440, 720, 2}, {3, 720, 1440, 2}, {4, 1440, 1440, 2}, {5, 2880, 1440, 1}};
    SetResourcePattern(FAMILYE_RESOURCES, "Brnt%03d.bin");
    int token = 0;
    for (const ShippedMode& mode : modes) {
        SCOPED_TRACE(mode.id);
        // The manager is started and ended once per mode, so the live count checked at the end of
        // a pass belongs to that mode alone.
        MemInit();
        CmParam colour{};
        colour.cmSubType = mode.id;
        colour.mediaKind = 0;  // "Photo"
        colour.intent = 1;     // "Color", pipeline B
        HalftoneParam halftone{};
        halftone.mode = 3;  // "Screen"
        halftone.inputKind = 9;
        halftone.inkSetType = 9;
        halftone.lineCapacity = 64;
        halftone.hRes = mode.hRes;
        halftone.vRes = mode.vRes;
        halftone.outputBits = mode.bits;
        const ::EngineParams params{0, &colour, 0, nullptr, 0, &halftone, 0, 0, &token};
        EngineHandle* handle = nullptr;
        ASSERT_EQ(EngineOpen(&handle, kEngineVersion, &params), kFeOk);
        const PipelineB* pipeline = static_cast<const PipelineBObject*>(handle->pipeline)->pipeline;
        EXPECT_EQ(pipeline->cells->planes, 8);
        // The sizes follow from the bits, with one code kept for no dot: 1 bit leaves one size and
        // 2 bits leave three.
        EXPECT_EQ(pipeline->screen->curves->dots->tables[0].sizeCount, mode.bits == 1 ? 1 : 3);
        EngineClose(handle);
        EXPECT_EQ(MemLiveCount(), 0);
        MemTerm();
    }
}

}  // namespace
}  // namespace familye
