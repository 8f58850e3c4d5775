/*
 * Builds complete lookup tables from small synthetic resources and compares the resulting grid,
 * curves and status codes with values worked out by hand. The fixture holds the header, colour
 * table, level table and job record; a test changes some of them, may add options, and calls
 * Build, which feeds the engine until it asks for nothing more or fails. Cell then reads the grid,
 * where CellValue gives the figure expected without any adjustment. Two closing tests call the
 * calibration functions directly, without an engine.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "cm_test_blocks.h"
#include "engine/cm_calib.h"
#include "engine/cm_interp.h"
#include "engine/cm_lut.h"
#include "engine/halftone_library.h"
#include "engine/le_fields.h"
#include "engine/mem.h"
#include "engine/status.h"

namespace {

using namespace cm_test;

class CmLutEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        MemInit();
        param_.mode = 1;
        param_.inputKind = 1;
        param_.inkSetType = 1;
        param_.hRes = param_.vRes = 720;
        param_.outputBits = 2;
        resources_[0] = Bytes(header_.begin(), header_.end());
        resources_[100] = TaggedTable(shape_);
        resources_[610] = LevelTable();
    }
    void TearDown() override {
        if (engine_) {
            EXPECT_EQ(CmLutDelete(engine_), kHtOk);
        }
        MemTerm();
    }
    // Only the pointer is stored, so the caller's data must stay alive until Build has run. list_
    // is refreshed on each call because growing options_ can move its elements.
    void AddOption(int32_t code, const void* data, size_t length = 0) {
        options_.push_back({code, data, length});
        list_ = {static_cast<int32_t>(options_.size()), options_.data()};
        cm_.optionList = &list_;
    }
    // Runs the whole sequence: the status of the first failing step, or 0.
    int32_t Build() {
        // This overwrites engine_ without deleting the engine it held, so a test that builds
        // repeatedly deletes the old one first.
        const int32_t status = FeedLutEngine(&cm_, &param_, resources_, &engine_);
        table_ = CmLutGetTable(engine_);
        return status;
    }
    const uint8_t* Cell(int i, int j, int k) const {
        // Axis 1 varies slowest and the channels of a cell are adjacent: in the 3 x 3 x 3 grid of
        // four channels, Cell(1, 0, 2) starts at ((1 x 3 + 0) x 3 + 2) x 4 = 44.
        return table_->grid +
               ((i * table_->gridSizes[1] + j) * table_->gridSizes[2] + k) * table_->channelCount;
    }

    // SetUp copies header_ and shape_ into resources_, so a later change to either takes effect
    // only when the test writes resource 0 or 100 again.
    std::string header_ = HeaderTable();
    TableShape shape_;
    std::map<int, Bytes> resources_;
    CmParam cm_{};
    HalftoneParam param_{};
    std::vector<CmOption> options_;
    CmOptionList list_{};
    CmLutEngine* engine_ = nullptr;
    CmTable* table_ = nullptr;
};

TEST_F(CmLutEngineTest, BuildsTheTableFromTheSequence) {
    ASSERT_EQ(Build(), kHtOk);
    ASSERT_NE(table_, nullptr);
    EXPECT_EQ(table_->rowNumber, 100);
    EXPECT_EQ(table_->htId, 200);
    EXPECT_EQ(table_->levelTableNumber, 610);
    EXPECT_EQ(table_->channelCount, 4);
    EXPECT_EQ(table_->scaleMode, 1);  // table type 1 without "encd"
    EXPECT_EQ(table_->compositeGray, 1);
    EXPECT_EQ(table_->yoskDither, -1);
    ASSERT_EQ(table_->levelTable.entryCount, 4);
    const int inks[4] = {1, 2, 3, 0};
    for (int e = 0; e < 4; ++e) EXPECT_EQ(table_->levelTable.entries[e].inkCode, inks[e]);
    // Neutral settings leave the grid as the table gives it.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k)
                for (int c = 0; c < 4; ++c)
                    ASSERT_EQ(Cell(i, j, k)[c],
                              CellValue(c, shape_.levels[i], shape_.levels[j], shape_.levels[k]));
    // The black-axis curve follows the black channel along the gray axis.
    EXPECT_EQ(table_->blackCurve[0], 255);
    // Level 64 is halfway between the nodes 0 and 128, whose black values are 255 and 127, and
    // their mean is 191.
    EXPECT_EQ(table_->blackCurve[64], 191);
    EXPECT_EQ(table_->blackCurve[255], 0);
}

TEST_F(CmLutEngineTest, BlackAndWhiteCornersAreNeverAdjusted) {
    cm_.brightness = 50;
    cm_.contrast = 40;
    cm_.saturation = 50;
    cm_.redAdjust = 30;
    const int32_t gamma = 250;
    AddOption(kCmOptionGamma, &gamma);
    ASSERT_EQ(Build(), kHtOk);
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(Cell(0, 0, 0)[c], CellValue(c, 0, 0, 0));
        EXPECT_EQ(Cell(2, 2, 2)[c], CellValue(c, 255, 255, 255));
    }
    // The mid-gray cell must move away from 127; otherwise the corner checks would also pass if
    // the settings had no effect at all.
    EXPECT_NE(Cell(1, 1, 1)[0], CellValue(0, 128, 128, 128));
}

TEST_F(CmLutEngineTest, DutyFactorScalesTheGrid) {
    for (int32_t factor : {1024, 512}) {
        SCOPED_TRACE(factor);
        // AddOption appends, so without this the second pass would still carry the first factor.
        options_.clear();
        AddOption(kCmOptionDuty, &factor);
        ASSERT_EQ(Build(), kHtOk);
        for (int i = 0; i < 3; ++i)
            for (int c = 0; c < 4; ++c) {
                const int v = CellValue(c, shape_.levels[i], 0, 255);
                // 1024 stands for a factor of one and the added 512 rounds to nearest: with factor
                // 512, 127 becomes (65024 + 512) >> 10 = 64 and 255 becomes 128.
                EXPECT_EQ(Cell(i, 0, 2)[c], (factor * v + 512) >> 10);
            }
        ASSERT_EQ(CmLutDelete(engine_), kHtOk);
        // Cleared so that TearDown does not delete the same engine twice.
        engine_ = nullptr;
    }
}

TEST_F(CmLutEngineTest, ClearOffEmptiesTheChannelOfInkTen) {
    const uint8_t clear = 1;
    AddOption(kCmOptionClearOff, &clear);
    ASSERT_EQ(Build(), kHtOk);  // no channel of ink code 10: nothing changes
    EXPECT_EQ(Cell(0, 0, 0)[1], 255);
    ASSERT_EQ(CmLutDelete(engine_), kHtOk);
    shape_.inks = {1, 10, 3, 0};
    resources_[100] = TaggedTable(shape_);
    ASSERT_EQ(Build(), kHtOk);
    // Channel 1 would be 255 in these cells, as G is 0 in all three; channel 0 in the next check
    // shows that the other inks keep their values.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Cell(i, 0, 0)[1], 0);
    EXPECT_EQ(Cell(0, 0, 0)[0], 255);
}

TEST_F(CmLutEngineTest, NeutralAxisPrintsWithBlackAloneWithoutCompositeGray) {
    // The first test leaves this at 0 and gets compositeGray 1; 50 switches it to 0, so gray 128
    // is printed as black 255 - 128 = 127 with no colour ink.
    cm_.blackInkPercent = 50;
    ASSERT_EQ(Build(), kHtOk);
    EXPECT_EQ(table_->compositeGray, 0);
    const uint8_t* mid = Cell(1, 1, 1);
    EXPECT_EQ(mid[0], 0);
    EXPECT_EQ(mid[1], 0);
    EXPECT_EQ(mid[2], 0);
    EXPECT_EQ(mid[3], 127);
}

TEST_F(CmLutEngineTest, RefusedColourTables) {
    struct Case {
        const char* what;
        TableShape shape;
    };
    Case cases[] = {{"no clut", {}}, {"zero dot-gain pair", {}}, {"equal breakpoints", {}}, {"type 2", {}}};
    // The payload is still written, but under the tag "xxxx", so the table is missing by name
    // only.
    cases[0].shape.clut = false;
    cases[1].shape.start = cases[1].shape.end = 0;
    cases[2].shape.levels = {0, 128, 128, 255};
    cases[3].shape.type = 2;  // no encoding for it without "encd"
    for (const Case& c : cases) {
        resources_[100] = TaggedTable(c.shape);
        EXPECT_EQ(Build(), kHtBadData) << c.what;
        // A refused resource still leaves an engine behind, which the caller has to delete.
        ASSERT_EQ(CmLutDelete(engine_), kHtOk);
        engine_ = nullptr;
    }
}

TEST_F(CmLutEngineTest, HalftoneIdOf300sWithScreeningAndLowSubTypeIsRefused) {
    header_ = HeaderTable(350, "Screening");
    resources_[0] = Bytes(header_.begin(), header_.end());
    // Screening stands at index 3 of the header's mode list, after Off, Diffusion and Reserved.
    // With mode 1 the row would not match, and the build would fail for that reason instead of the
    // halftone id.
    param_.mode = 3;
    EXPECT_EQ(Build(), kHtBadArgument);
}

TEST_F(CmLutEngineTest, FailedAllocationAtCreationGives257) {
    // Each pass makes a different allocation fail, so creation is interrupted at six points, and
    // at each one it must report the failure and hand back no engine.
    for (int call = 0; call < 6; ++call) {
        SCOPED_TRACE(call);
        MemInit();
        ASSERT_EQ(MemSetUserError("alloc", call), 1);
        int32_t next = 0;
        CmLutEngine* engine = nullptr;
        EXPECT_EQ(CmLutNew(&cm_, &param_, 0, &next, &engine), kHtAllocFailed);
        EXPECT_EQ(engine, nullptr);
        // The injected failure has to be lifted before the full build, which allocates through the
        // same manager.
        MemSetUserError("clear", 0);
        ASSERT_EQ(Build(), kHtOk);  // the engine is usable again at once
        ASSERT_EQ(CmLutDelete(engine_), kHtOk);
        engine_ = nullptr;
    }
}

TEST_F(CmLutEngineTest, UnmatchedRowIsRefused) {
    // The only header row is for 720, so no row fits the job.
    param_.hRes = 1440;
    EXPECT_EQ(Build(), kHtBadData);
}

TEST_F(CmLutEngineTest, FixedHeaderForm) {
    // Kind "1", 2 x 2 x 2 grid of 4 channels, big-endian dot-gain pair 120 / 100.
    Bytes block(76, 0);
    std::memcpy(block.data(), "OX", 2);
    block[15] = '1';
    block[24] = 1;
    block[48] = 0, block[49] = 120, block[50] = 0, block[51] = 100;
    block[72] = block[73] = block[74] = 2;
    block[75] = 4;
    for (int axis = 0; axis < 3; ++axis) block.insert(block.end(), {0, 255});
    for (int node = 0; node < 8; ++node) {
        // Black differs from node to node, so a wrong axis order would show: Cell(0, 1, 0) is node
        // (0 x 2 + 1) x 2 + 0 = 2 and holds 60.
        block.insert(block.end(), {10, 20, 30, static_cast<uint8_t>(node * 30)});
    }
    block.insert(block.end(), {200, 5});  // black table
    resources_[100] = block;
    cm_.blackInkPercent = 50;  // neutral axis from the black table
    ASSERT_EQ(Build(), kHtOk);
    EXPECT_EQ(table_->dotGainStart, 120);
    EXPECT_EQ(table_->dotGainEnd, 100);
    EXPECT_EQ(table_->scaleMode, -1);
    // The grid itself has 0 here and 210 at the opposite corner, so 200 and 5 can only come from
    // the black table. In the tagged tables both sources agree and could not be told apart.
    EXPECT_EQ(Cell(0, 0, 0)[3], 200);
    EXPECT_EQ(Cell(0, 0, 0)[0], 0);
    EXPECT_EQ(Cell(1, 1, 1)[3], 5);
    EXPECT_EQ(Cell(0, 1, 0)[3], 60);
}

TEST_F(CmLutEngineTest, SourceProfileReExpressesTheTable) {
    header_ = HeaderTable(200, "Diffusion", 300);
    resources_[0] = Bytes(header_.begin(), header_.end());
    auto swap = [](int a, int b, int c) { return std::array<int, 3>{c, b, a}; };
    struct Case {
        const char* what;
        Bytes profile;
        bool swapped;
    };
    const Case cases[] = {{"identity", Profile({{"A2B0", Mft1(Identity, 5)}}), false},
                          {"R and B swapped", Profile({{"A2B0", Mft1(swap, 5)}}), true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        resources_[300] = c.profile;
        ASSERT_EQ(Build(), kHtOk);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                for (int k = 0; k < 3; ++k)
                    for (int ch = 0; ch < 4; ++ch) {
                        // With R and B swapped, the cell at levels (0, 128, 255) must hold the
                        // inks for (255, 128, 0), so its cyan is 0 instead of 255. The profile's
                        // five points fall at 0, 63, 127, 191 and 255, so 128 has to be
                        // interpolated, hence the tolerance of 1.
                        const int r = shape_.levels[c.swapped ? k : i], b = shape_.levels[c.swapped ? i : k];
                        ASSERT_NEAR(Cell(i, j, k)[ch], CellValue(ch, r, shape_.levels[j], b), 1);
                    }
        EXPECT_EQ(table_->curvePresent, 1);
        EXPECT_EQ(table_->curveCount, 32);
        ASSERT_EQ(CmLutDelete(engine_), kHtOk);
        engine_ = nullptr;
    }
    resources_[300] = Profile({{"A2B0", Mft1(Identity, 5)}}, "Lab ");
    EXPECT_EQ(Build(), kHtBadData);  // a Lab profile cannot re-express an ink table
}

TEST_F(CmLutEngineTest, CalibrationFileComposesWithTheToneMaps) {
    struct Case {
        const char* what;
        Bytes file;
        int calibrated;
        int entry10;  // tone map entry 10 of cyan afterwards
    };
    Bytes wrongKind = CalibrationFile([](int j) { return static_cast<uint16_t>(8 * j + 8); });
    HtWriteLe32(wrongKind.data() + 8, 401);
    Bytes wrongSize = CalibrationFile([](int j) { return static_cast<uint16_t>(8 * j + 8); });
    HtWriteLe32(wrongSize.data(), static_cast<uint32_t>(wrongSize.size() + 512));
    Bytes trailing = CalibrationFile([](int j) { return static_cast<uint16_t>(8 * j + 8); });
    trailing.resize(trailing.size() + 700, 0xEE);
    Bytes tableOutside = CalibrationFile([](int j) { return static_cast<uint16_t>(8 * j + 8); });
    // This moves the table of the second channel to 100 bytes before the end, where 512 bytes do
    // not fit. Cyan's own table is intact, yet its tone map must stay unchanged: one bad table
    // rejects the whole file.
    HtWriteLe32(tableOutside.data() + 32 + 8, static_cast<uint32_t>(tableOutside.size() - 100));
    const Case cases[] = {
        {"identity", CalibrationFile([](int j) { return static_cast<uint16_t>(16 * j); }), 1, 10 * 256},
        // v = 88: index 5, fraction 8 / 16 of the way to the next entry: 5 x 256 + 128.
        {"half levels", CalibrationFile([](int j) { return static_cast<uint16_t>(8 * j + 8); }), 1, 1408},
        {"word at 8 not 400", wrongKind, 0, 10 * 256},
        {"shorter than its size field", wrongSize, 0, 10 * 256},
        {"bytes after the size field", trailing, 1, 1408},
        {"table beyond the file", tableOutside, 0, 10 * 256},
        {"thirteen channels", CalibrationFile([](int j) { return static_cast<uint16_t>(16 * j); }, 13), 0,
         10 * 256},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        options_.clear();
        AddOption(kCmOptionCalibFile, c.file.data(), c.file.size());
        // A rejected file is no build error: the table is made without calibration. The calibrated
        // flag is what separates the identity file from a rejected one, since both leave entry 10
        // at 2560.
        ASSERT_EQ(Build(), kHtOk);
        EXPECT_EQ(table_->calibrated, c.calibrated);
        EXPECT_EQ(table_->levelTable.entries[0].toneMap[10], c.entry10);
        // Calibration value 4080 gives index 255 and 2048 gives index 128, both with fraction 0,
        // so the last entry stays a multiple of 256 in every case.
        for (int e = 0; e < 4; ++e) EXPECT_EQ(table_->levelTable.entries[e].toneMap[255] % 256, 0);
        ASSERT_EQ(CmLutDelete(engine_), kHtOk);
        engine_ = nullptr;
    }
}

TEST(CmCalibTest, CompositionInterpolatesBetweenToneMapEntries) {
    CmLevelTable levels{};
    levels.entryCount = 1;
    levels.entries[0].inkCode = 5;
    for (int i = 0; i < 256; ++i) levels.entries[0].toneMap[i] = i * i;  // a curved map
    CmCalTable calibration{};
    calibration.channelCount = 2;
    calibration.fractionBits = 4;
    // Tables are matched to tone maps by ink code. Calibration entries not set below are 0 and
    // thus pick tone-map entry 0, which is 0.
    calibration.inkCodes[0] = 5;
    calibration.inkCodes[1] = 6;             // no entry: skipped
    calibration.tables[0][3] = 10 * 16 + 4;  // a quarter of the way from entry 10 (100) to 11 (121)
    calibration.tables[0][4] = 4095;         // index 255: no neighbour to blend with
    CmCalApplyToTables(calibration, &levels);
    // 164 splits into index 10 and fraction 4/16, or 64/256; 21 x 64 >> 8 is 5, so the result is
    // 105.
    EXPECT_EQ(levels.entries[0].toneMap[3], 100 + (21 * 64 >> 8));
    EXPECT_EQ(levels.entries[0].toneMap[4], 255 * 255);
    EXPECT_EQ(levels.entries[0].toneMap[0], 0);
}

TEST(CmCalibTest, RefusesFilesItCannotReadSafely) {
    CmLevelTable levels{};
    CmCalTable record{};
    const Bytes file = CalibrationFile([](int j) { return static_cast<uint16_t>(16 * j); });
    // The level table has no entries, yet a well-formed file still counts as applied.
    EXPECT_EQ(CmCalLoadTable(&levels, &record, file.data(), file.size()), kCmCalApplied);
    // One byte less puts the size field beyond the data; the next call, with 20 bytes, ends before
    // the channel count at offset 24.
    EXPECT_EQ(CmCalLoadTable(&levels, &record, file.data(), file.size() - 1), kCmCalRefused);
    EXPECT_EQ(CmCalLoadTable(&levels, &record, file.data(), 20), kCmCalRefused);
    EXPECT_EQ(CmCalLoadTable(&levels, nullptr, file.data(), file.size()), kCmCalNoMemory);
}

}  // namespace
