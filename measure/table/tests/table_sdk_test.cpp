// The table driver over the simulated table: the pitch from the registered corners,
// the scan timing, the rows' ends, the three tries of a row and the refusals.

#include "measure/table/table_sdk.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "devices/eyeone_io_sim/table.h"
#include "devices/eyeone_sim/state.h"
#include "temp_machine_root.h"

namespace {

using devices::eyeone_sim::UpdateState;

// The driver is a set of free functions over one loaded library, so each test loads it in SetUp
// and releases it in TearDown. TearDown also runs after a test that has already left the library
// unloaded, so ReleaseTable has to accept that state.
class TableSdk : public platform::test_support::TempMachineRootTest {
protected:
    void SetUp() override { ASSERT_EQ(LoadTableSdk(EYEONE_IO_PATH), 0); }
    void TearDown() override { ReleaseTable(); }

    // Points 1 and 2 mark the side where the rows start, and point 3 lies across from point 2.
    // Only x3 varies, so it alone sets the row's length.
    static TABLE_SCAN_PARAM Corners(uint32_t patches, uint32_t rowLength, float x3) {
        TABLE_SCAN_PARAM record{};
        record.patchCount = patches;
        record.rowLength = rowLength;
        record.x1 = 10, record.y1 = 20, record.x2 = 10, record.y2 = 200, record.x3 = x3, record.y3 = 200;
        return record;
    }

    static std::vector<std::string> LogLines() {
        std::vector<std::string> lines;
        std::ifstream log(devices::eyeone_io_sim::TableLogFile());
        for (std::string line; std::getline(log, line);) lines.push_back(line);
        return lines;
    }
};

TEST_F(TableSdk, PitchIsWholeUnitsBetweenTheHalfUnitInsetEnds) {
    TABLE_SCAN_PARAM record = Corners(24, 12, 210);
    ASSERT_EQ(PrepareTableScan(&record), 0);
    // 12 patches leave 11 gaps, and 199 / 11 = 18.09 is cut to 18. The inset ends are written back
    // to the record, so later scans run from 10.5 to 209.5.
    EXPECT_EQ(record.pitch, 18.0f);  // trunc(209.5 - 10.5) / 11
    EXPECT_EQ(record.x1, 10.5f);
    EXPECT_EQ(record.x3, 209.5f);
    EXPECT_EQ(record.fastSpeed, 419);
    EXPECT_EQ(record.slowSpeed, 390);
}

TEST_F(TableSdk, PreparationRefusesSmallPitchesAndSingleRows) {
    // 29 / 11 is about 2.6, which is refused as too small a pitch.
    TABLE_SCAN_PARAM narrow = Corners(24, 12, 40);  // 29 units over 11 gaps
    EXPECT_EQ(PrepareTableScan(&narrow), 1);
    // 12 patches in rows of 12 make a single row, which leaves no gap between rows to divide the
    // side by.
    TABLE_SCAN_PARAM single = Corners(12, 12, 210);
    EXPECT_EQ(PrepareTableScan(&single), 1);
    float start[2], end[2];
    EXPECT_EQ(GetRowEnds(0, &single, start, end), 1);
    EXPECT_EQ(ComputePatchPitch(nullptr), 0.0f);
}

TEST_F(TableSdk, ScanTimingFollowsTheIntegrationTime) {
    struct Case {
        const char* integration;
        float pitch;
        int fast, slow, delay;
    };
    // At 0.02, widening the pitch from 9 to 12 raises the fast speed from 79 to 123 and cuts the
    // delay from 400 to 300. At pitch 12, going from 0.011 to 0.02 lowers the fast speed from 226
    // to 123 and raises the delay from 200 to 300.
    for (const Case& c : {Case{"0.01", 18, 419, 390, 200}, Case{"0.02", 9, 79, 65, 400},
                          Case{"0.011", 12, 226, 199, 200}, Case{"0.02", 12, 123, 108, 300}}) {
        SCOPED_TRACE(c.integration);
        ASSERT_TRUE(UpdateState({{"integrationTime", c.integration}}));
        int fast = 0, slow = 0, delay = 0;
        ASSERT_EQ(ComputeScanTiming(c.pitch, &fast, &slow, &delay), 0);
        EXPECT_EQ(fast, c.fast);
        EXPECT_EQ(slow, c.slow);
        EXPECT_EQ(delay, c.delay);
    }
    EXPECT_EQ(ComputeScanTiming(18, nullptr, nullptr, nullptr), 1);
}

TEST_F(TableSdk, RowsRunAlongBothSidesOfTheParallelogram) {
    TABLE_SCAN_PARAM record{};
    // 20 patches in rows of 4 make five rows, numbered 0 to 4.
    record.patchCount = 20;
    record.rowLength = 4;
    record.x1 = 10, record.y1 = 20, record.x2 = 14, record.y2 = 200, record.x3 = 74, record.y3 = 204;
    float start[2], end[2];
    ASSERT_EQ(GetRowEnds(0, &record, start, end), 0);
    EXPECT_FLOAT_EQ(start[0], 10);
    EXPECT_FLOAT_EQ(start[1], 20);
    EXPECT_FLOAT_EQ(end[0], 70);
    EXPECT_FLOAT_EQ(end[1], 24);  // point 1 + point 3 - point 2
    ASSERT_EQ(GetRowEnds(4, &record, start, end), 0);
    EXPECT_FLOAT_EQ(start[0], 14);
    EXPECT_FLOAT_EQ(start[1], 200);
    EXPECT_FLOAT_EQ(end[0], 74);
    EXPECT_FLOAT_EQ(end[1], 204);
    // Row 2 of 0 to 4 lies halfway down the side: 20 + 180 * 2 / 4 = 110.
    ASSERT_EQ(GetRowEnds(2, &record, start, end), 0);
    EXPECT_FLOAT_EQ(start[1], 110);
}

TEST_F(TableSdk, ARowIsTriedThreeTimesSlowerAndInTheOtherDirection) {
    // One entry per try: the first answers 1 with no samples, the second answers 0 but is one
    // sample short, and the third is complete. An answer of 0 is therefore not enough; the sample
    // count must match too.
    ASSERT_TRUE(UpdateState({{"scanScript", "1,short,0"}}));
    TABLE_SCAN_PARAM record = Corners(24, 12, 210);
    ASSERT_EQ(PrepareTableScan(&record), 0);
    std::vector<float> samples(12 * 3, -1.0f);
    std::vector<float*> pointers;
    for (int j = 0; j < 12; ++j) pointers.push_back(&samples[static_cast<size_t>(j) * 3]);
    uint8_t direction = 0;
    int got = 0;
    // Row 1 is the second of two, hence y = 200 in the log. The direction flips after each try, 0
    // to 1 to 0 to 1, and is handed back for the next scan.
    ASSERT_EQ(ScanTableRow(1, &record, &direction, pointers.data(), 12, &got), 0);
    EXPECT_EQ(got, 12);
    EXPECT_EQ(direction, 1);
    const std::vector<std::string> lines = LogLines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "speed=419 delay=200 from=10.50,200.00 to=209.50,200.00 answer=1 samples=0");
    // The second try runs midway between the fast and slow speeds: (419 + 390) / 2 = 404.5, logged
    // as 405.
    EXPECT_EQ(lines[1], "speed=405 delay=200 from=209.50,200.00 to=10.50,200.00 answer=0 samples=11");
    EXPECT_EQ(lines[2], "speed=390 delay=200 from=10.50,200.00 to=209.50,200.00 answer=0 samples=12");
    EXPECT_NE(samples[0], -1.0f);
}

TEST_F(TableSdk, ABackwardScanIsStoredInChartOrder) {
    TABLE_SCAN_PARAM record = Corners(24, 12, 210);
    ASSERT_EQ(PrepareTableScan(&record), 0);
    std::vector<float> forward(36), backward(36);
    std::vector<float*> f, b;
    for (size_t j = 0; j < 12; ++j) f.push_back(&forward[j * 3]), b.push_back(&backward[j * 3]);
    uint8_t direction = 0;
    int got = 0;
    ASSERT_EQ(ScanTableRow(0, &record, &direction, f.data(), 12, &got), 0);
    ASSERT_EQ(direction, 1);
    // The first scan left direction at 1, so the same row now runs from its far end. The results
    // agree only if the samples are turned back into chart order.
    ASSERT_EQ(ScanTableRow(0, &record, &direction, b.data(), 12, &got), 0);
    for (size_t i = 0; i < forward.size(); ++i) EXPECT_NEAR(forward[i], backward[i], 1e-3) << i;
    // Index 33 is the first value of patch 11. Were the two end patches alike, a missing reversal
    // could go unnoticed.
    EXPECT_NE(forward[0], forward[33]);
}

TEST_F(TableSdk, AnswersTwoAndNineEndTheRowAtOnce) {
    for (const char* answer : {"2", "9"}) {
        SCOPED_TRACE(answer);
        ReleaseTable();
        // The log is removed so that the count below covers this case alone. One line means no
        // second try, unlike answer 1, which is retried.
        std::filesystem::remove(devices::eyeone_io_sim::TableLogFile());
        ASSERT_TRUE(UpdateState({{"scanScript", answer}}));
        ASSERT_EQ(LoadTableSdk(EYEONE_IO_PATH), 0);
        TABLE_SCAN_PARAM record = Corners(24, 12, 210);
        ASSERT_EQ(PrepareTableScan(&record), 0);
        std::vector<float> sample(3);
        // All twelve pointers share one buffer, since only the return code and the log matter
        // here.
        std::vector<float*> pointers(12, sample.data());
        uint8_t direction = 0;
        int got = 0;
        EXPECT_EQ(ScanTableRow(0, &record, &direction, pointers.data(), 12, &got), 1);
        EXPECT_EQ(LogLines().size(), 1u);
    }
}

TEST_F(TableSdk, LoadingRefusesNoTableAnotherDeviceAndAMissingEntry) {
    // SetUp has loaded the table, so it is released first; otherwise TableSdkLoaded could report
    // that earlier load.
    ReleaseTable();
    for (const auto& [key, value] : {std::pair{"tableConnected", "0"}, std::pair{"deviceType", "EyeOneX"}}) {
        SCOPED_TRACE(key);
        devices::eyeone_sim::WriteState({});
        ASSERT_TRUE(UpdateState({{key, value}}));
        EXPECT_EQ(LoadTableSdk(EYEONE_IO_PATH), 1);
        EXPECT_FALSE(TableSdkLoaded());
    }
    // Clears the wrong device type, so that the next refusal comes from the library and not from
    // the state.
    devices::eyeone_sim::WriteState({});
    // The hand-held's library has no table entries.
    EXPECT_EQ(LoadTableSdk(EYEONE_PATH), 1);
    EXPECT_FALSE(TableSdkLoaded());
}

}  // namespace
