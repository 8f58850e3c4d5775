// The program's measuring road with the hand-held plug-in on the simulated
// instrument. The instrument reads a sheet that carries the chart's device values,
// through the ink model with its default dot gain, as a person measures it: strip
// after strip, pressing the button each time. The readings come back darker than
// the targets in the middle tones, and the calibration computed from them asks for
// less ink there.

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <fstream>

#include "devices/eyeone_sim/state.h"
#include "devices/instruments/eye.h"
#include "devices/instruments/ideal_sheet.h"
#include "devices/instruments/virtual_operator.h"
#include "devices/spectroscan_sim/measure_sheet.h"
#include "platform/ui/control_id.h"
#include "platform/ui/recording_message_box.h"
#include "road_test_support.h"
#include "temp_machine_root.h"
#include "workflow/calc/gencal.h"
#include "workflow/measure/measure_data.h"

namespace workflow::test {
namespace {

namespace fs = std::filesystem;

constexpr int kFinishButton = 26043;
constexpr const char* kSerial = "A1B2C3D4E5";

class HandHeldRoadTest : public RoadTest {
protected:
    void SetUp() override {
        RoadTest::SetUp();
        LinkBuiltHandHeld(program_.path(), MEASURE_PLUGIN_DIR);
        entry_.info.calibIndexId = 1521;
        StrCpyS(entry_.info.serial, sizeof entry_.info.serial, kSerial);

        // The printed sheet of the chart the road asks for, on the simulated printer.
        const devices::instruments::OperatorChart chart{MEASURE_PLUGIN_DIR, kShippedModel, "001521", 1,
                                                        "001521",           kSerial};
        devices::instruments::VirtualOperator person;
        ASSERT_EQ(person.Load(chart), 0);
        const fs::path printer = machineRoot_.path() / "devices" / "printer-sim";
        ASSERT_TRUE(devices::instruments::LayIdealSheet(person, 3.0, printer));
        ASSERT_TRUE(devices::eyeone_sim::UpdateState({{"printerState", printer.string()},
                                                      {"moduleFolder", MEASURE_PLUGIN_DIR},
                                                      {"printerModel", kShippedModel},
                                                      {"calibIndex", "001521"},
                                                      {"chartIdFlag", "1"},
                                                      {"entryIndex", "001521"},
                                                      {"serial", kSerial},
                                                      {"pressAfterMs", "1"}}));
    }
    void TearDown() override { FreeMeasureResult(data_); }

    // Presses Finish once every strip is read.
    static void FinishWhenRead(QTimer& finisher) {
        QObject::connect(&finisher, &QTimer::timeout, [] {
            QWidget* dialog = QApplication::activeModalWidget();
            auto* finish = dialog != nullptr
                               ? qobject_cast<QPushButton*>(platform::ui::FindControl(dialog, kFinishButton))
                               : nullptr;
            if (finish != nullptr && finish->isEnabled()) finish->click();
        });
        finisher.start(1);
    }

    // Measures through the hand-held's plug-in, Finish pressed once every strip is read: the chart
    // identification matched when no question came up besides the plug-in's notices.
    void MeasureWithoutQuestions() {
        QTimer finisher;
        FinishWhenRead(finisher);
        ASSERT_EQ(Measure(context_, state_, entry_, "OXTRi1.so", inkCountCode_, channelCount_, data_, kFalse),
                  kTrue)
            << (ui_.shown.empty() ? 0 : ui_.shown[0].code) << " detail "
            << (ui_.shown.empty() ? 0 : ui_.shown[0].detail);
        EXPECT_TRUE(ui_.shown.empty());
        for (const auto& box : boxes_.Shown())
            EXPECT_EQ(box.flags & platform::ui::MB_TYPEMASK, platform::ui::MB_OK) << box.text.toStdString();
    }

    platform::test_support::FreshMachineRoot machineRoot_;
    platform::ui::RecordingMessageBoxService boxes_;
    platform::ui::ScopedMessageBoxService boxService_{boxes_};
    int32_t inkCountCode_ = -1;
    int32_t channelCount_ = -1;
    MEASURE_DATA* data_ = nullptr;
};

TEST_F(HandHeldRoadTest, ReadingsOfADotGainSheetCalibrateToLessInkInTheMiddleTones) {
    // The instrument measures by itself.
    ASSERT_NO_FATAL_FAILURE(MeasureWithoutQuestions());
    EXPECT_EQ(entry_.info.filter, 2);
    EXPECT_EQ(state_.instrumentGeneration, 1);
    ASSERT_NE(data_, nullptr);
    ASSERT_EQ(channelCount_, 4);
    const int32_t patches = entry_.info.patchCount;
    ASSERT_EQ(patches, 40);

    // Every ramp's middle tones lie farther from the paper white than their targets:
    // more ink shows than the device values ask for.
    const auto level = [&](int32_t p) {
        const int32_t* device = data_->deviceValues + p * channelCount_;
        return *std::max_element(device, device + channelCount_);
    };
    const auto distance = [](const double* x, const double* y) {
        return std::sqrt((x[0] - y[0]) * (x[0] - y[0]) + (x[1] - y[1]) * (x[1] - y[1]) +
                         (x[2] - y[2]) * (x[2] - y[2]));
    };
    int32_t paper = 0;
    while (paper < patches && level(paper) != 0) ++paper;
    ASSERT_LT(paper, patches);
    int middleTones = 0;
    for (int32_t p = 0; p < patches; ++p) {
        if (level(p) < 64 || level(p) > 192) continue;
        ++middleTones;
        EXPECT_GT(distance(data_->measuredValues + p * 3, data_->measuredValues + paper * 3),
                  distance(data_->targetValues + p * 3, data_->targetValues + paper * 3) + 1.0)
            << "patch " << p;
    }
    EXPECT_GE(middleTones, 4 * 3);

    CGencal gencal;
    const int32_t inkCodes[16] = {1, 2, 3, 0};
    const double thresholds[4] = {0, 0, 0, 0};
    ASSERT_EQ(gencal.Run(inkCountCode_, inkCodes, 16, patches, data_->deviceValues, data_->targetValues,
                         data_->deviceValues, data_->measuredValues, thresholds),
              kGencalOk);
    std::vector<uint16_t> tables(static_cast<size_t>(gencal.GetChannelCount()) * 256);
    ASSERT_EQ(gencal.ExportTables(tables.data(), tables.size() * 2), kGencalOk);
    for (int c = 0; c < channelCount_; ++c) {
        const uint16_t* table = &tables[static_cast<size_t>(c) * 256];
        for (int v = 1; v < 256; ++v) ASSERT_GE(table[v], table[v - 1]) << c << " " << v;
        for (int v : {64, 128, 192}) EXPECT_LT(table[v], 16 * v) << "channel " << c << " level " << v;
    }
}

TEST_F(HandHeldRoadTest, WithoutAPrinterNamedTheInstrumentFindsTheChartOnTheSheetPrintedLast) {
    // As the run command lays it out: no sheet named, the button pressed by the person.
    fs::create_directory_symlink(SHIPPED_RESOURCES_DIR, program_.path() / "Resources");
    devices::eyeone_sim::State state;
    state.values = {{"pressAfterMs", "1"}};
    ASSERT_TRUE(devices::eyeone_sim::WriteState(state));
    ASSERT_NO_FATAL_FAILURE(MeasureWithoutQuestions());
    EXPECT_EQ(entry_.info.patchCount, 40);
}

TEST_F(HandHeldRoadTest, ASheetPrintedForAnotherPrinterIsQuestionedAndNotTaken) {
    ASSERT_TRUE(devices::eyeone_sim::UpdateState({{"foreignSheet", "1"}}));
    boxes_.Answer(platform::ui::IDNO);
    QTimer finisher;
    FinishWhenRead(finisher);
    EXPECT_NE(Measure(context_, state_, entry_, "OXTRi1.so", inkCountCode_, channelCount_, data_, kFalse),
              kTrue);
    const auto shown = boxes_.Shown();
    const auto questions = std::count_if(shown.begin(), shown.end(), [](const auto& box) {
        return (box.flags & platform::ui::MB_TYPEMASK) == platform::ui::MB_YESNO;
    });
    EXPECT_EQ(questions, 1) << "the identification question";
    EXPECT_EQ(data_, nullptr);
}

// The ten-ink models' method-2 print modes halftone the first eight inks and leave the ninth and tenth
// planes blank. The charts of their media ramp those eight inks only, so a sheet printed that way
// calibrates; the chart of a media that prints all ten (here 121, read as method 2 would print it)
// asks for ramps that never print and gives no calibration.
TEST(TenInkChartTest, MediaPrintedWithMethod2CalibrateFromASheetWithoutTheLastTwoInks) {
    const std::vector<int32_t> inks = {1, 2, 3, 0, 4, 5, 7, 11, 14, 15};
    const int32_t inkCodes[16] = {1, 2, 3, 0, 4, 5, 7, 11, 14, 15};
    constexpr int32_t kTenInkCountCode = 5;
    constexpr size_t kMethod2Planes = 8;
    struct Case {
        const char* index;
        int32_t mediaId;
        int32_t result;
    };
    for (const Case& c :
         {Case{"000241", 2, kGencalOk}, Case{"000321", 3, kGencalOk}, Case{"000121", 1, kGencalUnusableChart}}) {
        SCOPED_TRACE(c.index);
        devices::instruments::VirtualOperator chart;
        ASSERT_EQ(chart.Load({MEASURE_PLUGIN_DIR, "ORVEX Lumino 10000", c.index, 1, c.index, kSerial}), 0);
        const int32_t channels = chart.ValueCount();
        ASSERT_EQ(channels, 10);
        devices::printer_sim::Sheet sheet = devices::instruments::IdealSheet(chart, 5.0);
        ASSERT_EQ(sheet.planes.size(), inks.size());
        for (size_t plane = kMethod2Planes; plane < sheet.planes.size(); ++plane)
            std::fill(sheet.planes[plane].coverage.begin(), sheet.planes[plane].coverage.end(), uint16_t{0});
        chart.PlaceOnSheet(sheet);
        const devices::ink_model::InkModel model(inks, c.mediaId, 0.0);
        // The patches of an ideal sheet are even: a small aperture reads them as well as a wide one.
        const devices::instruments::Eye eye(sheet, model, 1.0);

        const int32_t patches = channels * chart.RowLength();
        std::vector<int32_t> device;
        std::vector<double> target, measured;
        for (int32_t p = 0; p < patches; ++p) {
            device.insert(device.end(), chart.DeviceValues(p), chart.DeviceValues(p) + channels);
            const auto expected = model.PatchColour(chart.DeviceValues(p), false, true);
            const auto read = eye.Read(chart.Patch(p), false);
            target.insert(target.end(), {expected.L, expected.a, expected.b});
            measured.insert(measured.end(), {read.L, read.a, read.b});
        }
        CGencal gencal;
        const double thresholds[4] = {0, 0, 0, 0};
        EXPECT_EQ(gencal.Run(kTenInkCountCode, inkCodes, 16, patches, device.data(), target.data(), device.data(),
                             measured.data(), thresholds),
                  c.result);
    }
}

}  // namespace
}  // namespace workflow::test
