#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "cal_block_cases.h"
#include "cm_test_blocks.h"
#include "engine/cm_cal_stage.h"
#include "engine/cm_lut.h"
#include "engine/le_fields.h"
#include "engine/mem.h"
#include "engine/status.h"

namespace {

using namespace cm_test;

constexpr int kStageColumn = 60;

// Format-1 index: four channels in one row and one column, each taking one value; the job's Micro
// name "M1" gives the row byte.
Bytes Index(uint8_t rowByte) {
    Bytes b = {'H', 'L', '<', 'c', 0, 0, 0, 0};
    Put16(&b, 1);                                                   // format
    Put16(&b, 4);                                                   // records
    const Bytes records[] = {{0, 1, 4, 1, 1},                       // limit 4, one row, one column
                             {3, 1, 4, 1, 1, 0, 2, 1, 3, 2, 0, 3},  // ink kind 1: inks 1, 2, 3, 0
                             {4, 1, 0, 'M', '1', 0, rowByte},       // row choice by Micro name
                             {255}};
    for (const Bytes& record : records) {
        Put16(&b, static_cast<uint16_t>(record.size() + 2));
        b.insert(b.end(), record.begin(), record.end());
    }
    return b;
}

class CmCalStageTest : public ::testing::Test {
protected:
    void SetUp() override {
        MemInit();
        param_ = {};
        param_.mode = 1;
        param_.inputKind = 1;
        param_.inkSetType = 1;
        param_.hRes = param_.vRes = 720;
        param_.outputBits = 2;
        resources_[0] = Text(HeaderTable(200, "Diffusion", -1, kStageColumn));
        resources_[100] = TaggedTable(TableShape{});
        resources_[610] = KindZeroLevels();
        resources_[991] = Index(0);
        resources_[kStageColumn] = Curves(0.5);
        SetValues({9, 9, 9, 9});
    }
    void TearDown() override {
        if (engine_) {
            EXPECT_EQ(CmLutDelete(engine_), kHtOk);
        }
        MemTerm();
    }
    static Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }
    void SetValues(const std::vector<uint8_t>& values) {
        printer_ = {0, static_cast<uint8_t>(values.size() + 1), 0};
        printer_.insert(printer_.end(), values.begin(), values.end());
        printer_.resize(131, 0);
        options_ = {{kCmOptionPrinterCalib, printer_.data(), printer_.size()}};
        list_ = {1, options_.data()};
        cm_.optionList = &list_;
    }
    int32_t Build() {
        if (engine_) CmLutDelete(engine_);
        const int32_t status = FeedLutEngine(&cm_, &param_, resources_, &engine_);
        table_ = CmLutGetTable(engine_);
        return status;
    }

    std::map<int, Bytes> resources_;
    Bytes printer_;
    std::vector<CmOption> options_;
    CmOptionList list_{};
    CmParam cm_{};
    HalftoneParam param_{};
    CmLutEngine* engine_ = nullptr;
    CmTable* table_ = nullptr;
};

TEST_F(CmCalStageTest, FactorsMoveTheToneMaps) {
    // Factor 0.5 on amounts that rise with the level: level i must print what level i / 2 printed.
    ASSERT_EQ(Build(), kHtOk);
    EXPECT_EQ(table_->calibrated, 1);
    for (int e = 0; e < table_->levelTable.entryCount; ++e) {
        EXPECT_EQ(table_->levelTable.entries[e].toneMap[200], 100 * 256);
        EXPECT_EQ(table_->levelTable.entries[e].toneMap[51], 51 * 128);
    }
    resources_[kStageColumn] = Curves(1.0);
    ASSERT_EQ(Build(), kHtOk);
    EXPECT_EQ(table_->levelTable.entries[0].toneMap[200], 200 * 256);
    resources_[kStageColumn] = Curves(0.5);
    resources_[991] = Format2Index();
    ASSERT_EQ(Build(), kHtOk);
    EXPECT_EQ(table_->calibrated, 1);
    EXPECT_EQ(table_->levelTable.entries[3].toneMap[200], 100 * 256);
}

TEST_F(CmCalStageTest, CasesWithoutCalibration) {
    SetValues({0, 0, 0, 0});  // all values 0: no stage
    ASSERT_EQ(Build(), kHtOk);
    EXPECT_EQ(table_->calibrated, 0);
    SetValues({9, 9, 9, 9});
    resources_[991] = Index(255);  // the Micro name is marked "no calibration"
    ASSERT_EQ(Build(), kHtOk);
    EXPECT_EQ(table_->calibrated, 0);
    EXPECT_EQ(table_->levelTable.entries[0].toneMap[200], 200 * 256);
    // Values whose count byte promises more bytes than the option carries are never read: the job
    // prints uncalibrated, and no stage resource is asked for (the index would give 768 here).
    resources_[991] = Bytes{};
    for (const size_t length : {size_t{0}, size_t{2}, size_t{6}}) {
        SetValues({9, 9, 9, 9});
        options_[0].length = length;  // n + 3 = 7 bytes are needed
        ASSERT_EQ(Build(), kHtOk) << length;
        EXPECT_EQ(table_->calibrated, 0);
    }
}

TEST_F(CmCalStageTest, RefusedData) {
    SetValues({9, 9, 9});  // three values for a 1 x 4 x 1 index
    EXPECT_EQ(Build(), kHtBadData);
    SetValues({9, 9, 9, 9});
    Bytes curves = Curves(0.5);
    curves[0] = 0;
    resources_[kStageColumn] = curves;
    EXPECT_EQ(Build(), kHtBadData);
    resources_[991] = {'H', 'L', '<', 'c', 0, 0, 0, 0, 3, 0};  // format 3
    EXPECT_EQ(Build(), kHtBadData);
}

TEST(CmCalPositionTest, PositionWithinTheReferenceCurve) {
    double reference[256];
    for (int i = 0; i < 256; ++i) reference[i] = 10.0 * i;
    EXPECT_EQ(CmCalPositionInCurve(reference, -1), 0);
    EXPECT_EQ(CmCalPositionInCurve(reference, 25), 2 * 256 + 128);
    EXPECT_EQ(CmCalPositionInCurve(reference, 2550), 65280);
}

// The index block's framing: the same malformed blocks every reader of it refuses.
TEST_F(CmCalStageTest, MalformedIndexBlocksAreRefused) {
    resources_[991] = Index(0);
    ASSERT_EQ(Build(), kHtOk);
    for (const auto& malformed : cal_block_test::MalformedBlocks(Index(0))) {
        resources_[991] = malformed.block;
        EXPECT_EQ(Build(), kHtBadData) << malformed.what;
    }
}

}  // namespace
