// The dot-table adjustment: the calibration path, the correction path and its no-correction cases.

#include <gtest/gtest.h>

#include <vector>

#include "adjust_blocks.h"
#include "cal_block_cases.h"
#include "fe_engine/dot_adjust.h"
#include "fe_engine/status.h"
#include "fe_test_support.h"

namespace familye {
namespace {

constexpr int32_t kCurves = 600;

class DotAdjustTest : public test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        ASSERT_EQ(InkListBuild(&inks_, 1, 0, 0), kFeOk);  // 1 2 3 0
        int32_t err = 0;
        table_ = EnginePoolNewArray<DotTable>(pool_, 1, &err);
        ASSERT_NE(table_, nullptr);
        ASSERT_EQ(DotTableAllocLevels(table_, 256, pool_), kFeOk);
        table_->tableCount = 1;
        table_->inkCount = 4;
        SetSizes(1);
        for (int32_t k = 0; k < 4; ++k) {
            table_->inks[k].id = inks_.ids[k];
            for (int32_t i = 0; i < 256; ++i) table_->inks[k].curve[i] = i * 256;
        }
        params_ = DotAdjustParams{kCurves, nullptr, 0, nullptr, 0, "", "Gloss", &inks_, 1, 2};
    }
    // Level l holds 16 l of each size; sizes weigh 10, 20, ...
    void SetSizes(int32_t k) {
        DotLevelTable& level = table_->tables[0];
        level.sizeCount = k;
        for (int32_t s = 0; s < k; ++s) {
            level.sizeValues[s] = 10 * (s + 1);
            for (int32_t l = 0; l < 256; ++l) level.levels[6 * l + s] = 16 * l;
        }
    }
    int32_t Adjust() { return DotTableAdjust(table_, params_, pool_, reader_, kDotAdjustLevelsB); }
    void UseValues(const std::vector<int>& values) {
        values_ = test::CorrectionValues(values);
        params_.corrections = values_.data();
        params_.correctionsLength = values_.size();
    }
    bool CurvesUnchanged() const {
        for (int32_t k = 0; k < 4; ++k) {
            for (int32_t i = 0; i < 256; ++i) {
                if (table_->inks[k].curve[i] != i * 256) return false;
            }
        }
        return true;
    }

    InkList inks_{};
    DotTable* table_ = nullptr;
    DotAdjustParams params_{};
    std::vector<uint8_t> values_;
};

TEST_F(DotAdjustTest, CalibrationComposesMatchedInksAtFourFractionBits) {
    // Each ink takes its own channel's table, whatever the order of the file's channels: channel 0 (ink
    // code 3, the job's third ink) halves every level, channel 2 (code 2, magenta, the second) quarters
    // it; channel 1 (code 7) is not in the job. Channel 3's code 200 is no known ink: the inks the file
    // has no channel for, the first and the fourth, take it, and it keeps an eighth.
    const std::vector<uint8_t> block = test::CalibrationBlock({3, 7, 2, 200}, [](int channel, int i) {
        return channel == 0 ? i * 8 : channel == 2 ? i * 4 : channel == 3 ? i * 2 : 0;
    });
    params_.calibration = block.data();
    params_.calibrationLength = block.size();
    UseValues({9, 9, 9, 9});  // the correction path is skipped when a calibration block is there
    ASSERT_EQ(Adjust(), kFeOk);
    EXPECT_EQ(table_->inks[2].curve[100], 50 * 256);
    EXPECT_EQ(table_->inks[2].curve[101], 50 * 256 + 128);
    EXPECT_EQ(table_->inks[1].curve[100], 25 * 256);
    EXPECT_EQ(table_->inks[1].curve[101], 25 * 256 + 64);
    EXPECT_EQ(table_->inks[0].curve[100], 12 * 256 + 128);
    EXPECT_EQ(table_->inks[3].curve[100], 12 * 256 + 128);
}

TEST_F(DotAdjustTest, CalibrationWithAWrongHeaderChangesNothingAndReadsNothing) {
    std::vector<uint8_t> block = test::CalibrationBlock({2}, [](int, int) { return 0; });
    block[8] = 0;  // not 400
    params_.calibration = block.data();
    params_.calibrationLength = block.size();
    UseValues({9, 9, 9, 9});
    WriteResource(kCorrectionResource, "not a correction resource");
    ASSERT_EQ(Adjust(), kFeOk);
    EXPECT_TRUE(CurvesUnchanged());
    // A file cut short of its size field is refused the same way.
    block = test::CalibrationBlock({2}, [](int, int) { return 0; });
    params_.calibration = block.data();
    params_.calibrationLength = block.size() - 1;
    ASSERT_EQ(Adjust(), kFeOk);
    EXPECT_TRUE(CurvesUnchanged());
}

TEST_F(DotAdjustTest, NoCorrectionCases) {
    // Values all 0: no resource is read (neither file exists).
    UseValues({0, 0, 0, 0});
    EXPECT_EQ(Adjust(), kFeOk);
    // A second name of value 255: no correction, the curve resource is not read.
    WriteResource(kCorrectionResource, test::Correction991(1, 1, 255));
    UseValues({50, 50, 50, 50});
    EXPECT_EQ(Adjust(), kFeOk);
    EXPECT_TRUE(CurvesUnchanged());
    // No curve resource in the row.
    params_.curveResource = -1;
    EXPECT_EQ(Adjust(), kFeOk);
    // A missing second name, or fewer than one value, is a parameter error.
    params_.curveResource = kCurves;
    params_.secondName = "";
    EXPECT_EQ(Adjust(), kFeBadParams);
    EXPECT_TRUE(CurvesUnchanged());
}

TEST_F(DotAdjustTest, NeutralCurvesKeepARisingCurve) {
    WriteResource(kCorrectionResource, test::Correction991(1, 1, 0));
    WriteResource(kCurves, test::CorrectionCurves(1, 128));
    UseValues({50, 60, 70, 80});
    ASSERT_EQ(Adjust(), kFeOk);
    EXPECT_TRUE(CurvesUnchanged());
    EXPECT_EQ(reader_->file, nullptr);
}

TEST_F(DotAdjustTest, LargerMultiplierMovesTheCurveUp) {
    // (256 + 128) << 8 is 1.5: input k now needs the total of input 1.5 k.
    WriteResource(kCorrectionResource, test::Correction991(1, 1, 0));
    WriteResource(kCurves, test::CorrectionCurves(1, 256));
    UseValues({50, 60, 70, 80});
    ASSERT_EQ(Adjust(), kFeOk);
    EXPECT_EQ(table_->inks[0].curve[100], 150 * 256);
    EXPECT_EQ(table_->inks[0].curve[200], 255 * 256);
    EXPECT_EQ(table_->inks[0].curve[0], 0);
}

TEST_F(DotAdjustTest, Version2BlockGivesIndexesInTableOrder) {
    SetSizes(3);
    WriteResource(kCorrectionResource, test::Correction991V2());
    WriteResource(kCurves, test::CorrectionCurves(3, 128));
    std::vector<int> values(12, 40);
    UseValues(values);
    ASSERT_EQ(Adjust(), kFeOk);
    EXPECT_TRUE(CurvesUnchanged());
    CorrectionPlan plan{};
    const std::vector<uint8_t> v2 = test::Correction991V2();
    ASSERT_EQ(CorrectionPlanRead(v2.data(), v2.size(), params_, 12, &plan), kFeOk);
    ASSERT_TRUE(plan.applies);
    // Table entry 0 is ink 3 (the set's fourth id), entries 1-3 inks 0-2.
    EXPECT_EQ(plan.inks[3].index[0][0], 0);
    EXPECT_EQ(plan.inks[0].index[2][0], 5);
    EXPECT_EQ(plan.inks[2].dots, 3);
}

// The index block's framing: the same malformed blocks every reader of it refuses.
TEST_F(DotAdjustTest, MalformedCorrectionBlocksAreRefused) {
    const std::vector<uint8_t> valid = test::Correction991(1, 1, 0);
    CorrectionPlan plan{};
    ASSERT_EQ(CorrectionPlanRead(valid.data(), valid.size(), params_, 4, &plan), kFeOk);
    ASSERT_TRUE(plan.applies);
    for (const auto& malformed : cal_block_test::MalformedBlocks(valid)) {
        EXPECT_EQ(CorrectionPlanRead(malformed.block.data(), malformed.block.size(), params_, 4, &plan),
                  kFeBadCorrection)
            << malformed.what;
    }
}

TEST_F(DotAdjustTest, ResourceErrors) {
    // Three sizes in the level record, one dot in the correction table.
    SetSizes(3);
    WriteResource(kCorrectionResource, test::Correction991(1, 3, 0));
    WriteResource(kCurves, test::CorrectionCurves(1, 128));
    UseValues(std::vector<int>(12, 50));
    EXPECT_EQ(Adjust(), kFeBadCorrectionCurve);
    WriteResource(kCorrectionResource, test::Correction991(1, 1, 0));
    UseValues({50, 50, 50, 50});
    EXPECT_EQ(Adjust(), kFeBadCorrectionCurve);
    SetSizes(1);
    // V x D x C must equal the number of values.
    UseValues({50, 50, 50});
    EXPECT_EQ(Adjust(), kFeBadCorrection);
    std::vector<uint8_t> broken = test::Correction991(1, 1, 0);
    broken[8] = 3;
    WriteResource(kCorrectionResource, broken);
    UseValues({50, 50, 50, 50});
    EXPECT_EQ(Adjust(), kFeBadCorrection);
    WriteResource(kCorrectionResource, test::Correction991(1, 1, 0));
    std::vector<uint8_t> curves = test::CorrectionCurves(1, 128);
    curves[0] ^= 1;
    WriteResource(kCurves, curves);
    EXPECT_EQ(Adjust(), kFeBadCorrectionCurve);
    EXPECT_TRUE(CurvesUnchanged());
    EXPECT_EQ(reader_->file, nullptr);
}

TEST(CurveCompose, InterpolatesBetweenEntriesExceptAtTheLast) {
    int32_t curve[256], table[256];
    for (int32_t i = 0; i < 256; ++i) curve[i] = 10 * i, table[i] = 255 * 256 - i;
    table[0] = 2 * 256 + 128;
    table[1] = 255 * 256 + 200;
    ASSERT_EQ(CurveCompose(table, curve, 8), kFeOk);
    EXPECT_EQ(curve[0], 25);
    EXPECT_EQ(curve[1], 2550);
    EXPECT_EQ(CurveCompose(table, curve, 9), kFeMissing);
}

}  // namespace
}  // namespace familye

#include <fstream>
#include <sstream>

#include "engine_resource_source.h"

namespace familye {
namespace {

TEST_F(DotAdjustTest, ReadsTheCorrectionResourcesRescompWrites) {
    const auto example = [](const char* name) {
        std::ifstream in(std::string(RESCOMP_EXAMPLES) + "/" + name);
        std::stringstream text;
        text << in.rdbuf();
        std::vector<uint8_t> block;
        std::string error;
        EXPECT_TRUE(WriteEngineResourceBlock(text.str(), &block, &error)) << error;
        return block;
    };
    const std::vector<uint8_t> index = example("fe_correction_index.txt");
    CorrectionPlan plan{};
    ASSERT_EQ(CorrectionPlanRead(index.data(), index.size(), params_, 12, &plan), kFeOk);
    ASSERT_TRUE(plan.applies);
    EXPECT_EQ(plan.inks[3].dots, 3);
    EXPECT_EQ(plan.inks[3].index[2][0], 3 + 2 * 4);  // black reads channel 3 at dot 2
    // The correction-curve resource of the same tool: ids 1 and 2 lifted, the others neutral.
    SetSizes(3);
    WriteResource(kCorrectionResource, index);
    WriteResource(kCurves, example("calibration_tables.txt"));
    UseValues(std::vector<int>(12, 128));
    ASSERT_EQ(Adjust(), kFeOk);
    EXPECT_GT(table_->inks[0].curve[128], 128 * 256);
    EXPECT_EQ(table_->inks[2].curve[128], 128 * 256);
}

}  // namespace
}  // namespace familye
