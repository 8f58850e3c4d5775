// Weave seams of the usv library on small table sets: where the body starts under a top transition,
// where the bottom of continuous paper goes, and the pages these weaves print.

#include <gtest/gtest.h>

#include "pass.h"
#include "plan.h"
#include "usv_decoder.h"
#include "usv_fixture.h"
#include "usv_page.h"

namespace usv_test {
namespace {

constexpr uint32_t kCutSheet = 0x0090;
constexpr uint32_t kRoll = 0x2090;

// Table 1 with the same row for mode numbers 0 and 1.
void SetBodyRow(TableSet& set, const Words& row) {
    Words t1 = {static_cast<int>(row.size())};
    for (int m = 0; m < 2; ++m) t1.insert(t1.end(), row.begin(), row.end());
    set.tables[1] = t1;
}

// Prints a page over the set and expects the raster section to hold every line put in, each pixel once.
void ExpectEveryLineOnce(const TableSet& set, uint32_t modeWord, int lines, int interleave = 2) {
    TableFolder folder{set};
    constexpr int kBytes = 24;
    const auto planes = Picture(lines, kBytes, static_cast<unsigned>(lines + modeWord));
    PageJob job;
    job.folder = folder.path().string();
    job.modeWord = modeWord;
    job.lines = lines;
    job.bytes = kBytes;
    const PrintRun run = PrintPage(job, planes);
    ASSERT_TRUE(run.ok) << "last error " << run.lastError;
    // Continuous paper takes the head's offset (none here) as its top offset; 60/360 inch otherwise.
    const int topOffset = (modeWord & 0x2000) != 0 ? 0 : 120;
    const DecodeGeometry geometry{4, topOffset, interleave, kPageChannels, lines, kBytes};
    const Decoded decoded = DecodeRaster(run.bytes, geometry);
    EXPECT_EQ(decoded.overprinted, 0);
    EXPECT_EQ(decoded.outside, 0);
    for (int c = 0; c < kPageChannels; ++c) {
        for (int y = 0; y < lines; ++y) {
            const std::vector<uint8_t> expected(planes[c].begin() + y * kBytes,
                                                planes[c].begin() + (y + 1) * kBytes);
            ASSERT_EQ(decoded.planes[c][y], expected) << "plane " << c << " line " << y;
        }
    }
}

TEST(UsvWeave, BodyUnderAFullTopTransitionMovesUpUntilItCompletesTheTopsLines) {
    // Eight top passes (V x P) feeding one line each; the body's first feed of 120 would leave a gap
    // below them, its later feeds of 15 (its c0) weave two passes a line.
    TableSet set;
    Words row = TableSet::BodyRow(15, 15, 103, -8);
    row[4] = -1;
    row[6] = 0;
    row[15] = -1;
    SetBodyRow(set, row);
    Words feeds(200, 15);
    feeds[0] = 120;
    set.tables[101] = {1, 0, 200};
    set.tables[101].insert(set.tables[101].end(), feeds.begin(), feeds.end());
    TableFolder folder{set};
    OpenedEngine opened(folder, {});
    ASSERT_NE(opened.engine, nullptr) << opened.lastError;
    const UsvEngine& e = *opened.engine;
    ASSERT_EQ(usv::RowPasses(e, 1), 8);
    EXPECT_EQ(e.state.rows[1].start, -4);
    EXPECT_LT(e.state.rows[2].start, 3 + 120);
    EXPECT_GT(e.state.rows[2].start, 3);
    ExpectEveryLineOnce(set, kCutSheet, 300);
}

TEST(UsvWeave, ContinuousPaperSearchesTheBottomEntry) {
    // Table 1001 position 13 is 0: the bottom passes move down from the printable end until they
    // complete the lines the body leaves.
    TableSet set;
    ASSERT_EQ(set.tables[1001][0], 8);
    // Fifteen nozzles fed and printing whole lines, after a top transition of P passes from the edge.
    Words row = TableSet::BodyRow(15, 0);
    row[15] = -1;
    SetBodyRow(set, row);
    for (int lines : {300, 301, 333}) {
        SCOPED_TRACE(lines);
        ExpectEveryLineOnce(set, kRoll, lines, 1);
    }
}

TEST(UsvWeave, ExtraNozzlesPrintTheMiddleMaskInHalvesAtBothEndsOfTheHead) {
    // Two extra nozzles (c4) on a two-pass body of 15 + 15: 32 nozzles, fed 15 lines a pass.
    TableSet set;
    Words row = TableSet::BodyRow(15, 15);
    row[12] = 2;
    SetBodyRow(set, row);
    {
        TableFolder folder{set};
        OpenedEngine opened(folder, {.lines = 400});
        ASSERT_NE(opened.engine, nullptr) << opened.lastError;
        UsvEngine& e = *opened.engine;
        ASSERT_EQ(e.phases[2].Block(), 32);
        std::vector<uint8_t> line(16, 0x5A);
        UsvBand band{};
        band.stride = 16;
        band.lineCount = 1;
        for (int c = 0; c < 8; ++c) band.planes[c] = line.data();
        for (int y = 0; y < 400; ++y) {
            band.firstLine = y;
            ASSERT_EQ(usv_put_band(&e, &band, 0, 1, 0), 1) << e.lastError;
        }
        // In the body the first two nozzles print the middle mask's first form, the last two its
        // last form.
        e.state.endOfData = true;
        int edgesSeen = 0;
        for (;;) {
            const int row = e.state.row;
            try {
                usv::PrintNextPass(e);
            } catch (const usv::Failure& failure) {
                ASSERT_EQ(failure.code, usv::kFinished);
                break;
            }
            if (row != 2 || e.nozzles[10].off) continue;
            const uint16_t middle = e.nozzles[10].mask;
            ASSERT_TRUE(middle == 0x3333 || middle == 0xCCCC) << std::hex << middle;
            for (int i = 0; i < 32; ++i) {
                const usv::Nozzle& nz = e.nozzles[static_cast<size_t>(i)];
                if (nz.off) continue;
                const uint16_t expected = i < 2 ? middle & 0x0F0F : i >= 30 ? middle & 0xF0F0 : middle;
                EXPECT_EQ(nz.mask, expected) << "nozzle " << i;
                if (i < 2 || i >= 30) ++edgesSeen;
            }
        }
        EXPECT_GT(edgesSeen, 0);
    }
    ExpectEveryLineOnce(set, kCutSheet, 300);
}
TEST(UsvWeave, TopTransitionLeavesTheLinesTheBodyPrintsWholeToTheBody) {
    // Eight top passes from -4 feeding one line each; the body from 18 feeds 15 lines a pass, so of
    // the lines the top's first pass reaches (-4 to 112) the body gives 108 and 112 both their passes
    // (from its passes at 48 and 108), but 104 only one.
    TableSet set;
    Words row = TableSet::BodyRow(15, 15);
    row[4] = -1;
    row[15] = -1;
    SetBodyRow(set, row);
    {
        TableFolder folder{set};
        OpenedEngine opened(folder, {.lines = 300});
        ASSERT_NE(opened.engine, nullptr) << opened.lastError;
        UsvEngine& e = *opened.engine;
        ASSERT_EQ(e.state.rows[2].start, 18);
        ASSERT_EQ(e.state.row, 1);
        ASSERT_EQ(e.state.top, -4);
        // Lines down to the lowest the first pass reaches, all in the store at once.
        std::vector<uint8_t> line(16, 0x5A);
        UsvBand band{};
        band.stride = 16;
        band.lineCount = 1;
        for (int c = 0; c < 8; ++c) band.planes[c] = line.data();
        for (int y = 0; y <= 112; ++y) {
            band.firstLine = y;
            ASSERT_EQ(usv_put_band(&e, &band, 0, 0, 0), 1) << e.lastError;
        }
        usv::PrintPass(e);
        EXPECT_FALSE(e.nozzles[27].off);
        EXPECT_TRUE(e.nozzles[28].off);
        EXPECT_TRUE(e.nozzles[29].off);
    }
    ExpectEveryLineOnce(set, kCutSheet, 300);
}

TEST(UsvWeave, APrintModeWithABottomLengthPrintsALongPageWhole) {
    // Print-mode rows with a tail of body start, weave flag and bottom-length code -13, over eight top
    // passes feeding one line each: the first passes cover lines 0 on whole, the head spans 120 lines.
    TableSet set;
    set.tables[1001][8] = 5;  // model selector
    set.tables[1103] = {1, -1, 1440, 720, 1, -1, 1, 2, 2, 180, -1, 0, -1, -1, -120, 0, -13};
    Words row = TableSet::BodyRow(15, 15);
    row[4] = -1;
    row[15] = -1;
    SetBodyRow(set, row);
    {
        TableFolder folder{set};
        OpenedEngine opened(folder, {});
        ASSERT_NE(opened.engine, nullptr) << opened.lastError;
        ASSERT_EQ(opened.engine->print.bottomLengthCode, -13);
        EXPECT_EQ(opened.engine->state.windowFrom, 0);
    }
    for (int lines : {100, 600}) {
        SCOPED_TRACE(lines);
        ExpectEveryLineOnce(set, kCutSheet, lines);
    }
}

}  // namespace
}  // namespace usv_test
