// Pipeline B: the cell stage's columns around a band, the ink-10 mask, the colour slot, and whole
// bands through the engine on the shipped resource set.

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "colour_blocks.h"
#include "dot_blocks.h"
#include "engine/cm_table.h"
#include "engine/ht_workers.h"
#include "engine/mem.h"
#include "fe_engine/engine.h"
#include "fe_engine/pipeline_b.h"
#include "fe_engine/random.h"
#include "fe_engine/status.h"
#include "fe_test_support.h"

namespace familye {
namespace {

// Fixture for calling the cell stage directly, without an engine. Direct must come before Run and
// At, because it picks the kernels and allocates the cell buffer they work on.
class PipelineTest : public test::EngineTest {
protected:
    // A one-ink direct kernel set for the scale code, and a cell buffer of stale bytes.
    void Direct(int32_t scaleCode) {
        kernels_ = PipelineBKernelSet{ColumnPackDirect, CellPackDirect, {}, {}, {0, 0, 0, -1}};
        ASSERT_EQ(StepPatternFor(scaleCode, &kernels_.steps), kFeOk);
        cells_ = CellBufferNew(64, 1, pool_, &err_);
        // The 0xEE bytes make a column that was skipped stand out from one that was blanked to 0,
        // and the zeroed detail words mean that a set detail flag must come from the run itself.
        std::fill(cells_->words, cells_->words + cells_->wordsPerPlane, 0xEEEEEEEEu);
        std::fill(cells_->detail, cells_->detail + cells_->detailWords, 0u);
        RandomSeed(&random_);
    }
    // Pixel 0 goes to column start. The rows hold ten pixels, so count must not exceed 10.
    void Run(int32_t start, int32_t count) {
        LineSet lines{{row0_.data(), row1_.data()}};
        PipelineBConvertRun(kernels_, &random_, start, count, cells_, &lines);
    }
    // Row r's byte at column x.
    uint32_t At(int32_t x, int32_t r) const {
        const uint32_t word = cells_->words[x / 2];
        return (word >> (8 * (3 - (x & 1) - 2 * r))) & 0xFF;
    }

    int32_t err_ = 0;
    PipelineBKernelSet kernels_{};
    CellBuffer* cells_ = nullptr;
    RandomState random_{};
    // No value is 0 or 0xEE, and row 1 is row 0 plus 100, so a byte read back tells which pixel
    // and row it came from.
    std::vector<uint8_t> row0_ = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100};
    std::vector<uint8_t> row1_ = {110, 120, 130, 140, 150, 160, 170, 180, 190, 200};
};

TEST_F(PipelineTest, OddBitPhaseUsesTheSingleColumnPathAtBothEnds) {
    Direct(0);
    Run(1, 4);
    // Column 0 blanked; 1 from pixel 0; 2-3 from the cell converter (pixels 1 and 2); 4 from pixel 3;
    // 5-7 blanked.
    const uint32_t expected[8][2] = {{0, 0},    {10, 110}, {20, 120}, {30, 130},
                                     {40, 140}, {0, 0},    {0, 0},    {0, 0}};
    for (int32_t x = 0; x < 8; ++x) {
        EXPECT_EQ(At(x, 0), expected[x][0]) << x;
        EXPECT_EQ(At(x, 1), expected[x][1]) << x;
        EXPECT_TRUE(CellDetail(*cells_, x)) << x;
    }
}

TEST_F(PipelineTest, ColumnsBeforeTheFirstCellCarryTheSinglePixel) {
    // Scale code 3 with bit phase 1: the converter starts at column 5, so columns 2 and 3 would keep
    // what the buffer held before.
    Direct(3);
    Run(1, 8);
    for (int32_t x = 1; x <= 3; ++x) {
        EXPECT_EQ(At(x, 0), 10u) << x;
        EXPECT_EQ(At(x, 1), 110u) << x;
    }
    EXPECT_EQ(At(4, 0), 20u);
}

TEST_F(PipelineTest, InkMaskRules) {
    Direct(0);
    // Byte 3 carries the mark too but belongs to neither cell's sample, so reading the wrong byte
    // for cell 1 would change the result. Cell 0 counts as marked, cell 1 as unmarked.
    const std::vector<uint8_t> marks = {0x55, 0, 0, 0x55, 0, 0, 0, 0};  // cells 0 and 1 read bytes 0 and 2
    const LineSet second{{marks.data(), marks.data()}};
    struct Case {
        int32_t twoRecords, value1, value2;
        bool cleared[2];
    };
    // With two records, value1 decides whether marked cells are cleared and value2 whether
    // unmarked ones are. With one record value1 decides for both, which is why {0, 0, 1} clears
    // nothing.
    const Case cases[] = {
        {1, 0, 1, {false, true}},  // cells without the mark
        {1, 1, 0, {true, false}},  // cells with the mark
        {1, 1, 1, {true, true}},  {1, 0, 0, {false, false}},
        {0, 1, 0, {true, true}},  {0, 0, 1, {false, false}},
    };
    for (const Case& c : cases) {
        std::fill(cells_->words, cells_->words + 4, 0x11111111u);
        const InkMaskRule rule{c.twoRecords, c.value1, c.value2, 0};
        ASSERT_EQ(InkMaskApply(cells_, rule, second, 4, 0, kernels_.steps), kFeOk);
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(cells_->words[i] == 0, c.cleared[i]) << c.value1 << c.value2 << i;
    }
    // Without ink id 10 the second image is not touched, even when it is missing.
    const LineSet none{{nullptr, nullptr}};
    EXPECT_EQ(InkMaskApply(cells_, InkMaskRule{1, 1, 1, -1}, none, 4, 0, kernels_.steps), kFeOk);
    // The lines are as missing as before, but ink index 0 in place of -1 makes the mask apply, and
    // the null image is then refused.
    EXPECT_EQ(InkMaskApply(cells_, InkMaskRule{1, 1, 1, 0}, none, 4, 0, kernels_.steps), kFeBadBand);
}

// The colour resource carries gamma 150, yet option value 0 leaves gammaTarget at -1, while 120 is
// passed through unchanged.
TEST_F(PipelineTest, GammaOptionOfZeroCountsAsAbsent) {
    WriteResource(50, test::ColourResource({test::Encd(0, 1), test::Gama(150),
                                            test::Clut(8, {0, 255}, std::vector<uint8_t>(64, 9))}));
    WriteResource(300, test::DotV3(3));
    InkList inks{};
    ASSERT_EQ(InkListBuild(&inks, 9, 0, 0), kFeOk);
    HtSelectRow row{};
    row.pipelineValue = -1;
    const ColourSource source{50, -1, 300, -1, -1, "", ""};
    HalftoneParam halftone{};
    halftone.inkSetType = 9;
    halftone.outputBits = 2;
    for (const auto& [value, target] : {std::pair{0, -1}, std::pair{120, 120}}) {
        const int32_t gamma = value;
        const CmOption option{kOptionGammaTarget, &gamma, sizeof gamma};
        const CmOptionList list{1, &option};
        CmParam colour{};
        colour.optionList = &list;
        ColourSlot* slot = nullptr;
        ASSERT_EQ(PipelineBSlotOpen(pool_, reader_, source, colour, halftone, 0, row, inks, &slot), kFeOk);
        EXPECT_EQ(slot->gammaTarget, target);
    }
    CmParam refused{};
    refused.blackInkPercent = 1;
    ColourSlot* slot = nullptr;
    EXPECT_EQ(PipelineBSlotOpen(pool_, reader_, source, refused, halftone, 0, row, inks, &slot),
              kFeBadParams);
}

// Bands of ink values through the engine on the resource set HalftoneE1 ships.
class ShippedBandTest : public ::testing::Test {
protected:
    // An input line takes 64 * 8 = 512 bytes, one byte for each ink of each pixel, while the
    // output holds the eight inks as separate planes.
    static constexpr int32_t kWidth = 64, kInks = 8, kPixel = 8;
    void SetUp() override {
        SetResourcePattern(FAMILYE_RESOURCES, "Brnt%03d.bin");
        MemInit();
    }
    // The engine is closed before the count is taken, since blocks it holds would still be live.
    // Tests that close the engine and open no other set handle_ to null, so the same engine is not
    // closed twice.
    void TearDown() override {
        EngineClose(handle_);
        EXPECT_EQ(MemLiveCount(), 0);
        MemTerm();
    }
    // Both blocks are cleared first so that no setting carries over from the previous mode. The
    // parameters point at fixture members, which outlive the handle. Open overwrites handle_, so
    // an engine that is still open must be closed first.
    int32_t Open(int32_t id, int32_t h, int32_t v, int32_t bits, int32_t scaleCode = 0) {
        colour_ = CmParam{};
        colour_.cmSubType = id;
        colour_.intent = 1;
        halftone_ = HalftoneParam{};
        halftone_.mode = 3;
        halftone_.inputKind = 9;
        halftone_.inkSetType = 9;
        halftone_.hRes = h;
        halftone_.vRes = v;
        halftone_.outputBits = bits;
        halftone_.replicationMode = scaleCode;
        halftone_.lineCapacity = kWidth;
        params_ = ::EngineParams{0, &colour_, 0, nullptr, 0, &halftone_, 0, 0, &token_};
        return EngineOpen(&handle_, kEngineVersion, &params_);
    }
    // Rows of the page as one output buffer per row: planes `stride` bytes apart.
    std::vector<std::vector<uint8_t>> Page(uint8_t level, int32_t rows, int32_t bits) {
        const std::vector<uint8_t> line(kWidth * kPixel, level);
        const int32_t stride = kWidth * bits / 8;
        std::vector<std::vector<uint8_t>> page(rows, std::vector<uint8_t>(stride * kInks, 0));
        // Rows go in bands of two, so the row count must be even or page[r + 1] would run past the
        // end.
        for (int32_t r = 0; r < rows; r += 2) {
            const uint8_t* in[4] = {line.data(), line.data(), nullptr, nullptr};
            uint8_t* out[2] = {page[r].data(), page[r + 1].data()};
            EXPECT_EQ(EngineBand(handle_, in, out, stride, 0, kWidth, 0, 2, r, 0, 0), kFeOk);
        }
        return page;
    }

    int token_ = 0;
    CmParam colour_{};
    HalftoneParam halftone_{};
    ::EngineParams params_{};
    EngineHandle* handle_ = nullptr;
};

TEST_F(ShippedBandTest, FlatPatchesGiveTheDotSizesTheirLevelsAsk) {
    struct Mode {
        int32_t id, h, v, bits;
    };
    const Mode modes[] = {
        {1, 720, 720, 2}, {2, 1440, 720, 2}, {3, 720, 1440, 2}, {4, 1440, 1440, 2}, {5, 2880, 1440, 1}};
    constexpr int32_t kRows = 32;
    constexpr double kTolerance = 0.035;  // the 64-threshold screen quantises coverage to 1/64
    for (const Mode& mode : modes) {
        SCOPED_TRACE(mode.id);
        ASSERT_EQ(Open(mode.id, mode.h, mode.v, mode.bits), kFeOk);
        const PipelineB* pipeline = static_cast<const PipelineBObject*>(handle_->pipeline)->pipeline;
        const DotLevelTable& table = pipeline->screen->curves->dots->tables[0];
        for (const uint8_t level : {uint8_t{40}, uint8_t{128}, uint8_t{220}}) {
            SCOPED_TRACE(static_cast<int>(level));
            const auto page = Page(level, kRows, mode.bits);
            const int32_t stride = kWidth * mode.bits / 8;
            for (int32_t plane = 0; plane < kInks; ++plane) {
                std::array<int32_t, 4> counts{};
                for (const auto& row : page) {
                    for (int32_t x = 0; x < kWidth; ++x) {
                        // The leftmost pixel sits in the highest bits. For x = 5, 2-bit output
                        // reads byte 1 with shift 4, and 1-bit output reads byte 0 with shift 2.
                        const uint8_t byte = row[plane * stride + x * mode.bits / 8];
                        const int32_t code =
                            mode.bits == 1 ? (byte >> (7 - x % 8)) & 1 : (byte >> (6 - 2 * (x % 4))) & 3;
                        ++counts[code];
                    }
                }
                const double pixels = kRows * kWidth;
                for (int32_t s = 0; s < table.sizeCount; ++s) {
                    // The table has six entries for each level, so size 1 of level 128 is entry 6
                    // * 128 + 1 = 769. Dividing by largest gives the share of pixels expected to
                    // print that size.
                    const double asked = static_cast<double>(table.levels[6 * level + s]) / table.largest;
                    // Code 0 is a pixel without a dot, so size s prints as code s + 1; a single
                    // bit has room only for code 1.
                    const int32_t code = mode.bits == 1 ? 1 : s + 1;
                    EXPECT_NEAR(counts[code] / pixels, asked, kTolerance)
                        << "plane " << plane << " size " << s;
                }
            }
        }
        EngineClose(handle_);
        handle_ = nullptr;
    }
}

TEST_F(ShippedBandTest, PagesRepeatAfterTheReset) {
    ASSERT_EQ(Open(1, 720, 720, 2), kFeOk);
    // The result of this page is dropped. It only gives the engine a page to leave behind, so that
    // both compared pages start from a reset after earlier printing.
    Page(100, 8, 2);
    ASSERT_EQ(EngineResetPage(handle_), kFeOk);
    const auto again = Page(100, 8, 2);
    ASSERT_EQ(EngineResetPage(handle_), kFeOk);
    EXPECT_EQ(Page(100, 8, 2), again);
}

TEST_F(ShippedBandTest, CountMustFitTheScale) {
    const std::vector<uint8_t> line(kWidth * kPixel, 9);
    std::vector<uint8_t> a(2 * kWidth, 0), b(2 * kWidth, 0);
    const uint8_t* in[4] = {line.data(), line.data(), nullptr, nullptr};
    uint8_t* out[2] = {a.data(), b.data()};
    ASSERT_EQ(Open(1, 720, 720, 2, 1), kFeOk);
    EXPECT_EQ(EngineBand(handle_, in, out, 16, 0, 7, 0, 2, 0, 0, 0), kFeBadBand);
    EXPECT_EQ(EngineBand(handle_, in, out, 16, 0, 8, 0, 2, 0, 0, 0), kFeOk);
    // 65 pixels would need 520 input bytes where the line has 512, so the refusal must come before
    // the line is read. 65 is odd like 7, yet the answer is kFeMissing, not kFeBadBand.
    EXPECT_EQ(EngineBand(handle_, in, out, 16, 0, kWidth + 1, 0, 2, 0, 0, 0),
              kFeMissing);  // wider than the line
    EngineClose(handle_);
    ASSERT_EQ(Open(1, 720, 720, 2, -1), kFeOk);
    EXPECT_EQ(EngineBand(handle_, in, out, 16, 0, 7, 0, 2, 0, 0, 0), kFeOk);
}

// Bands on the workers, where each worker packs an ink's cells and dithers them, print the bytes of
// the caller's thread, on both packers and both output forms, one-row bands included.
TEST_F(ShippedBandTest, WorkersPrintTheBytesOfTheCallersThread) {
    HtWorkerPool three(3), eight(8);
    std::vector<uint8_t> lines[2];
    for (int32_t l = 0; l < 2; ++l) {
        lines[l].resize(static_cast<size_t>(4) * kWidth * kPixel);
        for (size_t i = 0; i < lines[l].size(); ++i)
            lines[l][i] = static_cast<uint8_t>(i * 37 + i / 8 * 11 + l * 101);
    }
    struct Mode {
        int32_t id, h, v, bits, scaleCode;
    };
    for (const Mode& mode :
         {Mode{2, 1440, 720, 2, 0}, Mode{2, 1440, 720, 2, -1}, Mode{5, 2880, 1440, 1, 0}}) {
        SCOPED_TRACE(testing::Message() << "mode " << mode.id << " scale " << mode.scaleCode);
        ASSERT_EQ(Open(mode.id, mode.h, mode.v, mode.bits, mode.scaleCode), kFeOk);
        delete handle_->workers;
        const int32_t stride = kWidth * mode.bits / 8;
        std::vector<uint8_t> first;
        // The null pool goes first, because its page, made on the caller's thread, is what the
        // other two are compared with. The cast gives the list a single element type, which a bare
        // nullptr beside pool pointers would not.
        for (HtWorkerPool* workers : {static_cast<HtWorkerPool*>(nullptr), &three, &eight}) {
            handle_->workers = workers;
            ASSERT_EQ(EngineResetPage(handle_), kFeOk);
            std::vector<uint8_t> page;
            for (int32_t r = 0; r < 7; r += 2) {
                // Bands start at rows 0, 2, 4 and 6, and the last has one row. Its second buffer
                // is compared too, so it must come out the same with and without workers.
                const int32_t rows = r == 6 ? 1 : 2;
                std::vector<uint8_t> a(stride * kInks, 0xEE), b(stride * kInks, 0xEE);
                const uint8_t* in[4] = {lines[r / 2 % 2].data(), lines[1 - r / 2 % 2].data(), nullptr,
                                        nullptr};
                uint8_t* out[2] = {a.data(), b.data()};
                ASSERT_EQ(EngineBand(handle_, in, out, stride, 0, kWidth, 0, rows, r, 0, 0), kFeOk);
                page.insert(page.end(), a.begin(), a.end());
                page.insert(page.end(), b.begin(), b.end());
            }
            if (!workers) {
                first = page;
            } else {
                EXPECT_EQ(page, first) << workers->workers() << " workers";
            }
        }
        // The pools are locals of this test, so they are detached before the engine closes.
        handle_->workers = nullptr;
        EngineClose(handle_);
        handle_ = nullptr;
    }
}

}  // namespace
}  // namespace familye
