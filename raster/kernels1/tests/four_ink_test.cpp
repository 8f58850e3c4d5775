// The equal-resolution groups worked by hand: four inks with one bit and two bits, and the eight-ink
// one-bit group whose planes 0-3 behave as the four-ink ones.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernels1/ht1_groups.h"
#include "test_state.h"

namespace kernels1_test {
namespace {

using kernels1::Ht1Band1Bit1x1Ink4;
using kernels1::Ht1Band1Bit1x1Ink8;
using kernels1::Ht1Band2Bit1x1Ink4;

// Body tables 16 v in every slot; a 4 x 2 matrix with rows 0, 1024, 2048, 3072 and 512, 1536, 2560,
// 3584 (stored in interleaved pairs), no channel shifts; tag 85.
void UseHandMatrix(TestState& t) {
    for (int32_t v = 0; v < 256; ++v) t.SetLevelAllSlots(v, 16 * v, 16 * v, 16 * v);
    t.SetMatrix(4, 2, {0, 512, 1024, 1536, 2048, 2560, 3072, 3584}, 0);
}

// Planes at levels 128, 64, 32, 0 (the four-ink node 0x80402000) are thresholds 2048, 1024, 512, 0.
// Bit offset 4: the first four positions come from the output line (sentinel 0xA5), the screening
// starts at position 4 with the band's first column. Bit offset 5: positions 0-4 from the output
// line, the band's first column by the matrix's second column at position 5 (P1 1024, P3 1536),
// then the screening from position 6 with the next column on matrix columns 2 and 3.
struct HandCase {
    int32_t bitOffset;
    uint8_t line0[4];
    uint8_t line1[4];
};
const HandCase kHandCases[] = {
    {0, {0xCC, 0x88, 0x88, 0x00}, {0xCC, 0x88, 0x00, 0x00}},
    {4, {0xAC, 0xA8, 0xA8, 0xA0}, {0xAC, 0xA8, 0xA0, 0xA0}},
    {5, {0xA4, 0xA0, 0xA0, 0xA0}, {0xA4, 0xA0, 0xA0, 0xA0}},
};

TEST(FourInkGroups, OneBitScreensByTheMatrixWorkedByHand) {
    for (const HandCase& c : kHandCases) {
        TestState t(16, kRatioEqual, 1, 3, 4);
        UseHandMatrix(t);
        const uint8_t levels[8] = {0x80, 0x40, 0x20, 0x00};
        t.SetFlatGridPlanes(levels);
        ASSERT_EQ(t.Run(Ht1Band1Bit1x1Ink4, 0, BandInput::Flat(16, 40, 40, 40), 0, 8, c.bitOffset, 2), 0);
        for (int32_t p = 0; p < 4; ++p) {
            EXPECT_EQ(t.Plane(0, p)[0], c.line0[p]) << "offset " << c.bitOffset << " plane " << p;
            EXPECT_EQ(t.Plane(1, p)[0], c.line1[p]) << "offset " << c.bitOffset << " plane " << p;
        }
    }
}

// Eight inks: planes 4-7 read node bytes 2, 0, 5, 4 and slots 4-7 and screen as planes 0-3 do.
// First every plane's level selects the threshold; then every plane is at level 128 and the slots
// give the thresholds.
TEST(FourInkGroups, EightInkOneBitPlanesFourToSevenScreenAsPlanesZeroToThree) {
    for (const HandCase& c : kHandCases) {
        for (bool bySlot : {false, true}) {
            TestState t(16, kRatioEqual, 1, 3, 8);
            UseHandMatrix(t);
            if (bySlot) {
                const uint8_t levels[8] = {128, 128, 128, 128, 128, 128, 128, 128};
                t.SetFlatGridPlanes(levels);
                const int32_t slotThreshold[9] = {0, 2048, 1024, 512, 2048, 1024, 512, 0, 0};
                for (int32_t s = 0; s < 9; ++s) {
                    const int32_t v = slotThreshold[s];
                    t.SetLevel(s, 128, v, v, v);
                }
            } else {
                const uint8_t levels[8] = {0x80, 0x40, 0x20, 0x00, 0x80, 0x40, 0x20, 0x00};
                t.SetFlatGridPlanes(levels);
            }
            ASSERT_EQ(t.Run(Ht1Band1Bit1x1Ink8, 0, BandInput::Flat(16, 40, 40, 40), 0, 8, c.bitOffset, 2), 0);
            for (int32_t p = 0; p < 8; ++p) {
                const std::string where = "offset " + std::to_string(c.bitOffset) + " plane " +
                                          std::to_string(p) + (bySlot ? " by slot" : " by level");
                EXPECT_EQ(t.Plane(0, p)[0], c.line0[p % 4]) << where;
                EXPECT_EQ(t.Plane(1, p)[0], c.line1[p % 4]) << where;
            }
        }
    }
}

// The four-ink diffusion: within a band plane 0 takes its random words before plane 1, so plane 0's
// dots do not depend on plane 1's ink and plane 1's do depend on plane 0's.
TEST(FourInkGroups, PlaneZeroDrawsBeforePlaneOne) {
    auto run = [](uint8_t level0, uint8_t level1) {
        TestState t(256, kRatioEqual, 2, 1, 4);
        const uint8_t levels[8] = {level0, level1, 0, 0};
        t.SetFlatGridPlanes(levels);
        EXPECT_EQ(t.Run(Ht1Band2Bit1x1Ink4, 0, BandInput::Flat(256, 90, 90, 90), 0, 256, 0, 2), 0);
        std::vector<uint8_t> planes[2];
        for (int32_t p = 0; p < 2; ++p) {
            for (int32_t l = 0; l < 2; ++l)
                planes[p].insert(planes[p].end(), t.Plane(l, p), t.Plane(l, p) + 64);
        }
        return std::vector<std::vector<uint8_t>>{planes[0], planes[1]};
    };
    const auto both = run(60, 60);
    EXPECT_EQ(both[0], run(60, 0)[0]);
    EXPECT_NE(both[1], run(0, 60)[1]);
}

// Halftone mode 3 screens planes 0 and 1 as it does planes 2 and 3: the same level gives the same
// dots in all four planes when their matrix channels coincide.
TEST(FourInkGroups, ModeThreeScreensEveryPlane) {
    TestState t(64, kRatioEqual, 2, 3, 4);
    t.SetMatrix(4, 2, {0, 512, 1024, 1536, 2048, 2560, 3072, 3584}, 0);
    t.SetFlatGrid(100);
    ASSERT_EQ(t.Run(Ht1Band2Bit1x1Ink4, 0, BandInput::Flat(64, 90, 90, 90), 0, 64, 0, 2), 0);
    for (int32_t p = 1; p < 4; ++p) {
        for (int32_t l = 0; l < 2; ++l) {
            EXPECT_EQ(std::vector<uint8_t>(t.Plane(l, 0), t.Plane(l, 0) + 16),
                      std::vector<uint8_t>(t.Plane(l, p), t.Plane(l, p) + 16))
                << "plane " << p << " line " << l;
        }
    }
}

}  // namespace
}  // namespace kernels1_test
