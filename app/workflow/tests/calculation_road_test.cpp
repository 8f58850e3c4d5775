// From the measured chart to the stored calibration file, end to end through the
// test plug-in.

#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>

#include "delta_e.h"
#include "platform/clock.h"
#include "road_test_support.h"
#include "test_measure_chart.h"
#include "workflow/calc/calculation_road.h"
#include "workflow/calc/gencal.h"

namespace workflow {
namespace {

using test::RecordingUi;

class CalculationRoadTest : public test::RoadTest {
protected:
    void SetUp() override {
        test::RoadTest::SetUp();
        plugin_->inkCountCode = 4;  // eight channels
        plugin_->rampSteps = 17;
        calc_.models = &*models_;
        calc_.getText = [](int32_t id) { return "T" + std::to_string(id); };
        calc_.ui = &ui_;
        calc_.files.dataFolder = program_.path() / "data";
        calc_.files.fileBusy = &busy_;
        calc_.files.ui = &ui_;
    }

    Bool16 Calibrate(Bool16 centreFlag = kFalse) {
        return MeasureAndCalculate(context_, state_, calc_, entry_, test::kPluginFile, context_.model,
                                   centreFlag);
    }

    // The tables of the entry's file.
    std::vector<uint16_t> StoredTables(int32_t channels) {
        const std::vector<uint8_t> bytes = test::ReadBytes(entry_.path);
        const size_t first = 510 + 24 * static_cast<size_t>(entry_.info.patchCount);
        EXPECT_EQ(bytes.size(), first + 512 * static_cast<size_t>(channels));
        std::vector<uint16_t> tables(256 * static_cast<size_t>(channels));
        for (size_t i = 0; i < tables.size() && first + 2 * i + 1 < bytes.size(); ++i)
            tables[i] = test::U16At(bytes, first + 2 * i);
        return tables;
    }

    platform::TestClock clock_;
    platform::ScopedClock useClock_{clock_};
    CalculationContext calc_;
    std::atomic<int16_t> busy_{0};
};

TEST_F(CalculationRoadTest, OnTargetPrinterGivesIdentityTablesInANewFile) {
    ui_.commentAnswer = "first calibration";
    ASSERT_EQ(Calibrate(), kTrue);
    EXPECT_EQ(ui_.asked, (std::vector<int32_t>{kTextConfirmCalculation}));  // no quality warning
    EXPECT_EQ(ui_.progress, (std::vector<std::string>{"open 5001", "close"}));
    EXPECT_TRUE(ui_.shown.empty());
    EXPECT_EQ(entry_.info.state, kCalibStateCalibrated);
    EXPECT_EQ(entry_.info.calibDate.year, 2026);
    EXPECT_STREQ(entry_.info.comment, "first calibration");
    EXPECT_EQ(entry_.info.patchCount, 2 + 8 * 17);

    const std::filesystem::path expected =
        calc_.files.dataFolder / "Data" / test::kShippedModel / "A1B2C3D4E5" / "dat00000.clb";
    EXPECT_EQ(std::filesystem::path(entry_.path), expected);
    const std::vector<uint16_t> tables = StoredTables(8);
    for (int c = 0; c < 8; ++c)
        for (int v = 0; v < 256; ++v) ASSERT_EQ(tables[c * 256 + v], 16 * v) << c << " " << v;
    const std::vector<uint8_t> bytes = test::ReadBytes(entry_.path);
    EXPECT_EQ(test::U32At(bytes, 0), 510u + 24 * 138 + 512 * 8);
    EXPECT_EQ(test::U32At(bytes, 36 + 8 * 3), 0u);  // the model's ink code of channel 3: black
    EXPECT_EQ(test::U16At(bytes, 160 + 48), kCalibStateCalibrated);
    EXPECT_EQ(busy_.load(), 0);
}

TEST_F(CalculationRoadTest, DotGainPrinterIsBroughtToTheExactInverseOfItsGain) {
    plugin_->dotGain = 0.3;
    ASSERT_EQ(Calibrate(), kTrue);
    const std::vector<uint16_t> tables = StoredTables(8);
    double worstLevels = 0.0, worstColour = 0.0, worstBlack = 0.0;
    for (int c = 0; c < 8; ++c) {
        for (int v = 0; v < 256; ++v) {
            if (v > 0) {
                ASSERT_GE(tables[c * 256 + v], tables[c * 256 + v - 1]);
            }
            ASSERT_LE(tables[c * 256 + v], 4080);
            const double level = tables[c * 256 + v] / 16.0;
            worstLevels = std::max(worstLevels, std::abs(level - test_measure::CorrectedLevel(v, 0.3)));
            double target[3], printed[3];
            test_measure::TargetColour(c, v, target);
            test_measure::PrintedColour(c, level, 0.3, printed);
            double& worst = test_measure::IsBlackInk(c) ? worstBlack : worstColour;
            worst = std::max(
                worst, std::hypot(target[0] - printed[0], target[1] - printed[1], target[2] - printed[2]));
        }
        EXPECT_EQ(tables[c * 256 + 255], 4080);
    }
    // The 17-step ramps are corrected straight in CIELAB between their samples while
    // the ink model's colours curve between them; the blacks' last step spans about
    // 18 ΔE. Measured worst: 0.65 levels, 0.09 ΔE on the colour inks, 0.49 ΔE on the
    // blacks.
    EXPECT_LT(worstLevels, 1.0);
    EXPECT_LT(worstColour, 0.25);
    EXPECT_LT(worstBlack, 0.6);
}

TEST_F(CalculationRoadTest, OverInkedPrinterIsCorrectedBelowItsTurnAndAnUnreachableSolidIsReported) {
    // With a dot gain of 3 every ink gets darker up to its solid at level 170, then
    // lighter again.
    plugin_->dotGain = 3.0;
    ASSERT_EQ(Calibrate(), kTrue);
    EXPECT_EQ(ui_.asked, (std::vector<int32_t>{kTextConfirmCalculation}));
    const std::vector<uint16_t> tables = StoredTables(8);
    double worstColour = 0.0, worstBlack = 0.0;
    for (int c = 0; c < 8; ++c) {
        for (int v = 0; v < 256; ++v) {
            double target[3], printed[3];
            test_measure::TargetColour(c, v, target);
            test_measure::PrintedColour(c, tables[c * 256 + v] / 16.0, 3.0, printed);
            double& worst = test_measure::IsBlackInk(c) ? worstBlack : worstColour;
            worst = std::max(worst, test::DeltaE2000(target, printed));
        }
    }
    // Between two ramp samples the correction runs straight in CIELAB; the blacks'
    // colours curve most at their dark end (measured worst 0.68 against 0.09 for the
    // colour inks).
    EXPECT_LT(worstColour, 0.3);
    EXPECT_LT(worstBlack, 0.8);

    // An ink that prints no darker than 95 % of its target solid: the average match
    // is good, but the operator is asked before the top levels are left short.
    plugin_->dotGain = 0.0;
    plugin_->darkestCoverage = 0.95;
    ui_.asked.clear();
    ui_.answers[kTextPoorMatch] = {false};
    EXPECT_EQ(Calibrate(), kFalse);
    EXPECT_EQ(ui_.asked, (std::vector<int32_t>{kTextConfirmCalculation, kTextPoorMatch}));
    EXPECT_EQ(entry_.info.state, kCalibStateDry);
}

TEST_F(CalculationRoadTest, PoorMatchAsksAndNoDropsTheResult) {
    plugin_->measuredOffset[1] = 3.0;  // every reading off by 3 in a*
    ui_.answers[kTextPoorMatch] = {false};
    EXPECT_EQ(Calibrate(), kFalse);
    EXPECT_EQ(ui_.asked, (std::vector<int32_t>{kTextConfirmCalculation, kTextPoorMatch}));
    EXPECT_EQ(entry_.info.state, kCalibStateDry);
    EXPECT_EQ(entry_.info.calibDate.year, 0);
    EXPECT_EQ(entry_.path[0], '\0');
    EXPECT_TRUE(ui_.commentsShown.empty());

    ui_.asked.clear();
    ui_.answers[kTextPoorMatch] = {true};
    EXPECT_EQ(Calibrate(), kTrue);
    EXPECT_EQ(ui_.asked, (std::vector<int32_t>{kTextConfirmCalculation, kTextPoorMatch}));
}

TEST_F(CalculationRoadTest, CancelAtTheConfirmationStoresNothing) {
    ui_.answers[kTextConfirmCalculation] = {false};
    EXPECT_EQ(Calibrate(), kFalse);
    EXPECT_TRUE(ui_.progress.empty());
    EXPECT_EQ(entry_.info.calibDate.year, 0);
    EXPECT_EQ(entry_.info.state, kCalibStateDry);
}

TEST_F(CalculationRoadTest, ComputationAndFileFailuresAreShownAndUndone) {
    // The plug-in's default chart has no paper-white patch: code 3.
    plugin_->rampSteps = 0;
    EXPECT_EQ(Calibrate(), kFalse);
    EXPECT_EQ(ui_.shown, (std::vector<RecordingUi::Shown>{{"calculation", 3, 0}}));
    EXPECT_EQ(entry_.info.state, kCalibStateDry);

    // Ramps that did not print: the chart is unusable, shown as such (code 5);
    // a reading that is not a number: code 3.
    plugin_->rampSteps = 17;
    struct Reading {
        double darkestCoverage;
        double offset;
        int32_t shown;
    };
    for (const Reading& reading : {Reading{0.01, 0.0, kGencalUnusableChart},
                                   Reading{0.0, std::numeric_limits<double>::quiet_NaN(), kGencalFailed}}) {
        plugin_->darkestCoverage = reading.darkestCoverage;
        plugin_->measuredOffset[2] = reading.offset;
        ui_.shown.clear();
        EXPECT_EQ(Calibrate(), kFalse);
        EXPECT_EQ(ui_.shown, (std::vector<RecordingUi::Shown>{{"calculation", reading.shown, 0}}));
        EXPECT_EQ(entry_.info.state, kCalibStateDry);
        EXPECT_EQ(entry_.path[0], '\0');
    }
    plugin_->darkestCoverage = 0.0;
    plugin_->measuredOffset[2] = 0.0;

    // A path below a regular file cannot be written: -6.
    ui_.shown.clear();
    const auto blocker = program_.path() / "blocker";
    test::WriteBytes(blocker, {1});
    StrCpyS(entry_.path, sizeof entry_.path, (blocker / "x.clb").c_str());
    EXPECT_EQ(Calibrate(), kFalse);
    EXPECT_EQ(ui_.shown, (std::vector<RecordingUi::Shown>{{"file", kTextFileWriteFailed, ENOTDIR}}));
    EXPECT_EQ(ui_.filePlaces, (std::vector<std::string>{blocker.string()}));
    EXPECT_EQ(entry_.info.state, kCalibStateDry);
    EXPECT_EQ(entry_.info.calibDate.year, 0);
}

TEST_F(CalculationRoadTest, UnwritableDataFolderIsNamedKeepsTheEntryAndARetryStoresOneComment) {
    // Nothing can be made below the data folder while "Data" is a file.
    const std::filesystem::path blocked = calc_.files.dataFolder / "Data";
    std::filesystem::create_directories(calc_.files.dataFolder);
    test::WriteBytes(blocked, {1});
    StrCpyS(entry_.info.comment, sizeof entry_.info.comment, "old");
    ui_.commentAnswer = "old e2e";
    EXPECT_EQ(Calibrate(), kFalse);
    EXPECT_EQ(ui_.shown, (std::vector<RecordingUi::Shown>{{"file", kTextFileWriteFailed, ENOTDIR}}));
    EXPECT_EQ(ui_.filePlaces.size(), 1u);
    EXPECT_EQ(ui_.filePlaces[0].rfind(blocked.string(), 0), 0u) << ui_.filePlaces[0];
    EXPECT_STREQ(entry_.info.comment, "old");
    EXPECT_EQ(entry_.path[0], '\0');
    EXPECT_EQ(test::ReadBytes(blocked), (std::vector<uint8_t>{1}));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(calc_.files.dataFolder),
                            std::filesystem::directory_iterator()),
              1);

    std::filesystem::remove(blocked);
    ui_.shown.clear();
    ASSERT_EQ(Calibrate(), kTrue);
    EXPECT_TRUE(ui_.shown.empty());
    EXPECT_EQ(ui_.commentsShown, (std::vector<std::string>{"old", "old"}));
    EXPECT_STREQ(entry_.info.comment, "old e2e");
    EXPECT_TRUE(std::filesystem::exists(entry_.path));
}

TEST_F(CalculationRoadTest, CentreFlowNamesTheFileAndAsksBeforeReplacingOne) {
    const auto folder = program_.path() / "chosen";
    std::filesystem::create_directories(folder);
    test::WriteBytes(folder / "taken.clb", std::vector<uint8_t>(9000, 0xEE));
    StrCpyS(entry_.path, sizeof entry_.path, folder.c_str());
    context_.operationMode = kOperationModeC;
    calc_.operationMode = kOperationModeC;
    ui_.nameAnswers = {"../escape.clb", "taken.clb", "taken.clb"};
    ui_.answers[kTextReplaceFile] = {false, true};

    ASSERT_EQ(Calibrate(kTrue), kTrue);
    ASSERT_EQ(ui_.namesShown.size(), 3u);
    const int32_t limit = std::min<int32_t>(254 - static_cast<int32_t>(folder.string().size()), 250);
    EXPECT_EQ(
        ui_.namesShown[0],
        std::make_pair(std::string("Lumino 7100_T78A1B2C3D4E5_20260101_0000.clb").substr(0, limit), limit));
    EXPECT_EQ(ui_.asked, (std::vector<int32_t>{kTextConfirmCalculation, kTextReplaceFile, kTextReplaceFile}));
    EXPECT_EQ(std::filesystem::path(entry_.path), folder / "taken.clb");
    EXPECT_FALSE(std::filesystem::exists(program_.path() / "escape.clb"));
    // The replaced file holds exactly the new calibration; the text file lies beside it.
    EXPECT_EQ(std::filesystem::file_size(folder / "taken.clb"), 510u + 24 * 138 + 512 * 8);
    EXPECT_TRUE(std::filesystem::exists(folder / "taken.txt"));

    ui_.nameAnswers.clear();  // Cancel in the name dialog
    StrCpyS(entry_.path, sizeof entry_.path, folder.c_str());
    EXPECT_EQ(Calibrate(kTrue), kFalse);
    EXPECT_EQ(entry_.info.state, kCalibStateDry);
}

TEST_F(CalculationRoadTest, CommentKeepsAtMost32CharactersAndNeverCutsOne) {
    ui_.commentAnswer = std::string(31, 'a') + "\xE2\x82\xAC" + "x";  // the euro sign would not fit
    ASSERT_EQ(Calibrate(), kTrue);
    EXPECT_EQ(std::string(entry_.info.comment), std::string(31, 'a'));
}

}  // namespace
}  // namespace workflow
