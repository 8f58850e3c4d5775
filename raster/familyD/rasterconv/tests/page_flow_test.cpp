#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "job.h"
#include "page_flow.h"
#include "raster_decoder.h"
#include "rasterconv/model.h"
#include "rasterconv/qoma.h"
#include "sv_fixture.h"

namespace {

const uint8_t kInks[] = {1, 2, 3, 4};
const uint8_t kCodes[] = {0, 1, 2, 4};
constexpr int32_t kWidth = 94;

using Row = std::vector<uint8_t>;  // four planes of kWidth bytes

// A page of rows for the test printer; rows not in the map are blank.
struct Page {
    int32_t rows = 1000;
    std::map<int32_t, Row> lines;

    void Set(int32_t row, int32_t plane, int32_t at, uint8_t value) {
        Row& line = lines[row];
        line.resize(4 * kWidth);
        line[static_cast<size_t>(plane * kWidth + at)] = value;
    }
};

class PageFlowTest : public testing::Test {
protected:
    void TearDown() override {
        if (job_ != nullptr) QOMA_EndJob(job_);
        EXPECT_EQ(client_.LiveBlocks(), 0u);
    }

    // Runs a page: the inked rows in blocks of up to two lines, jumping over blank rows.
    int32_t Run(const Page& page, int32_t leftOffset = 0) {
        if (generationE_)
            printerE_.Install(client_);
        else
            printer_.Install(client_);
        args_.geometry.pageRows = page.rows;
        int32_t code = Qoma_StartJobOf(generationE_ ? kQomaGenerationE : kQomaGenerationD, &job_, &args_.mode,
                                       &args_.geometry, &args_.options, &args_.headSize, &client_.callbacks);
        if (code != kQomaOk) return code;
        code = QOMA_StartPage(job_, leftOffset, kInks);
        if (code != kQomaOk) return code;
        beforePage_ = client_.writes.size();
        if (onStart_) onStart_(job_);
        for (auto it = page.lines.begin(); it != page.lines.end() && code == kQomaOk;) {
            const uint8_t* lines[2] = {it->second.data(), nullptr};
            const int32_t first = it->first;
            int16_t count = 1;
            if (++it != page.lines.end() && it->first == first + 1) {
                lines[1] = it->second.data();
                count = 2;
                ++it;
            }
            const QomaLineBlock block{lines, kWidth, count, first};
            code = QOMA_DrawData(job_, &block);
        }
        const int32_t end = QOMA_EndPage(job_);
        return code != kQomaOk ? code : end;
    }

    std::vector<uint8_t> PageBytes() const {
        std::vector<uint8_t> bytes;
        for (size_t i = beforePage_; i < client_.writes.size(); ++i)
            bytes.insert(bytes.end(), client_.writes[i].begin(), client_.writes[i].end());
        return bytes;
    }

    // The printed page: rows of each plane put together from the decoded blocks, and how often each row
    // was printed with ink.
    struct Printed {
        std::map<std::pair<int32_t, int32_t>, Row> rows;  // (plane, row) -> bytes
        std::map<std::pair<int32_t, int32_t>, int> times;
    };
    Printed Print(const DecodedRaster& raster, int32_t pitch = 1) const {
        Printed printed;
        for (const DecodedBlock& block : raster.blocks) {
            const auto other = planeOfCode_.find(block.colour);
            const int32_t plane =
                other != planeOfCode_.end()
                    ? other->second
                    : static_cast<int32_t>(std::find(std::begin(kCodes), std::end(kCodes), block.colour) - kCodes);
            const auto sub = subRowOfCode_.find(block.colour);
            const int32_t first = sub != subRowOfCode_.end() ? sub->second.first : 0;
            const int32_t step = sub != subRowOfCode_.end() ? sub->second.second : pitch;
            for (size_t k = 0; k < block.rows.size(); ++k) {
                const Row& data = block.rows[k];
                if (std::all_of(data.begin(), data.end(), [](uint8_t b) { return b == 0; })) continue;
                const auto key = std::make_pair(plane, block.feedPosition + first + static_cast<int32_t>(k) * step);
                Row& row = printed.rows[key];
                row.resize(kWidth + 8);
                for (size_t i = 0; i < data.size(); ++i) row[static_cast<size_t>(block.x / 4) + i] |= data[i];
                ++printed.times[key];
            }
        }
        return printed;
    }

    // Every inked (plane, row) of `page` printed once with its bytes, and nothing else; `shift` page rows
    // lie above the first printable row.
    void ExpectPrintedOnce(const Page& page, const Printed& printed, int32_t shift = 0, int32_t last = 1 << 30) {
        std::map<std::pair<int32_t, int32_t>, int> expected;
        for (const auto& [row, line] : page.lines) {
            if (row < shift || row - shift >= last) continue;
            for (int32_t p = 0; p < 4; ++p) {
                const auto begin = line.begin() + p * kWidth;
                if (std::all_of(begin, begin + kWidth, [](uint8_t b) { return b == 0; })) continue;
                const auto key = std::make_pair(p, row - shift);
                expected[key] = 1;
                const auto found = printed.rows.find(key);
                ASSERT_NE(found, printed.rows.end()) << "plane " << p << " row " << row;
                EXPECT_TRUE(std::equal(begin, begin + kWidth, found->second.begin())) << "plane " << p << " row " << row;
            }
        }
        EXPECT_EQ(printed.times, expected);
    }

    TestClient client_;
    TestPrinter printer_;
    bool generationE_ = false;
    TestPrinterE printerE_;
    std::map<uint8_t, int32_t> planeOfCode_;  // codes other than the planes' own, for Print
    std::map<uint8_t, std::pair<int32_t, int32_t>> subRowOfCode_;  // code -> first nozzle, nozzle step
    TestJobArguments args_;
    QomaJob* job_ = nullptr;
    size_t beforePage_ = 0;
    void (*onStart_)(QomaJob*) = nullptr;
};

Page Pseudo(int32_t rows, uint32_t seed) {
    Page page;
    page.rows = rows;
    for (int32_t r = 0; r < rows; ++r) {
        seed = seed * 1103515245u + 12345u;
        if ((seed >> 20) % 5 == 0) continue;  // a blank row
        for (int32_t p = 0; p < 4; ++p) {
            seed = seed * 1103515245u + 12345u;
            if ((seed >> 16) % 3 == 0) continue;  // a blank plane
            const int32_t from = static_cast<int32_t>((seed >> 8) % 60);
            for (int32_t i = from; i < from + static_cast<int32_t>(seed % 30); ++i)
                page.Set(r, p, i, static_cast<uint8_t>(seed >> (i % 24)));
        }
    }
    return page;
}

TEST_F(PageFlowTest, EveryInkedRowIsPrintedOnce) {
    const Page page = Pseudo(1000, 11);
    ASSERT_EQ(Run(page), kQomaOk);
    const DecodedRaster raster = DecodeRaster(PageBytes());
    ASSERT_EQ(raster.error, "");
    ExpectPrintedOnce(page, Print(raster));
}

TEST_F(PageFlowTest, RowsOutsideThePrintableRowsAreIgnored) {
    printer_.weave.firstPrintableRow = {10, 10, 10, 10, 10};
    printer_.weave.bottomRows = {10, 10, 10, 10, 10};
    Page page;
    for (int32_t r = 0; r < 1000; ++r) page.Set(r, r % 4, r % kWidth, static_cast<uint8_t>(r | 1));
    ASSERT_EQ(Run(page), kQomaOk);
    const DecodedRaster raster = DecodeRaster(PageBytes());
    ASSERT_EQ(raster.error, "");
    ExpectPrintedOnce(page, Print(raster), 10, 980);
}

TEST_F(PageFlowTest, BlankPassesWriteNothing) {
    Page page;
    page.Set(500, 2, 40, 0x30);
    ASSERT_EQ(Run(page), kQomaOk);
    const DecodedRaster raster = DecodeRaster(PageBytes());
    ASSERT_EQ(raster.error, "");
    ASSERT_EQ(raster.blocks.size(), 1u);  // only the pass over row 500
    EXPECT_EQ(raster.feeds, 1);
    EXPECT_EQ(raster.blocks[0].colour, 2);
}

TEST_F(PageFlowTest, SevenByteRowIsSentAsEight) {
    Page page;
    page.Set(3, 1, 4, 0x11);
    page.Set(3, 1, 10, 0x22);
    ASSERT_EQ(Run(page), kQomaOk);
    const DecodedRaster raster = DecodeRaster(PageBytes());
    ASSERT_EQ(raster.blocks.size(), 1u);
    const DecodedBlock& block = raster.blocks[0];
    EXPECT_EQ(block.bytesPerRow, 8);
    EXPECT_EQ(block.x, 16);  // byte 4 at four dots a byte
    EXPECT_EQ(block.rows[3], (Row{0x11, 0, 0, 0, 0, 0, 0x22, 0}));
}

TEST_F(PageFlowTest, NozzlesMarkedZeroPrintNothing) {
    // Limits that exclude every row leave every nozzle of every pass unmarked.
    onStart_ = [](QomaJob* job) { PassPlan_SetLimits(job->planner, 0, 0); };
    ASSERT_EQ(Run(Pseudo(1000, 5)), kQomaOk);
    EXPECT_TRUE(DecodeRaster(PageBytes()).blocks.empty());
}

TEST_F(PageFlowTest, PlaneCodeTableSplitsTheNozzles) {
    printer_.model.nozzlesPerPlane = 5;
    printer_.weave.entries[0].sections = {MainSection({5}, {{0, 5}})};
    for (SvVariant& variant : printer_.weave.variants) variant.ringHeight = 5;
    printer_.weave.planeCodeTable = true;
    printer_.weave.planeCodeWidth = 2;
    printer_.weave.planeCodes = {0x10, 0x11, 1, 0xFF, 2, 0xFF, 4, 0xFF};
    Page page;
    for (int32_t r = 0; r < 5; ++r) page.Set(r, 0, 0, static_cast<uint8_t>(0x40 + r));
    ASSERT_EQ(Run(page), kQomaOk);
    const DecodedRaster raster = DecodeRaster(PageBytes());
    ASSERT_EQ(raster.blocks.size(), 2u);
    EXPECT_EQ(raster.blocks[0].colour, 0x10);
    EXPECT_EQ(raster.blocks[1].colour, 0x11);
    ASSERT_EQ(raster.blocks[0].rows.size(), 3u);  // nozzles 0, 2, 4
    ASSERT_EQ(raster.blocks[1].rows.size(), 2u);  // nozzles 1, 3
    EXPECT_EQ(raster.blocks[0].rows[1][0], 0x42);
    EXPECT_EQ(raster.blocks[1].rows[1][0], 0x43);
}

TEST_F(PageFlowTest, SetupEndWaitsForTheFirstInkedRow) {
    for (SvVariant& variant : printer_.weave.variants) variant.setupEndFirst = 1;
    Page page;
    page.Set(400, 0, 8, 0x55);
    ASSERT_EQ(Run(page), kQomaOk);
    const std::vector<uint8_t> bytes = PageBytes();
    const uint8_t end[] = {0x1B, '(', 'd', 1, 0, 0};
    const auto at = std::search(bytes.begin(), bytes.end(), std::begin(end), std::end(end));
    ASSERT_NE(at, bytes.end());
    ASSERT_GE(at - bytes.begin(), 9);
    EXPECT_EQ(*(at - 9), 0x1B);
    EXPECT_EQ(*(at - 7), 'v');
    // The pass follows at once: its position, then its raster block.
    EXPECT_EQ(*(at + 6), 0x1B);
    EXPECT_EQ(*(at + 8), '$');
    const DecodedRaster raster = DecodeRaster(bytes);
    EXPECT_EQ(raster.setupEnds, 1);
    ASSERT_EQ(raster.blocks.size(), 1u);
}

TEST_F(PageFlowTest, SetupEndAtPageStartWithOptionBitZero) {
    for (SvVariant& variant : printer_.weave.variants) variant.setupEndFirst = 1;
    args_.options.flags = 1;
    Page page;
    page.Set(400, 0, 8, 0x55);
    ASSERT_EQ(Run(page), kQomaOk);
    EXPECT_EQ(DecodeRaster(PageBytes()).setupEnds, 0);  // written with the page start, before these bytes
    size_t ends = 0;
    for (const auto& write : client_.writes)
        if (write.size() == 6 && write[2] == 'd') ++ends;
    EXPECT_EQ(ends, 1u);
}

// A weave that skips blank rows, and a page blank down to row 610.
void SetUpBlankSkipping(SvWeave& weave, Page* page) {
    for (SvVariant& variant : weave.variants) variant.blankSkip = 1;
    weave.slots[2] = {0, -1, 0, -1};
    weave.skipWindowStart = 0;
    weave.skipWindowEnd = 180;
    for (int32_t r = 610; r < 700; ++r) page->Set(r, r % 4, 2, static_cast<uint8_t>(r));
}

TEST_F(PageFlowTest, BlankSkippingAdvancesWithoutRaster) {
    for (bool generationE : {false, true}) {
        SCOPED_TRACE(generationE ? "generation E" : "generation D");
        TearDown();
        job_ = nullptr;
        client_.writes.clear();
        generationE_ = generationE;
        Page page;
        SetUpBlankSkipping(generationE ? printerE_.weave : printer_.weave, &page);
        ASSERT_EQ(Run(page), kQomaOk);
        const DecodedRaster raster = DecodeRaster(PageBytes());
        ASSERT_EQ(raster.error, "");
        ExpectPrintedOnce(page, Print(raster));
        // The head went past the blank rows without a pass: the first feed reaches the inked rows at once.
        ASSERT_FALSE(raster.blocks.empty());
        EXPECT_GE(raster.blocks[0].feedPosition, 430);
        EXPECT_EQ(raster.feeds, 1);
    }
}

// A switching weave whose ring holds a head span beyond the head, where the search looks for colour
// ahead, and a page of black with colour in rows 0 to 179 and 600 to 699.
void SetUpSwitching(SvWeave& weave, Page* page) {
    weave.switching = true;
    for (SvVariant& variant : weave.variants) variant.ringHeight = 360;
    weave.switchLookAhead = 0;
    weave.gapEnd = 90;
    weave.blackGroupOffset = 0;
    weave.monoPassesPerCheck = 1;
    weave.blackCodes = {0};
    weave.skipWindowStart = 0;
    weave.skipWindowEnd = 180;
    weave.slots[2] = {0, 0, 0, -1};
    for (int32_t r = 0; r < 1000; ++r) {
        page->Set(r, 0, 1, 0x0F);
        if (r < 180 || (r >= 600 && r < 700)) page->Set(r, 2, 1, 0xF0);
    }
}

TEST_F(PageFlowTest, SwitchingToMonochromeAndBack) {
    Page page;
    SetUpSwitching(printer_.weave, &page);
    ASSERT_EQ(Run(page), kQomaOk);
    const DecodedRaster raster = DecodeRaster(PageBytes());
    ASSERT_EQ(raster.error, "");
    EXPECT_EQ(raster.colourModes, (std::vector<uint8_t>{1, 2, 1}));
    ExpectPrintedOnce(page, Print(raster));
}

TEST_F(PageFlowTest, GenerationESwitchesToMonochromeAndBack) {
    generationE_ = true;
    Page page;
    SetUpSwitching(printerE_.weave, &page);
    printerE_.weave.switchFlags = 2;  // ESC ( K at the switches
    printerE_.weave.slots[3] = printerE_.weave.slots[2];
    args_.mode.variant = 3;  // variant 2 turns switching off in generation E
    ASSERT_EQ(Run(page), kQomaOk);
    const DecodedRaster raster = DecodeRaster(PageBytes());
    ASSERT_EQ(raster.error, "");
    EXPECT_EQ(raster.colourModes, (std::vector<uint8_t>{1, 2, 1}));
    ExpectPrintedOnce(page, Print(raster));
}

// Monochrome passes in nozzle blocks of one plane each: with two monochrome codes and passes of one
// plane's nozzles, the second code's block has no nozzles and nothing is written for it.
TEST_F(PageFlowTest, GenerationEMonochromeCodeBeyondThePassWritesNoBlock) {
    generationE_ = true;
    Page page;
    SetUpSwitching(printerE_.weave, &page);
    printerE_.weave.switchFlags = 2 | 4;  // ESC ( K at the switches, monochrome nozzle blocks
    printerE_.weave.monoCodes = {0x40, 0x41};
    printerE_.weave.slots[3] = printerE_.weave.slots[2];
    args_.mode.variant = 3;
    planeOfCode_[0x40] = 0;
    ASSERT_EQ(Run(page), kQomaOk);
    const DecodedRaster raster = DecodeRaster(PageBytes());
    ASSERT_EQ(raster.error, "");
    EXPECT_EQ(raster.colourModes, (std::vector<uint8_t>{1, 2, 1}));
    bool mono = false;
    for (const DecodedBlock& block : raster.blocks) {
        EXPECT_FALSE(block.rows.empty()) << "code " << int{block.colour};
        EXPECT_NE(block.colour, 0x41);
        mono = mono || block.colour == 0x40;
    }
    EXPECT_TRUE(mono);
    ExpectPrintedOnce(page, Print(raster));
}

// A switching weave whose entry is interleaved: nozzles two rows apart, and each feed group of two passes
// one row apart prints 360 whole rows, so that a plan restarted at any row prints every row from there on
// and a switch at the end of a group leaves no row half printed. The gap end of 359 rows, the group's
// last feed, brings the head to the colour after a gap no later than its first row, and puts the top limit
// of the refined search's return to colour at the head row. The page: black on every row, colour in rows
// 0 to 179 and 700 to 899.
void SetUpInterleavedSwitching(SvWeave& w, Page* page) {
    SetUpSwitching(w, page);
    w.switchFlags = 2;  // ESC ( K at the switches
    w.gapEnd = 359;
    w.passesPerFeedGroup = 2;
    w.monoPassesPerCheck = 2;
    w.skipWindowEnd = 359;
    for (SvVariant& variant : w.variants) variant.ringHeight = 720;
    w.entries[0].pitch = 2;
    w.entries[0].sections = {MainSection({1, 359}, {{0, 180}, {0, 180}})};
    w.slots[3] = w.slots[2];
    page->lines.clear();
    page->rows = 1400;
    for (int32_t r = 0; r < page->rows; ++r) {
        page->Set(r, 0, r % 50, static_cast<uint8_t>(r | 1));
        if (r < 180 || (r >= 700 && r < 900))
            page->Set(r, 1 + r % 3, (7 * r) % 60, static_cast<uint8_t>(r | 0x80));
    }
}

// Colour, monochrome and colour again on the interleaved weave: the return to colour at once, after one
// more monochrome step whose plan starts above the head and prints nothing above the planner's top limit,
// and with the refined search.
TEST_F(PageFlowTest, GenerationESwitchesOnAnInterleavedWeave) {
    struct Case {
        const char* name;
        uint32_t skipWindowEnd;
        uint8_t refined;
    };
    for (const Case& c : {Case{"colour at once", 359, 0}, Case{"one more monochrome step", 39, 0},
                          Case{"refined search", 39, 1}}) {
        SCOPED_TRACE(c.name);
        printerE_ = TestPrinterE();
        generationE_ = true;
        Page page;
        SetUpInterleavedSwitching(printerE_.weave, &page);
        printerE_.weave.skipWindowEnd = c.skipWindowEnd;
        printerE_.weave.switchFlags = static_cast<uint8_t>(printerE_.weave.switchFlags | c.refined);
        args_.mode.variant = 3;
        ASSERT_EQ(Run(page), kQomaOk);
        const DecodedRaster raster = DecodeRaster(PageBytes());
        ASSERT_EQ(raster.error, "");
        EXPECT_EQ(raster.colourModes, (std::vector<uint8_t>{1, 2, 1}));
        ExpectPrintedOnce(page, Print(raster, 2));
        QOMA_EndJob(job_);
        job_ = nullptr;
    }
}

// An interleaved switching weave prints every row once only when each feed group prints a whole run of
// rows, the switch checks fall on group boundaries and the gap end reaches over a group less one row; a
// weave short of any of these loses rows at a switch (each refused case below, let through, prints a page
// with rows missing) and is refused at the job start, before anything is written. The refused cases: an
// entry of one pass a group with nozzles four rows apart, as the shipped modes' (rows left to later
// passes), monochrome checks inside a group, and a gap end one row short.
TEST_F(PageFlowTest, GenerationERefusesASwitchingWeaveThatLosesRows) {
    struct Case {
        const char* name;
        void (*change)(SvWeave&);
        int32_t pitch;
        int32_t result;
    };
    const Case cases[] = {
        {"whole groups", [](SvWeave&) {}, 2, kQomaOk},
        {"rows left to later passes",
         [](SvWeave& w) {
             w.passesPerFeedGroup = 1;
             w.monoPassesPerCheck = 1;
             w.gapEnd = 178;
             w.entries[0].pitch = 4;
             w.entries[0].sections = {Section(0, 0, 3, {1}, {{0, 179}}), MainSection({179}, {{0, 179}})};
         },
         4, kQomaBadWeave},
        // The short skip window takes one more monochrome step before colour returns.
        {"monochrome checks inside a group",
         [](SvWeave& w) {
             w.monoPassesPerCheck = 1;
             w.skipWindowEnd = 39;
         },
         2, kQomaBadWeave},
        {"gap end one row short of the group",
         [](SvWeave& w) {
             w.gapEnd = 358;
             w.skipWindowEnd = 39;
         },
         2, kQomaBadWeave},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        printerE_ = TestPrinterE();
        generationE_ = true;
        Page page;
        SetUpInterleavedSwitching(printerE_.weave, &page);
        c.change(printerE_.weave);
        args_.mode.variant = 3;
        const size_t writesBefore = client_.writes.size();
        ASSERT_EQ(Run(page), c.result);
        if (c.result == kQomaOk) {
            const DecodedRaster raster = DecodeRaster(PageBytes());
            ASSERT_EQ(raster.error, "");
            EXPECT_EQ(raster.colourModes, (std::vector<uint8_t>{1, 2, 1}));
            ExpectPrintedOnce(page, Print(raster, c.pitch));
        } else {
            EXPECT_EQ(client_.writes.size(), writesBefore);
        }
        if (job_ != nullptr) QOMA_EndJob(job_);
        job_ = nullptr;
    }
}

// Blank skipping moves the plans of slots 0 and 2, and with switching that of slot 1, past blank rows and
// restarts them below passes already written: an interleaved entry there refuses the job in both
// generations. An interleaved closing entry, or slot 1 without switching, takes no part in skipping: the
// page prints whole.
TEST_F(PageFlowTest, BlankSkippingRefusesAnInterleavedEntryOnlyWhereASkipUsesIt) {
    struct Case {
        bool generationE;
        size_t slot;
        bool switching;
        int32_t result;
    };
    const Case cases[] = {
        {false, 0, false, kQomaBadWeave}, {false, 2, false, kQomaBadWeave}, {false, 3, false, kQomaOk},
        {true, 0, false, kQomaBadWeave},  {true, 2, false, kQomaBadWeave},  {true, 1, true, kQomaBadWeave},
        {true, 1, false, kQomaOk},        {true, 3, false, kQomaOk},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.generationE ? "E" : "D") << " slot " << c.slot
                                        << (c.switching ? " switching" : ""));
        printer_ = TestPrinter();
        printerE_ = TestPrinterE();
        generationE_ = c.generationE;
        SvWeave& w = c.generationE ? printerE_.weave : printer_.weave;
        Page page;
        SetUpBlankSkipping(w, &page);
        SvWeaveEntry interleaved = w.entries[0];
        interleaved.pitch = 2;
        w.entries.push_back(interleaved);
        w.slots[3] = {0, -1, 0, -1};
        w.slots[3][c.slot] = 1;
        for (SvVariant& variant : w.variants) variant.ringHeight = 400;  // the interleaved entry's reach
        if (c.switching) {
            w.switching = true;
            w.gapEnd = 90;
            w.monoPassesPerCheck = 1;
            w.blackCodes = {0};
        }
        args_.mode.variant = 3;
        ASSERT_EQ(Run(page), c.result);
        if (c.result == kQomaOk) {
            const DecodedRaster raster = DecodeRaster(PageBytes());
            ASSERT_EQ(raster.error, "");
            ExpectPrintedOnce(page, Print(raster));
        }
        if (job_ != nullptr) QOMA_EndJob(job_);
        job_ = nullptr;
    }
}

// Generation E on the same printer: its computed one-phase tables send every byte as it is.
TEST_F(PageFlowTest, GenerationEPrintsEveryInkedRowOnce) {
    generationE_ = true;
    const Page page = Pseudo(1000, 11);
    ASSERT_EQ(Run(page), kQomaOk);
    const DecodedRaster raster = DecodeRaster(PageBytes());
    ASSERT_EQ(raster.error, "");
    EXPECT_EQ(raster.zeroFeeds, 0);
    ExpectPrintedOnce(page, Print(raster));
}

// In variant 3 rows may arrive past the page; generation E grows the page to hold them at once.
TEST_F(PageFlowTest, GenerationEGrowsThePageToRowsFivePageLengthsPast) {
    generationE_ = true;
    args_.mode.variant = 3;
    Page page;
    page.Set(10, 0, 3, 0x21);
    page.Set(5 * 1000 + 100, 2, 8, 0x42);
    ASSERT_EQ(Run(page), kQomaOk);
    const DecodedRaster raster = DecodeRaster(PageBytes());
    ASSERT_EQ(raster.error, "");
    ExpectPrintedOnce(page, Print(raster));
}

TEST_F(PageFlowTest, GenerationESwitchingWithoutAGapStaysInColour) {
    generationE_ = true;
    args_.mode.variant = 3;
    SvWeave& w = printerE_.weave;
    w.switching = true;
    w.switchFlags = 2;  // ESC ( K at the switches
    w.gapEnd = 30;
    w.monoPassesPerCheck = 1;
    w.blackCodes = {0};
    for (SvVariant& variant : w.variants) variant.ringHeight = 400;
    Page page;
    for (int32_t r = 0; r < 1000; ++r) {
        page.Set(r, 0, 2, 0x80);          // black on every row
        if (r % 20 == 0) page.Set(r, 1, 5, 0x08);  // colour never 20 rows apart
    }
    ASSERT_EQ(Run(page), kQomaOk);
    EXPECT_EQ(job_->switchState, 1);
    const DecodedRaster raster = DecodeRaster(PageBytes());
    ASSERT_EQ(raster.error, "");
    EXPECT_TRUE(raster.colourModes.empty());
    ExpectPrintedOnce(page, Print(raster));
}

// Every optional block at once: masks, switching with monochrome blocks, a plane code table, a repeat
// plane, a dot switch and a density split print a page without a fault.
TEST_F(PageFlowTest, GenerationEWithEveryBlockPrintsThePage) {
    generationE_ = true;
    printerE_ = FullPrinterE();
    printerE_.weave.slots[3] = {0, 0, 0, -1};
    printerE_.weave.entries[0].sections.resize(1);  // the main section with its mask-index list
    args_.mode.variant = 3;
    ASSERT_EQ(Run(Pseudo(1000, 7)), kQomaOk);
    const DecodedRaster raster = DecodeRaster(PageBytes());
    ASSERT_EQ(raster.error, "");
    EXPECT_FALSE(raster.blocks.empty());
}

// A plane code table two wide (codes 1 and 0x11 for ink code 1, 2 and 0x12 for ink code 2) and a density
// block for code 1 with offsets 0 and 1.
void SetUpDensity(SvWeave& w) {
    w.planeCodeTable = true;
    w.planeCodeWidth = 2;
    w.planeCodes = {0, 0xFF, 1, 0x11, 2, 0x12, 4, 0xFF};
    w.density = true;
    w.densityCodes = {1};
    w.densityOffsets = {0, 1};
    for (SvVariant& variant : w.variants) variant.ringHeight = 360;
}

// A density block whose upper threshold needs more nozzle groups than a plane has offsets.
TEST_F(PageFlowTest, GenerationEDensityPastTheOffsetsFailsAtPageStart) {
    generationE_ = true;
    SvWeave& w = printerE_.weave;
    SetUpDensity(w);
    w.densityUpper = 3 * 180 * 100;  // three groups of 180 nozzles, two offsets
    args_.mode.variant = 3;
    Page page;
    page.Set(0, 1, 0, 1);
    EXPECT_EQ(Run(page), kQomaDensityWithoutOffsets);
}

TEST_F(PageFlowTest, GenerationESwitchingStateOutsideOneToFourFails) {
    generationE_ = true;
    Page page;
    SetUpSwitching(printerE_.weave, &page);
    printerE_.weave.slots[3] = printerE_.weave.slots[2];
    args_.mode.variant = 3;
    onStart_ = [](QomaJob* job) { job->switchState = 5; };
    EXPECT_EQ(Run(page), kQomaBadSwitchState);
}

TEST_F(PageFlowTest, GenerationERepeatPlanePrintsOneBlockPerCode) {
    generationE_ = true;
    printerE_.weave.repeatPlane = true;
    printerE_.weave.repeatPlaneCode = 4;
    printerE_.weave.repeatCodes = {4, 5, 6};
    Page page;
    page.Set(20, 3, 5, 0x3C);  // the repeat plane (code 4)
    page.Set(20, 1, 7, 0x0F);  // code 1: its row holds 0xFF after its code
    ASSERT_EQ(Run(page), kQomaOk);
    const DecodedRaster raster = DecodeRaster(PageBytes());
    ASSERT_EQ(raster.error, "");
    std::vector<uint8_t> colours;
    for (const DecodedBlock& block : raster.blocks) colours.push_back(block.colour);
    EXPECT_EQ(colours, (std::vector<uint8_t>{1, 4, 5, 6}));
    // The three blocks of the repeat plane carry the same rows.
    for (size_t i = 2; i < 4; ++i) EXPECT_EQ(raster.blocks[i].rows, raster.blocks[1].rows);
}

TEST_F(PageFlowTest, GenerationEDotSwitchPrintsComplementaryHalves) {
    generationE_ = true;
    printerE_.weave.maskSets = {{4, 3, {}}};
    printerE_.weave.dotSwitch = true;
    printerE_.weave.dotSwitchTrigger = 1;
    printerE_.weave.dotSwitchReplacement = 3;
    printerE_.weave.dotSwitchRecord = 0;
    SvSection main = MainSection({180}, {{0, 180}});
    main.maskIndices = {0};
    printerE_.weave.entries[0].sections = {main};
    Page page;
    for (int32_t r = 0; r < 40; ++r)
        for (int32_t i = 0; i < 30; ++i) page.Set(r, 1, 10 + i, 0xFF);  // colour code 1: the trigger
    planeOfCode_[3] = 1;
    ASSERT_EQ(Run(page), kQomaOk);
    const DecodedRaster raster = DecodeRaster(PageBytes());
    ASSERT_EQ(raster.error, "");
    std::string error;
    const auto pairs = DotSwitchPairs(raster, 1, 3, &error);
    ASSERT_EQ(error, "");
    ASSERT_FALSE(pairs.empty());
    for (const auto& [a, b] : pairs) {
        const DecodedBlock& trigger = raster.blocks[a];
        const DecodedBlock& replacement = raster.blocks[b];
        for (size_t k = 0; k < trigger.rows.size(); ++k)
            for (size_t i = 0; i < trigger.rows[k].size(); ++i)
                ASSERT_EQ(trigger.rows[k][i] & replacement.rows[k][i], 0) << k << " " << i;  // no dot twice
    }
    // Together the two prints lay down every dot of each row.
    const Printed printed = Print(raster);
    for (const auto& [row, line] : page.lines) {
        const auto key = std::make_pair(1, row);
        ASSERT_EQ(printed.times.at(key), 2) << row;
        EXPECT_TRUE(std::equal(line.begin() + kWidth, line.begin() + 2 * kWidth, printed.rows.at(key).begin())) << row;
    }
}

TEST_F(PageFlowTest, GenerationEDensitySplitWritesSubPassesBetweenZeroFeeds) {
    generationE_ = true;
    SvWeave& w = printerE_.weave;
    SetUpDensity(w);
    w.densityLower = 10;
    w.densityUpper = 100;
    w.densityRunLength = 2;
    w.densityWindow = 2;
    w.densitySplitCount = 3;
    args_.mode.variant = 3;
    Page page;
    for (int32_t r = 0; r < 100; ++r)
        for (int32_t i = 0; i < 30; ++i) page.Set(r, 1, 10 + i, 0xFF);
    page.Set(300, 2, 4, 0x10);  // a light pass: no split
    planeOfCode_[0x11] = 1;
    planeOfCode_[0x12] = 2;
    // Each code of the table prints every second nozzle.
    for (uint8_t code : {1, 2}) {
        subRowOfCode_[code] = {0, 2};
        subRowOfCode_[static_cast<uint8_t>(code | 0x10)] = {1, 2};
    }
    ASSERT_EQ(Run(page), kQomaOk);
    const std::vector<uint8_t> bytes = PageBytes();
    const DecodedRaster raster = DecodeRaster(bytes);
    ASSERT_EQ(raster.error, "");
    // One dense pass: three sub-passes, two zero feeds of nine bytes and no paper movement between them.
    EXPECT_EQ(raster.zeroFeeds, 2);
    const std::vector<uint8_t> zero = {0x1B, 0x28, 0x76, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00};
    EXPECT_NE(std::search(bytes.begin(), bytes.end(), zero.begin(), zero.end()), bytes.end());
    std::set<int32_t> subPasses;
    for (const DecodedBlock& block : raster.blocks)
        if (block.colour == 1 || block.colour == 0x11) subPasses.insert(block.subPass);
    EXPECT_EQ(subPasses, (std::set<int32_t>{0, 1, 2}));
    ExpectPrintedOnce(page, Print(raster));
}

}  // namespace

namespace {

TEST(PageGrowth, ABlockFarPastTheLastRowGrowsThePageAtOnce) {
    constexpr int32_t kMax = 0x7FFFFFFF;
    struct Case {
        int32_t printable, first, last;
        int64_t blockEnd;
        int32_t code, grown;
    };
    const Case cases[] = {
        {100, 10, 100, 110, kQomaOk, 100},          // still inside
        {100, 10, 100, 520, kQomaOk, 600},          // five lengths past: the next multiple, in one step
        {100, 10, 100, 500, kQomaOk, 500},          // a multiple already
        {1000000000, 10, 1000000000, 2000000000, kQomaOk, kMax - 10},  // no multiple fits
        {1000000000, 0, 1000000000, int64_t{kMax} + 1, kQomaBadLineBlock, kMax},
        {0, 10, 0, 11, kQomaBadLineBlock, 0},       // nothing printable to grow by
    };
    for (const Case& c : cases) {
        int32_t last = c.last;
        EXPECT_EQ(Draw_GrowPage(c.printable, c.first, c.blockEnd, &last), c.code) << c.blockEnd;
        EXPECT_EQ(last, c.grown) << c.blockEnd;
    }
}

}  // namespace

namespace {

TEST(RasterDecoder, ZeroFeedsCountSubPassesAndDotSwitchBlocksPair) {
    const std::vector<uint8_t> data = {
        0x1B, 0x28, 0x76, 0x04, 0x00, 10, 0, 0, 0,                  // feed 10
        0x1B, 0x69, 6, 0, 2, 1, 0, 1, 0, 0xAA, 0x0D,                 // trigger code 6
        0x1B, 0x69, 7, 0, 2, 1, 0, 1, 0, 0x55, 0x0D,                 // replacement code 7
        0x1B, 0x28, 0x76, 0x04, 0x00, 0, 0, 0, 0,                    // zero feed: sub-pass 1
        0x1B, 0x69, 6, 0, 2, 1, 0, 1, 0, 0xF0, 0x0D,                 // a trigger without a partner
    };
    const DecodedRaster raster = DecodeRaster(data);
    ASSERT_EQ(raster.error, "");
    ASSERT_EQ(raster.blocks.size(), 3u);
    EXPECT_EQ(raster.feeds, 2);
    EXPECT_EQ(raster.zeroFeeds, 1);
    EXPECT_EQ(raster.blocks[1].subPass, 0);
    EXPECT_EQ(raster.blocks[2].subPass, 1);
    EXPECT_EQ(raster.blocks[2].feedPosition, 10);
    std::string error;
    EXPECT_TRUE(DotSwitchPairs(raster, 6, 7, &error).empty());
    EXPECT_NE(error, "");
    DecodedRaster paired = raster;
    paired.blocks.pop_back();
    error.clear();
    EXPECT_EQ(DotSwitchPairs(paired, 6, 7, &error), (std::vector<std::pair<size_t, size_t>>{{0, 1}}));
    EXPECT_EQ(error, "");
}

}  // namespace
