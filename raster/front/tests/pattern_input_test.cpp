// Pattern files: the grammar of the loader and the lines the pattern source gives.

#include "input/pattern_input.h"

#include <gtest/gtest.h>

#include <string>

#include "front_test_support.h"
#include "input/ink_limit.h"

namespace front_test {
namespace {

using Bytes = std::vector<uint8_t>;

// Feeds small pattern texts to the loader getp and to the line source PatInputCL, then checks
// cells, grid, delivered lines and error texts. Load writes the text to a scratch file and leaves
// the result in the state behind CurrentPattern, which Row reads back, so Row needs a Load that
// succeeded. After a second Load the checks see the newer pattern. TearDown releases that state
// because it lives outside the fixture.
class PatternTest : public ::testing::Test {
protected:
    // Loads the text as a pattern of the size; the loader's printed messages in printed_.
    bool Load(const std::string& text, int width = 8, int height = 4) {
        WriteFile(folder_ / "p.pat", text);
        int xdiv = 0;
        int ydiv = 0;
        std::vector<std::vector<uint8_t>>* planes = nullptr;
        ::testing::internal::CaptureStdout();
        // The 3 is the channel count for a header without a third number: "4 2" gives 3 channels,
        // "2 1 4" gives 4.
        const bool loaded = getp((folder_ / "p.pat").c_str(), width, height, 3, &xdiv, &ydiv, &planes);
        printed_ = ::testing::internal::GetCapturedStdout();
        return loaded;
    }
    // The cell values of one row of one channel.
    Bytes Row(int channel, int row) const {
        PatternState& s = *CurrentPattern();
        Bytes values;
        for (int c = 0; c < s.xdiv; ++c) values.push_back(s.Cell(channel, row, c));
        return values;
    }
    void TearDown() override { ReleasePattern(); }

    ScratchFolder folder_;
    std::string printed_;
};

TEST_F(PatternTest, GridGeometryAndValueScale) {
    // Ten pixels over 4 columns end at 2.5, 5, 7.5 and 10, with halves rounded up. With scale 1
    // and offset 0, 300 is clamped to 255, 10.5 rounds to 11 and the non-number x becomes 0.
    ASSERT_TRUE(Load("4 2\n1 0\n300 10.4 10.5 x\n", 10, 4));
    const PatternState& s = *CurrentPattern();
    EXPECT_EQ(s.xdiv, 4);
    EXPECT_EQ(s.ydiv, 2);
    EXPECT_EQ(s.channels, 3);
    EXPECT_EQ(s.columnEnds, (std::vector<int>{3, 5, 8, 10}));
    EXPECT_EQ(s.rowEnds, (std::vector<int>{2, 4}));
    EXPECT_EQ(Row(0, 0), (Bytes{255, 10, 11, 0}));

    ASSERT_TRUE(Load("2 1 4\n2 10\n5 200\n"));
    EXPECT_EQ(CurrentPattern()->channels, 4);
    EXPECT_EQ(Row(0, 0), (Bytes{20, 255}));  // 2 x + 10, clamped
}

TEST_F(PatternTest, StepLoopAndMaxData) {
    // STEP 16 4 counts on from the 0 before it until four cells are filled: 0, 16, 32, 48. LOOP 2
    // 3 writes two values three times, with a and bb replaced by their # definitions.
    ASSERT_TRUE(Load("10 3 1\n1 0\n#a=1\n#bb=2\n0 STEP 16 4 9\nLOOP 2 3 a bb 7\n1 MAX_DATA 5 6\n"));
    EXPECT_EQ(Row(0, 0), (Bytes{0, 16, 32, 48, 9, 0, 0, 0, 0, 0}));
    // Six cells 1, 2, 1, 2, 1, 2; the cell after them is skipped, the next token written after.
    EXPECT_EQ(Row(0, 1), (Bytes{1, 2, 1, 2, 1, 2, 0, 7, 0, 0}));
    EXPECT_EQ(Row(0, 2), (Bytes{1, 0, 5, 6, 0, 0, 0, 0, 0, 0}));

    // A STEP to 6 cells, or a LOOP of 2 x 3 cells, does not fit the 4 columns and fails the load.
    EXPECT_FALSE(Load("4 1 1\n1 0\n0 STEP 1 6\n"));
    EXPECT_NE(printed_.find("Pattern file error !"), std::string::npos);
    EXPECT_FALSE(Load("4 1 1\n1 0\nLOOP 2 3 1 2\n"));
    EXPECT_NE(printed_.find("Pattern file error in LOOP"), std::string::npos);
    // LOOP asks for two values but the line holds one.
    EXPECT_FALSE(Load("4 1 1\n1 0\nLOOP 2 1 1\n"));
    EXPECT_NE(printed_.find("Pattern file read error in LOOP !"), std::string::npos);
}

TEST_F(PatternTest, SameLineAndChannels) {
    // SAME_LINE fills the rest of a row from the row above, so 4 is followed by 2 and 3.
    ASSERT_TRUE(Load("3 4 2\n1 0\n1 2 3\n4 SAME_LINE\n7 8 9\nSAME_LINE_REPEAT 2\n5 5 5\n"));
    EXPECT_EQ(Row(0, 1), (Bytes{4, 2, 3}));
    EXPECT_EQ(Row(0, 3), (Bytes{7, 8, 9}));
    EXPECT_EQ(Row(1, 0), (Bytes{5, 5, 5}));  // the next line starts the next channel

    ::testing::internal::CaptureStderr();
    // One cell is declared and two are given: the surplus is reported on stderr, yet the load
    // succeeds.
    ASSERT_TRUE(Load("1 1 1\n1 0\n1\n2\n"));
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("Too many pattern data !"), std::string::npos);
}

TEST_F(PatternTest, BoundaryLines) {
    // BOUNDARY takes a colour and a width. Each cell is 4 x 4 pixels, and its last 2 columns and
    // last 2 lines carry the boundary colour, red 255.
    WriteFile(folder_ / "b.pat", "2 2\n1 0\n10 20\n30 40\nBOUNDARY 255 0 0 2\n");
    PatInputCL source((folder_ / "b.pat").c_str(), 8, 8);
    ASSERT_FALSE(source.error());
    EXPECT_EQ(source.inputType(), kInputRgb);
    Bytes line(8 * 3);
    std::vector<Bytes> reds;
    std::vector<bool> cellLines;
    while (source.ReadLine(line.data())) {
        Bytes red;
        for (int j = 0; j < 8; ++j) red.push_back(line[3 * j]);
        reds.push_back(red);
        cellLines.push_back(source.lastWasCell());
    }
    ASSERT_EQ(reds.size(), 8u);
    EXPECT_EQ(reds[0], (Bytes{10, 10, 255, 255, 20, 20, 255, 255}));
    EXPECT_EQ(reds[2], Bytes(8, 255));
    EXPECT_EQ(reds[4], (Bytes{30, 30, 255, 255, 40, 40, 255, 255}));
    EXPECT_EQ(cellLines, (std::vector<bool>{true, true, false, false, true, true, false, false}));
    EXPECT_EQ(source.columnEnds(), (std::vector<int>{4, 8}));

    EXPECT_FALSE(Load("2 2\n1 0\nBOUNDARY 1 2 3 4 5\n"));
    EXPECT_NE(printed_.find("Pattern file boundary parameter error !\n>BOUNDARY 1 2 3 4 5"),
              std::string::npos);
}

TEST_F(PatternTest, DutyLimitClearsCellsAboveIt) {
    // Row 0: 100 + 100 + 100 = 300 > 127 is cleared; row 1 has no limit.
    ASSERT_TRUE(Load("2 2\n1 0\n100 10\n100 10\n100 10\n100 10\n100 10\n100 10\nDUTY_LIMIT 0 0 50\n"));
    // Column 1 sums to 30, under the limit, and keeps its 10.
    EXPECT_EQ(Row(0, 0), (Bytes{0, 10}));
    EXPECT_EQ(Row(2, 0), (Bytes{0, 10}));
    EXPECT_EQ(Row(0, 1), (Bytes{100, 10}));
    EXPECT_FALSE(Load("2 2\n1 0\nDUTY_LIMIT 0 0\n"));
    EXPECT_NE(printed_.find("Pattern file duty_limit parameter error !"), std::string::npos);
}

TEST_F(PatternTest, HeaderErrors) {
    EXPECT_FALSE(Load(""));
    EXPECT_NE(printed_.find("Pattern file read error for xdiv,ydiv !"), std::string::npos);
    EXPECT_FALSE(Load("0 2\n1 0\n"));
    EXPECT_NE(printed_.find("Pattern file read error for xdiv,ydiv !"), std::string::npos);
    EXPECT_FALSE(Load("2 2\n"));
    EXPECT_NE(printed_.find("Pattern file read error for k_a,k_b !"), std::string::npos);
    // This grid would need 8 x 10^10 one-byte cells.
    EXPECT_FALSE(Load("100000 100000 8\n1 0\n"));
    EXPECT_NE(printed_.find("Lack of memory in getp() !"), std::string::npos);
    ::testing::internal::CaptureStdout();
    PatInputCL absent((folder_ / "absent.pat").c_str(), 8, 8);
    EXPECT_NE(::testing::internal::GetCapturedStdout().find("open error"), std::string::npos);
    EXPECT_TRUE(absent.error());
}

TEST_F(PatternTest, SevenChannelsTravelAsEight) {
    WriteFile(folder_ / "s.pat", "1 1 7\n1 0\n1\n2\n3\n4\n5\n6\n7\n");
    PatInputCL source((folder_ / "s.pat").c_str(), 2, 1);
    ASSERT_FALSE(source.error());
    EXPECT_EQ(source.inputType(), kInputEightChannel);
    EXPECT_EQ(source.bytesPerPixel(), 8);
    // The 0xEE fill proves that the unused eighth byte is written as 0, not left alone.
    Bytes line(16, 0xEE);
    ASSERT_TRUE(source.ReadLine(line.data()));
    EXPECT_EQ(line, (Bytes{1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 3, 4, 5, 6, 7, 0}));
}

}  // namespace
}  // namespace front_test
