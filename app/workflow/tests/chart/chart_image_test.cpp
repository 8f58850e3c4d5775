// The chart-image road: the label record, and one chart made from the test
// measuring plug-in's record with the print road's share answered by the test.

#include "workflow/chart/chart_image.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "chart_test_items.h"
#include "chart_tiff_fixture.h"
#include "common/le_bytes.h"
#include "platform/disk_space.h"
#include "road_test_support.h"
#include "workflow/chart/make_tiff_file.h"

namespace workflow::test {
namespace {

// Collects items for as long as Next returns 1, so a malformed list yields the items before the
// fault and no error here.
std::vector<ChartItem> Items(const CHART_TIFF_INFO& record) {
    ChartItemWalker walker(record.items, record.itemBytes);
    std::vector<ChartItem> items;
    ChartItem item;
    while (walker.Next(item) == 1) items.push_back(item);
    return items;
}

// Fixture that stands in for the print road: three services are lambdas that record what they are
// asked or answer with fixed values, and the test plug-in supplies a blank template plus one patch
// block. Tests then call the label or chart-image road on context_ and read back the TIFF at
// Output().
class ChartImageTest : public RoadTest {
protected:
    void SetUp() override {
        RoadTest::SetUp();
        std::filesystem::create_directories(program_.path() / "Resources");
        std::filesystem::copy_file(std::filesystem::path(SHIPPED_RESOURCES_DIR) / "OXTRLogo.tif",
                                   program_.path() / "Resources" / "OXTRLogo.tif");
        // The fixed answer of 125 seconds is what the running-time test later expects to be added.
        services_.printingTime = [this](uint16_t h, uint16_t v, int size) {
            timeAsked_.push_back({h, v, size});
            return 125;
        };
        services_.chartLabel = [](const CALIB_INFO& info) { return std::string("Entry ") + info.serial; };
        // Plays the print road's part: sets the output path and unit scaling, then replaces
        // chart.items with one malloc'ed block holding the plug-in's items followed by the labels.
        // The old block goes to std::free, so it has to come from malloc as well; the labels block
        // is only read.
        services_.completeChartRecord = [this](const CALIB_INFO&, CHART_TIFF_INFO& chart,
                                               const CHART_TIFF_INFO& labels, const std::string& dll) {
            completedFor_ = dll;
            std::strncpy(chart.outputPath, Output().c_str(), sizeof chart.outputPath - 1);
            chart.scaleX = chart.scaleY = chart.growFlag = 1;
            // The label items follow the plug-in's, their next offsets shifted.
            const auto merged = static_cast<uint8_t*>(std::malloc(chart.itemBytes + labels.itemBytes));
            std::memcpy(merged, chart.items, chart.itemBytes);
            std::memcpy(merged + chart.itemBytes, labels.items, labels.itemBytes);
            // Starts are collected by walking both lists while each still has its own links. A
            // label item at offset 0 lands at chart.itemBytes, so every label start moves by that
            // amount.
            std::vector<size_t> starts;
            for (const ChartItem& item : Items(chart)) starts.push_back(item.offset);
            for (const ChartItem& item : Items(labels)) starts.push_back(chart.itemBytes + item.offset);
            std::vector<uint8_t> relinked(merged, merged + chart.itemBytes + labels.itemBytes);
            // Relinking joins the two chains: the last plug-in item had a next offset of 0, which
            // would end the walk before the labels.
            LinkChartItems(relinked, starts);
            std::memcpy(merged, relinked.data(), relinked.size());
            std::free(chart.items);
            chart.items = merged;
            chart.itemBytes += labels.itemBytes;
            return kTrue;
        };
        context_.chartRoad = &services_;

        // A separated four-ink template at 180 pixels per inch, with one patch block.
        const auto base = program_.path() / "i1.tif";
        WriteTiff(base,
                  {.width = 400,
                   .length = 200,
                   .samples = 4,
                   .photometric = PHOTOMETRIC_SEPARATED,
                   .resolution = 180},
                  [](uint32_t, uint32_t, uint16_t) { return uint16_t{0}; });
        plugin_->chartTemplate = base.string();
        // Two patches of 5 by 5 pixels from x 150, clear of the logo and label areas the tests
        // look at.
        ChartPatchBlock block = PatchBlock(2, 2, 4);
        block.patchWidth = 5;
        block.patchHeight = 5;
        block.startX = 150;
        plugin_->chartItems = ItemList(block);
    }
    // The free-space override is not part of the fixture, so it would outlast the disk-full case
    // and reach later tests if it were not cleared here.
    void TearDown() override { platform::SetFreeDiskBytesForTesting({}); }

    std::filesystem::path Output() const { return program_.path() / "TempChart.tif"; }

    ChartRoadServices services_;
    std::vector<std::tuple<uint16_t, uint16_t, int>> timeAsked_;
    std::string completedFor_;
};

TEST_F(ChartImageTest, LabelRecordHoldsTheLogoAndTheLabelTextButNoTextInModeT) {
    XCR_PARAM block{};
    block.logoX = 12.5;
    block.logoY = 7;
    block.textLeft = 10;
    block.textTop = 20;
    block.textRight = 150;
    block.textBottom = 31;
    block.inkCountCode = 2;  // six channels
    for (const uint16_t mode : {uint16_t{0}, kOperationModeT}) {
        context_.operationMode = mode;
        CHART_TIFF_INFO labels{};
        // The labels are built twice from the same block, so only the operation mode can account
        // for the missing text item.
        ASSERT_EQ(AddChartLabels(context_, entry_.info, block, labels), kTrue);
        const std::vector<ChartItem> items = Items(labels);
        ASSERT_EQ(items.size(), mode == kOperationModeT ? 1u : 2u);
        const std::string logo = (program_.path() / "Resources" / "OXTRLogo.tif").string();
        EXPECT_EQ(items[0].picture.path, logo);
        EXPECT_EQ(items[0].picture.unit, kChartUnitMillimetres);
        EXPECT_EQ(items[0].picture.x, 12.5);
        // A picture item is a 28-byte header plus the path, rounded up to an even length: a
        // 41-character path gives 69 bytes, stored as 70.
        const int32_t logoBytes = static_cast<int32_t>((logo.size() + 28 + 1) & ~size_t{1});
        if (mode == kOperationModeT) {
            EXPECT_EQ(labels.itemBytes, logoBytes);
        } else {
            const ChartText& text = items[1].text;
            EXPECT_EQ(items[1].offset, logoBytes);
            EXPECT_EQ(text.text, "Entry A1B2C3D4E5");  // 16 characters: 390 bytes, even already
            EXPECT_EQ(labels.itemBytes, logoBytes + 390);
            EXPECT_EQ(text.faceName, "");
            EXPECT_EQ(text.fontSize, 10);
            EXPECT_EQ(text.alignment, 0);
            EXPECT_EQ(text.rotation, 0);
            EXPECT_EQ(text.boxUnit, kChartUnitMillimetres);
            EXPECT_EQ(text.startX, 10);
            EXPECT_EQ(text.startY, 20);
            // The box is given by its edges and stored as a size: 150 - 10 = 140 wide and 31 - 20
            // = 11 high.
            EXPECT_EQ(text.boxWidth, 140);
            EXPECT_EQ(text.boxHeight, 11);
            EXPECT_EQ(text.valueCount, 6);
            // Only the fourth value, black, is set, although the item counts six channels.
            const int32_t colour[kChartColourValues] = {0, 0, 0, 255};
            EXPECT_EQ(std::memcmp(text.colour, colour, sizeof colour), 0);
        }
        // The record's item block belongs to the caller, who releases it with std::free.
        std::free(labels.items);
    }
}

TEST_F(ChartImageTest, ChartImageHasThePatchesTheLogoAndTheLabelAndAdvancesTheRunningTime) {
    // 59 minutes 58 seconds plus 125 seconds is 3723 seconds, so the sum carries into both minutes
    // and hours.
    CalibDateTime running{0, 0, 0, 0, 59, 58};
    // Starting from -5 proves that the call writes the zeros checked below.
    int32_t top = -5;
    int32_t left = -5;
    ASSERT_EQ(MakeChartImage(context_, entry_, kPluginFile, &running, &top, &left), kTrue);
    EXPECT_TRUE(ui_.shown.empty());
    EXPECT_EQ(completedFor_, kPluginFile);
    EXPECT_EQ(top, 0);
    EXPECT_EQ(left, 0);
    ASSERT_EQ(timeAsked_.size(), 1u);
    EXPECT_EQ(ChartTimeSpanSeconds(running), 59 * 60 + 58 + 125);

    const TiffImage image = ReadTiff(Output());
    // The label box reaches 150 mm: the canvas grew to trunc(150 x 180 / 25.4 + 0.5) pixels.
    EXPECT_EQ(image.width, 1063u);
    // The canvas also grew downwards from 200 rows; 213 is what 30 mm gives by the same rounding.
    EXPECT_EQ(image.length, 213u);
    // x 152 is inside the 5-pixel patch that starts at 150, and sample 1 of patch 0 holds 10 * (0
    // + 1) + 1 = 11.
    EXPECT_EQ(image.At(152, 2, 1), 11);  // the first patch
    // The logo at 10 mm (71 pixels): its black-ink box edge at its top left corner.
    EXPECT_EQ(image.At(73, 73, 3), 255);
    EXPECT_EQ(image.At(73, 73, 0), 0);
    // The label text in the fourth sample inside its box (from 20 mm, 142 pixels, down).
    int textPixels = 0;
    // Counts full-black pixels outside the 240 by 48 pixel area at (71, 71) that is set aside for
    // the logo. Each has to lie at row 142 or below, as trunc(20 x 180 / 25.4 + 0.5) = 142, so a
    // label drawn too high fails even when enough pixels are found.
    for (uint32_t y = 0; y < image.length; ++y)
        for (uint32_t x = 0; x < image.width; ++x)
            if (image.At(x, y, 3) == 255 && (x >= 71 + 240 || y >= 71 + 48)) {
                ++textPixels;
                EXPECT_GE(y, 142u);
            }
    EXPECT_GT(textPixels, 50);
}

TEST_F(ChartImageTest, ModeTWritesNoLabelTextAndMakesTheServiceFolder) {
    context_.operationMode = kOperationModeT;
    // The running time and both offsets may be null, and no printing time is asked for in this
    // call.
    ASSERT_EQ(MakeChartImage(context_, entry_, kPluginFile, nullptr, nullptr, nullptr), kTrue);
    EXPECT_TRUE(std::filesystem::is_directory(context_.serviceDataRoot / "OTRX Data" / "OTRX Chart"));
    EXPECT_TRUE(timeAsked_.empty());
    const TiffImage image = ReadTiff(Output());
    EXPECT_EQ(image.width, 400u);  // no label box to grow for
    // The patches end well left of x 311, the right edge of the logo area, so black found from
    // there on could only be label text.
    for (uint32_t y = 0; y < image.length; ++y)
        for (uint32_t x = 71 + 240; x < image.width; ++x) EXPECT_EQ(image.At(x, y, 3), 0);
}

TEST_F(ChartImageTest, CompositorFailuresAreShownAsPlugInErrors) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        int32_t shown;
    };
    // The order matters because arrangements pile up: free space is still zero when the template
    // goes missing, so the second case also shows that the missing template is reported ahead of
    // the full disk. Swapped, the disk-full case would meet the missing template too.
    const Case cases[] = {
        {"disk full", [] { platform::SetFreeDiskBytesForTesting([](const auto&) { return uint64_t{0}; }); },
         -2},
        {"template missing", [this] { plugin_->chartTemplate = (program_.path() / "none.tif").string(); },
         -10},
    };
    for (const Case& c : cases) {
        c.arrange();
        ui_.shown.clear();
        EXPECT_EQ(MakeChartImage(context_, entry_, kPluginFile, nullptr, nullptr, nullptr), kFalse) << c.name;
        EXPECT_EQ(ui_.shown, (std::vector<RecordingUi::Shown>{{"plugin", c.shown, 0}})) << c.name;
        // A failed chart must leave no output file that a later step could take for a finished
        // one.
        EXPECT_FALSE(std::filesystem::exists(Output())) << c.name;
    }
    // Running out of memory is not provoked above, so its code is checked through the mapping
    // alone.
    EXPECT_EQ(ChartCodeToPlugInError(kChartOutOfMemory), -9);
    EXPECT_EQ(ChartCodeToPlugInError(kChartDiskFull), -2);
    EXPECT_EQ(ChartCodeToPlugInError(kChartReadWriteError), -10);
}

TEST(ChartTimeSpan, AdvancesInWholeSecondsAndMarksSpansItCannotKeep) {
    // Day 1, 23:59:30 plus 45 seconds becomes day 2, 00:00:15. The day field counts whole elapsed
    // days from zero, hence 2 * 86400 + 15.
    CalibDateTime span{0, 0, 1, 23, 59, 30};
    AdvanceChartTimeSpan(span, 45);
    EXPECT_EQ(ChartTimeSpanSeconds(span), 2 * 86400 + 15);
    EXPECT_EQ(span.day, 2);
    EXPECT_EQ(span.second, 15);
    // One more second would carry to day 65535, which the span does not keep. It is marked through
    // year 0xFFFF instead, and its length then reads as -1.
    CalibDateTime full{0, 0, 65534, 23, 59, 59};
    AdvanceChartTimeSpan(full, 1);
    EXPECT_EQ(ChartTimeSpanSeconds(full), -1);
    AdvanceChartTimeSpan(full, 1);  // stays invalid
    EXPECT_EQ(full.year, 0xFFFF);
}

}  // namespace
}  // namespace workflow::test
