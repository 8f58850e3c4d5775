// The chart reader wrapper over the simulated reader: what it sends, in which
// order, and what it refuses before sending anything.

#include "measure/reader/isis_wrapper.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "common/xcr_param.h"
#include "devices/eyeone_isis_sim/reader.h"
#include "devices/eyeone_sim/state.h"
#include "temp_machine_root.h"

namespace {

using devices::eyeone_sim::UpdateState;

// A missing log gives an empty list, so tests can delete the file and later read "nothing sent"
// from an empty result.
std::vector<std::string> ReaderLog() {
    std::vector<std::string> lines;
    std::ifstream log(devices::eyeone_isis_sim::ReaderLogFile());
    for (std::string line; std::getline(log, line);) lines.push_back(line);
    return lines;
}

// The braces zero the fields not set here. With 0 columns the patch count is 0 as well.
ChartGeometry Geometry(uint32_t rows, uint32_t columns) {
    ChartGeometry geometry{};
    geometry.rows = rows;
    geometry.columns = columns;
    geometry.patchCount = rows * columns;
    geometry.patchWidth = 6;
    geometry.patchHeight = 6;
    return geometry;
}

class IsisWrapper : public platform::test_support::TempMachineRootTest {
protected:
    // Brings reader_ to the state a reading starts from: loaded, chart defined and reported as
    // inserted.
    void LoadWithChart(uint32_t rows, uint32_t columns) {
        ASSERT_TRUE(UpdateState({{"insertAfterMs", "0"}}));
        ASSERT_EQ(reader_.Load(EYEONE_ISIS_PATH), kIsisOk);
        const ChartGeometry geometry = Geometry(rows, columns);
        ASSERT_EQ(reader_.SetChartDefinition(&geometry), kIsisOk);
        ASSERT_EQ(reader_.IsChartInserted(), 0);
        // Drops the lines written by loading and defining the chart, so a test sees just its own
        // traffic.
        std::filesystem::remove(devices::eyeone_isis_sim::ReaderLogFile());
    }

    // The destructor closes the reader, so the tests need no Close of their own.
    OXTRi1iSis reader_;
};

TEST_F(IsisWrapper, LoadSendsTheColourOptionsInOrder) {
    ASSERT_EQ(reader_.Load(EYEONE_ISIS_PATH), kIsisOk);
    // The flag is inverted by the wrapper, which is why 1 shows up in the log as two options set
    // to 0.
    ASSERT_EQ(reader_.SetMeasurementFlow(1), kIsisOk);
    EXPECT_EQ(ReaderLog(), (std::vector<std::string>{
                               "set ColorSpaceDescription.Type=CIELab", "set Colorimetric.Illumination=D50",
                               "set Colorimetric.Observer=TwoDegree", "set Colorimetric.WhiteBase=Absolute",
                               "set Colorimetric.DensityStandard=ANSIT", "set Colorimetric.DensityFilterMode=Auto",
                               "set ChartType=0", "set MeasurementFlow=0", "set IlluminationMode=0"}));
}

// The third option is refused, so the log ends with it and the reset; the remaining four are not
// sent. The reset still goes out because connected_ was set before the options.
TEST_F(IsisWrapper, ARefusedOptionResetsTheReaderAndUnloads) {
    ASSERT_TRUE(UpdateState({{"refuseOption", "Colorimetric.Observer"}}));
    EXPECT_EQ(reader_.Load(EYEONE_ISIS_PATH), kIsisBadArgument);
    EXPECT_FALSE(reader_.Loaded());
    EXPECT_FALSE(reader_.Connected());
    EXPECT_EQ(ReaderLog(), (std::vector<std::string>{"set ColorSpaceDescription.Type=CIELab",
                                                     "set Colorimetric.Illumination=D50",
                                                     "set Colorimetric.Observer=TwoDegree", "set Reset=All"}));
}

TEST_F(IsisWrapper, RefusalsBeforeAnythingIsSent) {
    EXPECT_EQ(reader_.SetOption("ChartType", "0"), kIsisNotConnected);
    EXPECT_EQ(reader_.IsChartInserted(), kIsisNotConnected);
    ASSERT_EQ(reader_.Load(EYEONE_ISIS_PATH), kIsisOk);
    // Load has just logged its options; without this the empty log expected at the end would fail.
    std::filesystem::remove(devices::eyeone_isis_sim::ReaderLogFile());
    // Zero columns also make the patch count zero, and both are grounds for refusal.
    const ChartGeometry noColumns = Geometry(2, 0);
    EXPECT_EQ(reader_.SetChartDefinition(&noColumns), kIsisBadArgument);
    EXPECT_EQ(reader_.SetChartDefinition(nullptr), kIsisBadArgument);
    // The reader is connected here, so this reaches the null check instead of stopping at
    // kIsisNotConnected.
    EXPECT_EQ(reader_.SetOption(nullptr, "x"), kIsisBadArgument);
    float* none[1] = {};
    uint32_t read = 0;
    EXPECT_EQ(reader_.ReadAllPatches(none, 1, &read), kIsisBadArgument);  // no chart yet
    EXPECT_TRUE(ReaderLog().empty());
}

TEST_F(IsisWrapper, LoadFailures) {
    // The library itself loads in this state, so the failure comes from the connection check, and
    // Load must free the library again.
    ASSERT_TRUE(UpdateState({{"readerConnected", "0"}}));
    EXPECT_EQ(reader_.Load(EYEONE_ISIS_PATH), kIsisNotConnected);
    EXPECT_FALSE(reader_.Loaded());
    EXPECT_EQ(reader_.Load("/nonexistent/EyeOne_iSis.so"), kIsisNotLoaded);
    // The table's library has none of the reader's entries.
    EXPECT_EQ(reader_.Load(EYEONE_IO_PATH), kIsisNotLoaded);
    EXPECT_FALSE(reader_.Loaded());
}

TEST_F(IsisWrapper, PatchesAreReadColumnByColumn) {
    LoadWithChart(2, 3);
    // Room for 8 patches although the chart has 6; -1 marks the values that were not written.
    std::vector<float> triples(8 * 3, -1.0f);
    std::vector<float*> samples;
    for (size_t i = 0; i < 8; ++i) samples.push_back(&triples[i * 3]);
    uint32_t read = 99;
    // 5 is below the chart's 6 patches. The refusal comes before *read is reset and before the
    // reader is asked, hence the 99 and the empty log below.
    EXPECT_EQ(reader_.ReadAllPatches(samples.data(), 5, &read), kIsisBadArgument);
    EXPECT_EQ(read, 99u);
    EXPECT_TRUE(ReaderLog().empty());
    EXPECT_EQ(reader_.ReadAllPatches(samples.data(), 8, &read), kIsisOk);
    EXPECT_EQ(read, 6u);
    // The row changes fastest: both rows of column 0 come before column 1.
    EXPECT_EQ(ReaderLog(), (std::vector<std::string>{"read 0,0", "read 1,0", "read 0,1", "read 1,1", "read 0,2",
                                                     "read 1,2"}));
    EXPECT_NE(triples[0], -1.0f);
    // Index 18 is the first value of the seventh patch, just past the chart's six.
    EXPECT_EQ(triples[6 * 3], -1.0f);
}

TEST_F(IsisWrapper, AFailedPatchStopsTheReading) {
    LoadWithChart(2, 3);
    // Set after the chart is loaded, so the first patch is already refused and the count read
    // stays 0.
    ASSERT_TRUE(UpdateState({{"readFails", "1"}}));
    std::vector<float> triples(6 * 3);
    std::vector<float*> samples;
    for (size_t i = 0; i < 6; ++i) samples.push_back(&triples[i * 3]);
    uint32_t read = 99;
    EXPECT_EQ(reader_.ReadAllPatches(samples.data(), 6, &read), kIsisFailed);
    EXPECT_EQ(read, 0u);
}

TEST_F(IsisWrapper, ChartQueryAnswers) {
    // With -1 the simulated chart does not arrive, which gives the "still waiting" answer 1.
    ASSERT_TRUE(UpdateState({{"insertAfterMs", "-1"}}));
    ASSERT_EQ(reader_.Load(EYEONE_ISIS_PATH), kIsisOk);
    EXPECT_EQ(reader_.IsChartInserted(), 1);
    ASSERT_TRUE(UpdateState({{"inserts", "1"}}));
    EXPECT_EQ(reader_.IsChartInserted(), 0);
    // 3 is neither of the two SDK answers the wrapper knows, 0 and 7, so it becomes an error and
    // not "no chart".
    ASSERT_TRUE(UpdateState({{"insertAnswer", "3"}}));
    EXPECT_EQ(reader_.IsChartInserted(), kIsisUnexpected);
}

TEST(MapReaderResult, WrapperCodesBecomePlugInResults) {
    // 1 and 7 both end in the default branch and share -14; the other codes have cases of their
    // own.
    const std::pair<int, int> cases[] = {{0, 0},    {2, -13},   {3, -9},  {4, -12},
                                         {5, -11},  {100, -10}, {1, -14}, {7, -14}};
    for (const auto& [code, result] : cases) EXPECT_EQ(MapReaderResult(code), result) << code;
}

}  // namespace
