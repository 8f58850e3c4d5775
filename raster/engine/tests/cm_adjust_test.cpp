/*
 * Checks the colour adjustment code on small inputs held in memory. Some tests fill settings_
 * through the fixture, let Build write the curves into record_ and sample a few levels; others
 * call the arithmetic helpers on triples whose results can be worked out by hand. GoogleTest
 * creates a new fixture for each test, so settings carry over only within one test body, where
 * they must be reset between cases.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/cm_adjust.h"
#include "engine/cm_table.h"
#include "engine/halftone_library.h"
#include "engine/status.h"

namespace {

class CmAdjustTest : public ::testing::Test {
protected:
    // The list is set up again after each push_back because growth can move the vector's storage.
    // Only the pointer `data` is stored, so the value must outlive the Build that reads it.
    void AddOption(int32_t code, const void* data) {
        options_.push_back({code, data});
        list_ = {static_cast<int32_t>(options_.size()), options_.data()};
        settings_.optionList = &list_;
    }
    int32_t Build(int32_t tableGamma = 150) { return CmAdjustNew(settings_, 0, 3, tableGamma, &record_); }

    CmParam settings_{};
    std::vector<CmOption> options_;
    CmOptionList list_{};
    CmAdjust record_{};
};

TEST_F(CmAdjustTest, NeutralSettingsKeepEveryLevel) {
    ASSERT_EQ(Build(), kHtOk);
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(record_.red[i], i);
        EXPECT_EQ(record_.blue[i], i);
    }
}

TEST_F(CmAdjustTest, SettingsOutOfRange) {
    settings_.brightness = 51;
    EXPECT_EQ(Build(), kHtBadParamRecord);  // 513
    // Each bad value is put back before the next is tried, so every refusal has a single cause.
    settings_.brightness = 0;
    settings_.reserved = 1;
    EXPECT_EQ(Build(), kHtBadParamRecord);
    settings_.reserved = 0;
    const int32_t gamma = 99;
    AddOption(kCmOptionGamma, &gamma);
    EXPECT_EQ(Build(), kHtNoColourTable);                                        // 514
    // A fresh CmParam is passed because settings_ still carries the refused gamma option.
    EXPECT_EQ(CmAdjustNew(CmParam{}, 0, 5, 150, &record_), kHtReservedNotZero);  // layout: 515
}

TEST_F(CmAdjustTest, SaturationStretchesAwayFromTheSmallestComponent) {
    struct Case {
        int in[3];
        int out[3];
    };
    // The smallest component stays and the others move away from it. With red smallest the factor
    // is 1.5: 150 becomes 100 + 50 x 1.5 = 175. With blue smallest it is 1.4: 200 becomes 100 +
    // 100 x 1.4 = 240. In the third case 100 + 150 x 1.5 = 325 is clamped to 255.
    const Case cases[] = {
        {{100, 150, 200}, {100, 175, 250}},  // red smallest
        {{200, 150, 100}, {240, 170, 100}},  // blue smallest: k = 140
        {{150, 100, 250}, {175, 100, 255}},  // green smallest, clamped
        {{90, 90, 90}, {90, 90, 90}},        // gray
    };
    for (const Case& c : cases) {
        int r = c.in[0], g = c.in[1], b = c.in[2];
        CmSaturate(50, &r, &g, &b);
        EXPECT_EQ(r, c.out[0]);
        EXPECT_EQ(g, c.out[1]);
        EXPECT_EQ(b, c.out[2]);
    }
}

TEST_F(CmAdjustTest, GammaLevelFollowsThePowerCurve) {
    for (int ratio : {50, 100, 120, 200, 300}) {
        // Steps of 5 include both ends, 0 and 255.
        for (int i = 0; i < 256; i += 5) {
            const double exact = 255.0 * std::pow(i / 255.0, ratio / 100.0);
            EXPECT_NEAR(CmGammaLevel(i, ratio), exact, 1.0) << ratio << " " << i;
        }
    }
    settings_.reserved = 0;
    // Gamma 300 against a table gamma of 150 is a ratio of 200, so level 128 should land near 255
    // x (128 / 255)^2 = 64, well below the limit of 100 tested here.
    const int32_t gamma = 300;
    AddOption(kCmOptionGamma, &gamma);
    ASSERT_EQ(Build(150), kHtOk);
    EXPECT_LT(record_.green[128], 100);  // gamma twice the table's darkens the mid tones
    EXPECT_EQ(record_.green[0], 0);
    EXPECT_EQ(record_.green[255], 255);
}

TEST_F(CmAdjustTest, BrightnessContrastAndStrengthsMoveTheCurves) {
    settings_.brightness = 40;
    settings_.redAdjust = -20;
    ASSERT_EQ(Build(), kHtOk);
    EXPECT_GT(record_.green[100], 100);
    EXPECT_LT(record_.red[100], record_.green[100]);
    // Clears brightness and the red adjustment, which would otherwise shift the levels compared
    // for contrast.
    settings_ = CmParam{};
    settings_.contrast = 50;
    ASSERT_EQ(Build(), kHtOk);
    EXPECT_LT(record_.red[60], 60);
    EXPECT_GT(record_.red[200], 200);
}

TEST_F(CmAdjustTest, ToneCurveFromAPeloBlock) {
    std::vector<uint8_t> data(200 + 768, 0);
    std::memcpy(data.data(), "PELO", 4);
    data[100] = 200;  // the curve lies at byte 200
    // Three falling runs of 256 bytes, one per component, each going from 255 to 0; an inverted
    // curve cannot be confused with the neutral one.
    for (int i = 0; i < 768; ++i) data[200 + i] = static_cast<uint8_t>(255 - i % 256);
    AddOption(kCmOptionToneCurve, data.data());
    bool present = false;
    // Called directly because Build does not pass the `present` pointer.
    ASSERT_EQ(CmAdjustNew(settings_, 0, 3, 150, &record_, &present), kHtOk);
    EXPECT_TRUE(present);
    EXPECT_EQ(record_.red[0], 255);
    EXPECT_EQ(record_.blue[255], 0);
}

TEST_F(CmAdjustTest, GrayBalanceOperations) {
    const int32_t percent[3] = {50, 50, -50};
    int32_t v[3] = {200, 100, 120};
    CmAdjustMaxExcess(v, percent);  // 200 loses half of its excess over 120
    EXPECT_EQ(v[0], 160);
    // Each operation changes its triple in place, so every one starts from its own array.
    int32_t w[3] = {200, 100, 120};
    CmAdjustMinExcess(w, percent);  // y is the minimum: the others lose half of 120 - 100
    EXPECT_EQ(w[0], 190);
    EXPECT_EQ(w[2], 110);
    int32_t s[3] = {100, 200, 150};
    CmAdjustShift(s, percent);  // x minimum, a > 0: y loses (50 x 50 + 50) / 100 = 25
    EXPECT_EQ(s[1], 175);
    uint8_t curve[256];
    for (int i = 0; i < 256; ++i) curve[i] = static_cast<uint8_t>(i);
    int32_t c[3] = {40, 80, 0};
    CmAdjustCurveBlend(c, curve);  // an identity curve keeps the values
    EXPECT_EQ(c[0], 40);
    EXPECT_EQ(c[1], 80);
}

TEST_F(CmAdjustTest, IdentityMatrixBlockKeepsColours) {
    const int32_t unit[9] = {8192, 0, 0, 0, 8192, 0, 0, 0, 8192};
    CmMatrixBlock matrix;
    CmMatrixSetup(unit, unit, 100, 100, &matrix);  // (8192 x 8192) >> 14 = 4096: rows already sum to 4096
    EXPECT_EQ(matrix.rows[0][0], 4096);
    EXPECT_EQ(matrix.rows[1][0], 0);
    int32_t r = 10, g = 128, b = 250;
    CmMatrixApply(matrix, &r, &g, &b);
    EXPECT_EQ(r, 10);
    EXPECT_EQ(g, 128);
    EXPECT_EQ(b, 250);
    // A row that sums short of 4096 has the difference spread over its three elements.
    const int32_t half[9] = {4096, 0, 0, 0, 8192, 0, 0, 0, 8192};
    CmMatrixSetup(half, unit, 100, 100, &matrix);
    // 4096 x 8192 >> 14 gives 2048, which leaves the row 2048 short; a third of that, rounded, is
    // 683.
    EXPECT_EQ(matrix.rows[0][0], 2048 + 683);
    EXPECT_EQ(matrix.rows[0][1], 683);
}

}  // namespace
