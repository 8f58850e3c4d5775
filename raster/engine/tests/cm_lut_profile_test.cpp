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

class CmLutProfileTest : public ::testing::Test, public LutEngineRig {
protected:
    void SetUp() override { Start(); }
    void TearDown() override { EXPECT_EQ(Finish(), kHtOk); }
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
