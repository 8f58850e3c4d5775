// The dot-pattern screen: slots, level-table checks, resource readers, pattern building and the
// plane packers.

#include <gtest/gtest.h>

#include <vector>

#include "engine/mem.h"
#include "engine/status.h"
#include "fd_blocks.h"
#include "fd_engine/screen.h"

namespace familyd {
namespace {

TEST(Screen, InkSlotMap) {
    const int32_t expected[16] = {0, 1, 2, 3, 4, 5, 6, 6, 4, 5, 6, 7, 0, 7, 5, -1};
    for (int32_t id = 0; id < 16; ++id) EXPECT_EQ(Ht1InkSlot(id), expected[id]) << id;
    EXPECT_EQ(Ht1InkSlot(-1), -1);
}

TEST(Screen, LevelTableChecks) {
    struct Case {
        const char* name;
        int32_t tables, inkSet, bits, dots, total;
        int32_t status;
    };
    const Case cases[] = {
        {"eight tables", 8, 1, 2, 3, 4080, kHtOk},
        {"nine tables overflow the eight screens", 9, 1, 2, 3, 4080, kHtBadArgument},
        {"total", 1, 1, 2, 3, 4000, kHtBadData},
        {"one bit needs one dot size", 1, 1, 1, 3, 4080, kHtBadData},
        {"two bits need three", 1, 1, 2, 1, 65280, kHtBadData},
        {"code 34 has no rule", 1, 11, 34, 5, 65535, kHtBadData},  // type 11 asks 3 for inks 0 and 3
        {"type 13 is unknown here", 1, 13, 2, 3, 4080, kHtBadData},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto t = test::MakeTable(c.inkSet == 13 ? 6 : 4, c.inkSet, c.dots);
        CmLevelTable& record = t.table->levelTable;
        record.tableCount = c.tables;
        for (int32_t i = 0; i < c.tables; ++i) {
            record.tables[i] = record.tables[0];
            record.tables[i].maxLevel = c.total;
        }
        EXPECT_EQ(Ht1CheckLevelTables(record, c.inkSet, c.bits), c.status);
    }
    // An entry naming a table past the count; a missing ink.
    auto t = test::MakeTable(4, 1, 3);
    t.table->levelTable.entries[2].tableNumber = 1;
    EXPECT_EQ(Ht1CheckLevelTables(t.table->levelTable, 1, 2), kHtBadArgument);
    t.table->levelTable.entries[2].tableNumber = 0;
    t.table->levelTable.entries[2].inkCode = 7;
    EXPECT_EQ(Ht1CheckLevelTables(t.table->levelTable, 1, 2), kHtBadData);
}

TEST(Screen, ResourceReadersRefuseBadBlocks) {
    MemInit();
    auto patch = [](std::vector<uint8_t> block, size_t at, uint8_t value) {
        block[at] = value;
        return block;
    };
    const auto good = test::ScreenBlock(8, 2, 100, 500);
    const auto v2 = test::ScreenBlockV2(8, 2, 4080, 0, 4, 100, 500);
    struct Case {
        const char* name;
        std::vector<uint8_t> block;
        int32_t status;
    };
    const Case cases[] = {
        {"version 1", good, kHtOk},
        {"version 2", v2, kHtOk},
        {"signature", patch(good, 4, 0), kHtBadData},
        {"version 3", patch(good, 8, 3), kHtBadData},
        {"N is not g x h", patch(good, 12, 6), kHtBadData},
        {"S is not W x H / N", patch(good, 24, 3), kHtBadData},
        {"thresholds past the end", std::vector<uint8_t>(good.begin(), good.end() - 1), kHtBadData},
        {"version 2 size", patch(v2, 0, 0), kHtBadData},
        {"both shifts", patch(v2, 52, 4), kHtBadData},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Screen screen{};
        HtBuffer buffer{};
        EXPECT_EQ(ReadScreenResource(&screen, &buffer, c.block.data(), c.block.size()), c.status);
        HtFreeHandle(buffer.handle);
    }
    Screen screen{};
    HtBuffer buffers[3]{};
    ASSERT_EQ(ReadScreenResource(&screen, &buffers[0], good.data(), good.size()), kHtOk);
    EXPECT_EQ(screen.codeWidth, 3);
    EXPECT_EQ(screen.subsPerRow, 2);
    const auto phases = test::PhaseBlock(8);
    EXPECT_EQ(ReadPhaseResource(&screen, &buffers[1], phases.data(), phases.size() - 1), kHtBadData);
    EXPECT_EQ(ReadPhaseResource(&screen, &buffers[1], phases.data(), phases.size()), kHtOk);
    auto order = test::DotOrderBlock(2, {1, 0, 0, 0, 0, 0, 0, 2});
    EXPECT_EQ(ReadDotOrderResource(&screen, &buffers[2], order.data(), order.size()), kHtOk);
    EXPECT_EQ(screen.extraSum, 3);
    EXPECT_EQ(screen.dotOrder[0], 0xFAC688u);
    order[80] = 4;  // the stored sum disagrees with the steps
    Screen again = screen;
    EXPECT_EQ(ReadDotOrderResource(&again, &buffers[2], order.data(), order.size()), kHtBadData);
    for (HtBuffer& b : buffers) HtFreeHandle(b.handle);
    EXPECT_EQ(MemLiveCount(), 0);
}

// Level records where dot j covers share[j] x v x 16, made cumulative as the copy does.
std::vector<std::array<int32_t, 8>> Levels(const std::vector<int32_t>& share, int32_t scale = 16) {
    std::vector<std::array<int32_t, 8>> levels(256);
    for (int32_t v = 0; v < 256; ++v) {
        levels[v] = {};
        for (size_t j = 0; j < share.size(); ++j) levels[v][j] = share[j] * v * scale;
        for (int32_t j = static_cast<int32_t>(share.size()) - 2; j >= 0; --j) levels[v][j] += levels[v][j + 1];
    }
    return levels;
}

SubcellInput Input(int32_t kind, const std::vector<std::array<int32_t, 8>>& levels, const int32_t* thresholds) {
    static const int32_t kNoExtra[16] = {};
    uint32_t identity = 0;
    for (uint32_t p = 0; p < 8; ++p) identity |= p << (3 * p);
    return SubcellInput{kind, identity, nullptr, kNoExtra,
                        reinterpret_cast<const int32_t(*)[8]>(levels.data()), thresholds, 8, 255, 4080};
}

TEST(Screen, SubcellPatterns) {
    const int32_t thresholds[8] = {4000, 4010, 4020, 4030, 4040, 4050, 4060, 4070};
    SubcellPatterns out{};
    // Amounts that never pass the smallest threshold: one pattern, no dots.
    const auto faint = Levels({1}, 8);
    ASSERT_EQ(Ht1BuildSubcellPatterns(Input(2, faint, thresholds), &out), kHtOk);
    EXPECT_EQ(out.count, 1);
    EXPECT_EQ(out.patterns[0], 0u);

    // Three sizes over evenly spread thresholds: every pattern differs, at most 25 of them.
    const int32_t spread[8] = {255, 765, 1275, 1785, 2295, 2805, 3315, 3825};
    const auto three = Levels({1, 1, 1}, 6);
    ASSERT_EQ(Ht1BuildSubcellPatterns(Input(0, three, spread), &out), kHtOk);
    EXPECT_GT(out.count, 8);
    EXPECT_LE(out.count, 25);
    for (int32_t k = 1; k < out.count; ++k) EXPECT_NE(out.patterns[k], out.patterns[k - 1]);
    // The last pattern: every position has a dot, the lowest ranks the largest.
    const uint32_t last = out.patterns[out.count - 1];
    EXPECT_EQ(last >> 14, 3u);  // position 0, rank 0
    EXPECT_NE(last & 3u, 0u);   // position 7
    for (int32_t k = 0; k + 2 < out.count; ++k) EXPECT_LT(out.lastLevel[k], out.lastLevel[k + 1]);

    // One dot size at one bit: position p is bit 7 - p, filled in rank order.
    const auto one = Levels({1});
    ASSERT_EQ(Ht1BuildSubcellPatterns(Input(2, one, spread), &out), kHtOk);
    EXPECT_EQ(out.count, 9);
    EXPECT_EQ(out.patterns[1], 0x80u);
    EXPECT_EQ(out.patterns[8], 0xFFu);
    EXPECT_EQ(out.lastLevel[0], 255 / 16);  // level 16 x 16 = 256 passes 255 first
}

// A hand-made screen of W x 2 pixels with one pattern per sub-cell and level class.
struct PackScreen {
    Screen screen{};
    std::vector<uint8_t> map;
    std::vector<uint32_t> patterns;
    explicit PackScreen(int32_t width, std::vector<uint32_t> perSubcell) {
        screen.width = width, screen.height = 2, screen.subWidth = 4, screen.subHeight = 2;
        screen.pixelsPerSub = 8, screen.subcells = width / 4, screen.subsPerRow = width / 4;
        screen.screenCount = 1;
        map.assign(static_cast<size_t>(screen.subcells) * 256, 0);
        // Levels of 128 and above take pattern 1, the sub-cell's own.
        for (int32_t s = 0; s < screen.subcells; ++s)
            for (int32_t v = 128; v < 256; ++v) map[s * 256 + v] = 1;
        patterns.assign(static_cast<size_t>(screen.subcells) * 32, 0);
        for (int32_t s = 0; s < screen.subcells; ++s) patterns[s * 32 + 1] = perSubcell[s];
        screen.screens[0] = ScreenTable{0, 32, map.data(), patterns.data()};
    }
};

uint32_t kMasks[33];
const uint32_t* Masks() {
    for (int32_t j = 0; j < 32; ++j) kMasks[j] = 1u << j;
    kMasks[32] = 0;
    return kMasks;
}

TEST(Screen, PackersWrapTheCellRowAndKeepTheFirstRowOnOneLine) {
    // W = 8: two sub-cells a row; units 0, 1, 2, 3 use sub-cells 0, 1, 0, 1.
    const PackScreen pack(8, {0x1122, 0x3344});
    const std::vector<uint32_t> words(8, 200);
    const uint32_t bitmap[1] = {0};
    uint8_t first[4] = {}, second[4] = {};
    Ht1ScreenPlane2Bit(pack.screen, 16, 0, 0, words.data(), bitmap, Masks(), PackerLines{first, second}, InkScreen{});
    EXPECT_EQ((std::vector<uint8_t>(first, first + 4)), (std::vector<uint8_t>{0x11, 0x33, 0x11, 0x33}));
    EXPECT_EQ((std::vector<uint8_t>(second, second + 4)), (std::vector<uint8_t>{0x22, 0x44, 0x22, 0x44}));
    // One band line: both rows go to the same line and the first row stays.
    uint8_t line[4] = {};
    Ht1ScreenPlane2Bit(pack.screen, 16, 0, 0, words.data(), bitmap, Masks(), PackerLines{line, line}, InkScreen{});
    EXPECT_EQ((std::vector<uint8_t>(line, line + 4)), (std::vector<uint8_t>{0x11, 0x33, 0x11, 0x33}));
    // An x phase of 4 starts in the second sub-cell.
    Ht1ScreenPlane2Bit(pack.screen, 4, 0, 0, words.data(), bitmap, Masks(), PackerLines{first, second},
                       InkScreen{0, 4, 0});
    EXPECT_EQ(first[0], 0x33);
}

TEST(Screen, OneBitPackerNibblesAndBitOffset) {
    const PackScreen pack(8, {0xA5, 0x3C});
    const std::vector<uint32_t> words(4, 255);
    const uint32_t bitmap[1] = {0};
    uint8_t first[2] = {0xE0, 0xE0}, second[2] = {0xE0, 0xE0};
    // Offset 4: the first unit fills the low nibble of byte 0 and leaves its high nibble alone.
    Ht1ScreenPlane1Bit(pack.screen, 8, 0, 0, 4, words.data(), bitmap, Masks(), PackerLines{first, second}, InkScreen{});
    EXPECT_EQ(first[0], 0xEA);
    EXPECT_EQ(second[0], 0xE5);
    EXPECT_EQ(first[1], 0x30);
    EXPECT_EQ(second[1], 0xC0);
}

TEST(Screen, EdgeStepsTakeEachPixelsOwnLevel) {
    // Level 200 prints the sub-cell's pattern, level 0 nothing: an edge word 200, 0, 0, 200 keeps
    // positions 0 (A) and 5 (D) of the first step.
    const PackScreen pack(4, {0xFFFF});
    const uint32_t words[2] = {0xC80000C8u, 0};
    const uint32_t bitmap[1] = {1};
    uint8_t first[1] = {}, second[1] = {};
    Ht1ScreenPlane2Bit(pack.screen, 4, 0, 0, words, bitmap, Masks(), PackerLines{first, second}, InkScreen{});
    EXPECT_EQ(first[0], 0xC0);
    EXPECT_EQ(second[0], 0x30);
}

}  // namespace
}  // namespace familyd
