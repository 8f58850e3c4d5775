// HalftoneE1 printing ramp charts through weave resources that carry the optional blocks: a copy of the
// plug-in whose 1440 x 720 weave resource rescomp compiled from a test source, each print decoded back
// and compared with the same chart printed without the blocks.

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "e1_job_fixture.h"
#include "plugin/result_codes.h"
#include "sv_resource_source.h"
#include "temp_folder.h"

namespace familyE::test {
namespace {

constexpr int32_t kHRes = 1440, kVRes = 720;

// The readable source of the shipped 1440 x 720 weave, cut before its first entry: the head fields,
// and the entries with their sections.
struct WeaveSource {
    std::string head;
    std::string entries;
};

WeaveSource ShippedWeave() {
    const std::string text =
        joblayer_test::ReadText(std::filesystem::path(E1_SV_SOURCES) / "weave_1440x720.txt");
    const size_t entry = text.find("\nentry");
    if (entry == std::string::npos) return {text, ""};
    return {text.substr(0, entry + 1), text.substr(entry + 1)};
}

// (colour code, page row, horizontal position) of a printed row.
using RowKey = std::tuple<uint8_t, int32_t, int32_t>;

// The printed page: the dots of each row of each colour code, put together from every block that
// prints it (codes in `merge` counted as the code they map to), and how often each row of each code as
// written was printed with ink.
struct PrintedPage {
    std::map<RowKey, Bytes> rows;
    std::map<RowKey, int> times;
};

PrintedPage PageOf(const DecodedRaster& raster, int32_t pitch, const std::map<uint8_t, uint8_t>& merge = {}) {
    PrintedPage page;
    for (const DecodedBlock& block : raster.blocks) {
        const auto merged = merge.find(block.colour);
        const uint8_t code = merged == merge.end() ? block.colour : merged->second;
        for (size_t k = 0; k < block.rows.size(); ++k) {
            const Bytes& data = block.rows[k];
            if (std::all_of(data.begin(), data.end(), [](uint8_t b) { return b == 0; })) continue;
            const int32_t row = block.feedPosition + static_cast<int32_t>(k) * pitch;
            Bytes& dots = page.rows[{code, row, block.x}];
            dots.resize(std::max(dots.size(), data.size()));
            for (size_t i = 0; i < data.size(); ++i) dots[i] |= data[i];
            ++page.times[{block.colour, row, block.x}];
        }
    }
    return page;
}

// Every chart row is on the page once: each colour code prints exactly the rows of one ink of the
// chart, counted from the first printed row, and no row of a code is printed twice. Returns the chart
// ink of each code.
std::map<uint8_t, int> ExpectEveryChartRowOnce(const PrintedPage& page, const RampChart& chart) {
    std::map<uint8_t, std::set<int32_t>> rowsOfCode;
    int32_t top = INT_MAX;
    for (const auto& [key, dots] : page.rows) {
        rowsOfCode[std::get<0>(key)].insert(std::get<1>(key));
        top = std::min(top, std::get<1>(key));
    }
    std::set<int> inks;
    std::map<uint8_t, int> inkOfCode;
    for (const auto& [code, rows] : rowsOfCode) {
        int ink = -1;
        for (int c = 0; c < 8 && ink < 0; ++c) {
            std::set<int32_t> drawn;
            for (int y = 0; y < chart.height(); ++y)
                if (chart.InkOfRow(y) == c) drawn.insert(top + y);
            if (drawn == rows) ink = c;
        }
        EXPECT_GE(ink, 0) << "code " << int{code} << " prints rows no ink of the chart has";
        inks.insert(ink);
        inkOfCode[code] = ink;
    }
    EXPECT_EQ(inks.size(), 8u);
    for (const auto& [key, times] : page.times) EXPECT_EQ(times, 1) << "code " << int{std::get<0>(key)};
    return inkOfCode;
}

// Both pages carry the same dots on the same rows, and `page` prints no row of a code twice.
void ExpectSameDotsOnce(const PrintedPage& page, const PrintedPage& reference) {
    for (const auto& [key, times] : page.times) EXPECT_EQ(times, 1) << "code " << int{std::get<0>(key)};
    ASSERT_EQ(page.rows.size(), reference.rows.size());
    for (const auto& [key, dots] : reference.rows) {
        const auto found = page.rows.find(key);
        ASSERT_NE(found, page.rows.end()) << "code " << int{std::get<0>(key)} << " row " << std::get<1>(key);
        EXPECT_EQ(found->second, dots) << "code " << int{std::get<0>(key)} << " row " << std::get<1>(key);
    }
}

class E1WeaveBlocks : public ::testing::Test {
protected:
    void SetUp() override {
        make_ = plugin_.Load();
        ASSERT_NE(make_, nullptr) << plugin_.LastError();
    }

    // Prints the chart at 1440 x 720 with the weave resource compiled from `source`.
    DecodedRaster Print(const std::string& source, const RampChart& chart) {
        Bytes weave;
        std::string error;
        EXPECT_TRUE(WriteSvResourceBlock(source, &weave, &error)) << error;
        joblayer_test::WriteText(plugin_.resources() / "SV" / "Brn202.bin",
                                 std::string(weave.begin(), weave.end()));
        chart.Write(chartPath_);
        const PRNFILE_INFO info = E1Job(chartPath_, prnPath_, kHRes, kVRes);
        EXPECT_EQ(make_(&info), kRasterOk);
        file_ = ReadBytes(prnPath_);
        DecodedRaster raster = DecodeE1Raster(file_, kHRes, kVRes);
        EXPECT_EQ(raster.error, "");
        return raster;
    }

    // The chart written last, with the weave resource compiled from `source`: the job is refused (-12)
    // and leaves no print file.
    void ExpectRefused(const std::string& source) {
        Bytes weave;
        std::string error;
        ASSERT_TRUE(WriteSvResourceBlock(source, &weave, &error)) << error;
        joblayer_test::WriteText(plugin_.resources() / "SV" / "Brn202.bin",
                                 std::string(weave.begin(), weave.end()));
        std::filesystem::remove(prnPath_);
        const PRNFILE_INFO info = E1Job(chartPath_, prnPath_, kHRes, kVRes);
        EXPECT_EQ(make_(&info), kRasterMissing);
        EXPECT_FALSE(std::filesystem::exists(prnPath_));
    }

    platform::test_support::TempFolder folder_;
    PluginCopy plugin_{folder_.path(), HALFTONE_E1_PATH, E1_RESOURCES};
    MakePrnFileExFn make_ = nullptr;
    std::filesystem::path chartPath_ = folder_.path() / "chart.tif";
    std::filesystem::path prnPath_ = folder_.path() / "chart.prn";
    Bytes file_;
};

// The shipped interleaved weave (nozzles four rows apart) with a repeat plane (code 4 printed again as
// 0x44) and a density split of the black plane into three sub-passes that every inked column asks for;
// the repeat plane's two codes give the density offsets their width.
constexpr const char* kRepeatAndDensity = R"(
repeat-plane 1
repeat-plane-code 0x04
repeat-codes 0x04 0x44
density 1
density-lower 0
density-upper 1
density-run-length 2
density-window 2
density-split-count 3
density-codes 0x00
density-offsets 0 1
)";

// The same weave with a dot switch: code 1 printed as complementary halves under 1 and 0x41, split by
// a byte-mask record.
constexpr const char* kDotSwitch = R"(
mask-set 0x20 1 0x55
dot-switch 1
dot-switch-trigger 0x01
dot-switch-replacement 0x41
dot-switch-record 0
)";

constexpr int32_t kInterleavedPitch = 4;

TEST_F(E1WeaveBlocks, RepeatPlaneAndDensitySplit) {
    const RampChart chart{.width = 64, .rowsPerBand = 8, .segments = 4};
    const WeaveSource shipped = ShippedWeave();
    const DecodedRaster plain = Print(shipped.head + shipped.entries, chart);
    ExpectCoverageRisesWithLevel(plain, chart, kHRes, "without the blocks");
    const PrintedPage reference = PageOf(plain, kInterleavedPitch);
    ExpectEveryChartRowOnce(reference, chart);

    const DecodedRaster raster = Print(shipped.head + kRepeatAndDensity + shipped.entries, chart);
    // The repeat plane: every block of code 4 is followed by the same rows under 0x44.
    int repeats = 0;
    for (size_t i = 0; i < raster.blocks.size(); ++i) {
        if (raster.blocks[i].colour != 0x04) continue;
        ASSERT_LT(i + 1, raster.blocks.size());
        EXPECT_EQ(raster.blocks[i + 1].colour, 0x44);
        EXPECT_EQ(raster.blocks[i + 1].rows, raster.blocks[i].rows);
        ++repeats;
    }
    EXPECT_GT(repeats, 0);
    // The density split: each pass in three sub-passes at one paper position, two nine-byte zero feeds
    // between them.
    std::set<int32_t> subPasses;
    for (const DecodedBlock& block : raster.blocks) subPasses.insert(block.subPass);
    EXPECT_EQ(subPasses, (std::set<int32_t>{0, 1, 2}));
    EXPECT_GT(raster.zeroFeeds, 0);
    EXPECT_EQ(raster.zeroFeeds % 2, 0);
    const Bytes zeroFeed = {0x1B, 0x28, 0x76, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00};
    EXPECT_NE(std::search(file_.begin(), file_.end(), zeroFeed.begin(), zeroFeed.end()), file_.end());

    // Put together, the page carries the dots of the print without the blocks, each row once a code.
    const PrintedPage page = PageOf(raster, kInterleavedPitch, {{0x44, 0x04}});
    ExpectSameDotsOnce(page, reference);
}

TEST_F(E1WeaveBlocks, DotSwitchPrintsComplementaryHalves) {
    const RampChart chart{.width = 64, .rowsPerBand = 8, .segments = 4};
    const WeaveSource shipped = ShippedWeave();
    const PrintedPage reference = PageOf(Print(shipped.head + shipped.entries, chart), kInterleavedPitch);

    const DecodedRaster raster = Print(shipped.head + kDotSwitch + shipped.entries, chart);
    // Each block of code 1 is followed by its other half under 0x41 over the same rows; no dot in both.
    std::string error;
    const auto pairs = DotSwitchPairs(raster, 0x01, 0x41, &error);
    ASSERT_EQ(error, "");
    EXPECT_FALSE(pairs.empty());
    for (const auto& [trigger, replacement] : pairs)
        for (size_t k = 0; k < raster.blocks[trigger].rows.size(); ++k)
            for (size_t i = 0; i < raster.blocks[trigger].rows[k].size(); ++i)
                ASSERT_EQ(raster.blocks[trigger].rows[k][i] & raster.blocks[replacement].rows[k][i], 0) << k;

    // The two halves lay down every dot of the print without the dot switch.
    const PrintedPage page = PageOf(raster, kInterleavedPitch, {{0x41, 0x01}});
    ExpectSameDotsOnce(page, reference);
}

// Switching with monochrome codes. Each switch restarts the plan at the switch row, which the shipped
// interleaved entry, having no monochrome entry of its own, does not cover whole; this job uses an
// entry whose passes cover neighbouring rows (one main section of 179-row feeds). The black plane of a
// black-only stretch is printed alone under the monochrome code 0x40, with ESC ( K at each switch.
constexpr const char* kNeighbouringRowsEntry = R"(
entry
pitch 1
section
kind 1
first 0
last 0
feeds 179
nozzle-ranges 0 179
)";
constexpr const char* kSwitching = R"(
ring-height 400
skip-window-end 179
switching 1
switch-flags 6
gap-end 90
mono-passes-per-check 1
black-codes 0x00
mono-codes 0x40
)";

TEST_F(E1WeaveBlocks, SwitchingPrintsTheBlackStretchWithTheMonochromeCode) {
    const WeaveSource shipped = ShippedWeave();
    const std::string plainWeave = shipped.head + kNeighbouringRowsEntry;
    // The chart ink the printer's black code 0 prints.
    RampChart chart{.width = 64, .rowsPerBand = 8, .segments = 4};
    const int black = ExpectEveryChartRowOnce(PageOf(Print(plainWeave, chart), 1), chart)[0x00];
    // The eight ramps, 400 rows of black ramp, the eight ramps again.
    std::vector<int> bands = chart.bands;
    bands.insert(bands.end(), 50, black);
    bands.insert(bands.end(), chart.bands.begin(), chart.bands.end());
    chart.bands = bands;
    const PrintedPage reference = PageOf(Print(plainWeave, chart), 1);
    ExpectEveryChartRowOnce(reference, chart);

    const DecodedRaster raster = Print(shipped.head + kSwitching + kNeighbouringRowsEntry, chart);
    // To monochrome (1) and back to colour (2), in turn.
    ASSERT_GE(raster.colourModes.size(), 2u);
    for (size_t i = 0; i < raster.colourModes.size(); ++i)
        EXPECT_EQ(raster.colourModes[i], i % 2 == 0 ? 1 : 2);
    // A monochrome pass prints the black plane alone, under its monochrome code.
    std::map<int32_t, std::set<uint8_t>> codesAt;
    for (const DecodedBlock& block : raster.blocks) codesAt[block.feedPosition].insert(block.colour);
    int monoPasses = 0;
    for (const auto& [position, codes] : codesAt)
        if (codes.count(0x40) != 0) {
            EXPECT_EQ(codes, std::set<uint8_t>{0x40}) << position;
            ++monoPasses;
        }
    EXPECT_GT(monoPasses, 0);

    const PrintedPage page = PageOf(raster, 1, {{0x40, 0x00}});
    ExpectSameDotsOnce(page, reference);
}

// Switching on an interleaved weave: nozzles four rows apart, each feed group of four passes one row apart
// printing 716 whole rows, so that a plan restarted at any row prints every row from there on and a switch
// at the end of a group leaves no row half printed. The gap end of 715 rows brings the head to the colour
// after a gap no later than its first row.
constexpr const char* kInterleavedSwitching = R"(
ring-height 1440
passes-per-feed-group 4
mono-passes-per-check 4
gap-end 715
)";
constexpr const char* kInterleavedGroupsEntry = R"(
entry
pitch 4
section
kind 1
first 0
last 0
feeds 1 1 1 713
nozzle-ranges 0 179 0 179 0 179 0 179
)";

// The eight ramps, 1200 rows of black ramp and the eight ramps again, printed colour, monochrome and
// colour again: the same dots on the same rows as the shipped weave prints without switching, each row
// once.
TEST_F(E1WeaveBlocks, SwitchingOnAnInterleavedWeavePrintsEveryRowOnce) {
    const WeaveSource shipped = ShippedWeave();
    RampChart chart{.width = 64, .rowsPerBand = 8, .segments = 4};
    const std::string plainWeave = shipped.head + shipped.entries;
    const int black = ExpectEveryChartRowOnce(PageOf(Print(plainWeave, chart), kInterleavedPitch), chart)[0x00];
    std::vector<int> bands = chart.bands;
    bands.insert(bands.end(), 150, black);
    bands.insert(bands.end(), chart.bands.begin(), chart.bands.end());
    chart.bands = bands;
    const PrintedPage reference = PageOf(Print(plainWeave, chart), kInterleavedPitch);
    ExpectEveryChartRowOnce(reference, chart);

    const DecodedRaster raster =
        Print(shipped.head + kSwitching + kInterleavedSwitching + kInterleavedGroupsEntry, chart);
    EXPECT_EQ(raster.colourModes, (std::vector<uint8_t>{1, 2}));
    const PrintedPage page = PageOf(raster, kInterleavedPitch, {{0x40, 0x00}});
    ExpectSameDotsOnce(page, reference);

    // The shipped entry, one pass a feed group, leaves rows near a restart to passes that never come:
    // switching on it is refused before anything is written, with a ring that holds its passes' reach.
    ExpectRefused(shipped.head + kSwitching + "ring-height 1440\n" + shipped.entries);
}

// Blank skipping moves a plan past a gap as if every pass printed neighbouring rows; on the shipped
// interleaved weave it printed only a few rows after a gap. A 1600-row chart blank in rows 200 to 1399
// prints whole through a weave whose page-start and skip entries print neighbouring rows while its closing
// entry is the shipped interleaved one; with the interleaved entry for the skip, the job is refused before
// anything is written.
TEST_F(E1WeaveBlocks, BlankSkippingRefusesOnlyAnInterleavedSkipEntry) {
    const WeaveSource shipped = ShippedWeave();
    RampChart chart{.width = 64, .rowsPerBand = 8, .segments = 4};
    std::vector<int> bands(200, -1);
    for (int b = 0; b < 25; ++b) bands[static_cast<size_t>(b)] = bands[static_cast<size_t>(175 + b)] = b % 8;
    chart.bands = bands;
    const PrintedPage plain = PageOf(Print(shipped.head + shipped.entries, chart), kInterleavedPitch);
    ExpectEveryChartRowOnce(plain, chart);

    const std::string skipping = "blank-skip 1\nskip-window-end 178\n";
    const DecodedRaster raster =
        Print(shipped.head + skipping + "slots 0 0 0 1\n" + kNeighbouringRowsEntry + shipped.entries, chart);
    ExpectEveryChartRowOnce(PageOf(raster, 1), chart);
    // The skip restarted the plan at the first inked row after the gap, 1400 rows below the first.
    std::set<int32_t> positions;
    for (const DecodedBlock& block : raster.blocks) positions.insert(block.feedPosition);
    EXPECT_EQ(positions.count(*positions.begin() + 1400), 1u);

    ExpectRefused(shipped.head + skipping + "slots 0 0 1 -1\n" + kNeighbouringRowsEntry + shipped.entries);
}

}  // namespace
}  // namespace familyE::test
