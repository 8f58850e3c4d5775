/*
 * Drives the method-2 object directly, without the library interface, from creation through its
 * resources to the tables and line buffers a band works from. The fixture keeps the input table,
 * the parameters and one object; tests adjust the first two before creation, then feed blocks in
 * the order in which the returned numbers ask for them, -1 meaning that none is left. Where
 * MemInit runs again, the old object has been deleted and its pointer set to null first, because
 * the teardown deletes whatever is still held.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "cm_ic_test_blocks.h"
#include "engine/ht2_object.h"
#include "engine_test_support.h"

namespace {

// A finished output table of the text-configured engine: column c of row n holds n x 256 + c.
struct IcTableFixture {
    CmIcTable table{};
    IcTableFixture() {
        table.firstResource = 600;
        table.ditherResource = -1;
        const int32_t finished[8] = {2, 1, 0, 3, 5, 4, 11, 7};
        std::copy(finished, finished + 8, table.channelCodes);
        for (int32_t n = 0; n < 256; ++n) {
            for (int32_t c = 0; c < 8; ++c) table.levels[n][c] = static_cast<uint16_t>(n * 256 + c);
        }
        // The fill has to come first, as the names are laid as bytes over the same array; the
        // lengths 5 and 7 take in the closing zero.
        std::fill(std::begin(table.calibration), std::end(table.calibration), -1);
        table.calibration[kCalCurveResource] = 500;
        memcpy(&table.calibration[kCalInkSetName], "Pro8", 5);
        memcpy(&table.calibration[kCalMicroName], "Micro1", 7);
    }
    // Option 514's ids: count ids, all `value`, and the non-zero flag.
    void Ids(int32_t count, int32_t value) {
        for (int32_t i = 0; i < count; ++i) table.calibration[i] = value;
        table.calibration[kCalIdCount] = count;
        table.calibration[kCalAnyId] = value != 0;
    }
};

class Ht2Test : public MemJobTest {
protected:
    void TearDown() override {
        if (object_) {
            EXPECT_EQ(Ht2Delete(object_), kHtOk);
        }
    }
    // Reads ic_ and param_ as they stand, so changes to either must come first. The check inside
    // is an EXPECT because gtest's fatal assertions only compile in functions that return void.
    int32_t Create() {
        const CmIcTable* tables[2] = {&ic_.table, nullptr};
        int32_t first = 0;
        const int32_t status = Ht2New(&param_, tables, &first, &object_);
        if (status == kHtOk) {
            EXPECT_EQ(first, 600);
        }
        return status;
    }
    int32_t Feed(const Bytes& block, int32_t* next) {
        return Ht2SetResource(object_, block.data(), block.size(), next);
    }
    // Dot table and dither matrix; the number asked for after the matrix.
    void SetUpTo(int32_t* next, const Bytes& dots = cm_ic_test::DotTableForm4Kind9()) {
        // A failing ASSERT leaves just this helper, not the test that called it, so the caller may
        // carry on with a null object_.
        ASSERT_EQ(Create(), kHtOk);
        ASSERT_EQ(Feed(dots, next), kHtOk);
        ASSERT_EQ(Feed(cm_ic_test::DitherMatrix(8, 4), next), kHtOk);
    }

    IcTableFixture ic_;
    HalftoneParam param_ = cm_ic_test::Param();
    Ht2Object* object_ = nullptr;
};

TEST_F(Ht2Test, RatioCodeAndCreation) {
    struct Case {
        int32_t h, v;
        Ht2RatioCode code;
    };
    // The ratio is horizontal to vertical: 2880 / 720 = 4 gives the quad code, while 1080 / 720 =
    // 1.5 has no code of its own and makes creation fail.
    const Case cases[] = {{720, 720, kHt2RatioEqual},   {1440, 1440, kHt2RatioEqual}, {1440, 720, kHt2RatioHDouble},
                          {2880, 720, kHt2RatioHQuad},  {720, 1440, kHt2RatioVDouble}, {1080, 720, kHt2RatioOther}};
    for (const Case& c : cases) {
        EXPECT_EQ(Ht2ResolutionRatio(c.h, c.v), c.code) << c.h << " x " << c.v;
        MemInit();
        param_.hRes = c.h;
        param_.vRes = c.v;
        EXPECT_EQ(Create(), c.code == kHt2RatioOther ? kHtBadData : kHtOk);
        if (object_) {
            EXPECT_EQ(object_->ratioCode, c.code);
            EXPECT_EQ(Ht2Delete(object_), kHtOk);
            object_ = nullptr;
        }
    }
    // The last case left 1080 x 720 behind, which fails with kHtBadData by itself and would hide
    // whether the second table is what gets refused.
    param_ = cm_ic_test::Param();
    const CmIcTable* two[2] = {&ic_.table, &ic_.table};
    int32_t first = 0;
    EXPECT_EQ(Ht2New(&param_, two, &first, &object_), kHtBadData);
    param_.inkSetType = 3;
    EXPECT_EQ(Create(), kHtBadArgument);
    EXPECT_EQ(object_, nullptr);
}

TEST_F(Ht2Test, BandCheck) {
    struct Case {
        const char* what;
        int32_t bits, ratio, mode, conversion, offset, start, count, lines;
        int32_t status;
    };
    // Many rows differ little from an accepted one, so that a refusal points at one rule: at width
    // 720 a band of 720 pixels from 0 passes, and the same band from 1 ends at 721 and fails.
    // Offset 4 passes with conversion 3 at one bit but not at two.
    const Case cases[] = {
        {"two bits 1:1", 2, kHt2RatioEqual, 1, 0, 0, 0, 720, 2, kHtOk},
        {"one bit code 0 mode 1", 1, kHt2RatioEqual, 1, 0, 0, 0, 16, 1, kHtBadArgument},
        {"one bit code 0 mode 3", 1, kHt2RatioEqual, 3, 0, 0, 0, 16, 1, kHtOk},
        {"one bit code 1", 1, kHt2RatioHDouble, 1, 0, 0, 0, 16, 1, kHtOk},
        {"one bit code 2", 1, kHt2RatioHQuad, 3, 0, 0, 0, 16, 1, kHtBadArgument},
        {"two bits code 3", 2, kHt2RatioVDouble, 1, 0, 0, 0, 16, 1, kHtBadArgument},
        {"conversion 3, one bit, offset 4", 1, kHt2RatioHDouble, 1, 3, 4, 0, 16, 1, kHtOk},
        {"conversion 3, two bits, offset 4", 2, kHt2RatioEqual, 1, 3, 4, 0, 16, 1, kHtBadArgument},
        {"conversion 1, odd start", 2, kHt2RatioEqual, 1, 1, 0, 3, 16, 1, kHtBadArgument},
        {"conversion 5", 2, kHt2RatioEqual, 1, 5, 0, 0, 16, 1, kHtBadArgument},
        {"start + count one past the width", 2, kHt2RatioEqual, 1, 0, 0, 1, 720, 1, kHtBadArgument},
        {"three lines", 2, kHt2RatioEqual, 1, 0, 0, 0, 16, 3, kHtBadArgument},
        {"offset 4 at two bits", 2, kHt2RatioEqual, 1, 0, 4, 0, 16, 1, kHtBadArgument},
    };
    // Sixteen bytes serve as every line even for a band of 720 pixels, which holds only while
    // Ht2CheckBand looks at fields and pointers and not at pixels.
    uint8_t line[16] = {};
    const uint8_t* in[2] = {line, line};
    uint8_t* out[2] = {line, line};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Ht2Object o{};
        o.inkCount = 8;
        o.lineWidth = 720;
        o.bitsPerDot = c.bits;
        o.ratioCode = static_cast<Ht2RatioCode>(c.ratio);
        o.halftoneMode = c.mode;
        o.stepCycleMode = c.conversion;
        o.bitOffset = c.offset;
        o.startX = c.start;
        o.bandWidth = c.count;
        o.lineCount = c.lines;
        o.inputLines = in;
        o.outputLines = out;
        EXPECT_EQ(Ht2CheckBand(o), c.status);
    }
}

TEST_F(Ht2Test, ResourceSequence) {
    // Without yosk_dither the ratio gives the matrix: 703 at H = 4V.
    param_.hRes = 2880;
    ASSERT_EQ(Create(), kHtOk);
    int32_t next = 0;
    ASSERT_EQ(Feed(cm_ic_test::DotTableForm4Kind9(), &next), kHtOk);
    EXPECT_EQ(next, 703);
    // All ids 0: the sequence ends after the matrix and the lookup is built.
    ASSERT_EQ(Feed(cm_ic_test::DitherMatrix(8, 4), &next), kHtOk);
    EXPECT_EQ(next, -1);
    EXPECT_TRUE(object_->sequenceEnded);
    EXPECT_EQ(Feed(cm_ic_test::DitherMatrix(8, 4), &next), kHtBadData);

    // With ids: 991, then the INK-ID resource, then the end.
    EXPECT_EQ(Ht2Delete(object_), kHtOk);
    object_ = nullptr;
    MemInit();
    param_ = cm_ic_test::Param();
    // Six ids to match the 2 x 3 x 1 grid of the header fed below. The value 64 turns up again in
    // calib.grid, and being non-zero it makes the object ask for the calibration resource.
    ic_.Ids(2 * 3 * 1, 64);
    ic_.table.ditherResource = 701;
    ASSERT_EQ(Create(), kHtOk);
    ASSERT_EQ(Feed(cm_ic_test::DotTableForm4Kind9(), &next), kHtOk);
    EXPECT_EQ(next, 701);
    ASSERT_EQ(Feed(cm_ic_test::DitherMatrix(8, 4), &next), kHtOk);
    EXPECT_EQ(next, kHt2CalibrationResource);
    ASSERT_EQ(Feed(cm_ic_test::CalibrationHeader(2, 3, 1, {{1, 0, 1}, {255, 0, 0}}), &next), kHtOk);
    EXPECT_EQ(next, 500);
    EXPECT_EQ(object_->calib.selector, 1);
    EXPECT_EQ(object_->calib.grid[0][1][0], 64);
    ASSERT_EQ(Feed(cm_ic_test::CalibrationTables({1, 2}, 128), &next), kHtOk);
    EXPECT_EQ(next, -1);
}

TEST_F(Ht2Test, CalibrationHeaderFaults) {
    struct Case {
        const char* what;
        Bytes block;
        int32_t ids;
    };
    Bytes badVersion = cm_ic_test::CalibrationHeader(2, 3, 1, {{1, 0, 1}});
    Put16(badVersion, 8, 2);
    // The selector byte follows the Micro name; 6 is one row past the grid.
    Bytes selector6 = cm_ic_test::CalibrationHeader(2, 3, 1, {{1, 0, 1}});
    const std::string micro = "Micro1";
    // Searching for the name avoids a fixed offset. The selector sits seven bytes past the start
    // of the six-character name, so one byte lies between them.
    const auto name = std::search(selector6.begin(), selector6.end(), micro.begin(), micro.end());
    ASSERT_NE(name, selector6.end());
    *(name + static_cast<std::ptrdiff_t>(micro.size()) + 1) = 6;
    // The last number is the id count. It equals the grid's product, as in 2 x 7 x 1 = 14, except
    // in the second case, so that each block has a single fault.
    const Case cases[] = {
        {"no Micro name", cm_ic_test::CalibrationHeader(2, 3, 1, {{1, 0, 1}}, "Micro9"), 6},
        {"id count not the grid", cm_ic_test::CalibrationHeader(2, 3, 1, {{1, 0, 1}}), 5},
        {"grid beyond 6 rows", cm_ic_test::CalibrationHeader(2, 7, 1, {{1, 0, 1}}), 14},
        {"entry value 32", cm_ic_test::CalibrationHeader(2, 3, 1, {{1, 32, 1}}), 6},
        {"version 2", badVersion, 6},
        {"selector 6", selector6, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MemInit();
        // A fresh table, as the ids of an earlier case would otherwise stay behind: the case with
        // 14 leaves eight more than the next one sets.
        ic_ = IcTableFixture();
        ic_.Ids(c.ids, 10);
        int32_t next = 0;
        SetUpTo(&next);
        // Shows that the object is waiting for the header, so the kHtBadData below comes from the
        // block and not from its place in the sequence.
        ASSERT_EQ(next, kHt2CalibrationResource);
        EXPECT_EQ(Feed(c.block, &next), kHtBadData);
        EXPECT_EQ(Ht2Delete(object_), kHtOk);
        object_ = nullptr;
    }
}

TEST_F(Ht2Test, BlackWithoutSmallDotsMakesTheNinthSlot) {
    int32_t next = 0;
    SetUpTo(&next, cm_ic_test::DotTableForm4Kind9(false));
    EXPECT_EQ(object_->blackWithoutSmall, 1);
    EXPECT_EQ(object_->slotsFilled, 9);
    for (int32_t e : {0, 7, 511}) {
        // The ninth slot is black moved down one size: its small dots are black's medium, its
        // medium are black's large, and its large stay 0.
        const CmIcDotEntry& black = object_->dotTables[0][1][e];
        const CmIcDotEntry& ninth = object_->dotTables[8][1][e];
        EXPECT_EQ(black.small, 0);
        EXPECT_EQ(ninth.small, black.medium);
        EXPECT_EQ(ninth.medium, black.large);
        EXPECT_EQ(ninth.large, 0);
    }
    EXPECT_EQ(object_->weights[1][0], 10);  // the channel's own weights, a tenth
    EXPECT_EQ(object_->weights[1][2], 30);
}

TEST_F(Ht2Test, NeutralCalibrationLeavesARisingTableUnchanged) {
    ic_.Ids(6, 64);
    int32_t next = 0;
    SetUpTo(&next);
    ASSERT_EQ(Feed(cm_ic_test::CalibrationHeader(2, 3, 1, {{1, 0, 1}, {2, 1, 1}}), &next), kHtOk);
    ASSERT_EQ(Feed(cm_ic_test::CalibrationTables({1, 2}, 128), &next), kHtOk);
    // Without this, a calibration that never ran could pass as a neutral one.
    EXPECT_TRUE(object_->calibrated);
    for (int32_t slot : {1, 2}) {
        for (int32_t e = 0; e < 512; ++e) {
            // Index 1 holds the table as read and index 0 the calibrated one, so a single object
            // gives both sides. ASSERT stops at the first difference instead of reporting up to 2
            // x 512 x 3 = 3072.
            const CmIcDotEntry& read = object_->dotTables[slot][1][e];
            const CmIcDotEntry& calibrated = object_->dotTables[slot][0][e];
            ASSERT_EQ(calibrated.small, read.small) << slot << " " << e;
            ASSERT_EQ(calibrated.medium, read.medium);
            ASSERT_EQ(calibrated.large, read.large);
        }
    }
}

TEST_F(Ht2Test, DitherRowsAreStoredInPairs) {
    int32_t next = 0;
    SetUpTo(&next);
    // Sample x of row r sits at (r - r % 2) x 8 + 2x + r % 2: row 1, x = 7 gives 0 + 14 + 1 = 15,
    // and row 3, x = 0 gives 16 + 0 + 1 = 17.
    const int16_t* m = object_->matrix;
    // Rows 0 and 1 alternate: (0, 8), (1, 9), ...; rows 2 and 3 follow.
    EXPECT_EQ(m[0], 0);
    EXPECT_EQ(m[1], 8);
    EXPECT_EQ(m[2], 1);
    EXPECT_EQ(m[15], 15);
    EXPECT_EQ(m[16], 16);
    EXPECT_EQ(m[17], 24);
    // Past the 8 x 4 = 32 samples the first pair is repeated, which is why the comparison of a
    // copied matrix covers 8 x 4 + 2.
    EXPECT_EQ(m[32], 0);
    EXPECT_EQ(m[33], 8);
    EXPECT_EQ(object_->matrixHeader[2], 5);
    EXPECT_EQ(object_->matrixHeader[3 + 2 * 3], 3);
    EXPECT_EQ(object_->matrixHeader[4 + 2 * 3], 6);
    EXPECT_EQ(Ht2Delete(object_), kHtOk);
    object_ = nullptr;

    struct Fault {
        const char* what;
        Bytes block;
    };
    Bytes negative = cm_ic_test::DitherMatrix(8, 4);
    // The samples start at 136, so this is the fourth one; 0x8000 is -32768 as an int16_t.
    Put16(negative, 136 + 6, 0x8000);
    Bytes form1 = cm_ic_test::DitherMatrix(8, 4);
    form1[9] = 1;
    const Fault faults[] = {{"width 6", cm_ic_test::DitherMatrix(6, 4)},
                            {"height 1", cm_ic_test::DitherMatrix(8, 1)},
                            {"a negative sample", negative},
                            {"form 1", form1}};
    for (const Fault& f : faults) {
        SCOPED_TRACE(f.what);
        MemInit();
        Ht2Object* o = nullptr;
        const CmIcTable* tables[2] = {&ic_.table, nullptr};
        int32_t first = 0;
        ASSERT_EQ(Ht2New(&param_, tables, &first, &o), kHtOk);
        // Calls the reader directly, with no dot table fed, so the resource sequence cannot be
        // what refuses the block.
        EXPECT_EQ(Ht2ReadDitherMatrix(o, f.block.data(), f.block.size()), kHtBadData);
        EXPECT_EQ(Ht2Delete(o), kHtOk);
    }
}

TEST_F(Ht2Test, WideTablesKeepFullInkAtFullScale) {
    int32_t next = 0;
    SetUpTo(&next);
    const Ht2Triple* wide = object_->wideTableSets[1][1];
    // 65407 is 255 x 256 + 127; the last entry, 128 further on, must hold the same amount.
    EXPECT_EQ(wide[65535].t0, wide[65407].t0);
    EXPECT_GT(wide[65535].t0, 0);
    // Cumulative amounts: any dot >= medium or large >= large.
    EXPECT_GE(wide[1000].t0, wide[1000].t1);
    EXPECT_GE(wide[1000].t1, wide[1000].t2);
    // Level 255 of column 1 (slot 1) is 255 x 256 + 1.
    EXPECT_EQ(object_->tripleTableSets[1][1][255].t0, wide[255 * 256 + 1].t0);
}

TEST_F(Ht2Test, BandBuffersForLineWidth720) {
    param_.lineCapacity = 720;
    int32_t next = 0;
    SetUpTo(&next);
    // 720 / 8 + 1 = 91 goes down to 88 as a multiple of 4, and 4 more make 92. The next buffer is
    // 720 x 4 + 4 = 2884 long.
    EXPECT_EQ(object_->prepBuffers[1] - object_->prepBuffers[0], 92);
    EXPECT_EQ(object_->prepBuffers[2] - object_->prepBuffers[1], 2884);
    // The difference counts elements, 720 + 64 = 784; the total below has room for 16 such rows at
    // four bytes each, 50176, plus 120.
    EXPECT_EQ(object_->errorRowB[0] - object_->errorRowA[0], 784);
    EXPECT_EQ(object_->lineBufferBytes, 120 + 16 * 784 * 4);
    EXPECT_EQ(Ht2AllocLineBuffers(object_, 720), kHtBadArgument);  // already there
}

TEST_F(Ht2Test, PrepareInput) {
    param_.lineCapacity = 16;
    param_.inputKind = 9;
    int32_t next = 0;
    SetUpTo(&next);
    // Pixel p of line l, channel k: 1000 l + 10 p + k.
    std::vector<uint16_t> lines[2];
    for (int32_t l = 0; l < 2; ++l) {
        for (int32_t p = 0; p < 16; ++p) {
            for (int32_t k = 0; k < 8; ++k) lines[l].push_back(static_cast<uint16_t>(1000 * l + 10 * p + k));
        }
    }
    const uint8_t* frame[4] = {reinterpret_cast<const uint8_t*>(lines[0].data()),
                               reinterpret_cast<const uint8_t*>(lines[1].data())};
    frame[2] = frame[0];
    frame[3] = frame[1];
    auto prepare = [&](int32_t conversion, int32_t start, int32_t count, int32_t lineCount) {
        // Cleared before each call, so that words left by the previous one cannot pass as new
        // output and a refused call can be seen to have written nothing.
        memset(object_->buffers[kHt2BufLines].address, 0, object_->buffers[kHt2BufLines].size);
        object_->inputLines = frame;
        object_->stepCycleMode = conversion;
        object_->startX = start;
        object_->bandWidth = count;
        object_->endX = start + count;
        object_->lineCount = lineCount;
        return Ht2PrepareInput(object_);
    };
    auto word = [&](int32_t buffer, int32_t index) {
        // The index is 2 x step + line, and a word holds two pixels, the left one in the high
        // half. The buffers do not follow channel order: channel 1 is in buffer 5, channel 2 in
        // buffer 2 and channel 7 in buffer 8.
        return reinterpret_cast<const uint32_t*>(object_->prepBuffers[buffer])[index];
    };
    ASSERT_EQ(prepare(0, 0, 10, 2), kHtOk);
    EXPECT_EQ(word(1, 0), (0u << 16) | 10u);         // channel 0, step 0, line 1: pixels 0 and 1
    EXPECT_EQ(word(1, 1), (1000u << 16) | 1010u);    // line 2
    EXPECT_EQ(word(5, 8), (81u << 16) | 91u);        // channel 1, step 4: pixels 8 and 9
    EXPECT_EQ(word(1, 10), 0u);                      // no sixth step
    EXPECT_EQ(object_->prepBuffers[0][3], 0xFF);  // (10 / 8 + 1) down to a multiple of 4, plus 4
    ASSERT_EQ(prepare(1, 0, 10, 2), kHtOk);
    // 65537 is 0x10001, so the product puts 42 into both halves. With conversion 1 a source pixel
    // fills one step; with conversion 3 it fills two, so step 4 comes from pixel 4 / 2 = 2.
    EXPECT_EQ(word(2, 8), 42u * 65537u);             // channel 2, step 4: pixel 4 doubled
    ASSERT_EQ(prepare(3, 0, 10, 2), kHtOk);
    EXPECT_EQ(word(8, 8), 27u * 65537u);             // channel 7, step 4: pixel 2
    // Each row changes one value of the accepted call 0, 0, 10, 2: a single line, a start of 2,
    // and an odd count of 9.
    for (const auto& fault : {std::array<int32_t, 4>{0, 0, 10, 1}, {0, 2, 10, 2}, {0, 0, 9, 2}}) {
        EXPECT_EQ(prepare(fault[0], fault[1], fault[2], fault[3]), kHtBadData);
        EXPECT_EQ(word(1, 0), 0u);
        EXPECT_EQ(object_->prepBuffers[0][0], 0);
    }
}

TEST_F(Ht2Test, GeneratorAndByteHelpers) {
    int32_t next = 0;
    SetUpTo(&next);
    const uint32_t expected[5] = {1067595299u, 955945823u, 477289528u, 4107218783u, 4228976476u};
    for (uint32_t v : expected) EXPECT_EQ(Ht2Random(&object_->random), v);
    EXPECT_EQ(Ht2ResetRandom(object_), kHtOk);
    EXPECT_EQ(Ht2Random(&object_->random), expected[0]);

    uint8_t bytes[4] = {1, 2, 3, 4};
    HtMemSet(bytes + 1, 9, 0);
    EXPECT_EQ(bytes[1], 2);
    HtMemSet(bytes, 7, 2);
    EXPECT_EQ(bytes[1], 7);
    const uint8_t other[4] = {7, 7, 5, 4};
    EXPECT_EQ(HtMemCompare(bytes, other, 2), 0);
    // The result is the difference of the first unequal bytes, here -2 at index 2, and not just a
    // sign.
    EXPECT_EQ(HtMemCompare(bytes, other, 4), 3 - 5);
    HtMemCopy(bytes, other, 4);
    EXPECT_EQ(bytes[2], 5);
    EXPECT_EQ(object_->minMax.minima[2], 0x7ffffffe);
    EXPECT_EQ(object_->minMax.copy[5], 0x7ffffffe);
}

TEST_F(Ht2Test, AnObjectFromItsOwnInformationBlockHoldsTheSameTables) {
    int32_t next = 0;
    SetUpTo(&next);
    int32_t length = 0;
    const auto* info = static_cast<const uint8_t*>(Ht2GetInfo(object_, &length));
    ASSERT_NE(info, nullptr);
    // Held in a local, so the teardown does not reach it and the test has to delete it.
    Ht2Object* copy = nullptr;
    ASSERT_EQ(Ht2NewFromInfo(info, static_cast<size_t>(length), &copy), kHtOk);
    ASSERT_EQ(Ht2SetBand(copy, {720, 720, 0, 0, 720, 1, 0, 1}), kHtOk);
    EXPECT_EQ(copy->bitsPerDot, 2);
    for (int32_t s = 0; s < 8; ++s) {
        EXPECT_EQ(memcmp(copy->dotTables[s][1], object_->dotTables[s][1], sizeof copy->dotTables[s][1]), 0) << s;
        EXPECT_EQ(memcmp(copy->tripleTableSets[s][1], object_->tripleTableSets[s][1], sizeof copy->tripleTableSets[s][1]),
                  0)
            << s;
    }
    EXPECT_EQ(memcmp(copy->matrixHeader, object_->matrixHeader, sizeof copy->matrixHeader), 0);
    EXPECT_EQ(memcmp(copy->matrix, object_->matrix, sizeof(int16_t) * (8 * 4 + 2)), 0);
    EXPECT_EQ(Ht2Random(&copy->random), 1067595299u);
    EXPECT_EQ(Ht2Delete(copy), kHtOk);
}

TEST(Ht2ToneCurveTest, Lists) {
    int32_t out[256];
    struct Case {
        Ht2RatioCode code;
        int32_t first, last;
    };
    for (const Case& c : {Case{kHt2RatioEqual, 356, 2568}, Case{kHt2RatioHDouble, 280, 2560},
                          Case{kHt2RatioHQuad, 192, 2580}, Case{kHt2RatioVDouble, 480, 2600}}) {
        Ht2MakeRatioCurve(c.code, 2, out);
        EXPECT_EQ(out[0], c.first) << c.code;
        EXPECT_EQ(out[255], c.last) << c.code;
    }
    Ht2MakeRatioCurve(kHt2RatioEqual, 1, out);
    EXPECT_EQ(out[12], 1016);
    EXPECT_EQ(out[13], 680);
    Ht2MakeRatioCurve(kHt2RatioHDouble, 1, out);
    EXPECT_EQ(out[8], 968);
    EXPECT_EQ(out[9], 600);
    EXPECT_EQ(out[14], 680);
    Ht2MakeRatioCurve(kHt2RatioHDouble, 2, out);
    // With two bits these entries fall by 48 a step, and 824 - 3 x 48 = 680 agrees with entry 14;
    // with one bit the list drops from 968 to 600 right after entry 8.
    const int32_t twoBits[] = {968, 920, 872, 824};
    for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(out[8 + i], twoBits[i]);
    EXPECT_EQ(out[14], 680);
    // Neither bit count 3 nor the ratio code for other resolutions may write to the array, so the
    // -7 must survive both calls.
    std::fill(out, out + 256, -7);
    Ht2MakeRatioCurve(kHt2RatioHDouble, 3, out);
    Ht2MakeRatioCurve(kHt2RatioOther, 2, out);
    EXPECT_EQ(out[0], -7);
    EXPECT_EQ(out[200], -7);
}

}  // namespace
