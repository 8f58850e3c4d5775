// The band entry, the block conversion and the drivers, and family D's dispatch through the engine's
// top layer.

#include <gtest/gtest.h>

#include <vector>

#include "engine/engine_top.h"
#include "engine/ht1_line_stage.h"
#include "engine/mem.h"
#include "engine/status.h"
#include "fd_blocks.h"
#include "fd_engine/ht1_object.h"

namespace familyd {
namespace {

constexpr int32_t kWidth = 64;

// A four-ink method-1 object, built and given its ink tables, for colour input (layout 1) or ink
// input (layout 4).
class BandTest : public ::testing::Test {
protected:
    void Build(int32_t layout, int32_t bits = 2, int32_t stepMode = 0) {
        MemInit();
        table_ = test::MakeTable(4, 1, bits == 1 ? 1 : 3);
        param_ = test::MakeParam(1, layout, bits, kWidth, stepMode);
        const CmTable* tables[2] = {table_.table.get(), nullptr};
        int32_t next = 0;
        ASSERT_EQ(Ht1Create(&param_, tables, &next, &object_), kHtOk);
        const auto screen = test::ScreenBlock(8, 2, 100, 500);
        const auto phases = test::PhaseBlock(8);
        ASSERT_EQ(Ht1SetResourceStep(object_, screen.data(), screen.size(), &next), kHtOk);
        ASSERT_EQ(Ht1SetResourceStep(object_, phases.data(), phases.size(), &next), kHtOk);
        ASSERT_EQ(next, -1);
        ASSERT_EQ(Ht1MakeInkTableSet(object_, 0, 0), kHtOk);
    }
    void TearDown() override {
        if (object_) {
            EXPECT_EQ(Ht1Delete(object_), kHtOk);
        }
        EXPECT_EQ(MemLiveCount(), 0);
    }
    // One band of two lines of `pixels` colour bytes, into four planes of kWidth / 4 bytes.
    int32_t Band(const std::vector<uint8_t>& line1, const std::vector<uint8_t>& line2, int32_t count) {
        const uint8_t* input[4] = {line1.data(), line2.data(), nullptr, nullptr};
        uint8_t* output[2] = {out_[0].data(), out_[1].data()};
        return Ht1HalftoneBand(object_, HalftoneBand{input, output, kWidth / 4, 0, count, 0, 2, 0, 0, 0});
    }

    test::Table table_;
    HalftoneParam param_{};
    Ht1Object* object_ = nullptr;
    std::vector<uint8_t> out_[2] = {std::vector<uint8_t>(4 * kWidth / 4, 0xEE),
                                    std::vector<uint8_t>(4 * kWidth / 4, 0xEE)};
};

TEST_F(BandTest, WidthFourGivesTwoStepsAndTwoEdgeBits) {
    Build(1);
    std::vector<uint8_t> line(3 * kWidth, 0);
    for (int32_t x = 1; x < kWidth; x += 2) line[3 * x] = 255;  // every block an edge
    Ht1State& s = *object_->state;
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
        for (int32_t step = 0; step < kWidth / 2; ++step) EXPECT_LT(s.lines[p][step], 256u) << p << " " << step;
    }
}

TEST_F(BandTest, SelectorsDoNotMatterWithOneTable) {
    Build(1);
    std::vector<uint8_t> line(3 * kWidth);
    for (size_t i = 0; i < line.size(); ++i) line[i] = static_cast<uint8_t>(i * 37);
    const std::vector<uint8_t> grid1(kWidth, 85), grid2(kWidth, 0);
    uint8_t* output[2] = {out_[0].data(), out_[1].data()};
    std::vector<uint8_t> results[2];
    int32_t i = 0;
    for (const auto* selector : {&grid1, &grid2}) {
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
                    const uint8_t byte = out_[lineIndex][plane * kWidth / 4 + i];
                    for (int32_t p = 0; p < 4; ++p) {
                        const int32_t code = byte >> (6 - 2 * p) & 3;
                        EXPECT_LE(code, 1);
                        dots += code;
                    }
                }
            }
            EXPECT_EQ(dots, kWidth) << plane;  // half of the 2 x kWidth pixels
        }
        EXPECT_EQ(Ht1Delete(object_), kHtOk);
        object_ = nullptr;
    }
}

TEST(LineStage, EdgeThresholdAndInkTable) {
    const int32_t a[3] = {100, 100, 100};
    const int32_t b25[3] = {125, 125, 125};
    const int32_t b26[3] = {126, 100, 100};
    EXPECT_FALSE(Ht1IsEdgeBlock(a, b25, b25, a, 3));  // |B - A| = 25, |B - C| = 0, |A - D| = 0
    EXPECT_TRUE(Ht1IsEdgeBlock(a, b26, b26, a, 3));
    for (uint32_t noise : {0u, 1u, 128u, 255u}) {
        EXPECT_EQ(Ht1InkTableLevel(65280, noise), 255);
        EXPECT_EQ(Ht1InkTableLevel(70000, noise), 255);
    }
    EXPECT_EQ(Ht1InkTableLevel(0x1280, 0x7F), 0x12);
    EXPECT_EQ(Ht1InkTableLevel(0x1280, 0x80), 0x13);
}

// Through the library and the top layer, as the plug-in installs the family.
class EngineBandTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallFamilyDEngine();
        MemInit();
        table_ = test::MakeTable(4, 1, 3);
        param_ = test::MakeParam(1, 4, 2, kWidth);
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
    ASSERT_EQ(EngineResetPage(&context_), kHtOk);
    EXPECT_EQ(Page(), first);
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

}  // namespace
}  // namespace familyd
