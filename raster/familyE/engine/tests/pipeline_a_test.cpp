// Pipeline A through the engine interfaces, and its converters, screens and tables on their own.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <string>
#include <vector>

#include "dot_blocks.h"
#include "fe_engine/engine.h"
#include "fe_engine/pa_screen.h"
#include "fe_engine/pipeline_a.h"
#include "fe_engine/status.h"
#include "fe_test_support.h"
#include "pa_blocks.h"
#include "screen_blocks.h"
#include "select_blocks.h"

namespace familye {
namespace {

// Drives pipeline A through open, band, page reset and close, then tests its screens, tables and
// converters on bare arrays. The fixture writes a matching set of resources to a temporary folder
// and fills the parameter blocks; a test alters some of them before Open(), since that is when
// they are handed to the engine. Band() returns the output planes and leaves the call's status in
// status_. Closing is followed by a check that no allocation is left, so refused opens are tested
// for leaks too.
constexpr int32_t kWidth = 64;
constexpr int32_t kStride = 32;

// A selection row for the tests' key with the given halftone kind, output bits and horizontal
// resolution; main resource 20.
std::string RowFor(int32_t kind, int32_t bits, int32_t hRes = 720) {
    std::string row = test::Row("20", "-1", "Super", "Gloss");
    // Replaces the first match and expects to find one; if the base row's layout changed, find()
    // would return npos and replace() would throw std::out_of_range.
    auto swap = [&row](const std::string& from, const std::string& to) { row.replace(row.find(from), from.size(), to); };
    // The neighbouring fields are part of the pattern so that a bare 2 in some other column is not
    // hit.
    swap("\t3\t2\t6pk", "\t3\t" + std::to_string(bits) + "\t6pk");
    swap("\tHT1\t", "\tHT" + std::to_string(kind) + "\t");
    swap("\t720\t720\t", "\t" + std::to_string(hRes) + "\t720\t");
    return row;
}

// The selection table with the rows; kinds 0 to 3 have names.
std::string SelectionTable(const std::string& rows) {
    return "//500\tselection\nskipped line\n" + test::kHeader + rows +
           "/end\nHT0\tHT1\tHT2\tHT3\n10\tFine\tSuper\nTY0\tTY1\tTY2\tTY3\tTY4\nMono\n";
}

std::vector<uint8_t> InkTableFor(int32_t columns) {
    auto source = test::RampInkTable();
    // Two inks are added by growing three lists together: the codes, the row widths and the
    // balances. The new columns repeat the first column's values, and the new balances copy the
    // first entry under codes 14 and 15. A count other than 10 gets the eight-column table.
    if (columns == 10) {
        source.codes.insert(source.codes.end(), {14, 15});
        for (auto& row : source.rows) row.resize(10, row[0]);
        for (const uint8_t code : {14, 15}) {
            source.balances.push_back(source.balances[0]);
            source.balances.back().code = code;
        }
    }
    return test::InkTableBlock(source);
}

// The members are public because the case functions in OpenRefusals reach them through a
// PipelineATest reference, which protected access would not allow from a derived test class.
class PipelineATest : public ::testing::Test {
public:
    void SetUp() override {
        MemInit();
        SetResourcePattern(folder_.path().c_str(), "Brnt%03d.bin");
        // The parameter blocks are reset here, not just by their initialisers, because some tests
        // call SetUp() again for each case and must start from the defaults.
        adjust_ = ToneAdjust{0, 0, 220, 0, 0, 0, 0, 0, 0};
        colour_ = CmParam{};
        halftone_ = HalftoneParam{};
        colour_.cmSubType = 3;
        colour_.mediaKind = 11;
        colour_.cmKind = 1;  // the row of derived type 4
        colour_.intent = kPipelineAType;
        colour_.adjustment = &adjust_;
        halftone_.mode = 3;
        halftone_.inputKind = 0;
        halftone_.inkSetType = 9;
        halftone_.lineCapacity = kWidth;
        halftone_.hRes = 720;
        halftone_.vRes = 720;
        halftone_.outputBits = 2;
        // Holds pointers to the fixture's own blocks, so changes that a test makes to colour_ or
        // halftone_ after SetUp() are still seen by Open().
        params_ = ::EngineParams{0, &colour_, 0, nullptr, 0, &halftone_, 0, 0, &token_};
        WriteRows();
        // The ink table's channel count has to agree with the ink set: eight columns for set 9,
        // ten for set 16. A test that changes one has to rewrite the other, unless it wants the
        // refusal.
        Write(20, InkTableFor(8));
        Write(300, test::DotV3(3));
        Write(400, test::ThresholdMatrix(1, 8, 4, 4, 2));
        Write(410, test::OffsetsResource(std::vector<std::vector<int>>(10, {1, 2, 0, 0, 0, 0})));
    }
    void TearDown() override {
        // The handle may be null here, after a refused open. It is cleared after closing because
        // tests also call TearDown() themselves, and the framework's later call must not close it
        // twice.
        EngineClose(handle_);
        handle_ = nullptr;
        // Counted after the close and before MemTerm(), while the memory manager can still report
        // what is live.
        EXPECT_EQ(MemLiveCount(), 0) << "every object is freed at close";
        MemTerm();
    }
    void WriteRows() {
        std::string rows;
        // Covers kinds 1 and 3 at one and two bits, at 720 x 720. A test that needs another
        // resolution has to write its own selection table.
        for (const int32_t kind : {1, 3})
            for (const int32_t bits : {1, 2}) rows += RowFor(kind, bits);
        Write(0, SelectionTable(rows));
    }
    void Write(int32_t number, const std::vector<uint8_t>& bytes) { Write(number, std::string(bytes.begin(), bytes.end())); }
    void Write(int32_t number, const std::string& bytes) {
        char name[32];
        // The name format must stay the same as the one given to SetResourcePattern(), or the
        // engine would not find the file.
        std::snprintf(name, sizeof name, "Brnt%03d.bin", number);
        folder_.Write(name, bytes);
    }
    int32_t Open() {
        // Any earlier handle is closed first, so a test can open again without leaking, and a
        // failed open is not mistaken for the previous success.
        EngineClose(handle_);
        handle_ = nullptr;
        return EngineOpen(&handle_, kEngineVersion, &params_);
    }
    PipelineA& Pipeline() { return *static_cast<PipelineAObject*>(handle_->pipeline)->pipeline; }

    // Two input rows of `count` pixels: a grey ramp (RGB) or, in planar modes, 16-bit ramps per channel.
    std::vector<uint8_t> InputRow(int32_t row, int32_t count) const {
        const bool planar = halftone_.inputKind == 9 || halftone_.inputKind == 10;
        const int32_t channels = halftone_.inkSetType == 16 ? 10 : 8;
        std::vector<uint8_t> bytes;
        for (int32_t i = 0; i < count; ++i) {
            // As 37 is odd, the ramp passes through all 256 levels before it repeats; the row term
            // shifts it by 101 so the two rows differ.
            const int32_t level = (i * 37 + row * 101) % 256;
            if (!planar) {
                bytes.insert(bytes.end(), {uint8_t(level), uint8_t(255 - level), uint8_t(level / 2)});
                continue;
            }
            for (int32_t c = 0; c < channels; ++c) {
                // Multiplying by 257 puts the level in both bytes, and adding c makes the channels
                // differ. Level 255 is already 65535, so for c above 0 the cast wraps to c - 1.
                // The low byte is stored first.
                const uint16_t v = static_cast<uint16_t>(level * 257 + c);
                bytes.insert(bytes.end(), {uint8_t(v), uint8_t(v >> 8)});
            }
        }
        return bytes;
    }
    // One band through EngineBand into planes prefilled with `fill`.
    std::vector<uint8_t> Band(int32_t rows, int32_t phase, int32_t count, int32_t x, uint8_t fill = 0x5A) {
        const auto in0 = InputRow(0, count + 1), in1 = InputRow(1, count + 1);
        // Room for two rows of ten planes is allotted whatever the ink set, so the second row
        // starts 10 x 32 = 320 bytes in. Planes and bytes that the engine leaves alone keep the
        // fill value.
        std::vector<uint8_t> out(2 * 10 * kStride, fill);
        // A one-row band passes null for the second input and output lines.
        const uint8_t* in[2] = {in0.data(), rows == 2 ? in1.data() : nullptr};
        uint8_t* lines[2] = {out.data(), rows == 2 ? out.data() + 10 * kStride : nullptr};
        status_ = EngineBand(handle_, in, lines, kStride, phase, count, x, rows, 0, 0, 0);
        return out;
    }

    platform::test_support::TempFolder folder_{"fe_pipeline_a"};
    int token_ = 0;
    ToneAdjust adjust_{0, 0, 220, 0, 0, 0, 0, 0, 0};
    CmParam colour_{};
    HalftoneParam halftone_{};
    ::EngineParams params_{};
    EngineHandle* handle_ = nullptr;
    int32_t status_ = 0;
};

TEST_F(PipelineATest, EveryModeBandsAndRepeatsItsPageExactly) {
    struct Case {
        int32_t kind, colourMode, bits, inkSet, hRes;
    };
    const Case cases[] = {
        {3, 0, 2, 9, 720},  {3, 0, 1, 9, 720},  {3, 9, 2, 9, 720},  {3, 10, 1, 16, 720}, {1, 0, 2, 9, 720},
        {1, 0, 1, 9, 1440}, {1, 9, 2, 16, 1440}, {1, 10, 1, 9, 720}, {1, 0, 2, 16, 2880},
    };
    for (const Case& c : cases) {
        // Each case is a job of its own, with a fresh memory manager.
        TearDown();
        SetUp();
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " mode " << c.colourMode << " bits " << c.bits
                                        << " set " << c.inkSet << " h " << c.hRes);
        halftone_.mode = c.kind;
        halftone_.inputKind = c.colourMode;
        halftone_.outputBits = c.bits;
        halftone_.inkSetType = c.inkSet;
        halftone_.hRes = c.hRes;
        // The selection row must carry the same kind, bits and resolution as the halftone block,
        // and the ink table must have the channel count of the ink set, for the open to succeed.
        Write(0, SelectionTable(RowFor(c.kind, c.bits, c.hRes)));
        Write(20, InkTableFor(c.inkSet == 16 ? 10 : 8));
        ASSERT_EQ(Open(), kFeOk);
        const auto first = Band(2, 1, 41, 3);
        ASSERT_EQ(status_, kFeOk);
        const auto second = Band(2, 0, 40, 44);
        // The planes start out filled with 0x5A, so a difference proves that the band wrote
        // something.
        EXPECT_NE(first, std::vector<uint8_t>(first.size(), 0x5A)) << "dots come out";
        // The reset returns the engine to its start-of-page state; the repeated call uses the same
        // phase, count and position, so nothing else may change the result.
        ASSERT_EQ(EngineResetPage(handle_), kFeOk);
        EXPECT_EQ(Band(2, 1, 41, 3), first) << "the second page repeats the first";
        EXPECT_EQ(Band(2, 0, 40, 44), second);
    }
}

TEST_F(PipelineATest, TenInksHalftoneEightPlanesAndClearTheLastTwo) {
    halftone_.inkSetType = 16;
    Write(20, InkTableFor(10));
    ASSERT_EQ(Open(), kFeOk);
    const int32_t phase = 2, count = 30;
    const auto out = Band(2, phase, count, 0);
    ASSERT_EQ(status_, kFeOk);
    // Two bits for each of 2 + 30 positions is 64 bits, so the band ends exactly at byte 8 and
    // plane[8] is the first byte outside it.
    const size_t bytes = (2 * (phase + count) + 7) / 8;
    for (int32_t row = 0; row < 2; ++row) {
        for (int32_t k = 0; k < 10; ++k) {
            const auto* plane = out.data() + row * 10 * kStride + k * kStride;
            // The range starts at byte 0, so in planes 8 and 9 even the bits before the phase have
            // to be zero, although they were prefilled.
            const bool cleared = std::all_of(plane, plane + bytes, [](uint8_t b) { return b == 0; });
            EXPECT_EQ(cleared, k >= 8) << "row " << row << " plane " << k;
            EXPECT_EQ(plane[bytes], 0x5A) << "nothing past the band";
        }
    }
}

TEST_F(PipelineATest, OneRowBandReadsAndWritesTheFirstLineForBoth) {
    ASSERT_EQ(Open(), kFeOk);
    const auto in0 = InputRow(0, 33);
    std::vector<uint8_t> two(2 * 10 * kStride, 0), one(10 * kStride, 0);
    // Giving both rows the same input makes the two-row call the reference for the one-row call,
    // where the second input is null.
    const uint8_t* same[2] = {in0.data(), in0.data()};
    uint8_t* twoLines[2] = {two.data(), two.data() + 10 * kStride};
    ASSERT_EQ(EngineBand(handle_, same, twoLines, kStride, 0, 33, 0, 2, 0, 0, 0), kFeOk);
    const uint8_t* first[2] = {in0.data(), nullptr};
    uint8_t* oneLine[2] = {one.data(), nullptr};
    ASSERT_EQ(EngineBand(handle_, first, oneLine, kStride, 0, 33, 0, 1, 0, 0, 0), kFeOk);
    // The first 320 bytes of the two-row buffer are the ten planes of its upper row.
    EXPECT_EQ(one, std::vector<uint8_t>(two.begin(), two.begin() + 10 * kStride)) << "the upper row's dots remain";
}

TEST_F(PipelineATest, OpenRefusals) {
    struct Case {
        const char* what;
        void (*change)(PipelineATest&);
        int32_t status;
    };
    const Case cases[] = {
        {"halftone kind 1 with ink set 8", [](PipelineATest& t) { t.halftone_.mode = 1, t.halftone_.inkSetType = 8; },
         kFeUnsupported},
        {"an 8-ink job with a 10-channel ink table", [](PipelineATest& t) { t.Write(20, InkTableFor(10)); },
         kFeNoMatch},
        {"an ink table of 255 rows",
         [](PipelineATest& t) {
             auto source = test::RampInkTable();
             // Rows and input levels are shortened together, so the table stays consistent and
             // differs just in having 255 rows.
             source.rows.pop_back();
             source.inputLevels.pop_back();
             t.Write(20, test::InkTableBlock(source));
         },
         kFeMissing},
        {"expansion code 2", [](PipelineATest& t) { t.halftone_.replicationMode = 2; }, kFeUnsupported},
        {"colour mode 5", [](PipelineATest& t) { t.halftone_.inputKind = 5; }, kFeMissing},
        {"kind 1 at 720 x 1440",
         [](PipelineATest& t) {
             t.halftone_.mode = 1, t.halftone_.vRes = 1440;
             std::string row = test::Row("20", "-1", "Super", "Gloss");
             // The selection table is rewritten for 720 x 1440 as well, so that the job finds its
             // row. The 9 is the length of the replaced text with its tabs.
             row.replace(row.find("\t720\t720\t"), 9, "\t720\t1440\t");
             t.Write(0, SelectionTable(row));
         },
         kFeMissing},
        {"word 11 not 0", [](PipelineATest& t) { t.colour_.blackInkPercent = 1; }, kFeBadParams},
        {"no tone adjustment", [](PipelineATest& t) { t.colour_.adjustment = nullptr; }, kFeBadParams},
        {"tone point (60, 50)", [](PipelineATest& t) { t.adjust_.balanceA = 60, t.adjust_.balanceB = 50; },
         kFeBadParams},
        {"a version-2 dot table", [](PipelineATest& t) { t.Write(300, test::DotV2(3, 1, 256)); }, kFeBadDotTable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        c.change(*this);
        EXPECT_EQ(Open(), c.status);
        // A refused open must leave the handle null, and the TearDown() that follows checks that
        // whatever had been built by then was freed.
        EXPECT_EQ(handle_, nullptr);
        TearDown();
    }
    // The framework still runs its own TearDown() after the test body, so the memory manager has
    // to be started once more for it to end.
    SetUp();
}

TEST_F(PipelineATest, BandRefusals) {
    ASSERT_EQ(Open(), kFeOk);
    const auto in0 = InputRow(0, 64);
    std::vector<uint8_t> out(2 * 10 * kStride);
    const uint8_t* in[2] = {in0.data(), nullptr};
    uint8_t* lines[2] = {out.data(), out.data() + 10 * kStride};
    EXPECT_EQ(EngineBand(nullptr, in, lines, kStride, 0, 8, 0, 1, 0, 0, 0), kFeNoBandHandle);
    EXPECT_EQ(EngineBand(handle_, in, lines, kStride, 0, 8, 0, 2, 0, 0, 0), kFeBadBand) << "no second input row";
    EXPECT_EQ(EngineBand(handle_, in, lines, kStride, 0, 8, 0, 3, 0, 0, 0), kFeBadBand);
    // Position 5 plus 60 columns ends at 65, one past the line capacity of 64.
    EXPECT_EQ(EngineBand(handle_, in, lines, kStride, 0, 60, 5, 1, 0, 0, 0), kFeBadBand) << "past the line width";
    // At two bits a byte holds four dots, so phases run from 0 to 3; the call below shows that 3
    // is still accepted.
    EXPECT_EQ(EngineBand(handle_, in, lines, kStride, 4, 8, 0, 1, 0, 0, 0), kFeBadBand) << "phase 4 at two bits";
    EXPECT_EQ(EngineBand(handle_, in, lines, kStride, 3, 8, 0, 1, 0, 0, 0), kFeOk);
}

// The pipeline-A resource set the build writes from its readable sources: every print mode opens,
// halftones a gradient and repeats its page byte for byte, and its close leaves nothing allocated.
TEST(PipelineAResourceSet, EveryPrintModeRepeatsItsPage) {
    struct Mode {
        int32_t id, kind, hRes, bits;
    };
    const Mode modes[] = {{1, 3, 720, 2}, {2, 3, 1440, 1}, {3, 1, 720, 2}, {4, 1, 1440, 2},
                          {5, 1, 2880, 2}, {6, 1, 720, 1}, {7, 1, 1440, 1}};
    // 200 columns at two bits need 50 bytes, which fits in a 64-byte line.
    constexpr int32_t kCount = 200, kLineBytes = 64;
    std::vector<uint8_t> rows[2];
    for (int32_t r = 0; r < 2; ++r) {
        // Three equal bytes make a grey pixel. The second row is 20 levels lighter and peaks at
        // 199 + 20 = 219, so nothing wraps.
        for (int32_t i = 0; i < kCount; ++i) rows[r].insert(rows[r].end(), 3, static_cast<uint8_t>(i + 20 * r));
    }
    for (const Mode& mode : modes) {
        SCOPED_TRACE(mode.id);
        MemInit();
        SetResourcePattern(PIPELINE_A_RESOURCES, "Brnt%03d.bin");
        int token = 0;
        // Mostly non-zero adjustments, so the tone adjustment is part of what has to repeat on the
        // second page.
        ToneAdjust adjust{10, -20, 200, 3, 0, 0, 0, -5, 0};
        CmParam colour{};
        colour.cmSubType = mode.id;
        colour.intent = kPipelineAType;
        colour.adjustment = &adjust;
        HalftoneParam halftone{};
        halftone.mode = mode.kind;
        halftone.inkSetType = 9;
        halftone.hRes = mode.hRes;
        halftone.vRes = 720;
        halftone.outputBits = mode.bits;
        halftone.lineCapacity = kCount;
        const ::EngineParams params{0, &colour, 0, nullptr, 0, &halftone, 0, 0, &token};
        EngineHandle* handle = nullptr;
        ASSERT_EQ(EngineOpen(&handle, kEngineVersion, &params), kFeOk);
        auto page = [&] {
            std::vector<uint8_t> out(2 * 8 * kLineBytes, 0);
            uint8_t* lines[2] = {out.data(), out.data() + 8 * kLineBytes};
            const uint8_t* in[2] = {rows[0].data(), rows[1].data()};
            // The three bands go into the same lines, so the comparison sees the bytes left after
            // the third. A state difference in an earlier band shows up if it carries through to
            // that one.
            for (int32_t row = 0; row < 6; row += 2) {
                EXPECT_EQ(EngineBand(handle, in, lines, kLineBytes, 0, kCount, 0, 2, row, 0, 0), kFeOk);
            }
            return out;
        };
        const auto first = page();
        EXPECT_NE(first, std::vector<uint8_t>(first.size(), 0));
        ASSERT_EQ(EngineResetPage(handle), kFeOk);
        EXPECT_EQ(page(), first);
        EngineClose(handle);
        EXPECT_EQ(MemLiveCount(), 0);
        MemTerm();
    }
}

// A screen slot whose thresholds are all `t` (row-pair layout with its two spare entries).
struct FlatScreen {
    // The slot points into this object's own vector. A copy would still point at the original's
    // storage, so the object is used in place and has to outlive the calls that take its slot.
    explicit FlatScreen(int32_t t) : thresholds(8 * 4 + 2, t) {
        slot.thresholds = thresholds.data();
        slot.width = 8;
        slot.height = 4;
        slot.yOffset = 2;
    }
    std::vector<int32_t> thresholds;
    ScreenSlot slot{};
};

TEST(PipelineAScreen, KeepsTheBitsBeforeThePhaseAndClearsPastTheEnd) {
    const FlatScreen screen(100);
    std::vector<int32_t> records(256 * 6, 4080);  // every level above the thresholds: all dots
    struct Case {
        int32_t phase, count;
        std::vector<uint8_t> upper, lower;
    };
    // With phase 3 the top three bits survive: 0xA0 becomes 0xBF and 0x40 becomes 0x5F. Twelve
    // columns end at position 14, so bit 0 of the second byte is cleared even though it was set
    // before. Nine columns from phase 0 leave one dot there, 0x80. The third byte lies outside and
    // stays.
    const Case cases[] = {
        {3, 13, {0xBF, 0xFF, 0x11}, {0x5F, 0xFF, 0x22}},  // positions 3 to 15
        {3, 12, {0xBF, 0xFE, 0x11}, {0x5F, 0xFE, 0x22}},  // the last pair's second column is outside
        {0, 9, {0xFF, 0x80, 0x11}, {0xFF, 0x80, 0x22}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.phase << " + " << c.count);
        std::vector<uint8_t> upper = {0xA0, 0x11, 0x11}, lower = {0x40, 0x22, 0x22};
        std::vector<uint32_t> input(16, 0x80808080);
        PipelineAScreenGrey1Bit(upper.data(), lower.data(), records.data(), input.data(), &screen.slot, 0, c.count,
                                c.phase, 0, nullptr, nullptr, nullptr, 0);
        EXPECT_EQ(upper, c.upper);
        EXPECT_EQ(lower, c.lower);
    }
}

TEST(PipelineAScreen, TwoBitCodesFromTheCumulativeValues) {
    FlatScreen screen(0);
    // Row 0 left, row 1 left, row 0 right, row 1 right.
    std::copy_n(std::begin({50, 250, 150, 350}), 4, screen.thresholds.begin());
    std::vector<int32_t> records(256 * 6, 0);
    // The totals are cumulative, and a position takes the highest code whose total exceeds its
    // threshold. 50 is below 100 and gives 3, 150 is below 200 and gives 2, 250 is below 300 and
    // gives 1, and 350 gives none. The upper row packs 3, 2 and the lower row 1, 0.
    records[6 * 7 + 0] = 300, records[6 * 7 + 1] = 200, records[6 * 7 + 2] = 100;
    uint8_t upper = 0, lower = 0;
    // Level 7 sits in all four bytes, two rows by two columns, so they all look up the record
    // filled above.
    const uint32_t input = 0x07070707;
    PipelineAScreenGrey2Bit(&upper, &lower, records.data(), &input, &screen.slot, 0, 2, 0, 0, nullptr, nullptr,
                            nullptr, 0);
    EXPECT_EQ(upper, 0xE0);  // codes 3 and 2
    EXPECT_EQ(lower, 0x40);  // codes 1 and 0
}

TEST(PipelineATables, WideSamplesStayInsideTheirTable) {
    int32_t identity[256], steep[256];
    for (int32_t i = 0; i < 256; ++i) identity[i] = i * 256, steep[i] = i * 300;
    // The high byte selects a curve entry and the low byte interpolates to the next one: 0x1200
    // plus 0x34 is 0x1234. Above 0xFF00 there is no next entry, so 0xFFFF stays at 255 x 256 =
    // 65280.
    EXPECT_EQ(PipelineAWideRecord(identity, 0x1234), 0x1234);
    EXPECT_EQ(PipelineAWideRecord(identity, 0xFFFF), 65280);
    // The steep curve ends at 255 x 300 = 76500, beyond the table, so the index is held at the
    // last record. Without that limit it would read past the end.
    EXPECT_EQ(PipelineAWideRecord(steep, 0xFFFF), kPipelineAWideRecords - 1);
    EXPECT_EQ(PipelineAWideRecord(steep, 0xFEFF), kPipelineAWideRecords - 1);

    // Dot rows r(i) = 128 i in value 0 make the expanded table the identity up to 65279.
    std::vector<int32_t> rows(kPipelineADotRows * 6, 0), table(kPipelineAWideRecords * 6, -1);
    // Neighbouring rows are 128 apart, and the expansion fills the 128 records between them. The
    // constant 1 in value 2 is added to value 0 by the cumulative sum, which is why the check
    // below expects e + 1.
    for (int32_t i = 0; i < kPipelineADotRows; ++i) rows[6 * i] = 128 * i, rows[6 * i + 2] = 1;
    PipelineAPlanarTableBuild(rows.data(), 2, table.data());
    for (const int32_t e : {0, 1, 127, 128, 40000, 65279}) EXPECT_EQ(table[6 * e], e + 1) << e << " (cumulative)";
    EXPECT_EQ(table[6 * 65280], table[6 * 65279]);
    // The table was prefilled with -1, so a zero here shows that the builder wrote the records
    // past the last interpolated ones too.
    EXPECT_EQ(table[6 * 65281], 0);
    EXPECT_EQ(table[6 * 65534 + 5], 0);
}

TEST(PipelineATables, TwoHundredFiftySixLevelsExpandTo511) {
    DotTable table{};
    // Expansion happens in place, so the array is sized for the expanded rows although just the
    // first 256 are filled beforehand.
    std::vector<int32_t> levels(kPipelineADotRows * 6, 0);
    table.levelCount = kPipelineADotRows;
    table.tableCount = 1;
    table.tables[0].levels = levels.data();
    for (int32_t k = 0; k < 256; ++k) levels[6 * k] = 10 * k, levels[6 * k + 1] = k;
    levels[6 * 9] = 3, levels[6 * 9 + 1] = 0, levels[6 * 10] = 2, levels[6 * 10 + 1] = 0;
    ASSERT_EQ(PipelineAExpandLevels(&table), 0);
    // Level k ends up in row 2k, and the odd row after it averages levels k and k + 1. Row 100 is
    // level 50, 500, and row 101 is (500 + 510) / 2 = 505.
    EXPECT_EQ(levels[6 * 100], 500);
    EXPECT_EQ(levels[6 * 101], 505);
    EXPECT_EQ(levels[6 * 101 + 1], 50) << "(50 + 51) / 2";
    EXPECT_EQ(levels[6 * 510], 2550);
    EXPECT_EQ(levels[6 * 509], 2545);
    // Rows 9 {3} and 10 {2}: the average sums one less than row 18, which row 19 then repeats.
    EXPECT_EQ(levels[6 * 19], 3);
}

TEST(PipelineAConverters, GreyAndPlanarPacking) {
    PipelineAConverter grey{}, doubled{}, planar{};
    ASSERT_EQ(PipelineAConverterFor(0, false, &grey), kFeOk);
    ASSERT_EQ(PipelineAConverterFor(1, false, &doubled), kFeOk);
    ASSERT_EQ(PipelineAConverterFor(0, true, &planar), kFeOk);
    // Grey is (30 R + 59 G + 11 B) / 100. An output word holds two columns of two rows, the upper
    // row in the high half. Row 1's pixel (10, 20, 30) gives 300 + 1180 + 330 = 1810, cut to 18,
    // and (200, 100, 50) gives 12450, cut to 124.
    const std::vector<uint8_t> row0 = {100, 0, 0, 0, 100, 0, 0, 0, 100, 255, 255, 255};
    const std::vector<uint8_t> row1 = {0, 0, 0, 10, 20, 30, 200, 100, 50, 1, 2, 3};
    uint32_t words[4] = {};
    uint32_t* out[10] = {words};
    // Phase 1: the odd first column alone, then the pair of columns 2 and 3.
    PipelineAConvert(grey, out, LineSet{{row0.data(), row1.data()}}, 1, 3, 1);
    EXPECT_EQ(words[0], 0x1E1E0000u);  // 30 x 100 / 100 twice; row 1 black
    EXPECT_EQ(words[1], 0x3B0B127Cu);  // pixels 1 and 2: 59, 11 / 18 (= 1810 / 100), 124
    // Twice the width: both columns of a pair from one pixel, one pixel a pair.
    PipelineAConvert(doubled, out, LineSet{{row0.data(), row1.data()}}, 0, 4, 1);
    EXPECT_EQ(words[0], 0x1E1E0000u);
    EXPECT_EQ(words[1], 0x3B3B1212u);

    // Planar: plane 1 takes channel 2, plane 4 channel 1; both rows from one 8-channel pixel each.
    std::vector<uint8_t> p0(32), p1(32);
    // Samples are 16-bit with the low byte first. Row 0 sets low bytes, so sample i reads as i;
    // row 1 sets high bytes, so it reads as i x 256. A byte swap or a mix-up of rows would show at
    // once.
    for (int32_t i = 0; i < 16; ++i) p0[2 * i] = static_cast<uint8_t>(i), p1[2 * i + 1] = static_cast<uint8_t>(i);
    std::vector<uint32_t> planes(8 * 2);
    uint32_t* planeOut[10];
    for (int32_t k = 0; k < 8; ++k) planeOut[k] = planes.data() + 2 * k;
    PipelineAConvert(planar, planeOut, LineSet{{p0.data(), p1.data()}}, 0, 2, 8);
    // With eight channels per pixel, channel 2 is sample 2 in pixel 0 and sample 10 in pixel 1,
    // hence 0x0002000A. A plane takes two words for the pair, first row 0 and then row 1.
    EXPECT_EQ(planes[2 * 1], 0x0002000Au);      // channel 2 of pixels 0 and 1
    EXPECT_EQ(planes[2 * 1 + 1], 0x02000A00u);  // row 1's values are high bytes
    EXPECT_EQ(planes[2 * 4], 0x00010009u);
}

}  // namespace
}  // namespace familye
