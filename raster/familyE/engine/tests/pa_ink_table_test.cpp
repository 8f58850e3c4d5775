// Pipeline A's ink table: the tag reader and the tone adjustment.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/le_fields.h"
#include "fe_engine/pa_ink_table.h"
#include "fe_engine/status.h"
#include "ic_colour_table_source.h"
#include "pa_blocks.h"

namespace familye {
namespace {

using test::InkTableSource;

// 220 is also the gamma reference of the ramp table, so the ratio is 1 and no row is resampled;
// the zeros ask for no other change.
constexpr ToneAdjust kNeutral{0, 0, 220, 0, 0, 0, 0, 0, 0};

// Uses EXPECT because ASSERT needs a function that returns void; after a failed read the test goes
// on with the table as it was left.
InkTable Read(const std::vector<uint8_t>& block) {
    InkTable table;
    EXPECT_EQ(InkTableRead(&table, block.data(), block.size()), kFeOk);
    return table;
}

// Copies the used rows and columns out, because reshaping changes the table in place and the tests
// need the values from before.
std::vector<uint16_t> Levels(const InkTable& t) {
    std::vector<uint16_t> out;
    for (int32_t r = 0; r < t.tags.rows; ++r) out.insert(out.end(), t.tags.levels[r], t.tags.levels[r] + t.tags.columns);
    return out;
}

// Gives -1 for an absent id, so callers that index with the result must ask only for ids the table
// holds.
int32_t Column(const InkTable& t, int32_t id) {
    for (int32_t c = 0; c < t.tags.columns; ++c)
        if (t.tags.channelCodes[c] == id) return c;
    return -1;
}

TEST(PipelineAInkTable, NeutralAdjustmentLeavesTheTableAsLoaded) {
    // The balance curves map the axis value 0 to -2.5, so only skipping the tone shift for the
    // point (0, 0) keeps every multiplier at exactly 1.
    for (const int32_t scale : {-1, 1024}) {
        // -1 stands for no scale option, and 1024 is the factor 1: (1024 x v + 512) >> 10 gives v
        // back. Both must leave the rows alone.
        InkTable table = Read(test::InkTableBlock(test::RampInkTable()));
        const auto loaded = Levels(table);
        ASSERT_EQ(InkTableReshape(&table, kNeutral, scale), kFeOk);
        EXPECT_EQ(Levels(table), loaded) << scale;
    }
}

TEST(PipelineAInkTable, GammaAgainstTheReferenceResamplesTheRows) {
    InkTable table = Read(test::InkTableBlock(test::RampInkTable()));
    ToneAdjust squared = kNeutral;
    squared.gamma = 440;
    ASSERT_EQ(InkTableReshape(&table, squared, -1), kFeOk);
    // Row i of the ramp table holds i x 128 in every channel: row 128 now reads row 128^2 / 255.
    const double p = 128.0 * 128.0 / 255.0;
    // The exponent is 440 / 220 = 2. p is about 64.25, between rows 64 and 65, and the
    // interpolated value 8224.125 is cut to 8224.
    EXPECT_EQ(table.tags.levels[128][0], static_cast<uint16_t>(p * 128.0));
    // 0 and 1 are their own squares, so the first and last rows must not move.
    EXPECT_EQ(table.tags.levels[0][0], 0);
    EXPECT_EQ(table.tags.levels[255][0], 255 * 128);
}

TEST(PipelineAInkTable, ToneShiftScalesTheInkPairs) {
    InkTable table = Read(test::InkTableBlock(test::RampInkTable()));
    ToneAdjust shifted = kNeutral;
    shifted.balanceA = 30;
    ASSERT_EQ(InkTableReshape(&table, shifted, -1), kFeOk);
    // Every axis goes through the same curve; the ids of one pair get the same factor, id 0 none.
    const uint16_t row = 255 * 128;
    EXPECT_EQ(table.tags.levels[255][Column(table, 1)], table.tags.levels[255][Column(table, 4)]);
    EXPECT_EQ(table.tags.levels[255][Column(table, 2)], table.tags.levels[255][Column(table, 5)]);
    // Without this check the two above would also pass if no shift had been applied at all.
    EXPECT_NE(table.tags.levels[255][Column(table, 1)], row);
    EXPECT_EQ(table.tags.levels[255][Column(table, 0)], row);
}

TEST(PipelineAInkTable, InkLimit) {
    // Limit 600 / 255 of 65280 = 153600; the ramp's heaviest row (255) sums 8 x 32640, of which
    // ids 0, 7 and 11 (3 x 32640) are not limited.
    {
        auto source = test::RampInkTable();
        source.inkd[kIcInkLimitIndex] = 600;
        InkTable table = Read(test::InkTableBlock(source));
        ASSERT_EQ(InkTableInkLimit(&table), kFeOk);
        int64_t heaviest = 0;
        for (int32_t r = 0; r < 256; ++r) {
            int64_t sum = 0;
            for (int32_t c = 0; c < 8; ++c) sum += table.tags.levels[r][c];
            heaviest = std::max(heaviest, sum);
        }
        // With 3 x 32640 = 97920 left alone, the five limited columns of row 255 have to drop from
        // 163200 to at most 55680.
        EXPECT_LE(heaviest, 153600);
        EXPECT_EQ(table.tags.levels[255][Column(table, 0)], 255 * 128) << "id 0 is not limited";
    }
    {
        // A heaviest row exactly at the limit: 8 x 32640 = 261120 = 1020 / 255 x 65280.
        auto source = test::RampInkTable();
        source.inkd[kIcInkLimitIndex] = 1020;
        InkTable table = Read(test::InkTableBlock(source));
        const auto loaded = Levels(table);
        ASSERT_EQ(InkTableInkLimit(&table), kFeOk);
        EXPECT_EQ(Levels(table), loaded);
    }
    {
        // Id 4 has no ink in any row: its pair keeps factor 1 instead of dividing by 0.
        auto source = test::RampInkTable();
        // The limit is 100 / 255 x 65280 = 25600, below the 97920 of the inks that are not
        // limited, so a reduction is needed whatever the others hold. Id 1 shares its pair with
        // the empty id 4 and must stay as it was, while id 3 must shrink.
        source.inkd[kIcInkLimitIndex] = 100;
        for (auto& r : source.rows) r[1] = 0;  // column 1 holds id 4
        InkTable table = Read(test::InkTableBlock(source));
        const uint16_t id1 = table.tags.levels[255][Column(table, 1)];
        ASSERT_EQ(InkTableInkLimit(&table), kFeOk);
        EXPECT_EQ(table.tags.levels[255][Column(table, 1)], id1);
        EXPECT_LT(table.tags.levels[255][Column(table, 3)], 255 * 128);
    }
}

TEST(PipelineAInkTable, ScaleOption) {
    InkTable table = Read(test::InkTableBlock(test::RampInkTable()));
    InkTableScale(&table, 512);
    // Row 3 holds 384 and 512 is the factor one half: (196608 + 512) >> 10 = 192.
    EXPECT_EQ(table.tags.levels[3][0], (512 * 3 * 128 + 512) >> 10);
    InkTableScale(&table, -5);
    EXPECT_EQ(table.tags.levels[255][0], 0) << "a negative scale leaves no ink, never wrapped amounts";

    const int32_t value = 2048;
    // The option points at a single integer and only its stated length is wrong, so the refusal
    // has to come from the length.
    CmOption options[] = {{kInkTableOptionScale, &value, 8}};
    CmOptionList list{1, options};
    CmParam colour{};
    colour.optionList = &list;
    int32_t scale = 0;
    EXPECT_EQ(InkTableScaleOption(colour, &scale), kFeBadTagData) << "a value longer than one integer";
    options[0].length = 4;
    EXPECT_EQ(InkTableScaleOption(colour, &scale), kFeOk);
    EXPECT_EQ(scale, 2048);
    list.count = 0;
    EXPECT_EQ(InkTableScaleOption(colour, &scale), kFeOk);
    // The variable held 2048 from the call before, so -1 shows that the function writes it even
    // when the option is absent.
    EXPECT_EQ(scale, -1);
}

// Each case starts from the valid ramp table and alters the adjustment, the source before it is
// written, the finished bytes, or two of these. The expected status may come from the reader or
// from the reshaping.
TEST(PipelineAInkTable, Refusals) {
    struct Case {
        const char* what;
        ToneAdjust adjust;
        void (*source)(InkTableSource&);
        void (*block)(std::vector<uint8_t>&);
        int32_t status;
    };
    const Case cases[] = {
        {"version 5200", kNeutral, nullptr, [](std::vector<uint8_t>& b) { std::memcpy(&b[16], "5200", 4); },
         kFeBadTagData},
        {"tone point (60, 50) outside the circle", {60, 50, 220, 0, 0, 0, 0, 0, 0}, nullptr, nullptr, kFeBadParams},
        {"gamma 0", {0, 0, 0, 0, 0, 0, 0, 0, 0}, nullptr, nullptr, kFeBadParams},
        {"curve strength 26", {0, 0, 220, 26, 0, 0, 0, 0, 0}, nullptr, nullptr, kFeBadParams},
        {"density 1", {0, 0, 220, 0, 0, 0, 0, 1, 0}, nullptr, nullptr, kFeBadParams},
        {"flag 2", {0, 0, 220, 0, 0, 0, 0, 0, 2}, nullptr, nullptr, kFeBadParams},
        {"ctcn limit pair {74, -75}", kNeutral,
         nullptr, [](std::vector<uint8_t>& b) { HtWriteLe16(&b[test::TagOffset(b, "ctcn") + 16], 74); },
         kFeBadTagData},
        {"ctcn kind 3", kNeutral, nullptr, [](std::vector<uint8_t>& b) { b[test::TagOffset(b, "ctcn") + 6] = 3; },
         kFeBadTagData},
        {"abwp scale index 4", kNeutral,
         nullptr, [](std::vector<uint8_t>& b) { b[test::TagOffset(b, "abwp") + 12] = 4; }, kFeBadTagData},
        {"abwp gamma 0", kNeutral,
         nullptr, [](std::vector<uint8_t>& b) { HtWriteLe16(&b[test::TagOffset(b, "abwp") + 9], 0); },
         kFeBadTagData},
        {"abwp of eleven channels", kNeutral,
         nullptr, [](std::vector<uint8_t>& b) { b[test::TagOffset(b, "abwp") + 5] = 11; }, kFeBadTagData},
        {"abwp rows 257", kNeutral,
         nullptr, [](std::vector<uint8_t>& b) { HtWriteLe16(&b[test::TagOffset(b, "abwp") + 7], 257); },
         kFeBadTagData},
        {"cut short", kNeutral, nullptr, [](std::vector<uint8_t>& b) { b.resize(b.size() - 1); },
         kFeBadTagData},
        {"5100 without id 20", kNeutral,
         [](InkTableSource& s) {
             s.version = 5100;
             s.inkdCodes = {{19, 200}};
         },
         nullptr, kFeBadTagData},
        {"no id 5 in the table", kNeutral,
         [](InkTableSource& s) {
             // Replacing id 5 would leave tone-shift data for an id that is gone, so that record
             // is dropped too and the missing id is what gets refused.
             s.codes[3] = 6;
             s.balances.clear();
             s.balanceType = -1;
         }, nullptr,
         kFeBadTagData},
        {"tone shift without a ctcn record", {20, 0, 220, 0, 0, 0, 0, 0, 0},
         [](InkTableSource& s) { s.balanceType = -1; }, nullptr, kFeBadTagData},
        {"tone shift of step type 0", {20, 0, 220, 0, 0, 0, 0, 0, 0},
         [](InkTableSource& s) { s.balanceType = 0; }, nullptr, kFeBadTagData},
        {"a negative multiplier", {0, 70, 220, 0, 0, 0, 0, 0, 0},
         [](InkTableSource& s) {
             // The point (0, 70) is nearer the centre than the refused (60, 50), which lies at
             // about 78.1, and it passes the point check. The refusal comes later, from curves low
             // enough to turn a multiplier negative.
             for (auto& b : s.balances) b.curve = {-150, -150, 0, -150, -150, -150};
         }, nullptr,
         kFeMissing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        InkTableSource source = test::RampInkTable();
        if (c.source) c.source(source);
        std::vector<uint8_t> block = test::InkTableBlock(source);
        if (c.block) c.block(block);
        InkTable table;
        int32_t status = InkTableRead(&table, block.data(), block.size());
        // Reshaping runs only on a table the reader accepted, so a refusal by the reader keeps its
        // own status.
        if (status == kFeOk) status = InkTableReshape(&table, c.adjust, -1);
        EXPECT_EQ(status, c.status);
    }
}

}  // namespace
}  // namespace familye
