// Line input: the chart check of ReadTiffInfo, the modifiers and the vertical repetition.

#include "joblayer/data_input.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "joblayer_test_support.h"
#include "plugin/result_codes.h"
#include "temp_folder.h"

namespace joblayer {
namespace {

using joblayer_test::InkChart;
using platform::test_support::TempFolder;

// The cases start from the default InkChart, which the first one shows to pass. 720 x 180 uses two
// accepted resolutions but fails on their ratio of 4, while a missing vertical resolution must
// give a read error, not an invalid value.
TEST(ReadTiffInfoTest, AcceptsOnlyTheChartLayout) {
    struct Case {
        const char* what;
        InkChart chart;
        int result;
    } cases[] = {
        {"720 x 720", {}, kRasterOk},
        {"720 x 360", {.yResolution = 360}, kRasterOk},
        {"720 x 180", {.yResolution = 180}, kRasterInvalid},
        {"300 ppi", {.xResolution = 300, .yResolution = 300}, kRasterInvalid},
        {"4 samples", {.samples = 4}, kRasterInvalid},
        {"no vertical resolution", {.withYResolution = false}, kRasterReadError},
    };
    TempFolder folder;
    for (const Case& c : cases) {
        const auto path = folder.path() / "chart.tif";
        joblayer_test::WriteInkChart(path, c.chart);
        TiffInfo info;
        EXPECT_EQ(ReadTiffInfo(path.c_str(), &info), c.result) << c.what;
    }
    joblayer_test::WriteText(folder.path() / "text.tif", "not a TIFF");
    // A null info is fine here, as the file fails to open before any layout is copied. The empty
    // path below is refused before opening, hence its different code.
    EXPECT_EQ(ReadTiffInfo((folder.path() / "text.tif").c_str(), nullptr), kRasterQueryFailed);
    EXPECT_EQ(ReadTiffInfo((folder.path() / "absent.tif").c_str(), nullptr), kRasterQueryFailed);
    EXPECT_EQ(ReadTiffInfo("", nullptr), kRasterInvalid);
}

TEST(DataModifyTest, EightToEightReordersAndComplements) {
    CDataModify8to8 modify(1);
    ASSERT_EQ(modify.Prepare(8), kRasterOk);
    uint8_t pixel[8] = {10, 20, 30, 40, 50, 60, 70, 80};
    ASSERT_EQ(modify.Apply(pixel), kRasterOk);
    // Channels 0 to 3 go unchanged to places 0, 2, 4 and 5; channels 4 to 7 go complemented to 1,
    // 3, 6 and 7, so 50 becomes 255 - 50 = 205.
    EXPECT_EQ(std::vector<uint8_t>(pixel, pixel + 8),
              (std::vector<uint8_t>{10, 205, 20, 195, 30, 40, 185, 175}));
}

// The moves as written from a source line and as made in place: the last move to a channel wins, moves
// from or to channels the pixel does not have are left out, a channel no move reaches is 0, and the
// line past the modified pixels is zeroed.
TEST(DataModifyTest, ChannelMovesFromASourceLineAgreeWithTheMovesInPlace) {
    // A move is source channel, target channel, complement. In the first case channel 1 is first
    // given 255 - 10 and then overwritten with 20; source 7 and target 5 do not exist, so channels
    // 2 and 3 stay 0. The second case reverses the pixel, so in place a channel written early is
    // still needed as a source later.
    struct Case {
        const char* what;
        int width, in, out;
        std::vector<ChannelMove> moves;
        std::vector<uint8_t> source, expected;
    } cases[] = {
        {"three to four",
         2,
         3,
         4,
         {{2, 0, false}, {0, 1, true}, {1, 1, false}, {7, 2, true}, {0, 5, false}},
         {10, 20, 30, 40, 50, 60},
         {30, 20, 0, 0, 60, 50, 0, 0}},
        {"ten reversed, odd channels complemented",
         1,
         10,
         10,
         {{9, 0, false}, {8, 1, true}, {7, 2, false}, {6, 3, true}, {5, 4, false},
          {4, 5, true}, {3, 6, false}, {2, 7, true}, {1, 8, false}, {0, 9, true}},
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9},
         {9, 0xF7, 7, 0xF9, 5, 0xFB, 3, 0xFD, 1, 0xFF}},
    };
    for (const Case& c : cases) {
        CDataModifyNtoM modify(c.width, c.in, c.out, c.moves);
        // Two bytes more than the pixels need; the 0xEE fill below makes it visible whether
        // ApplyTo zeroes them.
        const size_t lineBytes = c.expected.size() + 2;
        ASSERT_EQ(modify.Prepare(lineBytes), kRasterOk);
        std::vector<uint8_t> direct(lineBytes, 0xEE);
        ASSERT_EQ(modify.ApplyTo(c.source.data(), c.source.size(), direct.data(), direct.size()), kRasterOk);
        std::vector<uint8_t> expected = c.expected;
        expected.resize(lineBytes, 0);
        EXPECT_EQ(direct, expected) << c.what;
        // The line is sized for the output, which can be longer than the source: 6 bytes grow to 8
        // in the first case. Only the pixels are compared, since the tail was zero from the start.
        std::vector<uint8_t> inPlace(lineBytes, 0);
        std::copy(c.source.begin(), c.source.end(), inPlace.begin());
        ASSERT_EQ(modify.Apply(inPlace.data()), kRasterOk);
        EXPECT_TRUE(std::equal(c.expected.begin(), c.expected.end(), inPlace.begin())) << c.what;
    }
}

TEST(DataModifyTest, ExpansionRepeatsEachPixel) {
    CDataModifyExp modify(2, 2, 2, 3);
    ASSERT_EQ(modify.Prepare(12), kRasterOk);
    // Two pixels of two channels, each repeated three times, fill 12 bytes. Only the first four
    // are set, so the expansion must not overwrite a pixel it has yet to read.
    uint8_t line[12] = {'A', 'a', 'B', 'b'};
    ASSERT_EQ(modify.Apply(line), kRasterOk);
    EXPECT_EQ(std::string(line, line + 12), "AaAaAaBbBbBb");
    // Expansion cannot change the channel count: Prepare accepts 2 in and 3 out, and Apply
    // refuses.
    CDataModifyExp mismatched(2, 2, 3, 3);
    ASSERT_EQ(mismatched.Prepare(18), kRasterOk);
    EXPECT_EQ(mismatched.Apply(line), kRasterInvalid);
}

TEST(DataInputTest, VerticalExpansionRepeatsLinesAndEndsAfterTheLast) {
    TempFolder folder;
    const auto path = folder.path() / "chart.tif";
    InkChart chart{.width = 2, .height = 2};
    // The first byte of row y is 10 * y + 1, so 1 marks row 0 and 11 marks row 1.
    chart.pixel = [](uint32_t x, uint32_t y, int c) { return uint8_t(10 * y + x + (c == 0 ? 1 : 0)); };
    joblayer_test::WriteInkChart(path, chart);
    CDataInputTiff input(path.string(), 8, 1, 2, false);
    ASSERT_EQ(input.Open(), kRasterOk);
    int applied = 0;
    // Leaves the pixels alone and counts its calls. The input takes ownership of the modifier, so
    // the count lives in the test's own variable.
    struct Counting : CDataModify {
        int* count;
        explicit Counting(int* c) : CDataModify(2, 8, 8, 1), count(c) {}
        int Apply(uint8_t*) override { return ++*count, 0; }
    };
    ASSERT_EQ(input.AddModifier(std::make_unique<Counting>(&applied)), kRasterOk);
    std::vector<int> firstBytes;
    uint8_t* line = nullptr;
    int result = 0;
    while ((result = input.ReadLine(&line)) == kRasterOk) firstBytes.push_back(line[0]);
    // The end of the chart is reported as 1, distinct from kRasterOk and the error codes used
    // here, and a further read reports it again.
    EXPECT_EQ(result, 1);
    // With a vertical factor of 2, each of the two rows is delivered twice before the next.
    EXPECT_EQ(firstBytes, (std::vector<int>{1, 1, 11, 11}));
    EXPECT_EQ(applied, 2);  // a repetition applies no modifier again
    EXPECT_EQ(input.ReadLine(&line), 1);
    EXPECT_EQ(input.AddModifier(nullptr), kRasterInvalid);
}

TEST(DataInputTest, FindExtent) {
    const uint8_t line[] = {0, 0, 0, 0, 0, 7};
    int first = -1, count = -1;
    // Three pixels of two channels: the 7 is the second channel of pixel 2, so one inked channel
    // is enough to make the pixel count.
    ASSERT_EQ(CDataInput::FindExtent(line, 3, 2, 0, &first, &count), kRasterOk);
    EXPECT_EQ(first, 2);
    EXPECT_EQ(count, 1);
    // The same line cut to two pixels holds only zeros, which gives a count of 0 and still
    // succeeds.
    ASSERT_EQ(CDataInput::FindExtent(line, 2, 2, 0, &first, &count), kRasterOk);
    EXPECT_EQ(count, 0);
}

}  // namespace
}  // namespace joblayer
