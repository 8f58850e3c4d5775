// Kernel sets 1 and 2 by hand, against a screening reference over every bit offset and tail, and
// the exactness of screening.

#include <gtest/gtest.h>

#include <vector>

#include "kernels2/ht2_kernels.h"
#include "test_object.h"

namespace {

using namespace kernels2;
using kernels2_test::BandInput;
using kernels2_test::BandRoot;
using kernels2_test::TestObject;

// Rows 0, 1024, 2048, 3072 and 512, 1536, 2560, 3584, stored in their interleaved pair.
const std::vector<int16_t> kHandMatrix = {0, 512, 1024, 1536, 2048, 2560, 3072, 3584};

TEST(Ht2SetsTest, ByHand) {
    struct Case {
        int32_t bits;
        Ht2Triple atGrey;  // the level at luminance 128
        uint8_t line1[2];
        uint8_t line2[2];
        int32_t bytes;
    } const cases[] = {
        {1, {2048, 2048, 2048}, {0xCC}, {0xCC}, 1},
        {1, {2049, 2049, 2049}, {0xEE}, {0xCC}, 1},
        {2, {3000, 2000, 1000}, {0xE4, 0xE4}, {0xE4, 0xE4}, 2},
    };
    for (const Case& c : cases) {
        TestObject t(32, c.bits, 3);
        t.SetMatrix(4, 2, kHandMatrix);
        t.SetTables([&](int32_t v) { return v == 128 ? c.atGrey : Ht2Triple{16 * v, 16 * v, 16 * v}; });
        const BandInput grey = BandInput::Grey(32, 128);
        ASSERT_EQ(t.Run(c.bits == 1 ? Ht2Band1Bit1x1 : Ht2Band2Bit1x1, 0, grey, 0, 8, 0, 2), 0);
        for (int32_t k = 0; k < 8; ++k) {
            for (int32_t i = 0; i < c.bytes; ++i) {
                EXPECT_EQ(t.Plane(0, k)[i], c.line1[i]) << c.bits << " plane " << k;
                EXPECT_EQ(t.Plane(1, k)[i], c.line2[i]) << c.bits << " plane " << k;
            }
        }
        EXPECT_TRUE(t.GuardsIntact(c.bytes));
    }
}

// A deterministic image of colour pixels.
BandInput Image(int32_t pixels, uint32_t seed) {
    BandInput in;
    uint32_t s = seed;
    for (auto& line : in.lines) {
        line.resize(static_cast<size_t>(pixels) * 3 + 6);
        for (uint8_t& byte : line) {
            s = s * 1103515245u + 12345u;
            byte = static_cast<uint8_t>(s >> 16);
        }
    }
    return in;
}

Ht2Triple Ramp(int32_t v) {
    return {16 * v, 12 * v, 6 * v};
}

int32_t Code(int32_t bits, const Ht2Triple& t, int32_t m) {
    if (bits == 1) return m < t.t2;
    return m < t.t2 ? 3 : m < t.t1 ? 2 : m < t.t0 ? 1 : 0;
}

// Every band column X of plane k gets the code of its pixel's level against the matrix column of X
// (X + 1 after an odd bit offset) on the band's line; the dot positions before the offset keep the
// output's bits, and the bytes past the band's last dot are not touched.
TEST(Ht2SetsTest, EveryOffsetAndTailAgainstTheScreeningRule) {
    for (int32_t bits : {1, 2}) {
        TestObject t(96, bits, 3);
        t.SetBayerMatrix(8, 1);
        t.SetTables(Ramp);
        const Ht2Object* o = t.object();
        const BandInput image = Image(96, 7);
        const int32_t perByte = 8 / bits;
        const int32_t startX = 5;
        const int32_t line = 3;
        for (int32_t offset = 0; offset < perByte; ++offset) {
            for (int32_t width = 1; width <= 2 * (32 / bits) + 3; ++width) {
                t.ClearOutput();
                ASSERT_EQ(
                    t.Run(bits == 1 ? Ht2Band1Bit1x1 : Ht2Band2Bit1x1, line, image, startX, width, offset, 2),
                    0);
                const int32_t written = (offset + width + perByte - 1) / perByte;
                ASSERT_TRUE(t.GuardsIntact(written)) << bits << " " << offset << " " << width;
                for (int32_t k = 0; k < 8; ++k) {
                    const int32_t dx = o->matrixHeader[3 + 2 * k];
                    const int32_t dy = o->matrixHeader[4 + 2 * k];
                    for (int32_t l = 0; l < 2; ++l) {
                        for (int32_t d = 0; d < offset; ++d) {
                            ASSERT_EQ(t.Dot(l, k, d),
                                      bits == 1 ? (0xA5 >> (7 - d)) & 1 : (0xA5 >> (6 - 2 * d)) & 3);
                        }
                        for (int32_t x = startX; x < startX + width; ++x) {
                            const uint8_t* pixel = image.lines[l].data() + 3 * (x - startX);
                            const int32_t m =
                                o->matrix[HtMatrixIndex(x + (offset & 1), line, o->matrixHeader[0],
                                                        o->matrixHeader[1], dx, dy) +
                                          l];
                            ASSERT_EQ(t.Dot(l, k, offset + x - startX),
                                      Code(bits, Ramp(HtLuminance(pixel)), m))
                                << bits << " offset " << offset << " width " << width << " plane " << k
                                << " x " << x;
                        }
                    }
                }
                // A one-line band is line 1 of the two-line band.
                std::vector<uint8_t> twoLines(t.Plane(0, 0), t.Plane(0, 0) + 8 * t.planeBytes());
                t.ClearOutput();
                ASSERT_EQ(
                    t.Run(bits == 1 ? Ht2Band1Bit1x1 : Ht2Band2Bit1x1, line, image, startX, width, offset, 1),
                    0);
                ASSERT_EQ(std::vector<uint8_t>(t.Plane(0, 0), t.Plane(0, 0) + 8 * t.planeBytes()), twoLines);
            }
        }
    }
}

// Over whole tiles a flat level gets exactly as many dots of each class as the tile has thresholds
// below the level, in every plane; raising a level never removes a dot.
TEST(Ht2SetsTest, ScreeningIsExactAndMonotonic) {
    const int32_t width = 32;
    for (int32_t bits : {1, 2}) {
        TestObject t(width, bits, 3);
        t.SetBayerMatrix(16, 3);
        std::vector<int32_t> thresholds(t.object()->matrix, t.object()->matrix + 256);
        const BandInput grey = BandInput::Grey(width, 100);
        std::vector<int32_t> previous;
        for (int32_t level : {0, 1, 255, 256, 1000, 2040, 3000, 4079, 4080}) {
            const Ht2Triple triple{level, level * 2 / 3, level / 3};
            t.SetTables([&](int32_t) { return triple; });
            int64_t counts[8][4] = {};
            std::vector<int32_t> codes;
            for (int32_t y = 0; y < 16; y += 2) {
                ASSERT_EQ(t.Run(bits == 1 ? Ht2Band1Bit1x1 : Ht2Band2Bit1x1, y, grey, 0, width, 0, 2), 0);
                for (int32_t k = 0; k < 8; ++k) {
                    for (int32_t l = 0; l < 2; ++l) {
                        for (int32_t x = 0; x < width; ++x) {
                            const int32_t code = t.Dot(l, k, x);
                            codes.push_back(code);
                            for (int32_t c = 1; c <= code; ++c) ++counts[k][c];
                        }
                    }
                }
            }
            const int32_t levels[4] = {0, bits == 1 ? triple.t2 : triple.t0, triple.t1, triple.t2};
            for (int32_t c = 1; c < (bits == 1 ? 2 : 4); ++c) {
                int64_t below = 0;
                for (int32_t m : thresholds) below += m < levels[c];
                for (int32_t k = 0; k < 8; ++k)
                    EXPECT_EQ(counts[k][c], 2 * below) << bits << " " << level << " " << c;
            }
            for (size_t i = 0; i < previous.size(); ++i) ASSERT_GE(codes[i], previous[i]) << level;
            previous = codes;
        }
    }
}

// The 16-bit path agrees with the 8-bit path when its tables agree, in both halftone modes, also on
// edge lines and in edge zones, where neither prints; a sample of 65535 reads the table's last entry.
TEST(Ht2SetsTest, SixteenBitPathAgreesWithTheEightBitPath) {
    const int32_t width = 64;
    struct Case {
        BandRoot root;
        int32_t bits;
        int32_t mode;
        Ht2RatioCode ratio;
    } const cases[] = {
        {Ht2Band1Bit1x1, 1, 3, kHt2RatioEqual},   {Ht2Band2Bit1x1, 2, 3, kHt2RatioEqual},
        {Ht2Band2Bit1x1, 2, 1, kHt2RatioEqual},   {Ht2Band1Bit2x1, 1, 1, kHt2RatioHDouble},
        {Ht2Band2Bit2x1, 2, 1, kHt2RatioHDouble}, {Ht2Band2Bit4x1, 2, 1, kHt2RatioHQuad},
    };
    for (const Case& c : cases) {
        for (const bool edges : {false, true}) {
            TestObject narrow(width, c.bits, c.mode);
            TestObject wide(width, c.bits, c.mode, 9);
            for (TestObject* t : {&narrow, &wide}) {
                t->SetRatio(c.ratio);
                if (!edges) continue;
                // Lines 0-3 and columns 0-7 and 56-63 are edges.
                t->object()->vZoneBounds[1] = t->object()->vZoneBounds[2] = 4;
                t->object()->leftEdgeWidth = t->object()->rightEdgeWidth = 8;
            }
            narrow.SetTables(Ramp);
            wide.SetWideTables([](int32_t s) { return Ramp(s >> 8); });
            for (int32_t y = 0; y < 8; y += 2) {
                const int32_t v = 40 + 50 * y / 2;
                ASSERT_EQ(
                    narrow.Run(c.root, y, BandInput::Grey(width, static_cast<uint8_t>(v)), 0, width, 0, 2),
                    0);
                ASSERT_EQ(wide.Run(c.root, y, BandInput::Samples(width, static_cast<uint16_t>(v * 256 + 77)),
                                   0, width, 0, 2),
                          0);
                EXPECT_EQ(narrow.Snapshot(), wide.Snapshot())
                    << c.bits << " bits, mode " << c.mode << ", ratio " << c.ratio << ", line " << y
                    << ", edges " << edges;
            }
        }
    }
    // Samples are prepared from column 0 in pairs: a group straddling the first output position
    // cannot be aligned with them, and such a band is refused before anything is written.
    TestObject odd(width, 2, 3, 9);
    EXPECT_EQ(odd.Run(Ht2Band2Bit1x1, 0, BandInput::Samples(width, 4000), 0, width, 1, 2), kHtBadData);
    EXPECT_TRUE(odd.GuardsIntact(0));

    TestObject full(width, 2, 3, 9);
    full.SetWideTables([](int32_t s) { return s == 65535 ? Ht2Triple{4080, 4080, 4080} : Ht2Triple{}; });
    ASSERT_EQ(full.Run(Ht2Band2Bit1x1, 0, BandInput::Samples(width, 65535), 0, width, 0, 2), 0);
    for (int32_t k = 0; k < 8; ++k) EXPECT_EQ(full.Plane(0, k)[0], 0xFF) << k;
}

// Sets 3, 4 and 5 screen as sets 1, 2 and 2 do: in mode 3 they give the same bytes, error rows and
// generator state; in mode 1 a group straddling the first output position after an odd bit offset
// is screened in every plane, and a band of that group alone leaves the error rows as they were.
TEST(Ht2SetsTest, RatioSetsScreenAsTheEqualSets) {
    struct Case {
        BandRoot root;
        BandRoot equal;
        int32_t bits;
        Ht2RatioCode ratio;
    } const cases[] = {{Ht2Band1Bit2x1, Ht2Band1Bit1x1, 1, kHt2RatioHDouble},
                       {Ht2Band2Bit2x1, Ht2Band2Bit1x1, 2, kHt2RatioHDouble},
                       {Ht2Band2Bit4x1, Ht2Band2Bit1x1, 2, kHt2RatioHQuad}};
    const int32_t width = 96;
    for (const Case& c : cases) {
        TestObject set(width, c.bits, 3);
        TestObject equal(width, c.bits, 3);
        TestObject diffused(width, c.bits, 1);
        TestObject screened(width, c.bits, 3);
        set.SetRatio(c.ratio);
        diffused.SetRatio(c.ratio);
        for (TestObject* t : {&set, &equal, &diffused, &screened}) {
            t->SetBayerMatrix(8, 1);
            t->SetTables(Ramp);
        }
        for (int32_t y = 0; y < 8; y += 2) {
            const BandInput image = Image(width, static_cast<uint32_t>(y + 1));
            ASSERT_EQ(set.Run(c.root, y, image, 3, 80, y & 3, 2), 0);
            ASSERT_EQ(equal.Run(c.equal, y, image, 3, 80, y & 3, 2), 0);
            EXPECT_EQ(set.Snapshot(), equal.Snapshot())
                << c.bits << " bits, ratio " << c.ratio << ", line " << y;
            ASSERT_EQ(diffused.Run(c.root, y, image, 3, 80, 1, 2), 0);
            ASSERT_EQ(screened.Run(c.equal, y, image, 3, 80, 1, 2), 0);
            for (int32_t k = 0; k < 8; ++k) {
                for (int32_t l = 0; l < 2; ++l) {
                    EXPECT_EQ(diffused.Dot(l, k, 1), screened.Dot(l, k, 1)) << c.ratio << " plane " << k;
                }
            }
        }
        const Ht2Object* o = diffused.object();
        const std::vector<int32_t> rows(o->errorRowA[4] - 8, o->errorRowB[6] + width + 8);
        ASSERT_EQ(diffused.Run(c.root, 8, Image(width, 9), 3, 1, 1, 2), 0);
        EXPECT_EQ(std::vector<int32_t>(o->errorRowA[4] - 8, o->errorRowB[6] + width + 8), rows) << c.ratio;
    }
}

}  // namespace
