/*
 * Checks the bytes a command writer hands to its client and the two run-length coders for raster
 * rows. The fixture makes a writer from a command table and a test client that records writes; a
 * test then adjusts the table, issues commands and compares the recorded writes. Raster tests
 * write a header before any rows, since it settles whether those rows go out coded or raw. The
 * coder tests call the coders directly, first on rows with known codes, then on generated rows
 * that are decoded again.
 */
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "rasterconv/cmd_out.h"
#include "test_client.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The writer keeps using table_ after it is made, so a test can fill in the mode table or the
// colour remapping after SetUp and the next command picks it up. Client and table are members so
// that they outlive the writer, which TearDown deletes.
class CmdOutTest : public testing::Test {
protected:
    void SetUp() override {
        table_.dotSize = 0x10;
        table_.method = 0x11;
        table_.runLengthMin = 2;
        table_.baseUnit = 2880;
        table_.hResolution = 720;
        table_.vResolution = 1440;
        table_.bitsPerDot = 2;
        Make();
    }
    void TearDown() override { CmdOut_Delete(cmd_); }

    void Make() {
        CmdOut_Delete(cmd_);
        // Cleared before the new writer is made, so that TearDown does not delete the old one a
        // second time if creation fails.
        cmd_ = nullptr;
        // 400 is the widest row, in bytes, that the coding buffers take; the test that asks for
        // 401 coded bytes depends on it.
        ASSERT_EQ(CmdOut_New(&client_.callbacks, &table_, 400, &cmd_), kQomaOk);
    }

    TestClient client_;
    QomaCommandTable table_{};
    QomaCmdOut* cmd_ = nullptr;
};

TEST_F(CmdOutTest, EachCommandIsOneWriteOfItsBytes) {
    table_.modeTableLength = 2;
    table_.modeTable[0] = 0xAA;
    table_.modeTable[1] = 0xBB;
    CmdOut_StartPage(cmd_, 10);
    ASSERT_EQ(CmdOut_WriteResolution(cmd_), kQomaOk);
    ASSERT_EQ(CmdOut_WritePrintMethod(cmd_), kQomaOk);
    ASSERT_EQ(CmdOut_WriteModeTable(cmd_), kQomaOk);
    ASSERT_EQ(CmdOut_WriteDotSize(cmd_), kQomaOk);
    ASSERT_EQ(CmdOut_WriteFeed(cmd_, 300), kQomaOk);
    ASSERT_EQ(CmdOut_WriteSetupEnd(cmd_), kQomaOk);
    ASSERT_EQ(CmdOut_WriteHPosition(cmd_, 0x10203), kQomaOk);
    ASSERT_EQ(CmdOut_WriteColourMode(cmd_, 2), kQomaOk);
    ASSERT_EQ(CmdOut_WriteCR(cmd_), kQomaOk);
    // Numbers go out low byte first. The base unit 2880 is 0x0B40, sent as 40 0B, then come 2880 /
    // 1440 = 2 and 2880 / 720 = 4, vertical before horizontal. The feed is the distance from the
    // page start at 10 to 300, which is 290 or 0x0122, sent as 22 01.
    const std::vector<Bytes> expected = {
        {0x1B, 0x28, 0x44, 0x04, 0x00, 0x40, 0x0B, 2, 4},
        {0x1B, 0x28, 0x6D, 0x01, 0x00, 0x11},
        {0x1B, 0x28, 0x66, 0x03, 0x00, 0x01},
        {0xAA, 0xBB},
        {0x1B, 0x28, 0x65, 0x02, 0x00, 0x00, 0x10},
        {0x1B, 0x28, 0x76, 0x04, 0x00, 0x22, 0x01, 0x00, 0x00},
        {0x1B, 0x28, 0x64, 0x01, 0x00, 0x00},
        {0x1B, 0x28, 0x24, 0x04, 0x00, 0x03, 0x02, 0x01, 0x00},
        {0x1B, 0x28, 0x4B, 0x02, 0x00, 0x00, 0x02},
        {0x0D},
    };
    // Comparing the whole list also catches a command that is split over two writes.
    EXPECT_EQ(client_.writes, expected);
    EXPECT_EQ(cmd_->position, 300);
}

// Going to 50 from a page start of 50 is a distance of 0, so no command is written. With 5
// pending, the command carries those 5 instead of 90 - 50 = 40, yet the position still becomes 90
// and the pending feed is used up.
TEST_F(CmdOutTest, FeedsAreRelativeUnlessOneIsPending) {
    CmdOut_StartPage(cmd_, 50);
    ASSERT_EQ(CmdOut_WriteFeed(cmd_, 50), kQomaOk);
    EXPECT_TRUE(client_.writes.empty());

    CmdOut_AddFeed(cmd_, 5);
    ASSERT_EQ(CmdOut_WriteFeed(cmd_, 90), kQomaOk);
    ASSERT_EQ(client_.writes.size(), 1u);
    EXPECT_EQ(client_.writes[0], (Bytes{0x1B, 0x28, 0x76, 0x04, 0x00, 5, 0, 0, 0}));
    EXPECT_EQ(cmd_->position, 90);
    EXPECT_EQ(cmd_->pendingFeed, 0);

    // A failed write keeps the position.
    client_.failWriteAt = client_.writeCalls;
    EXPECT_EQ(CmdOut_WriteFeed(cmd_, 120), kQomaWriteFeedFailed);
    EXPECT_EQ(cmd_->position, 90);
}

// SetUp leaves modeTableLength at the 0 that table_{} gives it. A zero position succeeds without
// output, whereas a negative one is an error.
TEST_F(CmdOutTest, NothingIsWrittenForAZeroPositionOrAnEmptyModeTable) {
    EXPECT_EQ(CmdOut_WriteHPosition(cmd_, 0), kQomaOk);
    EXPECT_EQ(CmdOut_WriteModeTable(cmd_), kQomaOk);
    EXPECT_EQ(CmdOut_WriteHPosition(cmd_, -1), kQomaNegativeHPosition);
    EXPECT_TRUE(client_.writes.empty());
}

// The first two calls pass the limit by one, once in the bytes of a row and once in the number of
// rows, and are refused even for raw data.
TEST_F(CmdOutTest, RasterHeaderRefusesBlocksAbove32767) {
    const Bytes blank(400, 0);
    EXPECT_EQ(CmdOut_WriteRasterHeader(cmd_, 1, 32768, 1, false, blank.data()), kQomaRasterBlockTooLarge);
    EXPECT_EQ(CmdOut_WriteRasterHeader(cmd_, 1, 10, 32768, false, blank.data()), kQomaRasterBlockTooLarge);
    // Wider than the coding buffers hold.
    EXPECT_EQ(CmdOut_WriteRasterHeader(cmd_, 1, 401, 1, true, blank.data()), kQomaRasterBlockTooLarge);
    EXPECT_TRUE(client_.writes.empty());
}

// Colour 1 is listed twice, with 0x41 and 0x51, and its bits per dot rise from the table's 2 to 3.
// Colour 2 is not listed, so it keeps its own code and the 2. The width 300 is 0x012C, sent as 2C
// 01.
TEST_F(CmdOutTest, RasterHeaderRemapsColourAndSetsThreeBitsPerDot) {
    uint8_t codes[] = {1, 4, 1};
    uint8_t replacements[] = {0x41, 0x44, 0x51};
    table_.remapCount = 3;
    table_.remapCodes = codes;
    table_.remapReplacements = replacements;
    const Bytes blank(400, 0);
    ASSERT_EQ(CmdOut_WriteRasterHeader(cmd_, 1, 300, 180, true, blank.data()), kQomaOk);
    ASSERT_EQ(CmdOut_WriteRasterHeader(cmd_, 2, 300, 180, true, blank.data()), kQomaOk);
    ASSERT_EQ(client_.writes.size(), 2u);
    // The last match of the list wins.
    EXPECT_EQ(client_.writes[0], (Bytes{0x1B, 0x69, 0x51, 1, 3, 0x2C, 0x01, 180, 0}));
    EXPECT_EQ(client_.writes[1], (Bytes{0x1B, 0x69, 2, 1, 2, 0x2C, 0x01, 180, 0}));
    // Generation E takes the first match.
    cmd_->firstRemapWins = true;
    ASSERT_EQ(CmdOut_WriteRasterHeader(cmd_, 1, 300, 180, true, blank.data()), kQomaOk);
    EXPECT_EQ(client_.writes[2], (Bytes{0x1B, 0x69, 0x41, 1, 3, 0x2C, 0x01, 180, 0}));
}

// Unlike an ordinary feed, this one leaves a pending feed of 7 in place for the next real
// movement.
TEST_F(CmdOutTest, ZeroFeedMovesNothing) {
    CmdOut_StartPage(cmd_, 50);
    CmdOut_AddFeed(cmd_, 7);
    ASSERT_EQ(CmdOut_WriteZeroFeed(cmd_), kQomaOk);
    EXPECT_EQ(client_.writes, (std::vector<Bytes>{{0x1B, 0x28, 0x76, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00}}));
    EXPECT_EQ(cmd_->position, 50);
    EXPECT_EQ(cmd_->pendingFeed, 7);
    // The number of calls made so far is the index of the next one, so exactly that write fails.
    client_.failWriteAt = client_.writeCalls;
    EXPECT_EQ(CmdOut_WriteZeroFeed(cmd_), kQomaWriteZeroFeedFailed);
}

TEST_F(CmdOutTest, RowsAreCodedOrRaw) {
    const Bytes blank(8, 0);
    const Bytes row = {7, 7, 7, 7, 1, 2, 3, 3};
    ASSERT_EQ(CmdOut_WriteRasterHeader(cmd_, 1, 8, 2, true, blank.data()), kQomaOk);
    ASSERT_EQ(CmdOut_WriteRasterData(cmd_, row.data(), false), kQomaOk);
    ASSERT_EQ(CmdOut_WriteRasterData(cmd_, nullptr, true), kQomaOk);
    // 0xFD is -3 and repeats 7 four times, 1 announces the two literals 1 and 2, and 0xFF is -1
    // and repeats 3 twice.
    EXPECT_EQ(client_.writes[1], (Bytes{0xFD, 7, 1, 1, 2, 0xFF, 3}));
    // A blank row needs no data pointer: 0xF9 is -7, which stands for eight zeros, the width given
    // in the header.
    EXPECT_EQ(client_.writes[2], (Bytes{0xF9, 0}));

    // With a run-length minimum of 0 the block is raw whatever the caller asks for.
    table_.runLengthMin = 0;
    Make();
    client_.writes.clear();
    ASSERT_EQ(CmdOut_WriteRasterHeader(cmd_, 1, 8, 1, true, blank.data()), kQomaOk);
    ASSERT_EQ(CmdOut_WriteRasterData(cmd_, row.data(), false), kQomaOk);
    EXPECT_EQ(client_.writes[0][3], 0);
    EXPECT_EQ(client_.writes[1], row);
    // INT32_MAX is no smaller than any raw size, so a size comparison cannot favour coding here.
    EXPECT_EQ(CmdOut_CompressedSize(cmd_, row.data(), 8), INT32_MAX);
}

// The sign of the minimum picks the coder: values below 1 go to the literal-first coder, the
// others to the repeat-first one.
struct CodingCase {
    const char* name;
    int32_t minimum;
    Bytes row;
    Bytes coded;
};

// Values wrap from 255 to 0, so neighbours differ for any n and the row holds no run.
Bytes Distinct(int n) {
    Bytes row(static_cast<size_t>(n));
    std::iota(row.begin(), row.end(), uint8_t{0});
    return row;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

TEST(RunLengthCoding, CodesRowsByteExactly) {
    const Bytes d130 = Distinct(130);
    // 128 zeros have the control 1 - 128 = -127, or 0x81, and the other 72 have -71, or 0xB9. A
    // literal stops at 127 bytes, control 126. In the third case the bytes 1, 2, 2 are taken
    // before a run is looked for, and the 2, 2 left over are too short for a minimum of 3, so all
    // six bytes stay literal.
    const std::vector<CodingCase> cases = {
        {"zeros split into 128 and 72", 2, Bytes(200, 0), {0x81, 0, 0xB9, 0}},
        {"130 distinct: 127 and 3 literal", 2, d130,
         Concat({{126}, Bytes(d130.begin(), d130.begin() + 127), {2, 127, 128, 129}})},
        {"repeat-first takes the minimum's bytes first", 3, {1, 2, 2, 2, 2, 5}, {5, 1, 2, 2, 2, 2, 5}},
        {"literal-first starts with the short run", -3, {1, 2, 2, 2, 2, 5}, {0, 1, 0xFD, 2, 0, 5}},
        {"a literal gathers short runs", 3, {1, 2, 2, 9, 9, 9}, {2, 1, 2, 2, 0xFE, 9}},
        {"literal-first gathers them too", -3, {1, 2, 2, 9, 9, 9}, {2, 1, 2, 2, 0xFE, 9}},
        {"tail shorter than the minimum", 4, {5, 5, 5, 5, 5, 1, 2}, {0xFC, 5, 1, 1, 2}},
        {"single byte", 2, {9}, {0, 9}},
    };
    TestClient client;
    for (const CodingCase& c : cases) {
        // The coders are not told the capacity of the output, so it must be large enough
        // beforehand. A single byte already doubles, from 9 to 0, 9.
        Bytes out(2 * c.row.size() + 2);
        const auto coder = c.minimum < 1 ? CmdOut_CodeLiteralFirst : CmdOut_CodeRepeatFirst;
        const int32_t size =
            coder(&client.callbacks, c.minimum, c.row.data(), static_cast<int32_t>(c.row.size()), out.data());
        out.resize(static_cast<size_t>(size));
        EXPECT_EQ(out, c.coded) << c.name;
        // With a null output the coder only measures, and must report the same size as when it
        // writes.
        EXPECT_EQ(
            coder(&client.callbacks, c.minimum, c.row.data(), static_cast<int32_t>(c.row.size()), nullptr),
            size)
            << c.name;
    }
}

// Decodes a coded row, to check that both coders give back what they were given.
Bytes Decode(const Bytes& coded) {
    Bytes row;
    for (size_t i = 0; i < coded.size();) {
        const int8_t control = static_cast<int8_t>(coded[i++]);
        // A control c of 0 or more is followed by c + 1 literal bytes; a negative one repeats the
        // next byte 1 - c times, so 0x81, or -127, gives 128 copies.
        if (control >= 0) {
            row.insert(row.end(), coded.begin() + static_cast<long>(i),
                       coded.begin() + static_cast<long>(i) + control + 1);
            i += static_cast<size_t>(control) + 1;
        } else {
            row.insert(row.end(), static_cast<size_t>(1 - control), coded[i++]);
        }
    }
    return row;
}

TEST(RunLengthCoding, RoundTripsAndStaysWithinTwiceTheRow) {
    TestClient client;
    // The fixed start value makes a failing row come back on the next run. The state carries on
    // across trials and minimums, so each round draws fresh rows, from 1 to 670 bytes long.
    uint32_t state = 12345;
    for (int32_t minimum : {1, 2, 3, 5, 128, -1, -2, -4, -128}) {
        for (int trial = 0; trial < 40; ++trial) {
            Bytes row(static_cast<size_t>(1 + trial * 37 % 700));
            for (uint8_t& byte : row) {
                state = state * 1103515245u + 12345u;
                // Every third trial draws only 0 and 1, which gives many runs; the others draw
                // from 200 values and are mostly literals. The high bits are used because the low
                // bits of such a generator repeat quickly.
                byte = static_cast<uint8_t>((state >> 16) % (trial % 3 == 0 ? 2 : 200));
            }
            Bytes out(2 * row.size());
            const auto coder = minimum < 1 ? CmdOut_CodeLiteralFirst : CmdOut_CodeRepeatFirst;
            const int32_t size =
                coder(&client.callbacks, minimum, row.data(), static_cast<int32_t>(row.size()), out.data());
            ASSERT_LE(size, static_cast<int32_t>(out.size()));
            out.resize(static_cast<size_t>(size));
            ASSERT_EQ(Decode(out), row) << "minimum " << minimum << " trial " << trial;
        }
    }
}

}  // namespace
