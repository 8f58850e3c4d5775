// Family B's method-2 object and band drivers: creation and its plan, completion, the band check,
// the 16-bit input rows, and what the drivers hand to recording kernels.

#include "familyB/ht2_object.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/mem.h"
#include "engine/status.h"
#include "familyB/ht2_drivers.h"
#include "familyB/ht2_kernels.h"
#include "ht2_test_blocks.h"

namespace {

using familyB::Ht2Object;
using ht2_test::Bytes;

// One kernel call as the driver made it. The selector is not part of the call, so it is read from
// the object at call time. levels and input are kept as bare addresses and compared with the
// object's own tables and rows, so a record is only useful while that object lives.
struct KernelRecord {
    int32_t plane;
    int32_t selector;
    const void* levels;
    int32_t tableSet;
    int32_t firstDot;
    uint32_t startWords[2];
    const int32_t* input;
};
// Global because the kernel table holds plain functions, which cannot capture a fixture. It grows
// with every band, so a test that counts records per band has to clear it first.
std::vector<KernelRecord> gRecords;

// Stands in for every kernel and writes no dots. Whatever changes in the output while it is
// installed was therefore written by the driver itself.
void RecordingKernel(const familyB::Ht2KernelCall& call) {
    gRecords.push_back({call.plane,
                        call.object->inkKernel[call.plane],
                        call.levels,
                        call.tableSet,
                        call.firstDot,
                        {call.startWords[0], call.startWords[1]},
                        call.input});
}

// Overwrites the whole global table and keeps no copy of it. SetUp calls this before each test of
// the fixture, so a test may install the real kernels without affecting the next one.
void InstallRecordingKernels() {
    for (auto& set : familyB::gHt2Kernels.kernels) {
        for (auto& path : set) {
            for (auto& kernel : path) kernel = RecordingKernel;
        }
    }
}

class FamilyBHt2ObjectTest : public testing::Test {
protected:
    void SetUp() override {
        MemInit();
        output_ = std::make_unique<familyB::CmIcOutput>();
        output_->columns = 10;
        output_->rows = 256;
        output_->kvdId = 600;
        // With -1 for the dither the plan falls back on a number chosen by the resolution ratio,
        // 701 for equal resolutions. With -1 for the phases the plan gets no phase entry.
        output_->ditherId = -1;
        output_->phaseId = -1;
        // Every column gets the same straight ramp: row 0 holds 0, row 128 holds 32768 and row 255
        // holds 65280.
        for (int32_t r = 0; r < 256; ++r) {
            for (int32_t c = 0; c < 10; ++c) output_->levels[r][c] = static_cast<uint16_t>(r * 256);
        }
        // A straight 12-bit ramp for each curve, ending at 255 x 16 = 4080.
        for (auto& curve : output_->inkCurves12) {
            for (int32_t i = 0; i < 256; ++i) curve[i] = static_cast<uint16_t>(i * 16);
        }
        param_.mode = 1;
        param_.inputKind = 1;  // three-byte pixels: the grey path
        param_.inkSetType = 16;
        param_.hRes = param_.vRes = 720;
        param_.outputBits = 2;
        // The band check measures widths against this: 100 columns pass and 129 are refused.
        param_.lineCapacity = 128;
        InstallRecordingKernels();
        gRecords.clear();
    }
    // Runs after each test, also after one that has already set object_ to null, so Ht2Delete must
    // answer kHtOk for null too. The live count of 0 then shows that creation, loading and
    // deletion left no block behind. A test that deletes the object itself must null object_, or
    // it would be deleted twice.
    void TearDown() override {
        EXPECT_EQ(familyB::Ht2Delete(object_), kHtOk);
        EXPECT_EQ(MemLiveCount(), 0);
    }
    // first and outputs end with this call while the object lives on; param_ and output_ belong to
    // the fixture and outlast it. The second output is null, so only the first one supplies the
    // tables and settings.
    int32_t Create(int32_t* next) {
        CmOutput first{kCmEngineTextConfigured, output_.get()};
        const CmOutput* const outputs[2] = {&first, nullptr};
        return familyB::Ht2New(&param_, outputs, 0, next, &object_);
    }
    // Creation, the level table and the dither matrix.
    void Ready() {
        // next carries the id of the resource the object wants next: 600 is kvdId, 701 the default
        // dither for equal resolutions, and kNoResource says that the object is complete. Blocks
        // must be given in that order, and a band is accepted only after the last one.
        int32_t next = 0;
        ASSERT_EQ(Create(&next), kHtOk);
        ASSERT_EQ(next, 600);
        const Bytes levels = ht2_test::LevelsSubFormat3();
        ASSERT_EQ(familyB::Ht2SetResource(object_, levels.data(), levels.size(), &next), kHtOk);
        ASSERT_EQ(next, 701);
        const Bytes dither = ht2_test::Dither(8, 8);
        ASSERT_EQ(familyB::Ht2SetResource(object_, dither.data(), dither.size(), &next), kHtOk);
        ASSERT_EQ(next, kNoResource);
    }
    // One band of grey pixels over `width` columns from column 0 at the given bit offset.
    int32_t Band(int32_t width, int32_t bitOffset, int32_t lineCount = 2, int32_t line = 0) {
        input_.assign(3 * 256, 128);
        // Ten planes of 64 bytes a line, with the second line behind the first: plane p of line l
        // starts at l x 640 + p x 64. Filling with fill_ before every band lets a test tell
        // untouched bytes from written ones.
        output_bytes_.assign(10 * kPitch * 2, fill_);
        // Both input lines read the same grey row, and both are passed even when lineCount is 1.
        const uint8_t* in[2] = {input_.data(), input_.data()};
        uint8_t* out[2] = {output_bytes_.data(), output_bytes_.data() + 10 * kPitch};
        HalftoneBand band{in, out, kPitch, bitOffset, width, 0, lineCount, line, 0, 0};
        return familyB::Ht2Halftone(object_, band);
    }
    // Bytes from one plane to the next. 64 bytes hold 256 two-bit dots, well above the 26 bytes
    // that the widest bands here need.
    static constexpr int32_t kPitch = 64;

    std::unique_ptr<familyB::CmIcOutput> output_;
    HalftoneParam param_{};
    Ht2Object* object_ = nullptr;
    std::vector<uint8_t> input_;
    std::vector<uint8_t> output_bytes_;
    uint8_t fill_ = 0xAA;
};

TEST_F(FamilyBHt2ObjectTest, CreationAndPlan) {
    struct Case {
        const char* what;
        int32_t hRes, vRes, inkSetType, ditherId, inkTable, calibrationMode;
        int32_t status;
        // The first half lists kinds and the second half numbers, so {2, 3, 600, 701} reads as the
        // entries (2, 600) and (3, 701). It is empty where creation is refused.
        std::vector<int32_t> plan;  // kinds then numbers
    };
    // The two ink-table cases differ only in the calibration mode: mode 1 adds entries of kinds 7
    // and 8, while mode 2 leaves the plan at levels and dither. A 3:1 ratio is refused as bad
    // data, but an unknown ink set as a bad argument.
    const Case cases[] = {
        {"H = V, default dither", 720, 720, 16, -1, 0, 0, kHtOk, {2, 3, 600, 701}},
        {"H = 2V", 1440, 720, 16, -1, 0, 0, kHtOk, {2, 3, 600, 702}},
        {"H = 4V", 2880, 720, 16, -1, 0, 0, kHtOk, {2, 3, 600, 703}},
        {"V = 2H", 720, 1440, 16, -1, 0, 0, kHtOk, {2, 3, 600, 704}},
        {"a named dither", 720, 720, 16, 720, 0, 0, kHtOk, {2, 3, 600, 720}},
        {"eight inks over a ten-channel table", 720, 720, 9, -1, 0, 0, kHtBadData, {}},
        {"an ink table with printer data", 720, 720, 16, -1, 40, 1, kHtOk, {2, 3, 7, 8, 600, 701, 991, 40}},
        {"an ink table with a calibration file", 720, 720, 16, -1, 40, 2, kHtOk, {2, 3, 600, 701}},
        {"3:1", 2160, 720, 16, -1, 0, 0, kHtBadData, {}},
        {"ink-set type 10", 720, 720, 10, -1, 0, 0, kHtBadArgument, {}},
    };
    // The cases share param_ and output_, so each one sets all six fields and nothing carries over
    // from the case before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        param_.hRes = c.hRes;
        param_.vRes = c.vRes;
        param_.inkSetType = c.inkSetType;
        output_->ditherId = c.ditherId;
        output_->settings.inkTableId = c.inkTable;
        output_->settings.calibrationMode = c.calibrationMode;
        int32_t next = 0;
        ASSERT_EQ(Create(&next), c.status);
        // A refused creation must leave the pointer null and no memory live, since the caller has
        // nothing to delete.
        if (c.status != kHtOk) {
            EXPECT_EQ(object_, nullptr);
            EXPECT_EQ(MemLiveCount(), 0);
            continue;
        }
        const size_t steps = c.plan.size() / 2;
        for (size_t s = 0; s < steps; ++s) {
            EXPECT_EQ(object_->resourcePlan[s][0], c.plan[s]);
            EXPECT_EQ(object_->resourcePlan[s][1], c.plan[steps + s]);
        }
        // The entry behind the last step must hold kNoResource, which catches a plan that is
        // longer than expected.
        EXPECT_EQ(object_->resourcePlan[steps][1], kNoResource);
        EXPECT_EQ(familyB::Ht2Delete(object_), kHtOk);
        object_ = nullptr;
    }
    // Ink ids of the two ink sets.
    int32_t next = 0;
    // The last case left equal resolutions, no ink table and no named dither, so only the ink set
    // and its matching column count need to change. Ten columns with set 9 would be refused, as
    // the loop has shown.
    param_.inkSetType = 9;
    output_->columns = 8;
    ASSERT_EQ(Create(&next), kHtOk);
    EXPECT_EQ(object_->inkCount, 8);
    EXPECT_EQ(std::vector<int32_t>(object_->inkIds, object_->inkIds + 8),
              (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 7, 11}));
    EXPECT_EQ(familyB::Ht2Delete(object_), kHtOk);
    param_.inkSetType = 16;
    output_->columns = 10;
    ASSERT_EQ(Create(&next), kHtOk);
    // The ten-ink set puts inks 14 and 15 in slots 8 and 9, so a slot number is not an ink id.
    EXPECT_EQ(object_->inkIds[8], 14);
    EXPECT_EQ(object_->inkIds[9], 15);
}

TEST_F(FamilyBHt2ObjectTest, CompletionExpandsTenTablesAndFullInkStaysFull) {
    // The ink set has to be chosen before Ready, because creation reads it.
    param_.inkSetType = 9;
    output_->columns = 8;
    Ready();
    // Mode 1: planes 0-3 and 7 screened, 4-6 diffused.
    EXPECT_EQ(std::vector<int32_t>(object_->inkKernel, object_->inkKernel + 8),
              (std::vector<int32_t>{1, 1, 1, 1, 0, 0, 0, 1}));
    // All ten tables are expanded although this set uses only eight inks.
    for (int32_t k = 0; k < 10; ++k) {
        ASSERT_NE(object_->expanded[k], nullptr) << k;
        // Two bits: running sums; entry 65407 and every entry above it hold the full level.
        const familyB::Ht2LevelTriple top = object_->expanded[k][65407];
        // 511 is the last triple, and 128 x 511 = 65408 is its place in the expanded table.
        // Entries 65407, 65408 and 65535 must agree, so the darkest input cannot fall off the end
        // of the curve.
        const familyB::Ht2LevelTriple last = object_->levels.tables[k][511];
        EXPECT_EQ(object_->expanded[k][65535].a, top.a);
        EXPECT_EQ(object_->expanded[k][65408].c, top.c);
        EXPECT_EQ(top.a, last.a + last.b + last.c);
        // Fixes the sum at 7120 from the values of the test block, so the comparison above cannot
        // pass on tables of zeros.
        EXPECT_EQ(top.a, 4080 + 2032 + 1008);
    }
    // Input 0 must give level 0, so that blank paper gets no ink.
    EXPECT_EQ(object_->expanded[0][0].a, 0);
    // Entry 128 (s - 1) is triple s - 1: entry 128 is triple 1, as running sums.
    const familyB::Ht2LevelTriple one = object_->levels.tables[0][1];
    EXPECT_EQ(object_->expanded[0][128].a, one.a + one.b + one.c);
}

// Feeds the planned resources in order; the status of the first that fails, else 0.
int32_t Feed(Ht2Object* object, int32_t next, const std::vector<Bytes>& blocks) {
    for (const Bytes& b : blocks) {
        // More blocks than the plan asks for, or fewer, give kHtBadArgument. That differs from the
        // kHtBadData the tests expect of a refused block, so the two cannot be confused.
        if (next == kNoResource) return kHtBadArgument;
        if (const int32_t status = familyB::Ht2SetResource(object, b.data(), b.size(), &next)) return status;
    }
    return next == kNoResource ? kHtOk : kHtBadArgument;
}

// Covers what a tagged level resource changes on completion: curves make table B the current one,
// and level mode 5 changes the kernel selectors.
TEST_F(FamilyBHt2ObjectTest, LevelCurvesOfATaggedResourceResampleTheLevels) {
    // Curves i at shift 1 are 128 i in 16-bit units: entry 200 of table B is entry 100 of table A.
    int32_t next = 0;
    ASSERT_EQ(Create(&next), kHtOk);
    ASSERT_EQ(Feed(object_, next, {ht2_test::LevelsSubFormat5(10, 3, 0, 1), ht2_test::Dither(8, 8)}), kHtOk);
    ASSERT_EQ(object_->currentLevels, object_->tableB);
    for (int32_t slot : {0, 6, 9}) {
        EXPECT_EQ(object_->tableB[slot][200].a, object_->levels.tables[slot][100].a) << slot;
        // Past the last curve point the resampled table stays flat, so entries 510 and 511 are
        // equal.
        EXPECT_EQ(object_->tableB[slot][511].c, object_->tableB[slot][510].c) << slot;
    }
    EXPECT_EQ(familyB::Ht2Delete(object_), kHtOk);
    object_ = nullptr;

    // One bit with level mode 5 in halftone mode 1: tables of mode 2 choose selector 2 everywhere.
    param_.outputBits = 1;
    ASSERT_EQ(Create(&next), kHtOk);
    ASSERT_EQ(Feed(object_, next, {ht2_test::LevelsSubFormat5(10, 2, 5), ht2_test::Dither(8, 8)}), kHtOk);
    EXPECT_EQ(std::vector<int32_t>(object_->inkKernel, object_->inkKernel + 10), std::vector<int32_t>(10, 2));
    EXPECT_EQ(familyB::Ht2Delete(object_), kHtOk);
    object_ = nullptr;
    // Level mode 5 serves halftone mode 1 only.
    param_.mode = 3;
    ASSERT_EQ(Create(&next), kHtOk);
    // Only the levels are fed. Had they been accepted, Feed would return kHtBadArgument because
    // the dither is still due, so kHtBadData shows that the levels were refused.
    EXPECT_EQ(Feed(object_, next, {ht2_test::LevelsSubFormat5(10, 2, 5)}), kHtBadData);
}

TEST_F(FamilyBHt2ObjectTest, PrinterDataRespreadTheLevelsThroughTheInkTable) {
    // One bit; every printer-data byte is `value`; the ink table's first row passes its input on,
    // so the target of every ink is `value`: 128 keeps the levels, 255 makes each level draw on a
    // heavier entry (w x 383 / 256).
    param_.outputBits = 1;
    struct Case {
        const char* what;
        uint8_t value;
        int32_t tables;
        int32_t status;
        // In the test levels the third value of entry e is 16 x (e / 8), so entry 200 starts at 16
        // x 25 = 400. With target 255 it becomes 400 x 383 / 256 = 598, with the fraction dropped.
        int32_t entry200;  // third value of entry 200 in table C, slots 0 and 9
    };
    const Case cases[] = {
        {"target 128", 128, 16, kHtOk, 16 * 25},
        {"target 255", 255, 16, kHtOk, 598},
        {"no ink table for codes 14 and 15", 128, 12, kHtBadData, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The settings keep a pointer into this buffer, so the object is created, fed and deleted
        // within the same iteration. The pointer starts at byte 1, where the count 25 stands.
        std::vector<uint8_t> option(3 + 25, c.value);
        option[1] = 25;
        familyB::IcSettings& s = output_->settings;
        // Starts each case from empty settings, then marks every triple with -1 and every table
        // code with 255 as not set, because 0 is a valid value for both.
        s = familyB::IcSettings{};
        for (auto& t : s.triples) t[0] = t[1] = t[2] = -1;
        std::fill(std::begin(s.tableCodes), std::end(s.tableCodes), 255);
        s.printerData = option.data() + 1;
        s.printerDataCount = 25;
        s.hasPrinterData = 1;
        // Printer data together with an ink table number is what adds plan entries 2 and 3, the
        // tagged parameters and the ink table.
        s.calibrationMode = familyB::kIcPrinterData;
        s.inkTableId = 900;
        s.inkSetType = 16;
        s.bitsPerDot = 1;
        // Five characters, so the closing zero is copied with the name.
        std::copy_n("Fine", 5, s.microName);
        int32_t next = 0;
        ASSERT_EQ(Create(&next), kHtOk);
        EXPECT_EQ(object_->resourcePlan[2][0], familyB::kHt2KindTagged);
        EXPECT_EQ(object_->resourcePlan[3][1], 900);
        // The ink table comes last in the plan, so with 12 tables the first three blocks pass and
        // the refusal comes only with the fourth.
        ASSERT_EQ(Feed(object_, next,
                       {ht2_test::LevelsSubFormat3(), ht2_test::Dither(8, 8), ht2_test::TaggedParams(16),
                        ht2_test::InkTable(c.tables, -1, 0)}),
                  c.status);
        if (c.status == kHtOk) {
            // Printer data switch the current levels to table C, in the way curves switch them to
            // table B.
            ASSERT_EQ(object_->currentLevels, object_->tableC);
            EXPECT_EQ(object_->inkTarget[9].a, c.value);
            for (int32_t slot : {0, 9}) {
                EXPECT_EQ(object_->tableC[slot][200].c, c.entry200) << slot;
                // A heavier target must not put ink on blank input, so entry 0 stays 0 for both
                // targets.
                EXPECT_EQ(object_->tableC[slot][0].c, 0) << slot;
            }
        }
        EXPECT_EQ(familyB::Ht2Delete(object_), kHtOk);
        object_ = nullptr;
    }
}

TEST_F(FamilyBHt2ObjectTest, BandCheck) {
    Ready();
    struct Case {
        const char* what;
        void (*change)(Ht2Object&);
        int32_t status;
    };
    // Each change breaks one condition of a band that otherwise passes. The pair with ratio code 3
    // shows that the ratio alone is not refused, only its use in mode 1. With four two-bit dots to
    // a byte, offsets run from 0 to 3 and 4 is the first refused.
    const Case cases[] = {
        {"as set up", [](Ht2Object&) {}, kHtOk},
        {"V = 2H in halftone mode 1", [](Ht2Object& o) { o.ratioCode = 3; }, kHtBadArgument},
        {"V = 2H in halftone mode 3", [](Ht2Object& o) { o.ratioCode = 3, o.halftoneMode = 3; }, kHtOk},
        {"past the line", [](Ht2Object& o) { o.bandWidth = 129; }, kHtBadArgument},
        {"odd start with mask 1", [](Ht2Object& o) { o.alignMask = 1, o.startColumn = 1; }, kHtBadArgument},
        {"bit offset 4", [](Ht2Object& o) { o.bitOffset = 4; }, kHtBadArgument},
        {"selector 2 at two bits", [](Ht2Object& o) { o.inkKernel[5] = 2; }, kHtBadArgument},
        {"three lines", [](Ht2Object& o) { o.lineCount = 3; }, kHtBadArgument},
    };
    // These buffers hold 8 bytes while the band claims 100 columns, so the check may look at the
    // fields and pointers but not at the pixels.
    const uint8_t line[8] = {};
    const uint8_t* in[2] = {line, line};
    uint8_t out[8];
    uint8_t* outs[2] = {out, out};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case changes its own copy, so no fault reaches the next case. The copy is never
        // given to Ht2Delete; object_ stays the one that is deleted.
        auto copy = std::make_unique<Ht2Object>(*object_);
        Ht2Object& o = *copy;
        o.bandIn = in;
        o.bandOut = outs;
        o.bandWidth = 100;
        o.lineCount = 2;
        c.change(o);
        EXPECT_EQ(familyB::Ht2CheckBand(o), c.status);
    }
}

TEST_F(FamilyBHt2ObjectTest, SixteenBitInputRows) {
    param_.inputKind = 10;
    Ready();
    // Pixel p, channel c holds 1000 c + p.
    std::vector<uint8_t> line(2 * 10 * 100);
    for (int32_t p = 0; p < 100; ++p) {
        for (int32_t c = 0; c < 10; ++c)
            HtWriteLe16(line.data() + 2 * (10 * p + c), static_cast<uint16_t>(1000 * c + p));
    }
    Ht2Object& o = *object_;
    // Ht2PrepareInput is called directly, without a band, so the fields it reads are filled in by
    // hand. Both lines share one buffer.
    o.bandLines[0] = o.bandLines[1] = line.data();
    o.startColumn = 0;
    o.bandWidth = 100;
    ASSERT_EQ(familyB::Ht2PrepareInput(object_), kHtOk);
    // The rows do not follow the channel order: channel 1 goes to row 4 and channel 2 to row 1.
    // For channel 2 the word in row 1 must be 2006 in the high half and 2007 in the low half.
    const int32_t rowOf[10] = {0, 4, 1, 5, 2, 3, 6, 7, 8, 9};
    for (int32_t c = 0; c < 10; ++c) {
        // Pass 3 holds pixels 6 and 7 in one word, twice (one word a line).
        const auto word = static_cast<uint32_t>(o.lineRows[rowOf[c]][6]);
        EXPECT_EQ(word, static_cast<uint32_t>((1000 * c + 6) << 16 | (1000 * c + 7))) << c;
    }
    const auto* mask = reinterpret_cast<const uint8_t*>(o.lineBase);
    for (int32_t i = 0; i < 16; ++i) EXPECT_EQ(mask[i], 0xFF) << i;
    // Byte 16 fixes the end of the run, so a mask that is one byte too long fails as well.
    EXPECT_EQ(mask[16], 0);
    // Every other mask repeats the pixel in both halves.
    o.alignMask = 1;
    ASSERT_EQ(familyB::Ht2PrepareInput(object_), kHtOk);
    // With mask 1 each pass holds one pixel, so pass 3 is pixel 3. In channel 0 its value is 3,
    // and 3 x 65537 is 0x00030003.
    EXPECT_EQ(static_cast<uint32_t>(o.lineRows[0][6]), 3u * 65537u);

    struct Fault {
        const char* what;
        int32_t start, width, format;
    };
    // Each fault sets all three fields, and the mask stays 1 from above. Start 2 with width 98
    // still ends at pixel 100, so the start itself is the reason for the refusal and not the
    // length of the line.
    const Fault faults[] = {{"odd width", 0, 99, 10}, {"start 2", 2, 98, 10}, {"pixel format 8", 0, 100, 8}};
    for (const Fault& f : faults) {
        SCOPED_TRACE(f.what);
        o.startColumn = f.start;
        o.bandWidth = f.width;
        o.pixelFormat = f.format;
        EXPECT_EQ(familyB::Ht2PrepareInput(object_), kHtBadData);
    }
}

TEST_F(FamilyBHt2ObjectTest, DriversHandThePlanesTheirTablesAndSelectors) {
    Ready();
    ASSERT_EQ(Band(100, 0), kHtOk);
    // One call for each of the eight printing planes, although the output has ten.
    ASSERT_EQ(gRecords.size(), 8u);
    // Planes 0 to 3 take their tables in the rotated order 1, 2, 3, 0; from plane 4 on, plane and
    // table number agree.
    const int32_t tableOf[8] = {1, 2, 3, 0, 4, 5, 6, 7};
    for (int32_t p = 0; p < 8; ++p) {
        const KernelRecord& r = gRecords[p];
        EXPECT_EQ(r.plane, p);
        EXPECT_EQ(r.selector, p >= 4 && p <= 6 ? 0 : 1);
        EXPECT_EQ(r.levels, object_->bandTables[tableOf[p]]);
        EXPECT_EQ(r.tableSet, 1);  // every line a body line
        EXPECT_EQ(r.firstDot, 0);
        // At bit offset 0 there are no dots in front of the band, so the lead words are 0 even
        // though the output is full of 0xAA.
        EXPECT_EQ(r.startWords[0], 0u);
        EXPECT_EQ(r.startWords[1], 0u);
        // Grey input has a single row, which all planes read.
        EXPECT_EQ(r.input, object_->lineRows[0]);
    }
    // Grey words: luminance (30 R + 59 G + 11 B) / 100 of the grey 128 pixels.
    EXPECT_EQ(static_cast<uint32_t>(object_->lineRows[0][0]), 0x80808080u);
    // Planes 8 and 9 are cleared over 25 bytes of both lines; plane 7 is left to its kernel.
    for (int32_t line = 0; line < 2; ++line) {
        for (int32_t plane : {8, 9}) {
            const uint8_t* row = output_bytes_.data() + line * 10 * kPitch + plane * kPitch;
            // 100 two-bit dots fill exactly 25 bytes. Byte 25 must keep the fill, because it
            // belongs to whatever stands to the right of the band.
            for (int32_t i = 0; i < 25; ++i) EXPECT_EQ(row[i], 0) << plane << " " << i;
            EXPECT_EQ(row[25], 0xAA);
        }
        EXPECT_EQ(output_bytes_[line * 10 * kPitch + 7 * kPitch], 0xAA);
    }
}

TEST_F(FamilyBHt2ObjectTest, ABandInsideAnOutputByteKeepsTheDotsBeforeIt) {
    Ready();
    struct Case {
        int32_t bitOffset;
        int32_t lineCount;
        int32_t firstDot;
        uint32_t keptMask;  // the first byte's dots kept from the output
    };
    // The mask covers two bits for each dot in front of the band: one dot gives 0xC0, three give
    // 0xFC. The first dot is the next even column, so offset 1 gives 2 and offset 3 gives 4.
    const Case cases[] = {{1, 2, 2, 0xC0}, {3, 2, 4, 0xFC}, {1, 1, 2, 0xC0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "offset " << c.bitOffset << ", lines " << c.lineCount);
        fill_ = 0x55;  // small dots everywhere in the output
        gRecords.clear();
        ASSERT_EQ(Band(100, c.bitOffset, c.lineCount), kHtOk);
        ASSERT_EQ(gRecords.size(), 8u);
        for (const KernelRecord& r : gRecords) {
            EXPECT_EQ(r.firstDot, c.firstDot);
            // Both lead words carry the output's dots in front of the band, also with one line.
            EXPECT_EQ(r.startWords[0] & c.keptMask, 0x55u & c.keptMask);
            EXPECT_EQ(r.startWords[1] & c.keptMask, 0x55u & c.keptMask);
            // Only the first output byte is carried over; the bits above it must be clear.
            EXPECT_EQ(r.startWords[0] >> 8, 0u);
        }
    }
    EXPECT_EQ(familyB::Ht2PlaneBytes2Bit(*object_), 26);  // width 100 at offset 1: (101 x 2 + 7) / 8
    // The sizes depend only on width and offset, so the fields are set without running a band. 101
    // + 3 = 104 dots take 26 bytes at two bits and 13 at one.
    object_->bandWidth = 101;
    object_->bitOffset = 3;
    EXPECT_EQ(familyB::Ht2PlaneBytes2Bit(*object_), 26);
    EXPECT_EQ(familyB::Ht2PlaneBytes1Bit(*object_), 13);
}

TEST_F(FamilyBHt2ObjectTest, WithTheKernelsAOneLineBandInsideAByteKeepsItsNeighboursDots) {
    // The first three dots of every plane's first byte (10 01 11) belong to the band before; the
    // kernels write the band's row over the same output row twice and leave them as they were.
    Ready();
    // Replaces the recording kernels that SetUp installed, so this test sees real dots in the
    // output.
    familyB::Ht2InstallKernels();
    for (const int32_t lines : {1, 2}) {
        SCOPED_TRACE(lines);
        // 0x9F is 10 01 11 11. The fourth dot already belongs to the band, so the mask 0xFC leaves
        // it out and 0x9C remains to be compared.
        fill_ = 0x9F;
        ASSERT_EQ(Band(61, 3, lines), kHtOk);
        for (int32_t plane = 0; plane < 8; ++plane) {
            EXPECT_EQ(output_bytes_[static_cast<size_t>(plane) * kPitch] & 0xFC, 0x9C) << plane;
        }
    }
}

TEST_F(FamilyBHt2ObjectTest, ABandBeforeTheLastResourceIsRefused) {
    int32_t next = 0;
    ASSERT_EQ(Create(&next), kHtOk);
    const Bytes levels = ht2_test::LevelsSubFormat3();
    ASSERT_EQ(familyB::Ht2SetResource(object_, levels.data(), levels.size(), &next), kHtOk);
    // The dither is still due, so the band must be refused before any kernel runs.
    EXPECT_EQ(Band(100, 0), kHtBadArgument);
    EXPECT_TRUE(gRecords.empty());
}

TEST_F(FamilyBHt2ObjectTest, ALineOutsideEveryZoneRunsNoKernel) {
    Ready();
    // The second line of this band is 0x7fffffff, the highest line number an int32_t can hold.
    EXPECT_EQ(Band(100, 0, 2, 0x7ffffffe), kHtBadArgument);
    EXPECT_TRUE(gRecords.empty());
    // Plane 8 is one the driver clears itself. Its fill is still there, so the refusal comes
    // before any output is written.
    EXPECT_EQ(output_bytes_[8 * kPitch], 0xAA);
}

TEST(FamilyBHt2DriverHelpers, Luminance) {
    const uint8_t pixels[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
    // The weighted sum is divided once and cut off: 30 x 255 / 100 = 76.5 gives 76. The three
    // single results add up to 254, yet white must give 255, so the parts must not be rounded one
    // by one.
    const uint32_t expected[4] = {76, 150, 28, 255};
    for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(familyB::Ht2Luminance(pixels[i]), expected[i]);
}

}  // namespace
