// The band entry, the block conversion and the drivers, and family D's dispatch through the engine's
// top layer.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "engine/engine_top.h"
#include "engine/ht1_line_stage.h"
#include "engine/ht_workers.h"
#include "engine/mem.h"
#include "engine/status.h"
#include "fd_blocks.h"
#include "fd_engine/ht1_object.h"

namespace familyd {
namespace {

// These tests drive the method-1 halftone object at three depths: its line-stage helpers, its band
// call, and the engine's top layer. An object is created over a colour table, takes a screen block
// and then a phase block, gets its ink tables, and can then screen bands of one or two lines into
// packed dot planes. The expected dot counts follow from the synthetic table and from eight evenly
// spaced thresholds per sub-cell. Noise carries over from band to band, so tests that compare two
// outputs reseed or reset the page first. The table must outlive the object, and each fixture ends
// by checking that no engine block is still live.
constexpr int32_t kWidth = 64;

// A method-1 object set up with the test screen and phases and its ink tables; null on a failure.
Ht1Object* Made(const CmTable* table, const HalftoneParam& param) {
    // The null second entry gives the object a single table, which is what lets the selector test
    // below expect equal output for different selectors.
    const CmTable* tables[2] = {table, nullptr};
    Ht1Object* object = nullptr;
    int32_t next = 0;
    if (Ht1Create(&param, tables, &next, &object) != kHtOk) return nullptr;
    for (const auto& block : {test::ScreenBlock(8, 2, 100, 500), test::PhaseBlock(8)}) {
        // A refused block leaves next at 0 instead of -1, so a failure on the last block is caught
        // by the check after the loop.
        if (Ht1SetResourceStep(object, block.data(), block.size(), &next) != kHtOk) next = 0;
    }
    // A next of -1 means that the object asks for no further resource. Ink tables are made only
    // after that, because || skips the second call when a resource is still outstanding. On either
    // failure the half-built object is deleted here, so the caller has nothing to release.
    if (next != -1 || Ht1MakeInkTableSet(object, 0, 0) != kHtOk) {
        Ht1Delete(object);
        return nullptr;
    }
    return object;
}

// A four-ink method-1 object, built and given its ink tables, for colour input (layout 1) or ink
// input (layout 4).
class BandTest : public ::testing::Test {
protected:
    // The object is made from a raw pointer into table_, so a test that calls Build again must
    // delete the earlier object first. One-bit output gets a table with one dot amount, other
    // depths get three. A failed ASSERT here returns from Build alone and leaves object_ null.
    void Build(int32_t layout, int32_t bits = 2, int32_t stepMode = 0) {
        MemInit();
        table_ = test::MakeTable(4, 1, bits == 1 ? 1 : 3);
        param_ = test::MakeParam(1, layout, bits, kWidth, stepMode);
        object_ = Made(table_.table.get(), param_);
        ASSERT_NE(object_, nullptr);
    }
    void TearDown() override {
        // A test that deletes its object itself sets object_ to null, which skips this second
        // delete.
        if (object_) {
            EXPECT_EQ(Ht1Delete(object_), kHtOk);
        }
        EXPECT_EQ(MemLiveCount(), 0);
    }
    // One band of two lines of `pixels` colour bytes, into four planes of kWidth / 4 bytes.
    int32_t Band(const std::vector<uint8_t>& line1, const std::vector<uint8_t>& line2, int32_t count) {
        // Entries 2 and 3 are the selector lines for choosing between two tables; they may be null
        // here because the object has one table.
        const uint8_t* input[4] = {line1.data(), line2.data(), nullptr, nullptr};
        uint8_t* output[2] = {out_[0].data(), out_[1].data()};
        return Ht1HalftoneBand(object_, HalftoneBand{input, output, kWidth / 4, 0, count, 0, 2, 0, 0, 0});
    }

    test::Table table_;
    HalftoneParam param_{};
    Ht1Object* object_ = nullptr;
    // The fill 0xEE is a marker for bytes the band call did not write. As two-bit codes it reads
    // 3, 2, 3, 2, which also stands out from the small dots (code 1) these tables print.
    std::vector<uint8_t> out_[2] = {std::vector<uint8_t>(4 * kWidth / 4, 0xEE),
                                    std::vector<uint8_t>(4 * kWidth / 4, 0xEE)};
};

TEST_F(BandTest, WidthFourGivesTwoStepsAndTwoEdgeBits) {
    Build(1);
    std::vector<uint8_t> line(3 * kWidth, 0);
    // Odd pixels are 255 and even ones 0, so the neighbours in each 2 x 2 block differ by 255, far
    // over the edge limit of 25.
    for (int32_t x = 1; x < kWidth; x += 2) line[3 * x] = 255;  // every block an edge
    Ht1State& s = *object_->state;
    // Four pixels make two steps, indices 0 and 1. The marker at index 2 shows whether the
    // conversion writes one step too many.
    s.lines[1][2] = 0xDEADBEEF;
    ASSERT_EQ(Band(line, line, 4), kHtOk);
    EXPECT_EQ(s.lines[0][0], 3u);
    EXPECT_EQ(s.lines[1][2], 0xDEADBEEFu);
}

TEST_F(BandTest, FlatAreaGivesSmoothBlocksOnly) {
    Build(1);
    const std::vector<uint8_t> line(3 * kWidth, 100);
    ASSERT_EQ(Band(line, line, kWidth), kHtOk);
    const Ht1State& s = *object_->state;
    EXPECT_EQ(s.lines[0][0], 0u);
    for (int32_t p = 1; p <= 4; ++p) {
        // The 64 pixels give 32 steps for each of the four inks. A value below 256 has nothing set
        // above its low byte, which is how a smooth block is told from an edge block here.
        for (int32_t step = 0; step < kWidth / 2; ++step) EXPECT_LT(s.lines[p][step], 256u) << p << " " << step;
    }
}

TEST_F(BandTest, SelectorsDoNotMatterWithOneTable) {
    Build(1);
    std::vector<uint8_t> line(3 * kWidth);
    // The product wraps at 256. The same channel of neighbouring pixels differs by 3 x 37 = 111
    // or, after a wrap, by 145, so the line is full of edges rather than flat.
    for (size_t i = 0; i < line.size(); ++i) line[i] = static_cast<uint8_t>(i * 37);
    const std::vector<uint8_t> grid1(kWidth, 85), grid2(kWidth, 0);
    uint8_t* output[2] = {out_[0].data(), out_[1].data()};
    std::vector<uint8_t> results[2];
    int32_t i = 0;
    for (const auto* selector : {&grid1, &grid2}) {
        // Both runs must draw the same noise; without the reseed the second would continue the
        // first one's sequence, and the outputs could differ for a reason unrelated to the
        // selectors.
        Ht1SeedRandom(object_->state);
        const uint8_t* input[4] = {line.data(), line.data(), selector->data(), selector->data()};
        ASSERT_EQ(Ht1HalftoneBand(object_, HalftoneBand{input, output, kWidth / 4, 0, kWidth, 0, 2, 0, 0, 0}), kHtOk);
        results[i] = out_[0];
        results[i].insert(results[i].end(), out_[1].begin(), out_[1].end());
        ++i;
    }
    EXPECT_EQ(results[0], results[1]);
}

TEST_F(BandTest, RejectedBandLeavesTheOutput) {
    Build(1);
    const std::vector<uint8_t> line(3 * kWidth, 100);
    const uint8_t* input[4] = {line.data(), line.data(), nullptr, nullptr};
    uint8_t* output[2] = {out_[0].data(), out_[1].data()};
    struct Case {
        const char* name;
        int32_t bitOffset, count, start, lines;
    };
    // Each case breaks one rule and keeps the others: 6 pixels is not a multiple of 4, 68 pixels
    // exceed the line capacity of 64, and a band holds at most two lines. The output must still be
    // all 0xEE afterwards, so the arguments have to be checked before anything is written.
    const Case cases[] = {{"bit offset at two bits", 4, 8, 0, 2},
                          {"width not a multiple of 4", 0, 6, 0, 2},
                          {"past the line", 0, kWidth + 4, 0, 2},
                          {"three lines", 0, 8, 0, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Ht1HalftoneBand(object_, HalftoneBand{input, output, kWidth / 4, c.bitOffset, c.count, c.start,
                                                        c.lines, 0, 0, 0}),
                  kHtBadArgument);
    }
    EXPECT_EQ(out_[0], std::vector<uint8_t>(out_[0].size(), 0xEE));
}

// Ink input at a flat level prints small dots in the proportion the level table asks: level 128
// asks 128 x 16 = 2048 of 4080, which passes four of each sub-cell's eight thresholds (100, 600, ...).
TEST_F(BandTest, FlatInkPatchFollowsTheLevelTable) {
    for (int32_t mode : {0, 1, 3, 1027, 2051, -1}) {
        SCOPED_TRACE(mode);
        Build(4, 2, mode);
        const std::vector<uint8_t> line(4 * 2 * kWidth, 128);
        ASSERT_EQ(Band(line, line, kWidth), kHtOk);
        for (int32_t plane = 0; plane < 4; ++plane) {
            int32_t dots = 0;
            for (int32_t lineIndex = 0; lineIndex < 2; ++lineIndex) {
                for (int32_t i = 0; i < kWidth / 4; ++i) {
                    // The planes of one output line lie one after the other, 16 bytes each, so
                    // byte 3 of plane 2 is at 2 x 16 + 3 = 35.
                    const uint8_t byte = out_[lineIndex][plane * kWidth / 4 + i];
                    for (int32_t p = 0; p < 4; ++p) {
                        // The leftmost pixel sits in the top two bits: byte 0x44 gives the codes
                        // 1, 0, 1, 0. Codes above 1 would be larger dots, for which the table asks
                        // nothing.
                        const int32_t code = byte >> (6 - 2 * p) & 3;
                        EXPECT_LE(code, 1);
                        dots += code;
                    }
                }
            }
            EXPECT_EQ(dots, kWidth) << plane;  // half of the 2 x kWidth pixels
        }
        // The next round's Build replaces both table_ and object_, so this object has to go first
        // or its blocks would stay live until the count in TearDown.
        EXPECT_EQ(Ht1Delete(object_), kHtOk);
        object_ = nullptr;
    }
}

// Counts the dot codes of one plane's two lines (two bits a pixel, or one bit with oneBit).
std::array<int32_t, 4> Codes(const std::vector<uint8_t> out[2], int32_t plane, int32_t planeBytes, bool oneBit = false) {
    // Pixels are taken from the low bits upwards, the reverse of their order on the line, which
    // makes no difference to a count. The four entries add up to the pixels of both lines, 2 x 64
    // = 128 for a band of kWidth.
    std::array<int32_t, 4> counts{};
    for (int32_t l = 0; l < 2; ++l) {
        for (int32_t i = 0; i < planeBytes; ++i) {
            const uint8_t byte = out[l][plane * planeBytes + i];
            if (oneBit) {
                for (int32_t b = 0; b < 8; ++b) ++counts[byte >> b & 1];
            } else {
                for (int32_t p = 0; p < 4; ++p) ++counts[byte >> (2 * p) & 3];
            }
        }
    }
    return counts;
}

TEST_F(BandTest, OneBitBandPrintsItsShare) {
    Build(4, 1);
    const std::vector<uint8_t> line(4 * kWidth, 128);
    const uint8_t* input[4] = {line.data(), line.data(), nullptr, nullptr};
    uint8_t* output[2] = {out_[0].data(), out_[1].data()};
    // The call is spelled out because Band fixes the plane pitch at kWidth / 4, while one bit a
    // pixel needs kWidth / 8 = 8 bytes. Level 128 again passes four of eight thresholds, so 64 of
    // the 128 pixels print.
    ASSERT_EQ(Ht1HalftoneBand(object_, HalftoneBand{input, output, kWidth / 8, 0, kWidth, 0, 2, 0, 0, 0}), kHtOk);
    for (int32_t plane = 0; plane < 4; ++plane) EXPECT_EQ(Codes(out_, plane, kWidth / 8, true)[1], kWidth) << plane;
}

// One ink: grey input through the level bytes of the grid diagonal, written to plane 3 (the line itself).
TEST(OneInkBand, GreyInputReachesTheLine) {
    MemInit();
    auto table = test::MakeTable(4, 0, 3, 0);
    // The grid has eight nodes of four channel bytes, so byte 28 is channel 0 of the last node,
    // where all three inputs are 255.
    table.grid[7 * 4] = 255;  // ink 0 rises from 0 at white to 255 at the full corner
    Ht1Object* object = Made(table.table.get(), test::MakeParam(0, 0, 2, kWidth));
    ASSERT_NE(object, nullptr);
    std::vector<uint8_t> out[2] = {std::vector<uint8_t>(kWidth / 4), std::vector<uint8_t>(kWidth / 4)};
    uint8_t* output[2] = {out[0].data(), out[1].data()};
    for (const uint8_t grey : {uint8_t{0}, uint8_t{255}}) {
        const std::vector<uint8_t> line(kWidth, grey);
        const uint8_t* input[4] = {line.data(), line.data(), nullptr, nullptr};
        ASSERT_EQ(Ht1HalftoneBand(object, HalftoneBand{input, output, kWidth / 4, 0, kWidth, 0, 2, 0, 0, 0}), kHtOk);
        // Grey 0 gives level 0 and leaves all 128 pixels blank. Grey 255 gives 255 x 16 = 4080,
        // above the highest threshold of 3600, so no pixel stays blank.
        EXPECT_EQ(Codes(out, 0, kWidth / 4)[0], grey == 0 ? 2 * kWidth : 0) << int{grey};
    }
    EXPECT_EQ(Ht1Delete(object), kHtOk);
    EXPECT_EQ(MemLiveCount(), 0);
}

// Code 34 with ink set 11: cyan and magenta carry five dot levels over two planes each.
test::Table PairTable() {
    auto table = test::MakeTable(4, 11, 3);
    CmLevelTable& levels = table.table->levelTable;
    levels.tableCount = 2;
    // The copy brings over the full-scale value 4080; the amounts are then rewritten for five
    // columns.
    levels.tables[1] = levels.tables[0];
    levels.tables[1].amountCount = 5;
    for (int32_t v = 0; v < 256; ++v) {
        for (int32_t j = 0; j < 5; ++j) levels.tables[1].amounts[v][j] = j == 4 ? v * 16 : 0;  // largest level only
    }
    for (int32_t i = 0; i < levels.entryCount; ++i) {
        const int32_t ink = levels.entries[i].inkCode;
        // Ink codes 1 and 2 take the five-amount table and the remaining inks stay on table 0, so
        // one band mixes both kinds of ink.
        levels.entries[i].tableNumber = ink == 1 || ink == 2 ? 1 : 0;
    }
    return table;
}

TEST(PairBand, FiveLevelInksFillTheirSecondPlanes) {
    MemInit();
    auto table = PairTable();
    Ht1Object* object = Made(table.table.get(), test::MakeParam(11, 4, 34, kWidth));
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->state->screen.screens[1].kind, 1);
    const int32_t planeBytes = kWidth / 4;
    // Six planes per line: four first planes, then a second plane for each of the two five-level
    // inks.
    std::vector<uint8_t> out[2] = {std::vector<uint8_t>(6 * planeBytes), std::vector<uint8_t>(6 * planeBytes)};
    uint8_t* output[2] = {out[0].data(), out[1].data()};
    const std::vector<uint8_t> line(4 * kWidth, 255);
    const uint8_t* input[4] = {line.data(), line.data(), nullptr, nullptr};
    ASSERT_EQ(Ht1HalftoneBand(object, HalftoneBand{input, output, planeBytes, 0, kWidth, 0, 2, 0, 0, 0}), kHtOk);
    // Full cyan and magenta: every pixel takes the largest level, its second code (2) on the first
    // plane and its first code (3) on the second; black and yellow print on planes 2 and 3 only.
    for (int32_t plane : {0, 1}) EXPECT_EQ(Codes(out, plane, planeBytes)[2], 2 * kWidth) << plane;
    for (int32_t plane : {4, 5}) EXPECT_EQ(Codes(out, plane, planeBytes)[3], 2 * kWidth) << plane;
    EXPECT_EQ(Codes(out, 3, planeBytes)[1], 2 * kWidth);
    EXPECT_EQ(Ht1Delete(object), kHtOk);
    EXPECT_EQ(MemLiveCount(), 0);
}

TEST(LineStage, EdgeThresholdAndInkTable) {
    const int32_t a[3] = {100, 100, 100};
    const int32_t b25[3] = {125, 125, 125};
    const int32_t b26[3] = {126, 100, 100};
    // A difference of exactly 25 is still smooth; the next case shows that 26 in a single channel
    // is enough to make an edge.
    EXPECT_FALSE(Ht1IsEdgeBlock(a, b25, b25, a, 3));  // |B - A| = 25, |B - C| = 0, |A - D| = 0
    EXPECT_TRUE(Ht1IsEdgeBlock(a, b26, b26, a, 3));
    for (uint32_t noise : {0u, 1u, 128u, 255u}) {
        EXPECT_EQ(Ht1InkTableLevel(65280, noise), 255);
        EXPECT_EQ(Ht1InkTableLevel(70000, noise), 255);
    }
    // The level is the high byte after the noise is added: 0x1280 + 0x7F = 0x12FF stays at 0x12,
    // and one more carries to 0x1300. Inputs from 0xFF00 up are held at 255, as 70000 would
    // otherwise give 273.
    EXPECT_EQ(Ht1InkTableLevel(0x1280, 0x7F), 0x12);
    EXPECT_EQ(Ht1InkTableLevel(0x1280, 0x80), 0x13);
}

// Through the library and the top layer, as the plug-in installs the family.
class EngineBandTest : public ::testing::Test {
protected:
    void SetUp() override { Open(4); }
    void Open(int32_t layout, bool blackCorner = false) {
        // SetUp has already opened layout 4, so a test that opens again must first release that
        // object, while the table it was made from still exists. The pointer is cleared at once so
        // that a failed ASSERT below cannot lead TearDown to delete it twice.
        if (context_.halftone) HalftoneDelete(context_.halftone);
        context_.halftone = nullptr;
        InstallFamilyDEngine();
        MemInit();
        table_ = test::MakeTable(4, 1, 3, blackCorner ? 0 : 128);
        // Input 0, 0, 0 lands on node 0: every ink full there, none elsewhere.
        if (blackCorner) std::fill(table_.grid.begin(), table_.grid.begin() + 4, 255);
        param_ = test::MakeParam(1, layout, 2, kWidth);
        output_ = CmOutput{kCmEngineLookupTable, table_.table.get()};
        CmOutput* outputs[2] = {&output_, nullptr};
        int32_t next = 0;
        ASSERT_EQ(HalftoneNew(&param_, outputs, 0, &next, &context_.halftone), kHtOk);
        for (const auto& block : {test::ScreenBlock(8, 2, 100, 500), test::PhaseBlock(8)}) {
            ASSERT_EQ(HalftoneSetResource(context_.halftone, block.data(), block.size(), &next), kHtOk);
        }
        ASSERT_EQ(HalftoneFinalize(context_.halftone, 0, 0), kHtOk);
    }
    void TearDown() override {
        EXPECT_EQ(HalftoneDelete(context_.halftone), kHtOk);
        EXPECT_EQ(MemLiveCount(), 0);
    }
    // Screens eight rows as four bands of two lines and returns their bytes in order. The input
    // shifts with the row, and the row is passed on to the engine, so bands differ in both content
    // and screen position.
    std::vector<uint8_t> Page() {
        std::vector<uint8_t> page;
        std::vector<uint8_t> line(4 * kWidth);
        std::vector<uint8_t> out(2 * 4 * kWidth / 4);
        for (int32_t row = 0; row < 8; row += 2) {
            for (size_t i = 0; i < line.size(); ++i) line[i] = static_cast<uint8_t>(i * 7 + row * 31);
            const uint8_t* input[2] = {line.data(), line.data()};
            uint8_t* output[2] = {out.data(), out.data() + 4 * kWidth / 4};
            EXPECT_EQ(EngineBand(&context_, input, output, kWidth / 4, 0, kWidth, 0, 2, row, 0, 0), kHtOk);
            page.insert(page.end(), out.begin(), out.end());
        }
        return page;
    }

    test::Table table_;
    HalftoneParam param_{};
    CmOutput output_{};
    EngineContext context_{};
};

TEST_F(EngineBandTest, ResetPageRepeatsThePage) {
    const auto first = Page();
    // The first page has advanced the noise; the reset has to take it back to the start for the
    // same input to print the same bytes.
    ASSERT_EQ(EngineResetPage(&context_), kHtOk);
    EXPECT_EQ(Page(), first);
}

// Colour input reaches the block conversion: black input prints on every plane, white on none.
TEST_F(EngineBandTest, ColourInputGivesDots) {
    Open(1, true);
    const int32_t planeBytes = kWidth / 4;
    std::vector<uint8_t> out[2] = {std::vector<uint8_t>(4 * planeBytes), std::vector<uint8_t>(4 * planeBytes)};
    uint8_t* output[2] = {out[0].data(), out[1].data()};
    for (const uint8_t rgb : {uint8_t{0}, uint8_t{255}}) {
        const std::vector<uint8_t> line(3 * kWidth, rgb);
        const uint8_t* input[2] = {line.data(), line.data()};
        ASSERT_EQ(EngineBand(&context_, input, output, planeBytes, 0, kWidth, 0, 2, 0, 0, 0), kHtOk);
        for (int32_t plane = 0; plane < 4; ++plane)
            EXPECT_EQ(Codes(out, plane, planeBytes)[0], rgb == 0 ? 0 : 2 * kWidth) << plane << " " << int{rgb};
    }
}

TEST_F(EngineBandTest, NoHalftoneObjectTouchesNoOutput) {
    EngineContext empty{};
    std::vector<uint8_t> line(4 * kWidth, 9), out(kWidth, 0xEE);
    const uint8_t* input[2] = {line.data(), line.data()};
    uint8_t* output[2] = {out.data(), out.data()};
    EXPECT_EQ(EngineBand(&empty, input, output, kWidth / 4, 0, kWidth, 0, 2, 0, 0, 0), kHtBadArgument);
    EXPECT_EQ(EngineResetPage(&empty), kHtBadArgument);
    EXPECT_EQ(out, std::vector<uint8_t>(kWidth, 0xEE));
}

// Wide bands of ink input are prepared and screened in runs of steps on the workers: every output
// form, step mode, line count and bit offset gives the bytes of the whole band on the caller's thread.
class WideInkBand : public ::testing::Test {
protected:
    // The pitch is that of two-bit output, four pixels a byte. One-bit bands use the same pitch
    // and fill about half of it.
    static constexpr int32_t kWide = 4096, kPitch = kWide / 4;

    void SetUp() override {
        for (int32_t l = 0; l < 2; ++l) {
            lines_[l].resize(static_cast<size_t>(8) * kWide + 64);
            for (size_t i = 0; i < lines_[l].size(); ++i)
                lines_[l][i] = static_cast<uint8_t>(i * 37 + i / 8 * 11 + l * 101);
        }
    }

    void ExpectEveryPoolPrintsTheWholeBand(const CmTable* table, const HalftoneParam& param,
                                           std::initializer_list<int32_t> bitOffsets) {
        MemInit();
        Ht1Object* object = Made(table, param);
        ASSERT_NE(object, nullptr);
        // The object comes with a pool of its own. It is freed here because the pointer is about
        // to be replaced by pools that belong to the fixture.
        delete object->workers;
        for (const int32_t lineCount : {1, 2}) {
            for (const int32_t bitOffset : bitOffsets) {
                SCOPED_TRACE(testing::Message() << "bits " << param.outputBits << " mode " << param.replicationMode
                                                << " lines " << lineCount << " bit offset " << bitOffset);
                std::vector<uint8_t> whole;
                // The null pool runs first, on the caller's thread, and its bytes become the
                // reference for three and eight workers.
                for (HtWorkerPool* workers : {static_cast<HtWorkerPool*>(nullptr), &three_, &eight_}) {
                    object->workers = workers;
                    Ht1SeedRandom(object->state);
                    // Six planes cover the paired form. With four-ink output the last two stay
                    // 0xEE, so a worker writing outside its planes would show up in the
                    // comparison.
                    std::vector<uint8_t> out[2] = {std::vector<uint8_t>(6 * kPitch, 0xEE),
                                                   std::vector<uint8_t>(6 * kPitch, 0xEE)};
                    const uint8_t* input[4] = {lines_[0].data(), lines_[1].data(), nullptr, nullptr};
                    uint8_t* output[2] = {out[0].data(), out[1].data()};
                    ASSERT_EQ(Ht1HalftoneBand(object, HalftoneBand{input, output, kPitch, bitOffset, kWide - 64, 0,
                                                                   lineCount, 0, 0, 0}),
                              kHtOk);
                    out[0].insert(out[0].end(), out[1].begin(), out[1].end());
                    if (!workers) {
                        whole = out[0];
                    } else {
                        EXPECT_EQ(out[0], whole) << workers->workers() << " workers";
                    }
                }
            }
        }
        // Ht1Delete must not find a fixture pool here, since three_ and eight_ are members and not
        // heap objects.
        object->workers = nullptr;
        EXPECT_EQ(Ht1Delete(object), kHtOk);
        EXPECT_EQ(MemLiveCount(), 0);
    }

    HtWorkerPool three_{3}, eight_{8};
    std::vector<uint8_t> lines_[2];
};

TEST_F(WideInkBand, RunsOnWorkersPrintTheWholeBand) {
    for (const int32_t bits : {1, 2}) {
        const test::Table table = test::MakeTable(4, 1, bits == 1 ? 1 : 3);
        for (const int32_t mode : {0, 1, 7, -1}) {
            // Bit offset 4 is tried at one bit a pixel only, because a two-bit band refuses it.
            ExpectEveryPoolPrintsTheWholeBand(table.table.get(), test::MakeParam(1, 4, bits, kWide, mode),
                                              bits == 1 ? std::initializer_list<int32_t>{0, 4}
                                                        : std::initializer_list<int32_t>{0});
        }
    }
    const test::Table pair = PairTable();
    ExpectEveryPoolPrintsTheWholeBand(pair.table.get(), test::MakeParam(11, 4, 34, kWide), {0});
}
}  // namespace
}  // namespace familyd
