// Every set, both input paths and both halftone modes give the same bytes, error rows and generator
// state at every worker count.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "kernels2/ht2_kernels.h"
#include "test_object.h"

namespace {

using namespace kernels2;
using kernels2_test::BandInput;
using kernels2_test::BandRoot;
using kernels2_test::TestObject;

// A band of varied input: colour pixels, or eight 16-bit samples a pixel.
BandInput Varied(int32_t pixels, bool samples, int32_t band) {
    BandInput in;
    for (int32_t l = 0; l < 2; ++l) {
        auto& line = in.lines[l];
        if (samples) {
            // Sixteen bytes a pixel, with room for two pixels past the width: 200 pixels take 3232
            // bytes.
            line.resize(static_cast<size_t>(pixels) * 16 + 32);
            for (size_t i = 0; i + 1 < line.size(); i += 2) {
                const auto v =
                    static_cast<uint16_t>((i * 131 + static_cast<size_t>(band * 977 + l * 51)) * 37);
                memcpy(&line[i], &v, 2);
            }
        } else {
            line.resize(static_cast<size_t>(pixels) * 3 + 6);
            for (size_t i = 0; i < line.size(); ++i)
                line[i] = static_cast<uint8_t>(i * 7 + band * 13 + l * 29);
        }
    }
    return in;
}

// The run on one worker sets the reference, and the other counts must match its snapshot. Input
// depends only on the case and the band, so a difference can come only from how the work was
// split.
TEST(Ht2WorkersTest, EveryWorkerCountGivesTheSameBytes) {
    struct Case {
        BandRoot root;
        int32_t bits;
        bool samples;
        int32_t mode;
        Ht2RatioCode ratio;
    } const cases[] = {
        {Ht2Band1Bit1x1, 1, false, 3, kHt2RatioEqual},   {Ht2Band1Bit1x1, 1, true, 3, kHt2RatioEqual},
        {Ht2Band2Bit1x1, 2, false, 3, kHt2RatioEqual},   {Ht2Band2Bit1x1, 2, true, 3, kHt2RatioEqual},
        {Ht2Band2Bit1x1, 2, false, 1, kHt2RatioEqual},   {Ht2Band2Bit1x1, 2, true, 1, kHt2RatioEqual},
        {Ht2Band1Bit2x1, 1, false, 1, kHt2RatioHDouble}, {Ht2Band1Bit2x1, 1, true, 1, kHt2RatioHDouble},
        {Ht2Band2Bit2x1, 2, false, 1, kHt2RatioHDouble}, {Ht2Band2Bit2x1, 2, true, 1, kHt2RatioHDouble},
        {Ht2Band2Bit4x1, 2, false, 1, kHt2RatioHQuad},   {Ht2Band2Bit4x1, 2, true, 1, kHt2RatioHQuad},
    };
    const int32_t width = 200;
    for (const Case& c : cases) {
        std::vector<uint32_t> reference;
        // One worker must stay first, because its run fills the reference the others are compared
        // with. The width of 200 does not divide evenly by 3, which gives one count with unequal
        // shares.
        for (int32_t workers : {1, 2, 3, 8}) {
            // A new object for each count, so nothing carries over from the previous run; within a
            // count the same object goes through all six bands.
            TestObject t(width, c.bits, c.mode, c.samples ? 9 : 1);
            t.SetRatio(c.ratio);
            t.SetTables([](int32_t v) { return Ht2Triple{16 * v, 11 * v, 5 * v}; });
            t.SetWideTables([](int32_t s) { return Ht2Triple{s / 16, s / 24, s / 48}; });
            t.SetBayerMatrix(16, 3);
            t.SetWorkers(workers);
            // Bands start at y = 0, 2, ... 10, two lines each. y also seeds Varied, so successive
            // bands get different input.
            for (int32_t y = 0; y < 12; y += 2) {
                ASSERT_EQ(t.Run(c.root, y, Varied(width, c.samples, y), 0, width, 0, 2), 0);
            }
            if (workers == 1) {
                reference = t.Snapshot();
            } else {
                // A mismatch does not stop the loop, so one run reports all the cases and counts
                // that differ, whereas a failed band above ends the test.
                EXPECT_EQ(t.Snapshot(), reference)
                    << c.bits << " bits, ratio " << c.ratio << ", samples " << c.samples << ", mode "
                    << c.mode << ", " << workers << " workers";
            }
        }
    }
}

}  // namespace
