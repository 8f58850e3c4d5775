// The family-C method-2 band drivers on a method-2 object filled as the engine fills it: the band's
// leading group and end, one-line bands, the band check's refusals, the error-line upkeep, one word
// of the family generator per diffused plane, and the same bytes at every worker count.

#include <gtest/gtest.h>

#include <vector>

#include "engine/status.h"
#include "familyC/ht2_drivers_c.h"
#include "test_object.h"

namespace {

using kernels2_test::BandInput;
using kernels2_test::TestObject;

// Three bytes a pixel, the same grey on both lines.
BandInput Greys(const std::vector<uint8_t>& pixels) {
    BandInput in;
    for (auto& line : in.lines) {
        for (uint8_t v : pixels) line.insert(line.end(), {v, v, v});
        line.resize(line.size() + 6, 0);
    }
    return in;
}

// One bit, screened, every threshold 0: a pixel gets a dot exactly when its grey is above 0.
TestObject ScreenAtZero(int32_t lineWidth, int32_t bits = 1) {
    TestObject t(lineWidth, bits, 3);
    t.SetTables([](int32_t v) { return Ht2Triple{16 * v, 16 * v, 16 * v}; });
    t.SetMatrix(2, 2, {0, 0, 0, 0});
    RandomSeed(&t.object()->noise);
    return t;
}

TEST(FamilyCHt2DriversTest, LeadingGroupAndBandEndKeepWhatTheBandDoesNotCover) {
    struct Case {
        const char* what;
        std::vector<uint8_t> pixels;
        int32_t bitOffset;
        std::vector<uint8_t> bytes;  // the plane's first bytes on both lines; the rest keeps 0xA5
    };
    const std::vector<uint8_t> full30(30, 255);
    const Case cases[] = {
        // 0xA5 keeps bits 7-5 (101); the first pixel is bit 4, the next pair bits 3 and 2.
        {"offset 3, first pixel", {255, 0, 0, 0, 0}, 3, {0xB0}},
        {"offset 3, next pair", {0, 255, 255, 0, 0}, 3, {0xAC}},
        {"offset 2, no leading pixel", {255, 0, 0, 0, 0, 0}, 2, {0xA0}},
        // The last pair repeats the last pixel; one byte of ceil(5 / 8) is stored.
        {"odd width", {0, 0, 0, 0, 255}, 0, {0x0C}},
        // 2 + 30 dots fill the word: four bytes, no partial store after it.
        {"a full word", full30, 2, {0xBF, 0xFF, 0xFF, 0xFF}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestObject t = ScreenAtZero(64);
        t.ClearOutput();
        const auto width = static_cast<int32_t>(c.pixels.size());
        ASSERT_EQ(t.Run(familyC::Ht2Band1Bit1x1, 0, Greys(c.pixels), 0, width, c.bitOffset, 2), kHtOk);
        for (int32_t line = 0; line < 2; ++line) {
            for (int32_t plane = 0; plane < 8; ++plane) {
                const uint8_t* bytes = t.Plane(line, plane);
                EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + c.bytes.size()), c.bytes)
                    << line << " " << plane;
            }
        }
        EXPECT_TRUE(t.GuardsIntact(static_cast<int32_t>(c.bytes.size())));
    }
}

TEST(FamilyCHt2DriversTest, AOneLineBandEndsWithLineZerosDots) {
    // Line-0 thresholds 0, line-1 thresholds 4095: at level 2048 line 0 is all dots, line 1 none.
    for (const int32_t lines : {2, 1}) {
        SCOPED_TRACE(lines);
        TestObject t = ScreenAtZero(64);
        t.SetMatrix(2, 2, {0, 4095, 0, 4095});
        t.ClearOutput();
        ASSERT_EQ(t.Run(familyC::Ht2Band1Bit1x1, 0, BandInput::Grey(8, 128), 0, 8, 0, lines), kHtOk);
        EXPECT_EQ(t.Plane(0, 0)[0], 0xFF);
        EXPECT_EQ(t.Plane(1, 0)[0], lines == 2 ? 0x00 : 0xA5);
    }
}

TEST(FamilyCHt2DriversTest, TheBandCheckAndThe16BitInputRefuse) {
    struct Case {
        const char* what;
        int32_t bits, mode, ratio, replication, layout, startX, bitOffset, lines, status;
    };
    const Case cases[] = {
        {"replication 3, offset 4, one bit", 1, 3, kHt2RatioEqual, 3, 1, 0, 4, 2, kHtOk},
        {"replication 3, offset 4, two bits", 2, 3, kHt2RatioEqual, 3, 1, 0, 4, 2, kHtBadArgument},
        {"one bit, H = V, mode 1", 1, 1, kHt2RatioEqual, 0, 1, 0, 0, 2, kHtBadArgument},
        {"two bits, V = 2H", 2, 1, kHt2RatioVDouble, 0, 1, 0, 0, 2, kHtBadArgument},
        {"16-bit input", 2, 1, kHt2RatioEqual, 0, 9, 0, 0, 2, kHtOk},
        {"16-bit input, one line", 2, 1, kHt2RatioEqual, 0, 9, 0, 0, 1, kHtBadData},
        {"16-bit input from x 2", 2, 1, kHt2RatioEqual, 0, 9, 2, 0, 2, kHtBadData},
        {"16-bit input at bit offset 2", 2, 1, kHt2RatioEqual, 0, 9, 0, 2, 2, kHtBadData},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestObject t(64, c.bits, c.mode, c.layout);
        t.SetRatio(static_cast<Ht2RatioCode>(c.ratio));
        t.SetBayerMatrix(4);
        t.object()->stepCycleMode = c.replication;
        RandomSeed(&t.object()->noise);
        const BandInput input = c.layout == 9 ? BandInput::Samples(16, 0x8000) : BandInput::Grey(16, 128);
        const auto root = c.bits == 1 ? familyC::Ht2Band1Bit1x1 : familyC::Ht2Band2Bit1x1;
        EXPECT_EQ(t.Run(root, 0, input, c.startX, 8, c.bitOffset, c.lines), c.status);
    }
}

TEST(FamilyCHt2DriversTest, ErrorRowsAreClearedOnLineGapsAndAfterLine15) {
    constexpr int32_t kWidth = 64;
    constexpr int32_t kEnd = 32;
    struct Case {
        int32_t first, second;
        bool rightCleared, allCleared;
    };
    const Case cases[] = {{14, 15, true, false}, {13, 15, false, false}, {10, 15, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << " then " << c.second);
        TestObject t = ScreenAtZero(kWidth);
        Ht2Object* o = t.object();
        ASSERT_EQ(t.Run(familyC::Ht2Band1Bit1x1, c.first, BandInput::Grey(kEnd, 0), 0, kEnd, 0, 1), kHtOk);
        auto* block = reinterpret_cast<int32_t*>(o->lineBufferBlock);
        std::fill(block, block + o->lineBufferBytes / 4, 7);
        ASSERT_EQ(t.Run(familyC::Ht2Band1Bit1x1, c.second, BandInput::Grey(kEnd, 0), 0, kEnd, 0, 1), kHtOk);
        for (int32_t k = 0; k < kHt2Channels; ++k) {
            for (const int32_t* row : {o->errorRowA[k], o->errorRowB[k]}) {
                EXPECT_EQ(row[-1], 0) << k;  // outside the line: cleared at every band
                EXPECT_EQ(row[kEnd - 1], c.allCleared ? 0 : 7) << k;
                EXPECT_EQ(row[kEnd], c.rightCleared ? 0 : 7) << k;
                EXPECT_EQ(row[kWidth - 1], c.rightCleared ? 0 : 7) << k;
                EXPECT_EQ(row[kWidth], 0) << k;
            }
        }
    }
}

// A ramp over several line pairs in mode 1 on the given workers: the output, the error rows and the
// family generator afterwards.
std::vector<uint32_t> DiffusedPage(int32_t (*root)(Ht2Object*), int32_t bits, Ht2RatioCode ratio,
                                   int32_t workers, RandomState* noise) {
    constexpr int32_t kWidth = 96;
    TestObject t(kWidth, bits, 1);
    t.SetRatio(ratio);
    t.SetBayerMatrix(8, 1);
    t.SetTables([](int32_t v) { return Ht2Triple{16 * v, 10 * v, 4 * v}; });
    t.SetWorkers(workers);
    RandomSeed(&t.object()->noise);
    std::vector<uint8_t> ramp;
    for (int32_t x = 0; x < kWidth; ++x) ramp.push_back(static_cast<uint8_t>(x * 255 / (kWidth - 1)));
    std::vector<uint32_t> page;
    for (int32_t y = 0; y < 8; y += 2) {
        t.ClearOutput();
        EXPECT_EQ(t.Run(root, y, Greys(ramp), 0, kWidth, 0, 2), kHtOk);
        const std::vector<uint32_t> snapshot = t.Snapshot();
        page.insert(page.end(), snapshot.begin(), snapshot.end());
    }
    *noise = t.object()->noise;
    return page;
}

TEST(FamilyCHt2DriversTest, DiffusedPlanesTakeOneGeneratorWordEachAndGiveTheSameBytesOnAnyWorkers) {
    struct Case {
        const char* what;
        int32_t (*root)(Ht2Object*);
        int32_t bits;
        Ht2RatioCode ratio;
    };
    const Case cases[] = {
        {"one bit, H = 2V", familyC::Ht2Band1Bit2x1, 1, kHt2RatioHDouble},
        {"two bits, H = V", familyC::Ht2Band2Bit1x1, 2, kHt2RatioEqual},
        {"two bits, H = 2V", familyC::Ht2Band2Bit2x1, 2, kHt2RatioHDouble},
        {"two bits, H = 4V", familyC::Ht2Band2Bit4x1, 2, kHt2RatioHQuad},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RandomState one{}, three{};
        const std::vector<uint32_t> page = DiffusedPage(c.root, c.bits, c.ratio, 1, &one);
        EXPECT_EQ(DiffusedPage(c.root, c.bits, c.ratio, 3, &three), page);
        // Four bands of three diffused planes: twelve words.
        RandomState expected{};
        RandomSeed(&expected);
        for (int32_t i = 0; i < 12; ++i) RandomNext(&expected);
        EXPECT_EQ(one.s0, expected.s0);
        EXPECT_EQ(one.s3, expected.s3);
        EXPECT_EQ(three.s0, expected.s0);
    }
}

}  // namespace
