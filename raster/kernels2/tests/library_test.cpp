// The installed kernel sets, and sets 1 and 2 end to end through the library interface: the text-configured
// colour engine's output, the method-2 resources of a 720 x 720 job, the installed kernel sets and flat
// patches.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "cm_ic_test_blocks.h"
#include "dither_matrix_source.h"
#include "engine/cm_ic.h"
#include "engine/ht2_object.h"
#include "engine_test_support.h"
#include "kernel_groups.h"
#include "kernels2/ht2_kernels.h"

namespace {

// A 16 x 16 ordered-dither resource, thresholds 0 .. 4064, plane k shifted by (k, 2k).
cm_ic_test::Bytes OrderedDither() {
    ThresholdMatrixLayout layout;
    layout.columns = layout.rows = 16;
    for (int32_t r = 0; r < 16; ++r) {
        for (int32_t c = 0; c < 16; ++c) {
            int32_t rank = 0;
            for (int32_t bit = 3; bit >= 0; --bit) {
                const int32_t x = (c >> bit) & 1, y = (r >> bit) & 1;
                rank = rank * 4 + ((x ^ y) | (y << 1));
            }
            layout.samples.push_back(static_cast<uint16_t>(rank * 4080 / 256));
        }
    }
    for (int32_t k = 0; k < 8; ++k) layout.starts.emplace_back(k, 2 * k);
    layout.screenByte = 5;
    return WriteThresholdMatrixLayout(layout);
}

class Ht2KernelLibraryTest : public MemJobTest {};

// Every bits-and-ratio pair the band check admits has its set installed.
TEST_F(Ht2KernelLibraryTest, EveryAdmittedCombinationIsServed) {
    InstallHalftoneKernels();
    struct Case {
        int32_t bits;
        Ht2RatioCode ratio;
        Ht2BandSet set;
    } const cases[] = {{1, kHt2RatioEqual, kernels2::Ht2Band1Bit1x1},
                       {2, kHt2RatioEqual, kernels2::Ht2Band2Bit1x1},
                       {1, kHt2RatioHDouble, kernels2::Ht2Band1Bit2x1},
                       {2, kHt2RatioHDouble, kernels2::Ht2Band2Bit2x1},
                       {2, kHt2RatioHQuad, kernels2::Ht2Band2Bit4x1}};
    for (const Case& c : cases) EXPECT_EQ(Ht2GetBandSet(c.bits, c.ratio), c.set) << c.bits << " " << c.ratio;
}

TEST_F(Ht2KernelLibraryTest, FlatPatchesPrintTheirLevels) {
    InstallHalftoneKernels();
    const int32_t width = 512;
    const int32_t lines = 256;
    const uint8_t grey = 120;
    for (int32_t bits : {1, 2}) {
        CmAdjustParam adjust = cm_ic_test::DefaultAdjust();
        CmParam cm{};
        cm.intent = kCmIntentTextConfigured;
        cm.adjustment = &adjust;
        HalftoneParam param = cm_ic_test::Param();
        param.outputBits = bits;
        param.mode = bits == 1 ? 3 : 1;
        CmObject* colour = nullptr;
        int32_t next = -5;
        ASSERT_EQ(CmNew(&cm, &param, 0, &next, &colour), kHtOk);
        std::string header = cm_ic_test::HeaderTable({"100 500 600 701"});
        if (bits == 1) {
            // One bit is screened only: halftone mode 3, the fourth name of the mode list.
            const std::string twoBitRow = "Diffusion Plain 720 720 Photo 0 2";
            header.replace(header.find(twoBitRow), twoBitRow.size(), "Matrix Plain 720 720 Photo 0 1");
            const std::string modes = "\nScreen Diffusion\n";
            header.replace(header.find(modes), modes.size(), "\nScreen Diffusion Dither Matrix\n");
        }
        ASSERT_EQ(CmSetResource(colour, header.data(), header.size(), &next), kHtOk);
        const cm_ic_test::Bytes table = cm_ic_test::ColourTable();
        ASSERT_EQ(CmSetResource(colour, table.data(), table.size(), &next), kHtOk);
        CmOutput* outputs[2] = {CmGetOutput(colour), nullptr};
        const cm_ic_test::Bytes dots = cm_ic_test::DotTableForm4Kind9();
        const cm_ic_test::Bytes matrix = OrderedDither();

        HalftoneObject* halftone = nullptr;
        ASSERT_EQ(HalftoneNew(&param, outputs, 0, &next, &halftone), kHtOk);
        ASSERT_EQ(HalftoneSetResource(halftone, dots.data(), dots.size(), &next), kHtOk);
        ASSERT_EQ(HalftoneSetResource(halftone, matrix.data(), matrix.size(), &next), kHtOk);
        ASSERT_EQ(next, -1);
        // A twin made from the same output and resources shows the levels the patch should print.
        void* twin = nullptr;
        ASSERT_EQ(Ht2CreateOp(&param, outputs, 0, &next, &twin), kHtOk);
        ASSERT_EQ(Ht2SetResourceOp(twin, dots.data(), dots.size(), &next), kHtOk);
        ASSERT_EQ(Ht2SetResourceOp(twin, matrix.data(), matrix.size(), &next), kHtOk);
        const Ht2Object* levels = static_cast<Ht2Object*>(twin);

        std::vector<uint8_t> in(3 * width, grey);
        const int32_t planeBytes = width * bits / 8;
        std::vector<uint8_t> out[2];
        for (auto& line : out) line.assign(static_cast<size_t>(8 * planeBytes), 0);
        const uint8_t* input[2] = {in.data(), in.data()};
        uint8_t* output[2] = {out[0].data(), out[1].data()};
        int64_t counts[8][4] = {};
        for (int32_t y = 0; y < lines; y += 2) {
            ASSERT_EQ(Halftone(halftone, input, output, planeBytes, 0, width, 0, 2, y, 0, 0), kHtOk);
            for (const auto& line : out) {
                for (int32_t k = 0; k < 8; ++k) {
                    for (int32_t x = 0; x < width; ++x) {
                        const uint8_t byte = line[static_cast<size_t>(k * planeBytes + x * bits / 8)];
                        const int32_t code = (byte >> (8 - bits * (x % (8 / bits) + 1))) & ((1 << bits) - 1);
                        for (int32_t c = 1; c <= code; ++c) ++counts[k][c];
                    }
                }
            }
        }
        // The fixture's dot tables give planes 4-7 more than a full dot at every level, so there the
        // patch checks the full-group path; the diffusion's shares are shown on levels below it by
        // the diffusion tests.
        const double pixels = static_cast<double>(width) * lines;
        const int32_t slotOfPlane[8] = {1, 2, 3, 0, 4, 5, 6, 7};
        for (int32_t k = 0; k < 8; ++k) {
            const Ht2Triple level = levels->tripleTableSets[slotOfPlane[k]][1][grey];
            const int32_t expected[4] = {0, bits == 1 ? level.t2 : level.t0, level.t1, level.t2};
            for (int32_t c = 1; c < (bits == 1 ? 2 : 4); ++c) {
                const double share = std::min(1.0, std::max(0, expected[c]) / 4080.0);
                EXPECT_NEAR(counts[k][c] / pixels, share, 0.01)
                    << bits << " bits, plane " << k << " code " << c;
            }
        }
        EXPECT_EQ(Ht2DeleteOp(twin), kHtOk);
        EXPECT_EQ(HalftoneDelete(halftone), kHtOk);
        EXPECT_EQ(CmDelete(colour), kHtOk);
    }
}

}  // namespace
