#include <gtest/gtest.h>

#include <vector>

#include "features_e.h"

namespace {

using Codes = std::vector<uint8_t>;

TEST(ColourCodes, EachPlaneRowFollowsTheOrderOfPrecedence) {
    uint8_t table[] = {0x10, 0x11, 0x20, 0x21, 0x40, 0x41};  // weave planes 0 to 2, two codes each
    uint8_t repeat[] = {0x60, 0x61, 0x62};
    QomaHeadTable head{};
    head.planeCodeTablePresent = 1;
    head.planeCodeWidth = 2;
    head.planeCodes = table;
    head.weavePlaneCount = 3;
    head.repeatPlanePresent = 1;
    head.repeatPlaneCode = 6;
    head.repeatCount = 3;
    head.repeatCodes = repeat;
    const uint8_t colours[] = {1, 6, 9};
    const int32_t weaveIndex[] = {0, 1, kQomaNotInPlaneList};
    EXPECT_EQ(Page_FindRepeatPlane(&head, 3, colours), 1);

    Codes rows(9, 0);
    Page_FillColourCodes(&head, 3, colours, weaveIndex, 2, 1, 3, rows.data());
    EXPECT_EQ(rows, (Codes{0x10, 0x11, 0xFF, 0x60, 0x61, 0x62, 9, 0xFF, 0xFF}));
    // One sub-row (switching on): every plane prints with its own code once.
    Page_FillColourCodes(&head, 3, colours, weaveIndex, 1, -1, 3, rows.data());
    EXPECT_EQ(rows, (Codes{1, 0xFF, 0xFF, 6, 0xFF, 0xFF, 9, 0xFF, 0xFF}));

    // A dot-switch block: the replacement code follows the trigger.
    head.dotSwitchPresent = 1;
    head.dotSwitchTrigger = 6;
    head.dotSwitchReplacement = 7;
    head.repeatPlanePresent = 0;
    Page_FillColourCodes(&head, 3, colours, weaveIndex, 1, -1, 2, rows.data());
    EXPECT_EQ(Codes(rows.begin(), rows.begin() + 6), (Codes{1, 0xFF, 6, 7, 9, 0xFF}));
}

TEST(ColourCodes, MonochromeRow) {
    uint8_t table[] = {0x10, 0x11, 0x20, 0x21};
    uint8_t mono[] = {0x30, 0x31, 0x32};
    QomaHeadTable head{};
    head.weavePlaneCount = 2;
    head.monoCodeCount = 3;
    head.monoCodes = mono;
    Codes row(3, 0);
    Page_FillMonoCodes(&head, 1, 5, 1, row.data());
    EXPECT_EQ(row[0], 5);
    head.switchFlags = 4;
    Page_FillMonoCodes(&head, 1, 5, 3, row.data());
    EXPECT_EQ(row, (Codes{0x30, 0x31, 0x32}));
    head.planeCodeTablePresent = 1;
    head.planeCodeWidth = 2;
    head.planeCodes = table;
    Page_FillMonoCodes(&head, 1, 5, 2, row.data());
    EXPECT_EQ(Codes(row.begin(), row.begin() + 2), (Codes{0x20, 0x21}));
}

TEST(DensitySplit, PlaneOffsetsAreTheKthSmallestAndLargest) {
    uint32_t offsets[] = {0, 0, 0, 0, /* ink 1 */ 40, 10, 30, 20};
    QomaDensityBlock block{};
    block.offsets = offsets;
    struct Case {
        uint32_t upper;
        int32_t nozzles, code, lower, upperOffset;
    };
    const Case cases[] = {
        {900, 10, kQomaOk, 10, 40},    // one group of ten nozzles reaches 9
        {1500, 10, kQomaOk, 20, 30},   // 15 needs two
        {4100, 10, kQomaDensityWithoutOffsets, 0, 0},  // five groups: more than the four offsets
        {100, 0, kQomaDensityWithoutOffsets, 0, 0},
    };
    for (const Case& c : cases) {
        block.upperThreshold = c.upper;
        int32_t sort[4], lower = 0, upper = 0;
        EXPECT_EQ(Density_PlaneOffsets(&block, 1, 4, c.nozzles, sort, &lower, &upper), c.code) << c.upper;
        EXPECT_EQ(lower, c.lower) << c.upper;
        EXPECT_EQ(upper, c.upperOffset) << c.upper;
    }
}

TEST(DensitySplit, ALongDenseRunNearALightColumnSplits) {
    QomaDensityBlock block{};
    block.lowerThreshold = 10;
    block.upperThreshold = 50;
    block.runLength = 3;
    block.window = 2;
    struct Case {
        std::vector<int64_t> columns;
        bool split;
    };
    const Case cases[] = {
        {{0, 20, 60, 60, 60, 60, 0, 0}, true},     // light column one before the run
        {{20, 0, 0, 0, 60, 60, 60, 60, 0, 0}, false},  // the light column lies too far before it
        {{0, 0, 60, 60, 60, 60, 0, 20}, true},     // a light column within the window after it
        {{0, 0, 60, 60, 60, 0, 0, 0}, false},      // the run is not longer than the run length
        {{0, 0, 60, 60, 60, 60, 0, 0, 20}, false}, // the light column after it is past the window
    };
    for (const Case& c : cases) {
        auto measure = [&c](int64_t x) {
            return x >= 0 && x < static_cast<int64_t>(c.columns.size()) ? c.columns[x] : 0;
        };
        EXPECT_EQ(Density_ScanColumns(block, 0, static_cast<int64_t>(c.columns.size()), measure), c.split)
            << c.columns.size();
    }
}

}  // namespace
