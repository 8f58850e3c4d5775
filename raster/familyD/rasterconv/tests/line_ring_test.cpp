#include <gtest/gtest.h>

#include <vector>

#include "rasterconv/line_ring.h"
#include "test_client.h"

namespace {

using Bytes = std::vector<uint8_t>;

class LineRingTest : public testing::Test {
protected:
    void Make(int32_t planes, int32_t height, int32_t bytesPerRow = 6, int32_t stride = 10) {
        ASSERT_EQ(
            LineRing_New(&client_.callbacks, QomaPageShape{bytesPerRow, planes}, height, stride, &ring_),
            kQomaOk);
    }
    void TearDown() override {
        LineRing_Delete(ring_);
        EXPECT_EQ(client_.LiveBlocks(), 0u);
    }

    TestClient client_;
    QomaLineRing* ring_ = nullptr;
};

TEST_F(LineRingTest, StoresRowsWithEdgesAndFlags) {
    Make(2, 4);
    LineRing_StartPage(ring_, 2, 0, 0, 0x3, 3);
    // Plane 0 blank, plane 1 with data in bytes 1 to 3.
    const Bytes line = {0, 0, 0, 0, 0, 0, /* plane 1 */ 0, 5, 0, 6, 0, 0};
    EXPECT_EQ(LineRing_PutRow(ring_, 5, 6, line.data()), 0x2);
    EXPECT_EQ(LineRing_RowAddress(ring_, 5, 0), nullptr);
    const uint8_t* row = LineRing_RowAddress(ring_, 5, 1);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(Bytes(row, row + 10), (Bytes{0, 0, 0, 5, 0, 6, 0, 0, 0, 0}));
    int32_t left = 0, right = 0;
    ASSERT_TRUE(LineRing_GetEdges(ring_, 5, 1, &left, &right));
    EXPECT_EQ(left, 1 + 2);   // leading zeros + left room
    EXPECT_EQ(right, 2 + 2);  // trailing zeros + right room (10 - 2 - 6)
    EXPECT_FALSE(LineRing_GetEdges(ring_, 5, 0, &left, &right));

    // Row 9 shares row 5's slot and replaces it.
    const Bytes other = {1, 0, 0, 0, 0, 0, /* plane 1 */ 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(LineRing_PutRow(ring_, 9, 6, other.data()), 0x1);
    EXPECT_EQ(LineRing_RowAddress(ring_, 5, 1), nullptr);
    ASSERT_NE(LineRing_RowAddress(ring_, 5, 0), nullptr);
    EXPECT_EQ(LineRing_RowAddress(ring_, 5, 0)[2], 1);
}

TEST_F(LineRingTest, BlankRowCopiesNothing) {
    Make(1, 2);
    LineRing_StartPage(ring_, 0, 0, 0, 1, 1);
    const Bytes data = {0, 9, 9, 9, 9, 0};
    LineRing_PutRow(ring_, 0, 6, data.data());
    const int copiesBefore = client_.allocCalls;  // no allocation either
    const Bytes blank(6, 0);
    EXPECT_EQ(LineRing_PutRow(ring_, 2, 6, blank.data()), 0);
    EXPECT_EQ(client_.allocCalls, copiesBefore);
    // The slot keeps its old bytes; only the flag says the row is empty.
    EXPECT_EQ(ring_->rows[0][1], 9);
    EXPECT_EQ(LineRing_RowAddress(ring_, 2, 0), nullptr);
}

TEST_F(LineRingTest, FilterStoresOnlyThePlaneSetInPageOrder) {
    Make(6, 2, 2, 2);
    LineRing_StartPage(ring_, 0, 1, 0x0F, 0x0F, 1);
    const Bytes line = {1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0};
    EXPECT_EQ(LineRing_PutRow(ring_, 0, 2, line.data()), 0x0F);
    for (int32_t k = 0; k < 4; ++k) EXPECT_EQ(LineRing_RowAddress(ring_, 0, k)[0], k + 1) << k;
    EXPECT_EQ(LineRing_RowAddress(ring_, 0, 4), nullptr);
}

TEST_F(LineRingTest, Searches) {
    Make(2, 16, 1, 1);
    // Plane 0 colour, plane 1 black only.
    LineRing_StartPage(ring_, 0, 0, 0, 0x1, 3);
    const bool colour[] = {true, false, false, true, false, false, false};
    for (int32_t row = 0; row < 7; ++row) {
        const Bytes line = {static_cast<uint8_t>(colour[row] ? 1 : 0), 1};
        LineRing_PutRow(ring_, row, 1, line.data());
    }
    EXPECT_EQ(LineRing_FindGap(ring_, 0, 7), 4);
    EXPECT_EQ(LineRing_FindGap(ring_, 0, 6), -1);
    EXPECT_EQ(LineRing_FindMasked(ring_, -3, 5), 0);
    EXPECT_EQ(LineRing_FindMasked(ring_, 4, 3), -1);
    EXPECT_EQ(LineRing_FindNonEmpty(ring_, 1, 3), 1);
    LineRing_ClearRow(ring_, 1);
    EXPECT_EQ(LineRing_FindNonEmpty(ring_, 1, 1), -1);
    EXPECT_EQ(LineRing_CountEmpty(ring_, 1, 5, 0), 2);
    EXPECT_EQ(LineRing_CountEmpty(ring_, 4, 3, 0), 3);
    EXPECT_EQ(LineRing_CountEmpty(ring_, 4, 0, 0), 0);
}

// Rows given as text: 'c' colour (plane 0), 'k' black only (plane 1), '.' blank.
void PutRows(QomaLineRing* ring, const char* rows) {
    for (int32_t row = 0; rows[row] != 0; ++row) {
        const Bytes line = {static_cast<uint8_t>(rows[row] == 'c'), static_cast<uint8_t>(rows[row] == 'k')};
        LineRing_PutRow(ring, row, 1, line.data());
    }
}

TEST_F(LineRingTest, ColourStartTakesTheBlackRowBeforeIt) {
    Make(2, 16, 1, 1);
    LineRing_StartPage(ring_, 0, 0, 0, 0x1, 3);
    PutRows(ring_, "..k.kc..c");
    EXPECT_EQ(LineRing_FindColourStart(ring_, 0, 9), 4);
    EXPECT_EQ(LineRing_FindColourStart(ring_, 5, 4), 5);  // the row before lies outside the search
    EXPECT_EQ(LineRing_FindColourStart(ring_, 6, 3), 8);  // the row before is blank
    EXPECT_EQ(LineRing_FindColourStart(ring_, -2, 4), -1);
}

TEST_F(LineRingTest, GapRunQualifiesWhenMonochromeNeedsFewerPasses) {
    Make(2, 32, 1, 1);
    LineRing_StartPage(ring_, 0, 0, 0, 0x1, 3);
    //        0         1
    //        0123456789012345
    PutRows(ring_, "c.kkkkkkkkkkc.kk");
    struct Case {
        int32_t start, count, window, pitch, found;
    };
    const Case cases[] = {
        {0, 16, 8, 3, 2},    // blank before the black span: the span's first row
        {0, 16, 8, 2, -1},   // ceil(10 / 3) = 4 is not below 2 x ceil(10 / 8)
        {2, 14, 8, 3, 3},    // no blank row before it: one row later
        {0, 12, 8, 3, 2},    // the run ends with the rows searched
        {13, 3, 8, 3, -1},   // the rows end before the run is long enough
    };
    for (const Case& c : cases)
        EXPECT_EQ(LineRing_FindGapRun(ring_, c.start, c.count, c.window, c.pitch), c.found) << c.start;
    LineRing_StartPage(ring_, 0, 0, 0, 0x1, 3);
    PutRows(ring_, "kkkkkkkkkkc");
    EXPECT_EQ(LineRing_FindGapRun(ring_, 0, 11, 8, 3), 0);
}

TEST_F(LineRingTest, CountDotsReadsOneDotValuePerListedRow) {
    Make(1, 8, 2, 4);
    LineRing_StartPage(ring_, 1, 0, 0, 0x1, 3);
    const Bytes a = {0x1B, 0x40}, b = {0x00, 0xC0}, blank = {0, 0};
    LineRing_PutRow(ring_, 0, 2, a.data());
    LineRing_PutRow(ring_, 1, 2, b.data());
    LineRing_PutRow(ring_, 2, 2, blank.data());
    const int32_t rows[] = {0, 1, -1, 2};
    int32_t counters[4] = {};
    // Pixel 4 of a two-bit row: the first dot of ring byte 1 (the left room is one byte).
    LineRing_CountDots(ring_, 0, 2, 4, rows, 4, counters);
    // Rows 0 and 1 carry data (dot value 0 there); row 2 is blank and -1 is no row.
    EXPECT_EQ(std::vector<int32_t>(counters, counters + 4), (std::vector<int32_t>{2, 0, 0, 0}));
    LineRing_CountDots(ring_, 0, 2, 7, rows, 4, counters);   // 0x1B's last dot is 3
    LineRing_CountDots(ring_, 0, 1, 16, rows, 4, counters);  // one-bit dots: the top bit of byte 2
    EXPECT_EQ(std::vector<int32_t>(counters, counters + 4), (std::vector<int32_t>{4, 1, 0, 1}));
    LineRing_CountDots(ring_, 0, 2, 400, rows, 4, counters);  // past the row: nothing
    EXPECT_EQ(counters[0] + counters[1] + counters[2] + counters[3], 6);
}

TEST(LineRingAllocation, FailureFreesWhatWasMade) {
    for (int failAt = 0; failAt < 8; ++failAt) {
        TestClient client;
        client.failAllocAt = failAt;
        QomaLineRing* ring = nullptr;
        const int32_t code = LineRing_New(&client.callbacks, QomaPageShape{4, 2}, 3, 8, &ring);
        if (code == kQomaOk)
            LineRing_Delete(ring);
        else
            EXPECT_GE(code, kQomaLineRingNotAllocated);
        EXPECT_EQ(client.LiveBlocks(), 0u) << failAt;
    }
}

}  // namespace
