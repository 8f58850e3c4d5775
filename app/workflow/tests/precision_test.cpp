// Precision scoring: the bands of the score, the paper-white correction and the
// precision road against the test measuring plug-in.

#include <gtest/gtest.h>

#include <cmath>

#include "platform/clock.h"
#include "road_test_support.h"
#include "workflow/precision/calib_paper_white.h"
#include "workflow/precision/precision_scoring.h"

namespace workflow {
namespace {

// Checks the precision score at three levels: ScorePrecision on bare Delta E values,
// CCalibPaperWhite::Run on a four-patch chart held in arrays, and MeasurePrecision on an entry
// whose readings come from the test plug-in. The levels share numbers, so a wrong step shows where
// it happens: a Delta E of 1.5 with range 1.15 scores 58 in the table here and again on the road.
// The road starts from an entry in the precision-dry state and leaves it scored.
TEST(PrecisionScore, BandsMeetWhereTheyShould) {
    struct Case {
        double deltaE;
        double range;
        int32_t score;
    };
    // The scores agree with 255 * (base + weight * position in the band), rounded. For 10.0 that
    // is 255 * 0.125 * (20 - 10) / 17 = 18.75, so 19; for 1.5 in yellow it is 31.875 + 31.875 * (3
    // - 1.5) / 1.85 = 57.7, so 58. Neighbours such as 1.16 and 1.15 fix which band owns the
    // boundary.
    const Case cases[] = {
        {25.0, 1.15, 0},   {20.01, 1.15, 0}, {20.0, 1.15, 0},   // bad, then the red band's bottom
        {10.0, 1.15, 19},  {3.01, 1.15, 31},                    // red, capped below the yellow band
        {3.0, 1.15, 32},   {1.16, 1.15, 63}, {1.15, 1.15, 64},  // yellow, then blue from R
        {0.31, 1.15, 253}, {0.3, 1.15, 255}, {0.0, 1.15, 255},
        {1.5, 1.15, 58},   {1.5, 1.725, 94},  // the second instrument generation's range
        {3.0, 3.0, 64},    {3.01, 3.0, 31},   // a range of 3 or more leaves no yellow band
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScorePrecision(c.deltaE, c.range), c.score) << c.deltaE << " with range " << c.range;
    // Generation 2 widens the range by half, 1.15 * 1.5 = 1.725; generations 1 and 0 leave it as
    // it is.
    EXPECT_DOUBLE_EQ(PrecisionRange(1.15, 2), 1.725);
    EXPECT_DOUBLE_EQ(PrecisionRange(1.15, 1), 1.15);
    EXPECT_DOUBLE_EQ(PrecisionRange(1.15, 0), 1.15);
}

TEST(PrecisionScore, LogNamesTheBandAndTheCap) {
    std::string log;
    const auto append = [&log](const std::string& text) { log += text; };
    ScorePrecision(10.0, 1.15, append);
    EXPECT_EQ(log,
              "  Red\n    BaseLine = 0.000, Weight = 0.125, DeltaE = 10.000, Range = 17.000, Limit = 31 \n"
              "  Precision = 19\n");
    log.clear();
    // 3.01 rounds to 32, the yellow band's lowest score, so the log first gives 32 and then the
    // cap to 31.
    ScorePrecision(3.01, 1.15, append);
    EXPECT_NE(log.find("  Precision = 32\n  ***\nChange!! limit renge over ... Precision = 31\n***\n"),
              std::string::npos);
    log.clear();
    ScorePrecision(0.2, 1.15, append);
    EXPECT_EQ(log, "  Best!! Precision = 255\n");
}

class PaperWhiteTest : public ::testing::Test {
protected:
    // Two channels; patches 0 and 2 are paper white.
    int32_t device_[8] = {0, 0, 10, 0, 0, 0, 50, 60};
    // Lab triplets, so patch n starts at index 3 * n. Measured and target values begin equal, and
    // a test shifts just the readings it needs.
    double target_[12] = {95, 0, -2, 60, 10, 10, 95, 0, -2, 40, -20, 30};
    double measured_[12] = {95, 0, -2, 60, 10, 10, 95, 0, -2, 40, -20, 30};
    double none_[4] = {0, 0, 0, 0};
    CCalibPaperWhite paperWhite_;
};

TEST_F(PaperWhiteTest, AverageLeavesPaperWhiteOut) {
    measured_[3] += 3.0;   // patch 1: Delta E 3
    measured_[6] += 50.0;  // paper white: not counted
    measured_[10] += 4.0;  // patch 3: Delta E 4
    double average = -1;
    // The average is (3 + 4) / 2 = 3.5; with the white patches counted it would be (0 + 3 + 50 +
    // 4) / 4 = 14.25.
    ASSERT_EQ(paperWhite_.Run(4, 2, device_, target_, measured_, none_, &average, 0, nullptr), kPaperWhiteOk);
    EXPECT_DOUBLE_EQ(average, 3.5);
}

TEST_F(PaperWhiteTest, WhiteShiftIsLimited) {
    for (int white : {0, 2}) measured_[3 * white] = 90.0;  // 5 below the target white
    for (int white : {0, 2}) measured_[3 * white + 1] = 2.0;
    const double thresholds[4] = {0, 0, 100, 100};
    double corrected[12];
    ASSERT_EQ(paperWhite_.Run(4, 2, device_, target_, measured_, thresholds, nullptr, 0, corrected),
              kPaperWhiteOk);
    EXPECT_NEAR(corrected[0], 91.5, 1e-9);  // L* moves by the default limit 1.5
    // a* moves toward the target by at most 0.8, plus its share of the L* shift.
    EXPECT_NEAR(corrected[1], 2.0 - 0.8 * 98.0 / 100.0 + 1.5 * 2.0 / 100.0, 1e-9);
    ASSERT_EQ(paperWhite_.Run(4, 2, device_, target_, measured_, thresholds, nullptr, 3.0, corrected),
              kPaperWhiteOk);
    // With a limit of 3.0 the white goes from 90 to 93, still short of the target 95, so the limit
    // decides and not the distance.
    EXPECT_NEAR(corrected[0], 93.0, 1e-9);
}

TEST_F(PaperWhiteTest, BadDataIsRefused) {
    // Without a white patch there is no paper white to refer to, and with white patches alone
    // nothing is left to average.
    int32_t allInk[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    int32_t allWhite[8] = {};
    double average;
    EXPECT_EQ(paperWhite_.Run(4, 2, allInk, target_, measured_, none_, &average, 0, nullptr),
              kPaperWhiteBadData);
    EXPECT_EQ(paperWhite_.Run(4, 2, allWhite, target_, measured_, none_, &average, 0, nullptr),
              kPaperWhiteBadData);
    EXPECT_EQ(paperWhite_.Run(0, 2, device_, target_, measured_, none_, &average, 0, nullptr),
              kPaperWhiteBadData);
    EXPECT_EQ(paperWhite_.Run(4, 2, device_, nullptr, measured_, none_, &average, 0, nullptr),
              kPaperWhiteBadData);
    const double outOfRange[4] = {0, 0, 201, 100};
    EXPECT_EQ(paperWhite_.Run(4, 2, device_, target_, measured_, outOfRange, &average, 0, nullptr),
              kPaperWhiteBadData);
    EXPECT_EQ(CCalibPaperWhite::DeltaE(nullptr, target_), -1.0);
}

class PrecisionRoadTest : public test::RoadTest {
protected:
    // The base set-up goes first so that it cannot undo the values set after it.
    void SetUp() override {
        test::RoadTest::SetUp();
        entry_.info.state = kCalibStatePrecisionDry;
        plugin_->rampSteps = 3;  // with two paper-white patches
    }
    std::string Log() const {
        const std::vector<uint8_t> bytes = test::ReadBytes(PrecisionLogPath(context_.serviceDataRoot));
        return std::string(bytes.begin(), bytes.end());
    }

    // clock_ stands before scoped_, which refers to it: members are built in this order and
    // destroyed in reverse.
    platform::TestClock clock_{1'767'225'600 + 3600};  // 2026-01-01 01:00
    platform::ScopedClock scoped_{clock_};
};

TEST_F(PrecisionRoadTest, ReadingsEqualToTheTargetsScoreBest) {
    ASSERT_EQ(MeasurePrecision(context_, state_, entry_, test::kPluginFile), kTrue);
    EXPECT_EQ(entry_.info.state, kCalibStatePrecisionScored);
    EXPECT_EQ(entry_.info.precisionScore, 255);
    EXPECT_EQ(entry_.dirty, 1);
    const CalibDateTime date = entry_.info.precisionDate;
    EXPECT_EQ(date.year, 2026);
    EXPECT_EQ(date.hour, 1);
    EXPECT_EQ(Log(), "");  // logged in operation mode D only
}

TEST_F(PrecisionRoadTest, SecondGenerationWidensTheRange) {
    plugin_->measuredOffset[0] = 1.5;
    ASSERT_EQ(MeasurePrecision(context_, state_, entry_, test::kPluginFile), kTrue);
    EXPECT_EQ(entry_.info.precisionScore, 58);
    // The first run left the entry scored, so it is made dry again for the second. A Delta E of
    // 1.5 lies above the range 1.15 but below 1.725, which moves it from yellow to blue, 58 to 94.
    entry_.info.state = kCalibStatePrecisionDry;
    plugin_->generation = 2;
    ASSERT_EQ(MeasurePrecision(context_, state_, entry_, test::kPluginFile), kTrue);
    EXPECT_EQ(entry_.info.precisionScore, 94);
}

TEST_F(PrecisionRoadTest, ServiceModeDLogsEveryStep) {
    context_.operationMode = kOperationModeD;
    plugin_->measuredOffset[0] = 10.0;
    ASSERT_EQ(MeasurePrecision(context_, state_, entry_, test::kPluginFile), kTrue);
    EXPECT_EQ(entry_.info.precisionScore, 19);
    const std::string log = Log();
    EXPECT_EQ(log.rfind("\n\n2026/01/01 01:00:00 start ConfirmPrecision\n\n  start GetDeltaEAverage\n", 0),
              0u)
        << log;
    for (const char* line : {"\t1\tPaperWhite\n", "  end GetDeltaEAverage\n", "\n  DeltaEAve = 10.000\n",
                             "  Red\n", "  Precision = 19\n", "\nend ConfirmPrecision\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line;
}

TEST_F(PrecisionRoadTest, ChartWithoutPaperWhiteKeepsTheEntryAsItWas) {
    plugin_->rampSteps = 0;  // no patch is paper white
    context_.operationMode = kOperationModeD;
    EXPECT_EQ(MeasurePrecision(context_, state_, entry_, test::kPluginFile), kFalse);
    // The code from the paper-white step reaches the operator unchanged, while state and dirty
    // stay as they were.
    EXPECT_EQ(ui_.shown, (std::vector<test::RecordingUi::Shown>{{"precision", kPaperWhiteBadData, 0}}));
    EXPECT_EQ(entry_.info.state, kCalibStatePrecisionDry);
    EXPECT_EQ(entry_.dirty, 0);
    EXPECT_NE(Log().find("\nerror ConfirmPrecision!!\n"), std::string::npos);
}

}  // namespace
}  // namespace workflow
