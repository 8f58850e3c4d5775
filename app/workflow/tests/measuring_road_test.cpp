// The measuring road and the chart-description road against the test plug-in.

#include <cstdlib>
#include <cstring>

#include "road_test_support.h"
#include "workflow/measure/measuring_road.h"

namespace workflow {
namespace {

using test::RecordingUi;

// Runs Measure with outputs kept in the fixture. The caller owns the result: a test that measures
// twice must free data_ and set it to null in between, and TearDown frees the last one.
class MeasuringRoadTest : public test::RoadTest {
protected:
    Bool16 RunMeasure(Bool16 centreFlag = kFalse) {
        return Measure(context_, state_, entry_, test::kPluginFile, inkCountCode_, channelCount_, data_,
                       centreFlag);
    }
    // Runs after a failed ASSERT too, and after measurements that left data_ null, so
    // FreeMeasureResult has to accept null.
    void TearDown() override { FreeMeasureResult(data_); }

    // Both counts start at -1, a value the test plug-in does not deliver, so a count that was
    // never set is noticed.
    int32_t inkCountCode_ = -1;
    int32_t channelCount_ = -1;
    MEASURE_DATA* data_ = nullptr;
};

TEST_F(MeasuringRoadTest, MeasuresOnOneBlockAndHandsBackTheChart) {
    plugin_->generation = 2;
    plugin_->filter = 2;
    // Taken first, because the road changes the directory for the plug-in and must put it back.
    const std::filesystem::path before = std::filesystem::current_path();
    ASSERT_EQ(RunMeasure(), kTrue);

    // 2 makes the chart, 3 measures and 5 closes; the close must come last and leave no device
    // object behind.
    EXPECT_EQ(plugin_->operations, (std::vector<uint32_t>{1, 2, 3, 5}));
    EXPECT_EQ(plugin_->deviceObjects, 0);
    ASSERT_EQ(plugin_->blocks.size(), 4u);
    // The plug-in gets the same block address on all four calls, so what one operation leaves in
    // the block is there for the next.
    for (const void* block : plugin_->blocks) EXPECT_EQ(block, plugin_->blocks[0]);
    ASSERT_EQ(plugin_->directoryOnMeasure.size(), 1u);
    EXPECT_EQ(std::filesystem::path(plugin_->directoryOnMeasure[0]), PluginFolder());
    EXPECT_EQ(std::filesystem::current_path(), before);

    const XCR_PARAM& request = plugin_->blockAtMakeChart;
    EXPECT_EQ(request.blockSize, kXcrBlockSize);
    EXPECT_STREQ(request.printerModel, test::kShippedModel);
    // Calibration indexes are passed as text of six digits, filled up with zeros.
    EXPECT_STREQ(request.baseCalibIndex, "001531");
    EXPECT_STREQ(request.calibIndex, "002531");
    EXPECT_EQ(request.blackInkFlag, 1);
    // Compares exactly the ten characters of the serial, without relying on a terminator after
    // them.
    EXPECT_EQ(std::string(request.printerSerial, 10), "A1B2C3D4E5");
    EXPECT_EQ(request.checkChartFlag, 0);
    EXPECT_EQ(request.chartInfo, nullptr);

    EXPECT_EQ(inkCountCode_, 1);
    EXPECT_EQ(channelCount_, 4);
    ASSERT_NE(data_, nullptr);
    // Values lie patch by patch with four channels each, so index 6 is patch 1, channel 2: 37 + 2
    // = 39.
    EXPECT_EQ(data_->deviceValues[1 * 4 + 2], 39);  // the plug-in's (patch x 37 + channel) % 256
    EXPECT_EQ(data_->targetValues[3], 94.0);
    EXPECT_EQ(data_->measuredValues[3], 94.0);
    EXPECT_EQ(entry_.info.patchCount, 4);
    EXPECT_EQ(entry_.info.filter, 2);
    EXPECT_EQ(entry_.info.reserved, 0);
    EXPECT_EQ(state_.instrumentGeneration, 2);
    EXPECT_TRUE(ui_.shown.empty());
}

TEST_F(MeasuringRoadTest, CallsMeasureAgainWhileItAnswers100WithDetailBitsCleared) {
    plugin_->measureAgainCount = 3;
    ASSERT_EQ(RunMeasure(), kTrue);
    // Three answers of 100 and the final one make four measure calls, inside a single open and
    // close.
    EXPECT_EQ(plugin_->operations, (std::vector<uint32_t>{1, 2, 3, 3, 3, 3, 5}));
    // Each of the four calls, the repeated ones included, must find the detail at 0.
    EXPECT_EQ(plugin_->detailOnMeasure, (std::vector<int32_t>{0, 0, 0, 0}));
    EXPECT_EQ(plugin_->directoryOnMeasure.size(), 4u);
}

TEST_F(MeasuringRoadTest, PlugInFailuresAreShownWithTheirDetailAndEndWithClose) {
    struct Case {
        uint32_t operation;
        int32_t result;
        int32_t detail;
        std::vector<uint32_t> operations;
    };
    // Columns: operation that fails, its result, its detail bits, operations expected in all.
    // Operation 5 follows even when the first one fails, and nothing between the failure and the
    // close is called.
    const Case cases[] = {
        {1, kXcrMissingFile, 0, {1, 5}},
        {2, kXcrChartMismatch, 0x800, {1, 2, 5}},
        {3, kXcrUnknownFilter, 0x8, {1, 2, 3, 5}},
        {3, kXcrCancelled, 0, {1, 2, 3, 5}},
    };
    for (const Case& c : cases) {
        // The plug-in and the user interface are shared by the cases, so their logs are cleared;
        // the failure settings are overwritten by each case.
        plugin_->operations.clear();
        plugin_->failOperation = c.operation;
        plugin_->failResult = c.result;
        plugin_->failDetail = c.detail;
        ui_.shown.clear();
        // Set to 0 so that a patch count written in spite of the failure would show below.
        entry_.info.patchCount = 0;
        EXPECT_EQ(RunMeasure(), kFalse) << c.result;
        EXPECT_EQ(ui_.shown, (std::vector<RecordingUi::Shown>{{"measure", c.result, c.detail}})) << c.result;
        EXPECT_EQ(plugin_->operations, c.operations) << c.result;
        EXPECT_EQ(plugin_->deviceObjects, 0);
        EXPECT_EQ(data_, nullptr);
        EXPECT_EQ(entry_.info.patchCount, 0);
    }
}

TEST_F(MeasuringRoadTest, MissingOrUnsafePlugInIsARequiredFileError) {
    // One name has no file, the other climbs out of the plug-in folder; both must end in the same
    // message.
    for (const char* name : {"Missing.so", "../TestMeasure.so"}) {
        ui_.shown.clear();
        EXPECT_EQ(Measure(context_, state_, entry_, name, inkCountCode_, channelCount_, data_, kFalse),
                  kFalse);
        EXPECT_EQ(ui_.shown, (std::vector<RecordingUi::Shown>{{"error", kTextRequiredFile, 0}})) << name;
    }
}

TEST_F(MeasuringRoadTest, PrecisionCheckChartKeepsTheFilterUnlessMeasuredFromTheCentre) {
    context_.precisionCheckMode = true;
    // The plug-in reports 2 and the entry holds 1, so the filter afterwards tells whose value was
    // kept.
    plugin_->filter = 2;
    entry_.info.filter = 1;
    ASSERT_EQ(RunMeasure(kFalse), kTrue);
    EXPECT_EQ(plugin_->blockAtMakeChart.checkChartFlag, 1);
    EXPECT_EQ(entry_.info.filter, 1);
    FreeMeasureResult(data_);
    // Without this, TearDown would free the same result again if the next measurement failed
    // before setting data_.
    data_ = nullptr;

    // Precision mode is still on; the centre flag alone turns the check chart off and lets the
    // plug-in's filter into the entry.
    ASSERT_EQ(RunMeasure(kTrue), kTrue);
    EXPECT_EQ(plugin_->blockAtMakeChart.checkChartFlag, 0);
    EXPECT_EQ(entry_.info.filter, 2);
}

TEST_F(MeasuringRoadTest, ServiceModesWriteTheMeasurementFile) {
    const auto file =
        context_.serviceDataRoot / "OTRX Data" / "OTRX Measure" / "Lumino 7100_TestMeasure_002531_T.txt";
    ASSERT_EQ(RunMeasure(), kTrue);
    // The first run shows that normal operation writes no file, so the one found later must come
    // from the service mode.
    EXPECT_FALSE(std::filesystem::exists(file));  // normal operation
    FreeMeasureResult(data_);
    data_ = nullptr;

    context_.operationMode = kOperationModeD;
    ASSERT_EQ(RunMeasure(), kTrue);
    const std::vector<uint8_t> bytes = test::ReadBytes(file);
    const std::string text(bytes.begin(), bytes.end());
    // rfind from position 0 tests how the text begins. "Test Meter" is written under its own name,
    // with rows of the usual 22.
    EXPECT_EQ(text.rfind("LGOROWLENGTH 22\r\nINSTRUMENTATION\t\"Test Meter\"\r\n", 0), 0u);
    EXPECT_NE(text.find("NUMBER_OF_SETS\t4\r\n"), std::string::npos);
}

class ChartRecordTest : public test::RoadTest {};

TEST_F(ChartRecordTest, DescribesTheChartAndKeepsACopyOfTheItemList) {
    plugin_->chartItems = {1, 2, 3, 4, 5, 6};
    XCR_PARAM block;
    CHART_TIFF_INFO chart;
    std::memset(&chart, 0x5A, sizeof chart);  // the road zeroes it
    ASSERT_EQ(MakeChartRecord(context_, entry_, test::kPluginFile, block, chart), kTrue);
    EXPECT_EQ(plugin_->operations, (std::vector<uint32_t>{1, 2, 5}));
    // The plug-in fills the caller's own structure, not a copy; when measuring, this pointer is
    // null.
    EXPECT_EQ(plugin_->blockAtMakeChart.chartInfo, &chart);
    // Ten zeros are sent here; the next test sets a current serial and finds that one instead.
    EXPECT_EQ(std::string(plugin_->blockAtMakeChart.printerSerial), "0000000000");
    EXPECT_EQ(block.inkCountCode, 1);
    EXPECT_EQ(block.patchCount, 4);
    ASSERT_EQ(chart.itemBytes, 6);
    ASSERT_NE(chart.items, nullptr);
    // The road must copy the list into memory of its own, since the plug-in's buffer is not the
    // caller's to keep or release.
    EXPECT_NE(chart.items, plugin_->chartItems.data());
    EXPECT_EQ(std::vector<uint8_t>(chart.items, chart.items + 6), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(chart.basePath[0], '\0');
    // The copy belongs to the caller and is released with free, not delete.
    std::free(chart.items);
}

TEST_F(ChartRecordTest, UsesTheCurrentSerialAndFlagsACheckChartOutsideTheCentreView) {
    context_.currentSerial = "Q9";
    context_.precisionCheckMode = true;
    XCR_PARAM block;
    CHART_TIFF_INFO chart;
    ASSERT_EQ(MakeChartRecord(context_, entry_, test::kPluginFile, block, chart), kTrue);
    EXPECT_EQ(std::string(plugin_->blockAtMakeChart.printerSerial), "Q9");
    EXPECT_EQ(plugin_->blockAtMakeChart.checkChartFlag, 1);
    EXPECT_STREQ(plugin_->blockAtMakeChart.baseCalibIndex, "001531");

    // The check chart flag needs precision mode on and the centre view off; here just the view
    // changes and the flag drops to 0.
    context_.centreView = true;
    ASSERT_EQ(MakeChartRecord(context_, entry_, test::kPluginFile, block, chart), kTrue);
    EXPECT_EQ(plugin_->blockAtMakeChart.checkChartFlag, 0);
}

TEST_F(ChartRecordTest, FailuresAreShownAsPlugInErrors) {
    plugin_->failOperation = 2;
    plugin_->failResult = kXcrFileFormat;
    XCR_PARAM block;
    CHART_TIFF_INFO chart;
    EXPECT_EQ(MakeChartRecord(context_, entry_, test::kPluginFile, block, chart), kFalse);
    // This road reports the failure as "plugin", where the measuring road says "measure". The
    // close still follows the failed operation.
    EXPECT_EQ(ui_.shown, (std::vector<RecordingUi::Shown>{{"plugin", kXcrFileFormat, 0}}));
    EXPECT_EQ(plugin_->operations, (std::vector<uint32_t>{1, 2, 5}));
}

}  // namespace
}  // namespace workflow
