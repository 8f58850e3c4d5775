// The chart's label text and the completion of the chart record with the label items.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "common/strings.h"
#include "road_test_support.h"
#include "workflow/print/chart_label.h"
#include "workflow/print/chart_record.h"

namespace workflow::test {
namespace {

// Prepares a label context, a calibration record and a measure context that agree on one model.
// Text lookup, temperature conversion and date formatting are replaced by simple functions, so the
// expected strings can be written out in full.
class ChartLabelRecordTest : public ::testing::Test {
protected:
    void SetUp() override {
        models_.emplace(SHIPPED_RESOURCES_DIR, [](int32_t id) { return "T" + std::to_string(id); });
        ASSERT_EQ(models_->LoadModelTable(), kTrue);
        model_ = models_->GetModelIndex(kShippedModel);
        // Gives the medium that the record refers to a fixed name, so the label does not depend on
        // the name in the shipped table.
        for (models::MEDIA_INFO& media : models_->Model(model_).media)
            if (media.mediaId == 15) media.name = "Photo Glossy";

        label_.models = &*models_;
        label_.model = model_;
        // A text comes back as T and its number, so the expected label shows which text was asked
        // for at each place.
        label_.getText = [](int32_t id) { return "T" + std::to_string(id); };
        label_.currentSerial = "A1B2C3D4E5";
        // 23 degrees become 73.4 and are rounded to 73.
        label_.celsiusToFahrenheit = [](int16_t c) { return static_cast<int>(std::lround(c * 9.0 / 5.0 + 32.0)); };
        label_.formatDateTime = [](const CalibDateTime& d) {
            char text[64];
            std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", d.year, d.month, d.day, d.hour,
                          d.minute, d.second);
            return std::string(text);
        };

        std::memset(&info_, 0, sizeof info_);
        StrCpyS(info_.driverName, sizeof info_.driverName, kShippedModel);
        StrCpyS(info_.deviceName, sizeof info_.deviceName, "Test Meter");
        info_.calibIndexId = 1521;  // media 15, 1440 x 720, black ink 1
        info_.temperature = 23;
        info_.humidity = 45;
        // The two dates differ in each field but the year, so the label reveals which one was used
        // and whether fields were swapped.
        info_.printDate = {2026, 1, 2, 3, 4, 5};
        info_.precisionPrintDate = {2026, 2, 3, 4, 5, 6};

        measure_.models = &*models_;
        measure_.model = model_;
        measure_.serviceDataRoot = "/drive";
    }

    // Declared before the contexts that point into it, so it is destroyed after them. It is
    // optional because it is built in SetUp; building it again would invalidate those pointers.
    std::optional<models::CModelTable> models_;
    uint16_t model_ = 0;
    ChartLabelContext label_;
    CALIB_INFO info_;
    MeasureContext measure_;
};

TEST_F(ChartLabelRecordTest, LabelTextByteForByte) {
    // A caption is followed directly by its value, and a comma and a blank separate the pairs:
    // T22000T39 is caption 22000 with text 39 as its value.
    const std::string common =
        "T22000T39, T22001ORVEX Lumino 7100, T22002A1B2C3D4E5, T22003T504, T22004";
    const std::string device = ", T22005Test Meter, T22006Photo Glossy, T22007T30002";
    struct Case {
        const char* name;
        bool precision;
        uint32_t unit;
        std::string expected;
    };
    // T2200823T13 is caption 22008, the value 23 and text 13 as its unit; in Fahrenheit the value
    // is 73 and the unit text 14. Precision mode takes the other date and ends before temperature
    // and humidity, so its unit setting has no effect.
    const Case cases[] = {
        {"Celsius", false, 0, common + "2026-01-02 03:04:05" + device + ", T2200823T13, T2200945T16"},
        {"Fahrenheit", false, 1, common + "2026-01-02 03:04:05" + device + ", T2200873T14, T2200945T16"},
        {"precision", true, 1, common + "2026-02-03 04:05:06" + device},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        label_.precisionMode = c.precision;
        label_.temperatureUnit = c.unit;
        // The old content must be replaced, not appended to.
        std::string text = "old";
        MakeChartLabel(label_, text, info_);
        EXPECT_EQ(text, c.expected);
    }
}

// A serialised item: type, next offset, then the body.
std::vector<uint8_t> Item(int16_t type, int32_t next, size_t size) {
    // The body is filled with 0xAB so that bytes moved or changed by mistake can be recognised.
    // The next offset counts from the start of the list, and 0 ends it.
    std::vector<uint8_t> item(size, 0xAB);
    std::memcpy(&item[0], &type, 2);
    std::memcpy(&item[2], &next, 4);
    return item;
}

std::vector<uint8_t> ResolutionItem(int32_t next, std::vector<std::pair<int16_t, int16_t>> resolutions) {
    // The table follows the 6-byte header: the chosen index at 6, the entry count at 8, then
    // entries of 170 bytes from 10, each beginning with its two resolutions. Three entries make
    // 520 bytes.
    std::vector<uint8_t> item = Item(kItemTypeByResolution, next, 10 + resolutions.size() * 170);
    const int16_t chosen = 0;
    const auto count = static_cast<int16_t>(resolutions.size());
    std::memcpy(&item[6], &chosen, 2);
    std::memcpy(&item[8], &count, 2);
    for (size_t i = 0; i < resolutions.size(); ++i) {
        std::memcpy(&item[10 + i * 170], &resolutions[i].first, 2);
        std::memcpy(&item[12 + i * 170], &resolutions[i].second, 2);
    }
    return item;
}

std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

uint8_t* MallocCopy(const std::vector<uint8_t>& bytes) {
    // The record's items are released with free, so they have to come from malloc.
    auto* copy = static_cast<uint8_t*>(std::malloc(bytes.size()));
    std::memcpy(copy, bytes.data(), bytes.size());
    return copy;
}

int32_t I32(const uint8_t* bytes, size_t at) {
    int32_t value;
    // Copied out because the offsets in a packed list, such as 22 or 542, need not be aligned for
    // a 4-byte read.
    std::memcpy(&value, bytes + at, 4);
    return value;
}

// Owns both lists in different ways: the chart's items are a malloc block, freed through whatever
// pointer the record holds at the end, while the label items belong to the vector and must not be
// freed.
struct Records {
    CHART_TIFF_INFO chart{};
    CHART_TIFF_INFO labels{};
    std::vector<uint8_t> labelItems;
    ~Records() { std::free(chart.items); }
    void SetChart(const std::vector<uint8_t>& items) {
        chart.items = MallocCopy(items);
        chart.itemBytes = static_cast<int32_t>(items.size());
    }
    void SetLabels(std::vector<uint8_t> items) {
        labelItems = std::move(items);
        // Set after the move, so the pointer refers to the buffer that this object keeps.
        labels.items = labelItems.data();
        labels.itemBytes = static_cast<int32_t>(labelItems.size());
    }
};

TEST_F(ChartLabelRecordTest, LabelItemsFollowTheChartItemsAndTheResolutionEntryIsChosen) {
    // Chart items at 0, 20 and 540 (554 bytes); label items at 0 and 28 (58 bytes).
    const auto chartItems = Join({Item(0, 20, 20), ResolutionItem(540, {{720, 720}, {1440, 720}, {2880, 1440}}),
                                  Item(1, 0, 14)});
    const auto labelItems = Join({Item(4, 28, 28), Item(5, 0, 30)});
    Records records;
    records.SetChart(chartItems);
    records.SetLabels(labelItems);
    // Set to 2 so that the reset to 1 checked below is visible.
    records.chart.scaleX = 2;

    ASSERT_EQ(CompleteChartRecord(measure_, "/tmp/u/", info_, &records.chart, &records.labels, "TestMeasure.so"),
              kTrue);
    EXPECT_STREQ(records.chart.outputPath, "/tmp/u/TempChart.tif");
    EXPECT_EQ(records.chart.scaleX, 1);
    EXPECT_EQ(records.chart.scaleY, 1);
    EXPECT_EQ(records.chart.growFlag, 1);
    // 554 bytes of chart items and 58 of label items.
    ASSERT_EQ(records.chart.itemBytes, 612);
    const uint8_t* merged = records.chart.items;
    // The chart's items stay at the front, so the offsets between them remain valid without a
    // change.
    EXPECT_EQ(I32(merged, 2), 20);
    EXPECT_EQ(I32(merged, 22), 540);
    EXPECT_EQ(I32(merged, 542), 554);      // the last chart item now leads to the labels
    EXPECT_EQ(I32(merged, 556), 28 + 554);  // shifted by the start of the labels
    // The second label item starts at 554 + 28 = 582. Its 0 marks the end and must not be shifted
    // like the other offsets.
    EXPECT_EQ(I32(merged, 584), 0);
    // Byte 26 is the chosen index of the item at 20. It was written as 0, so 1 proves that the
    // entry was looked up.
    EXPECT_EQ(merged[26], 1);  // entry 1 is 1440 x 720
    // Only the 6-byte header of the first label item may change; the remaining 22 of its 28 bytes
    // are copied as they are.
    EXPECT_EQ(std::memcmp(merged + 554 + 6, labelItems.data() + 6, 22), 0);
}

TEST_F(ChartLabelRecordTest, ServiceModeTWritesBelowTheDriveRoot) {
    measure_.operationMode = kOperationModeT;
    Records records;
    ASSERT_EQ(CompleteChartRecord(measure_, "/tmp/u/", info_, &records.chart, &records.labels, "TestMeasure.so"),
              kTrue);
    // The file name takes the library's name without .so and the calibration index padded to six
    // digits, 1521 becoming 001521.
    EXPECT_STREQ(records.chart.outputPath, "/drive/OTRX Data/OTRX Chart/Lumino 7100_TestMeasure_001521.tif");
    EXPECT_EQ(records.chart.growFlag, 0);  // no labels: nothing else changes
}

std::vector<uint8_t> ForgedCount(std::vector<uint8_t> item, int16_t count) {
    // Changes the count but not the item's size: with 5, the table would need 10 + 5 * 170 = 860
    // bytes, while an item with one entry has 180.
    std::memcpy(&item[8], &count, 2);
    return item;
}

TEST_F(ChartLabelRecordTest, ListsThatDoNotHoldTogetherLeaveTheRecordUnchanged) {
    struct Case {
        const char* name;
        std::vector<uint8_t> chart;
        std::vector<uint8_t> labels;
    };
    // Either list can be the broken one. Following an offset that points back or to its own item
    // would never end, the 400 leads past a list of 20 bytes, and the last label list is shorter
    // than the 6-byte header.
    const Case cases[] = {
        {"next offset backwards", Join({Item(0, 20, 20), Item(1, 10, 20)}), Item(4, 0, 28)},
        {"next offset to itself", Item(0, 0, 20), Join({Item(4, 28, 28), Item(5, 28, 28)})},
        {"next offset beyond the list", Item(0, 400, 20), Item(4, 0, 28)},
        {"resolution table beyond its item", ForgedCount(ResolutionItem(0, {{720, 720}}), 5), Item(4, 0, 28)},
        {"negative resolution count", ForgedCount(ResolutionItem(0, {{720, 720}}), -1), Item(4, 0, 28)},
        {"label item cut short", Item(0, 0, 20), std::vector<uint8_t>{4, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Records records;
        records.SetChart(c.chart);
        records.SetLabels(c.labels);
        // Comparing the pointer as well as the size shows that a refused record keeps its own
        // block.
        const uint8_t* before = records.chart.items;
        EXPECT_EQ(CompleteChartRecord(measure_, "/tmp/u/", info_, &records.chart, &records.labels, "T.so"), kFalse);
        EXPECT_EQ(records.chart.items, before);
        EXPECT_EQ(records.chart.itemBytes, static_cast<int32_t>(c.chart.size()));
        // A successful call fills in the path and the flag, so finding both untouched shows that a
        // failure leaves no half-completed record behind.
        EXPECT_EQ(records.chart.outputPath[0], '\0');
        EXPECT_EQ(records.chart.growFlag, 0);
    }
    EXPECT_EQ(CompleteChartRecord(measure_, "/tmp/u/", info_, nullptr, nullptr, "T.so"), kFalse);
}

}  // namespace
}  // namespace workflow::test
