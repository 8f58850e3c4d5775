// A family's profile of the lookup-table engine: header versions, id-column rows, the calibration
// stage's value count and its ink-set table.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "cm_test_blocks.h"
#include "engine/cm_lut.h"
#include "engine/cm_lut_profile.h"
#include "engine/le_fields.h"
#include "engine/mem.h"
#include "engine/status.h"

namespace {

using namespace cm_test;

constexpr int kStageColumn = 60;

class CmLutProfileTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = gCmLutProfile;
        MemInit();
        param_.mode = 1;
        param_.inputKind = 1;
        param_.inkSetType = 1;
        param_.hRes = param_.vRes = 720;
        param_.outputBits = 2;
        header_ = HeaderTable(200, "Diffusion", -1, kStageColumn);
        resources_[100] = TaggedTable(TableShape{});
        resources_[610] = LevelTable();
    }
    void TearDown() override {
        if (engine_) {
            EXPECT_EQ(CmLutDelete(engine_), kHtOk);
        }
        MemTerm();
        gCmLutProfile = saved_;
    }
    int32_t Build() {
        if (engine_) CmLutDelete(engine_);
        engine_ = nullptr;
        resources_[0] = Bytes(header_.begin(), header_.end());
        return FeedLutEngine(&cm_, &param_, resources_, &engine_);
    }
    // Printer values of the calibration option: count + 1 in byte 1, the values from byte 3.
    void SetValues(int count) {
        printer_ = {0, static_cast<uint8_t>(count + 1), 0};
        printer_.insert(printer_.end(), static_cast<size_t>(count), 9);
        options_ = {{kCmOptionPrinterCalib, printer_.data(), printer_.size()}};
        list_ = {1, options_.data()};
        cm_.optionList = &list_;
    }

    CmLutProfile saved_;
    std::string header_;
    std::map<int, Bytes> resources_;
    Bytes printer_;
    std::vector<CmOption> options_;
    CmOptionList list_{};
    CmParam cm_{};
    HalftoneParam param_{};
    CmLutEngine* engine_ = nullptr;
};

TEST_F(CmLutProfileTest, HeaderVersionAndIdColumns) {
    // A row naming an input LUT: the engine's own profile takes it, a profile without id columns not.
    header_.replace(header_.find("\n100 -1 "), 8, "\n100 5 ");
    ASSERT_EQ(Build(), kHtOk);
    gCmLutProfile.refuseIdColumns = true;
    EXPECT_EQ(Build(), kHtBadData);
    gCmLutProfile.refuseIdColumns = false;
    gCmLutProfile.minHeaderVersion = 500;
    ASSERT_EQ(Build(), kHtOk);
    // A version line whose first character is "2" or lower reads as version 200.
    header_.replace(header_.find("//510"), 5, "//2999");
    EXPECT_EQ(Build(), kHtBadData);
}

TEST_F(CmLutProfileTest, CalibrationValuesAndInkSets) {
    resources_[991] = Format2Index();
    resources_[kStageColumn] = Bytes{};  // never reached: every case stops at the index or the option
    SetValues(130);
    EXPECT_EQ(Build(), kHtBadArgument);  // the engine's stage holds 128 and refuses the set-up
    gCmLutProfile.maxCalibrationValues = 254;
    SetValues(254);
    // Held now: the index is read, and an ink set outside the family's table answers its status.
    gCmLutProfile.calibrationInkSet = [](int32_t*, int32_t, int32_t) { return -1; };
    gCmLutProfile.unknownInkSetStatus = 1;
    EXPECT_EQ(Build(), 1);
}

}  // namespace
