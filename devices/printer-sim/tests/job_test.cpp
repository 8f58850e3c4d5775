// The printer's reading of raw jobs: remote-mode commands and packets into the job log, raster data onto
// the sheet, and what a broken job leaves.

#include "devices/printer_sim/job.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "job_bytes.h"

namespace printer_sim_test {
namespace {

using devices::printer_sim::ParseJob;
using devices::printer_sim::ParsedJob;

std::vector<std::string> Described(const ParsedJob& job) {
    std::vector<std::string> lines;
    for (const auto& command : job.log.commands) lines.push_back(command.Describe());
    return lines;
}

TEST(JobParser, LogsRemoteCommandsAndPaintsTheRaster) {
    const Bytes bytes = SmallJob("ORVEX Tresselon 720x720");
    const ParsedJob job = ParseJob(bytes.data(), bytes.size());
    EXPECT_EQ(job.log.error, "");
    EXPECT_EQ(job.log.byteCount, bytes.size());
    EXPECT_EQ(job.log.jobName, "ORVEX Tresselon 720x720");
    EXPECT_EQ(Described(job), (std::vector<std::string>{"JS name=ORVEX Tresselon 720x720", "MI media=15",
                                                         "IK ink=31", "LD", "JE"}));
    EXPECT_EQ(job.log.pages, 1);
    EXPECT_EQ(job.log.dots, 72u * 36u);

    // A 1-inch page in 0.25 mm cells; the block covers 2.54-5.08 mm across, 1.27-2.54 mm down.
    const auto& sheet = job.sheet;
    ASSERT_TRUE(job.printed);
    EXPECT_EQ(sheet.columns, 102u);
    EXPECT_EQ(sheet.rows, 102u);
    EXPECT_EQ(sheet.geometry.hRes, 720);
    EXPECT_EQ(sheet.geometry.rasterVRes, 720);
    EXPECT_EQ(sheet.geometry.startX, 72);
    EXPECT_EQ(sheet.geometry.firstLine, 36);
    EXPECT_NEAR(sheet.MeanCoverage(0x02, 2.8, 1.3, 5.0, 2.5), 1.0, 1e-9);
    EXPECT_EQ(sheet.MeanCoverage(0x02, 0, 3, 25, 25), 0);
    EXPECT_EQ(sheet.PlaneOf(0x01), nullptr);
    // Edge cells are partly covered: the mean over a band around the block equals its share of the band.
    EXPECT_NEAR(sheet.MeanCoverage(0x02, 2.5, 0, 5.0, 2.5), 0.5, 0.03);
}

TEST(JobParser, DecodesMaintenanceSequencesAndPackets) {
    Bytes bytes = {0x1B, '@', 0x1B, '@'};
    Append(bytes, kEnterRemote);
    Append(bytes, Remote("JS", {0, 0, 0, 0}));
    Append(bytes, Remote("NC", {0, 1}));
    Append(bytes, Remote("CH", {0, 2}));
    Append(bytes, Remote("PH", {0, 2}));
    Append(bytes, Remote("SN", {0, 0xB0, 7}));
    Append(bytes, kExitRemote);
    Append(bytes, {0x1B, '|', 0x01, 0x06, 0x00, 0x34, 0x12, 0x84, 0x7B, 0x42, 0x05});
    Append(bytes, {'\r', '\n', 0x0C});
    const ParsedJob job = ParseJob(bytes.data(), bytes.size());
    EXPECT_EQ(job.log.error, "");
    EXPECT_FALSE(job.printed);
    EXPECT_EQ(Described(job), (std::vector<std::string>{"JS name=", "NC value=1", "CH kind=2", "PH code=2",
                                                         "SN 00 B0 07",
                                                         "packet 7C class=01 word=1234 code=84 7B 42 data=05"}));
}

// The two further inks of the ten-ink models land on the sheet as the eight do.
TEST(JobParser, PaintsTheTwoFurtherInksOfTheTenInkModels) {
    for (const uint8_t code : {0x0A, 0x0B}) {
        SCOPED_TRACE(int(code));
        Bytes bytes = SmallJob("ten inks");
        // The colour code of the ESC i header (the only 0x1B 'i' in the job).
        for (size_t i = 0; i + 2 < bytes.size(); ++i)
            if (bytes[i] == 0x1B && bytes[i + 1] == 'i') bytes[i + 2] = code;
        const ParsedJob job = ParseJob(bytes.data(), bytes.size());
        EXPECT_EQ(job.log.error, "");
        EXPECT_NEAR(job.sheet.MeanCoverage(code, 2.8, 1.3, 5.0, 2.5), 1.0, 1e-9);
        EXPECT_EQ(job.sheet.PlaneOf(0x02), nullptr);
    }
}

// The paper set-up's line spacing and paper source commands, sent between the job set-up and the raster,
// and the end-of-pass code after a pass are taken without a mark on the sheet.
TEST(JobParser, PaperSetUpCommandsLeaveTheSheetAsItWas) {
    const Bytes plain = SmallJob("paper");
    Bytes withSetUp = plain;
    const auto rasterStart = std::search(withSetUp.begin(), withSetUp.end(), kExitRemote.begin(), kExitRemote.end());
    ASSERT_NE(rasterStart, withSetUp.end());
    withSetUp.insert(rasterStart + static_cast<ptrdiff_t>(kExitRemote.size()),
                     {0x1B, 0x19, '1', 0x1B, '2', 0x1B, '3', 30});
    const Bytes formFeed = {0x0C, 0x1B, '@'};
    const auto pageEnd = std::search(withSetUp.begin(), withSetUp.end(), formFeed.begin(), formFeed.end());
    ASSERT_NE(pageEnd, withSetUp.end());
    withSetUp.insert(pageEnd, {0x1B, 0x06});
    const ParsedJob expected = ParseJob(plain.data(), plain.size());
    const ParsedJob job = ParseJob(withSetUp.data(), withSetUp.size());
    EXPECT_EQ(job.log.error, "");
    EXPECT_EQ(Described(job), Described(expected));
    EXPECT_EQ(job.log.dots, expected.log.dots);
    EXPECT_EQ(job.sheet.geometry.firstLine, expected.sheet.geometry.firstLine);
    EXPECT_EQ(job.sheet.geometry.startX, expected.sheet.geometry.startX);
}

// Replaces the first run of `from` in `bytes` by `to`.
void ReplaceFirst(Bytes& bytes, const Bytes& from, const Bytes& to) {
    const auto at = std::search(bytes.begin(), bytes.end(), from.begin(), from.end());
    ASSERT_NE(at, bytes.end());
    const auto offset = at - bytes.begin();
    bytes.erase(at, at + static_cast<ptrdiff_t>(from.size()));
    bytes.insert(bytes.begin() + offset, to.begin(), to.end());
}

Bytes PageSize(int32_t width, int32_t length) {
    Bytes p = Le32(width);
    Append(p, Le32(length));
    return Esc('S', p);
}

// The sheet takes the page format in the page unit of ESC ( U, and keeps the format in force when the page
// printed: a page format sent after the raster (a nozzle pattern's, at the page end) does not resize it.
TEST(JobParser, SheetTakesThePageFormatInItsUnitAndKeepsIt) {
    const Bytes plain = SmallJob("page");
    Bytes job = plain;
    // A 1-inch page given in 1/720 inch.
    ReplaceFirst(job, Esc('U', {8, 4, 4, 0x40, 0x0B}), Esc('U', {4, 4, 4, 0x40, 0x0B}));
    ReplaceFirst(job, PageSize(360, 360), PageSize(720, 720));
    // A short page format after the raster, before the form feed.
    Bytes late = Esc('C', Le32(100));
    Append(late, PageSize(0, 100));
    ReplaceFirst(job, {0x0C, 0x1B, '@'}, [&] {
        Bytes b = late;
        Append(b, {0x0C, 0x1B, '@'});
        return b;
    }());
    const ParsedJob expected = ParseJob(plain.data(), plain.size());
    const ParsedJob parsed = ParseJob(job.data(), job.size());
    EXPECT_EQ(parsed.log.error, "");
    EXPECT_EQ(parsed.sheet.columns, expected.sheet.columns);
    EXPECT_EQ(parsed.sheet.rows, expected.sheet.rows);
    EXPECT_EQ(parsed.sheet.geometry.pageLength, 360);
    EXPECT_EQ(parsed.sheet.geometry.pageWidth, 360);
}

// Dots cover the positions they can land on. Under a unit finer than the raster (1/1440 inch for
// 720-dpi pixels) a pass that keeps to even units prints on the raster's grid and covers its cells
// whole; a second pass one unit over fills the odd units, and the two share the cells.
TEST(JobParser, CoverageCountsTheDotPositionsThePassesReach) {
    const Bytes oneColour = {0x1B, 'i', 0x02, 1, 1, 9, 0, 36, 0};
    for (const bool interleaved : {false, true}) {
        SCOPED_TRACE(interleaved ? "two passes at odd and even units" : "one pass at even units");
        Bytes job = SmallJob("fine unit", 144);
        ReplaceFirst(job, Esc('U', {8, 4, 4, 0x40, 0x0B}), Esc('U', {8, 4, 2, 0x40, 0x0B}));
        if (interleaved) {
            Bytes pass = Esc('$', Le32(145));
            Append(pass, oneColour);
            for (int r = 0; r < 36; ++r) Append(pass, {257 - 9, 0xFF});
            Append(pass, {0x0C, 0x1B, '@'});
            ReplaceFirst(job, {0x0C, 0x1B, '@'}, pass);
        }
        const ParsedJob parsed = ParseJob(job.data(), job.size());
        ASSERT_EQ(parsed.log.error, "");
        EXPECT_EQ(parsed.log.dots, (interleaved ? 2u : 1u) * 72u * 36u);
        // The pass spans 2.54-5.08 mm across, 1.27-2.54 mm down.
        EXPECT_NEAR(parsed.sheet.MeanCoverage(0x02, 2.8, 1.3, 5.0, 2.5), 1.0, 1e-9);
    }
}

TEST(JobParser, BrokenJobsKeepWhatWasReadAndNameTheFault) {
    const Bytes whole = SmallJob("cut");
    struct Case {
        const char* what;
        Bytes bytes;
        const char* error;
    };
    Bytes badBlock = whole;
    // Colour code of the ESC i header (the only 0x1B 'i' in the job) made unknown.
    for (size_t i = 0; i + 2 < badBlock.size(); ++i)
        if (badBlock[i] == 0x1B && badBlock[i + 1] == 'i') badBlock[i + 2] = 0x77;
    const Case cases[] = {
        {"cut inside the raster block", Bytes(whole.begin(), whole.end() - 40), "truncated command"},
        {"cut inside a remote command", Bytes(whole.begin(), whole.begin() + 64 + 5 + 13 + 6),
         "truncated remote command"},
        {"unknown colour code", badBlock, "unknown colour code"},
        {"stray byte", Bytes{0x1B, '@', 0x42}, "unknown byte"},
        {"paper source without its value", Bytes{0x1B, '@', 0x1B, 0x19}, "truncated command"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ParsedJob job = ParseJob(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(job.log.error.rfind(c.error, 0), 0u) << job.log.error;
        EXPECT_EQ(job.log.byteCount, c.bytes.size());
    }
    // The commands before the cut stay in the log.
    const Bytes cut(whole.begin(), whole.end() - 40);
    EXPECT_EQ(ParseJob(cut.data(), cut.size()).log.jobName, "cut");
}

}  // namespace
}  // namespace printer_sim_test
