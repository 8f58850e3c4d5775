// The engine top layer over the authored engine-kind-7 resource set: the text-configured colour object
// with family D's readers and the method-2 object open for every print mode of the set, bands come out
// through the family's band entry, a page repeats its bytes after the page reset, and closing leaves
// no block.

#include <gtest/gtest.h>

#include <vector>

#include "engine/cm_ic.h"
#include "engine/engine_top.h"
#include "engine/mem.h"
#include "engine/status.h"
#include "fd_engine/ht1_object.h"

namespace familyd {
namespace {

constexpr int32_t kInks = 8;
constexpr int32_t kWidth = 256;
constexpr int32_t kPageRows = 32;

// The printer's id rows (option 512): the reference row is 50 for every ink; ink 0 lies 12 ranks
// above it, ink 1 12 below, the others on it.
const uint8_t kShiftedIds[] = {'C', 'W', ':', 'a', 62, 38, 50, 50, 50, 50, 50, 50, 0xFE, 0xFF};
const uint8_t kReferenceIds[] = {'C', 'W', ':', 'a', 50, 50, 50, 50, 50, 50, 50, 50, 0xFE, 0xFF};

struct PrintMode {
    int32_t halftoneMode;
    int32_t hRes;
    int32_t vRes;
    int32_t bits;
};

class FamilyDIcEngineOpenTest : public ::testing::Test {
protected:
    void TearDown() override {
        if (context_) {
            EXPECT_EQ(EngineClose(context_), kHtOk);
        }
        EXPECT_EQ(MemLiveCount(), 0);
        MemTerm();
    }
    int32_t Open(const PrintMode& mode, const uint8_t* ids) {
        InstallFamilyDEngine();
        MemInit();
        SetResourcePattern(FAMILYD_IC_RESOURCES, "Brn%03d.bin");
        option_ = {kCmOptionInkIds, ids, sizeof kShiftedIds};
        list_ = {1, &option_};
        cm_ = CmParam{};
        cm_.intent = kCmIntentTextConfigured;
        cm_.adjustment = &adjust_;
        cm_.optionList = &list_;
        param_ = HalftoneParam{};
        param_.mode = mode.halftoneMode;
        param_.inputKind = 1;  // RGB
        param_.inkSetType = 9;
        param_.hRes = mode.hRes;
        param_.vRes = mode.vRes;
        param_.outputBits = mode.bits;
        param_.lineCapacity = kWidth;
        params_ = EngineParams{0, &cm_, 0, nullptr, 0, &param_, 0, 0, &token_};
        return EngineOpen(&context_, kEngineApiVersion, &params_);
    }
    const CmIcTable& Table() const {
        return *static_cast<const CmIcTable*>(CmGetOutput(context_->colourA)->colourTable);
    }
    // One page of two-line bands of a horizontal grey ramp with a colour cast that changes by row.
    std::vector<uint8_t> Page(int32_t bits) {
        const int32_t planeBytes = kWidth * bits / 8;
        std::vector<uint8_t> page;
        std::vector<uint8_t> lines[2];
        std::vector<uint8_t> out[2];
        for (int32_t row = 0; row < kPageRows; row += 2) {
            for (int32_t k = 0; k < 2; ++k) {
                lines[k].clear();
                for (int32_t x = 0; x < kWidth; ++x) {
                    const auto grey = static_cast<uint8_t>(x);
                    lines[k].insert(lines[k].end(), {grey, static_cast<uint8_t>(grey ^ ((row + k) * 3)), grey});
                }
                out[k].assign(static_cast<size_t>(kInks * planeBytes), 0);
            }
            const uint8_t* input[2] = {lines[0].data(), lines[1].data()};
            uint8_t* output[2] = {out[0].data(), out[1].data()};
            EXPECT_EQ(EngineBand(context_, input, output, planeBytes, 0, kWidth, 0, 2, row, 0, 0), kHtOk);
            for (const auto& line : out) page.insert(page.end(), line.begin(), line.end());
        }
        return page;
    }

    CmAdjustParam adjust_{0, 0, 220, 0, 0, 0, 0, 0, 0};
    CmOption option_{};
    CmOptionList list_{};
    CmParam cm_{};
    HalftoneParam param_{};
    EngineParams params_{};
    const int token_ = 0;
    EngineContext* context_ = nullptr;
};

TEST_F(FamilyDIcEngineOpenTest, EveryPrintModeOfTheSetPrintsItsPagesAlike) {
    const PrintMode modes[] = {{1, 720, 720, 2}, {1, 1440, 720, 2}, {1, 2880, 720, 2}, {3, 720, 720, 1}, {3, 1440, 720, 1}};
    for (const PrintMode& mode : modes) {
        SCOPED_TRACE(testing::Message() << mode.hRes << " x " << mode.vRes << ", " << mode.bits << " bits");
        ASSERT_EQ(Open(mode, kShiftedIds), kHtOk);
        EXPECT_EQ(CmGetOutput(context_->colourA)->engineFlag, kCmEngineTextConfigured);
        const std::vector<uint8_t> first = Page(mode.bits);
        ASSERT_EQ(EngineResetPage(context_), kHtOk);
        const std::vector<uint8_t> second = Page(mode.bits);
        EXPECT_EQ(first, second);
        // The ramp prints: some dots are set and not every one.
        size_t set = 0;
        for (uint8_t byte : first) set += static_cast<size_t>(__builtin_popcount(byte));
        EXPECT_GT(set, 0u);
        EXPECT_LT(set, first.size() * 8);
        EXPECT_EQ(EngineClose(context_), kHtOk);
        context_ = nullptr;
        EXPECT_EQ(MemLiveCount(), 0);
        MemTerm();
    }
}

// The printer's id rows reach the ic_data block, the dot table and the correction curves: an ink whose
// rank lies above the reference takes a darker curve, one below a lighter curve, the others none.
TEST_F(FamilyDIcEngineOpenTest, ThePrintersIdRowsMoveTheirInksAlongTheCurves) {
    const PrintMode mode{1, 720, 720, 2};
    ASSERT_EQ(Open(mode, kReferenceIds), kHtOk);
    const CmIcTable reference = Table();
    ASSERT_EQ(EngineClose(context_), kHtOk);
    context_ = nullptr;
    ASSERT_EQ(Open(mode, kShiftedIds), kHtOk);
    const CmIcTable& shifted = Table();
    // Finished columns by channel code 2, 1, 0, 3, 5, 4, 11, 7; inks 0 and 1 of the rows are the
    // table's first two columns, codes 1 and 4.
    const int32_t row = 128;
    EXPECT_GT(shifted.levels[row][1], reference.levels[row][1]);  // code 1
    EXPECT_LT(shifted.levels[row][5], reference.levels[row][5]);  // code 4
    for (int32_t column : {0, 2, 3, 4, 6, 7}) EXPECT_EQ(shifted.levels[row][column], reference.levels[row][column]);
}

}  // namespace
}  // namespace familyd
