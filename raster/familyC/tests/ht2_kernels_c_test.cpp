// Family C's method-2 plane kernels, one plane of one band run by hand on the core's object: strict
// screening, full blocks, white runs, single dots, large dots counted by the diffusion layers, the
// stores of a partly filled word, the reach of the error rows, and the same dots as the core's sets
// on the same noise.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "engine/ht2_object.h"
#include "familyC/ht2_kernels_c.h"
#include "kernels2/ht2_kernels.h"
#include "kernels2/ht2_plane_frame.h"
#include "kernels2/ht_diffusion_4x1.h"
#include "test_object.h"

namespace {

using familyC::Ht2PlaneArgs;
using kernels2_test::TestObject;

// Every kernel as a two-row kernel: a one-bit diffusion kernel takes the small-dot row, a screening
// kernel none.
using Kernel = std::function<void(Ht2Object*, const Ht2PlaneArgs&, int32_t*, int32_t*)>;

Kernel OneRow(void (*k)(Ht2Object*, const Ht2PlaneArgs&, int32_t*)) {
    return [k](Ht2Object* o, const Ht2PlaneArgs& a, int32_t*, int32_t* row) { k(o, a, row); };
}
Kernel NoRow(void (*k)(const Ht2Object*, const Ht2PlaneArgs&)) {
    return [k](Ht2Object* o, const Ht2PlaneArgs& a, int32_t*, int32_t*) { k(o, a); };
}

// The diffusion sets with their luminance and wide forms, the core's set of the same ratio and the
// run of empty blocks through which a layer keeps its error.
struct DiffusionSet {
    const char* name;
    int32_t bits;
    Ht2RatioCode ratio;
    Kernel luminance;
    Kernel wide;
    Kernel core;
    int32_t emptyRun;
};

const std::vector<DiffusionSet>& Sets() {
    static const std::vector<DiffusionSet> sets = {
        {"one bit 2:1", 1, kHt2RatioHDouble, OneRow(familyC::Ht2DiffusePlane1Bit),
         OneRow(familyC::Ht2DiffusePlaneWide1Bit), OneRow(kernels2::Ht2DiffusePlane1Bit2x1), 7},
        {"two bits 1:1", 2, kHt2RatioEqual, familyC::Ht2DiffusePlane2Bit, familyC::Ht2DiffusePlaneWide2Bit,
         kernels2::Ht2DiffusePlane2Bit, 5},
        {"two bits 2:1", 2, kHt2RatioHDouble, familyC::Ht2DiffusePlane2Bit2x1,
         familyC::Ht2DiffusePlaneWide2Bit2x1, kernels2::Ht2DiffusePlane2Bit2x1, 7},
        {"two bits 4:1", 2, kHt2RatioHQuad, familyC::Ht2DiffusePlane2Bit4x1,
         familyC::Ht2DiffusePlaneWide2Bit4x1, kernels2::Ht2DiffusePlane2Bit4x1, 12},
    };
    return sets;
}

const DiffusionSet& SetOf(const char* name) {
    for (const DiffusionSet& s : Sets()) {
        if (std::string(s.name) == name) return s;
    }
    std::abort();
}

// Plane 4 of a band on the core's object, its pixels' 8-bit values (or 16-bit samples) given one by
// one, with error rows laid out as the family's set-up lays them out: lineWidth + 60 values with
// column 0 at value 30, and canaries just outside the widest reach (columns -18 and width + 17).
class Plane {
public:
    static constexpr int32_t kLead = 30;
    static constexpr int32_t kCanary = 0x5A5A5A5A;

    Plane(int32_t bits, Ht2RatioCode ratio, int32_t width)
        : t(width, bits, 1), width_(width), rows_(static_cast<size_t>(16 * (width + 60)), 0) {
        Ht2Object* o = t.object();
        t.SetRatio(ratio);
        for (int32_t k = 0; k < 8; ++k) {
            o->errorRowA[k] = Row(2 * k);
            o->errorRowB[k] = Row(2 * k + 1);
        }
        for (int32_t r = 0; r < 16; ++r) {
            Row(r)[-18] = kCanary;
            Row(r)[width + 17] = kCanary;
        }
        SetValues(std::vector<uint16_t>(static_cast<size_t>(2 * width), 0));
        t.ClearOutput();
    }

    int32_t* Medium() { return t.object()->errorRowB[4]; }
    int32_t* Small() { return t.object()->errorRowA[4]; }

    // Pixel values of line 0 then line 1 (band width = values / 2).
    void SetValues(const std::vector<uint16_t>& values) {
        const int32_t width = static_cast<int32_t>(values.size() / 2);
        luminance_.assign(static_cast<size_t>(width / 2 + 1), 0);
        samples_.assign(static_cast<size_t>(width + 2), 0);
        for (int32_t g = 0; 2 * g < width; ++g) {
            const uint32_t p0 = values[2 * g], p1 = values[2 * g + 1];
            const uint32_t p2 = values[width + 2 * g], p3 = values[width + 2 * g + 1];
            luminance_[g] = (p0 & 0xFF) << 24 | (p1 & 0xFF) << 16 | (p2 & 0xFF) << 8 | (p3 & 0xFF);
            samples_[2 * g] = p0 << 16 | p1;
            samples_[2 * g + 1] = p2 << 16 | p3;
        }
        Ht2Object* o = t.object();
        o->startX = 0;
        o->bandWidth = o->endX = width;
        o->bitOffset = 0;
        kernels2::Ht2ColumnZones(o);
        for (Ht2Zone& z : clipped_) z = {};
        clipped_[2] = {0, width, width_, 1};
    }
    // Every pixel of a band of `groups` groups takes value v.
    void SetFlat(int32_t groups, uint16_t v) {
        SetValues(std::vector<uint16_t>(static_cast<size_t>(4 * groups), v));
    }

    void Run(const Kernel& kernel, bool wide, const uint32_t* draws) {
        Ht2PlaneArgs a{};
        a.lineKind = 1;
        a.clipped = clipped_;
        a.slot = 4;
        a.matrixIndex = -4;
        a.input = wide ? samples_.data() : luminance_.data();
        a.lines[0] = t.Plane(0, 4);
        a.lines[1] = t.Plane(1, 4);
        a.draws = draws;
        kernel(t.object(), a, Medium(), Small());
    }
    void Run(const Kernel& kernel, uint32_t word = 0x9E3779B9u) { Run(kernel, false, &word); }

    // Codes of group g's pixels 0 to 3.
    std::vector<int32_t> Codes(int32_t g) {
        return {t.Dot(0, 4, 2 * g), t.Dot(0, 4, 2 * g + 1), t.Dot(1, 4, 2 * g), t.Dot(1, 4, 2 * g + 1)};
    }
    bool CanariesIntact() {
        for (int32_t r = 0; r < 16; ++r) {
            if (Row(r)[-18] != kCanary || Row(r)[width_ + 17] != kCanary) return false;
        }
        return true;
    }

    TestObject t;

private:
    int32_t* Row(int32_t r) { return rows_.data() + static_cast<size_t>(r) * (width_ + 60) + kLead; }

    int32_t width_;
    std::vector<int32_t> rows_;
    std::vector<uint32_t> luminance_;
    std::vector<uint32_t> samples_;
    Ht2Zone clipped_[5] = {};
};

// Every table entry of every slot (8-bit and wide) is the same triple.
void SetTriple(TestObject& t, Ht2Triple triple) {
    t.SetTables([&](int32_t) { return triple; });
    t.SetWideTables([&](int32_t) { return triple; });
}

// A 2 x 2 matrix giving the four pixels of every group the thresholds m0 .. m3.
void SetGroupMatrix(TestObject& t, int16_t m0, int16_t m1, int16_t m2, int16_t m3) {
    t.SetMatrix(2, 2, {m0, m2, m1, m3});
}

// A generator word whose first refill (x 17 - 1) gives random bits `match` under `mask`.
uint32_t WordWithBits(uint32_t mask, uint32_t match) {
    for (uint32_t c = 1;; ++c) {
        kernels2::HtWordPerCallBits bits(c);
        if ((bits.Next(17) & mask) == match) return c;
    }
}

TEST(Ht2KernelsCTest, ScreeningIsStrict) {
    struct Case {
        const char* what;
        int32_t bits;
        Kernel kernel;
        bool wide;
        Ht2Triple triple;
        int32_t code;
    };
    const Kernel screen1 = NoRow(familyC::Ht2MatrixPlane1Bit);
    const Kernel screenWide1 = NoRow(familyC::Ht2MatrixPlaneWide1Bit);
    const Kernel screen2 = NoRow(familyC::Ht2MatrixPlane2Bit);
    const Kernel screenWide2 = NoRow(familyC::Ht2MatrixPlaneWide2Bit);
    const Case cases[] = {
        {"one bit, level equal", 1, screen1, false, {0, 0, 1000}, 0},
        {"one bit, level above", 1, screen1, false, {0, 0, 1001}, 1},
        {"one bit wide, level equal", 1, screenWide1, true, {0, 0, 1000}, 0},
        {"one bit wide, level above", 1, screenWide1, true, {0, 0, 1001}, 1},
        {"two bits, all equal", 2, screen2, false, {1000, 1000, 1000}, 0},
        {"two bits, small above", 2, screen2, false, {1001, 1000, 1000}, 1},
        {"two bits, medium above", 2, screen2, false, {1001, 1001, 1000}, 2},
        {"two bits, large above", 2, screen2, false, {1001, 1001, 1001}, 3},
        {"two bits wide, medium above", 2, screenWide2, true, {1001, 1001, 1000}, 2},
        {"two bits wide, large above", 2, screenWide2, true, {1001, 1001, 1001}, 3},
    };
    for (const Case& c : cases) {
        Plane p(c.bits, kHt2RatioEqual, 64);
        SetTriple(p.t, c.triple);
        SetGroupMatrix(p.t, 1000, 1000, 1000, 1000);
        p.SetFlat(4, 0x1234);
        p.Run(c.kernel, c.wide, nullptr);
        for (int32_t g = 0; g < 4; ++g) EXPECT_EQ(p.Codes(g), std::vector<int32_t>(4, c.code)) << c.what;
    }
}

// Four full levels take their dots whatever the carried errors, which still travel on; a full block
// of the small layer in two bits marks only free positions, except at H = 4V, where it turns a
// medium dot into a large one. Pixel 0 holds a large dot from the matrix.
TEST(Ht2KernelsCTest, FullBlocksWithNegativeErrors) {
    struct Case {
        const char* set;
        Ht2Triple triple;
        std::vector<int32_t> codes;
    };
    const Case cases[] = {
        {"one bit 2:1", {0, 0, 4080}, {1, 1, 1, 1}},       {"two bits 1:1", {4080, 4080, 100}, {3, 2, 2, 2}},
        {"two bits 2:1", {4080, 4080, 100}, {3, 2, 2, 2}}, {"two bits 4:1", {4080, 4080, 100}, {3, 3, 3, 3}},
        {"two bits 1:1", {4080, 0, 100}, {3, 1, 1, 1}},    {"two bits 2:1", {4080, 0, 100}, {3, 1, 1, 1}},
        {"two bits 4:1", {4080, 0, 100}, {3, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        const DiffusionSet& set = SetOf(c.set);
        for (const uint32_t word : {0u, 0x12345678u, 0xFFFFFFFFu}) {
            Plane p(set.bits, set.ratio, 64);
            SetTriple(p.t, c.triple);
            SetGroupMatrix(p.t, 0, 4000, 4000, 4000);
            p.SetFlat(1, 7);
            for (int32_t* row : {p.Medium(), p.Small()}) row[0] = row[1] = -3000;
            p.Run(set.luminance, word);
            EXPECT_EQ(p.Codes(0), c.codes) << c.set << " " << c.triple.t0 << " " << word;
            EXPECT_LT(p.Small()[0], 0) << c.set;
            if (set.bits == 2 && c.triple.t1 == 4080) {
                EXPECT_LT(p.Medium()[0], 0) << c.set;
            }
        }
    }
}

// A layer keeps passing its error through `emptyRun` empty blocks; the next one clears the columns
// it passes and the carries, so nothing reaches the band's last columns.
TEST(Ht2KernelsCTest, WhiteRunsDropTheErrorAfterTheirLength) {
    for (const DiffusionSet& set : Sets()) {
        for (const int32_t groups : {set.emptyRun, set.emptyRun + 1}) {
            Plane p(set.bits, set.ratio, 64);
            SetTriple(p.t, {0, 0, 0});
            p.SetFlat(groups, 0);
            for (int32_t* row : {p.Medium(), p.Small()}) row[0] = row[1] = 1 << 26;
            p.Run(set.luminance);
            const int32_t last = 2 * groups - 2;  // the last group's column
            for (int32_t* row : {p.Medium(), p.Small()}) {
                if (set.bits == 1 && row == p.Medium()) continue;
                if (groups == set.emptyRun) {
                    EXPECT_NE(row[last], 0) << set.name;
                } else {
                    for (int32_t x = last - 2; x < last + 2; ++x)
                        EXPECT_EQ(row[x], 0) << set.name << " " << x;
                }
            }
        }
    }
}

// A light one-bit block takes at most one dot, at the pixel the random word names whatever the
// levels.
TEST(Ht2KernelsCTest, LightOneBitBlockTakesOneDotWhereTheNoiseSays) {
    const DiffusionSet& set = SetOf("one bit 2:1");
    for (uint32_t position = 0; position < 4; ++position) {
        Plane p(1, set.ratio, 64);
        p.t.SetTables([](int32_t v) { return Ht2Triple{0, 0, v}; });
        p.SetValues({10, 20, 30, 200});  // level sum 260
        p.Small()[0] = 5000;
        p.Run(set.luminance, WordWithBits(3, position));
        std::vector<int32_t> expected(4, 0);
        expected[position] = 1;
        EXPECT_EQ(p.Codes(0), expected) << position;
    }
    // A band of light blocks over a large error: never two dots in a block.
    Plane p(1, set.ratio, 64);
    p.t.SetTables([](int32_t v) { return Ht2Triple{0, 0, v}; });
    std::vector<uint16_t> values(128);
    for (size_t i = 0; i < values.size(); ++i) values[i] = static_cast<uint16_t>(20 + (i * 37) % 120);
    p.SetValues(values);
    for (int32_t x = 0; x < 64; ++x) p.Small()[x] = 6000;
    p.Run(set.luminance, 0xC0FFEEu);
    int32_t dots = 0;
    for (int32_t g = 0; g < 32; ++g) {
        int32_t inBlock = 0;
        for (int32_t code : p.Codes(g)) inBlock += code;
        EXPECT_LE(inBlock, 1) << g;
        dots += inBlock;
    }
    EXPECT_GT(dots, 8);
}

// Large dots from the matrix are counted by both layers and never overwritten: over a flat patch of
// 25 % large, 50 % medium or larger and 75 % any dot, each share comes out as its level. Were the
// large dots not counted, the medium share would reach 75 %; were a small code added on a medium
// or large dot, the large share would grow.
TEST(Ht2KernelsCTest, LayersCountTheScreenedLargeDots) {
    constexpr int32_t kWidth = 256;
    constexpr int32_t kLinePairs = 16;
    for (const DiffusionSet& set : Sets()) {
        if (set.bits != 2) continue;
        Plane p(2, set.ratio, kWidth);
        SetTriple(p.t, {3060, 2040, 1020});
        p.SetFlat(kWidth / 2, 0x40);
        int32_t atLeast[4] = {};
        for (int32_t pair = 0; pair < kLinePairs; ++pair) {
            p.t.ClearOutput(0);
            p.t.object()->lineNumber = 2 * pair;
            p.Run(set.luminance, 0x2545F491u * static_cast<uint32_t>(pair + 1));
            for (int32_t l = 0; l < 2; ++l) {
                for (int32_t x = 0; x < kWidth; ++x) {
                    for (int32_t c = 1; c <= p.t.Dot(l, 4, x); ++c) ++atLeast[c];
                }
            }
        }
        const double pixels = 2.0 * kWidth * kLinePairs;
        EXPECT_NEAR(atLeast[3] / pixels, 0.25, 0.01) << set.name;
        EXPECT_NEAR(atLeast[2] / pixels, 0.50, 0.03) << set.name;
        EXPECT_NEAR(atLeast[1] / pixels, 0.75, 0.03) << set.name;
    }
}

// At H = 4V a medium level sum of 640 is still light (one dot at most) and 641 is decided pixel by
// pixel.
TEST(Ht2KernelsCTest, FourToOneLightRegimeEndsAt640) {
    const DiffusionSet& set = SetOf("two bits 4:1");
    for (const int32_t last : {160, 161}) {
        Plane p(2, set.ratio, 64);
        p.t.SetTables([](int32_t v) { return Ht2Triple{v, v, 0}; });
        p.SetValues({160, 160, 160, static_cast<uint16_t>(last)});
        p.Medium()[0] = p.Medium()[1] = 20000;
        p.Run(set.luminance, 0x0BADF00Du);
        int32_t medium = 0;
        for (int32_t code : p.Codes(0)) medium += code >= 2;
        if (last == 160) {
            EXPECT_EQ(medium, 1);
        } else {
            EXPECT_GE(medium, 2);
        }
    }
}

// At H = 4V a dot of the last two dense blocks under a pixel's mask raises its threshold whatever
// the random bits: pixel 0 (mask: the previous block, and pixel 0 of the one before) with a value
// 100 above the threshold, and the boost at least 192.
TEST(Ht2KernelsCTest, FourToOneHistoryRaisesWhateverTheNoise) {
    struct Case {
        uint32_t history;
        bool dot;
    } const cases[] = {{0x00, true}, {0x01, false}, {0x08, false}, {0x10, false}, {0x20, true}, {0x80, true}};
    int32_t curve[256];
    std::fill(std::begin(curve), std::end(curve), 1000);
    for (const Case& c : cases) {
        for (uint32_t random = 0; random < 64; ++random) {
            std::vector<int32_t> row(64, 0);
            kernels2::HtErrorLayer4x1 layer(row.data() + 30, false);
            layer.carry().history = c.history;
            const int32_t a[4] = {1100, 0, 0, 0};
            const uint32_t dots = layer.Step(0, a, 0, random, curve);
            EXPECT_EQ((dots & 1u) != 0, c.dot) << c.history << " " << random;
        }
    }
}

// The last word of a band is stored as far as the band's dots reach; nothing after it is written.
TEST(Ht2KernelsCTest, PartialStoresAndGuards) {
    struct Case {
        int32_t bits;
        const char* set;  // null: screening
        int32_t width;
        int32_t bytes;
    } const cases[] = {
        {1, nullptr, 10, 2},        {1, nullptr, 32, 4},         {1, nullptr, 42, 6},
        {1, "one bit 2:1", 64, 8},  {1, "one bit 2:1", 22, 3},   {2, nullptr, 10, 3},
        {2, nullptr, 16, 4},        {2, nullptr, 21, 6},         {2, "two bits 1:1", 22, 6},
        {2, "two bits 2:1", 32, 8}, {2, "two bits 4:1", 38, 10},
    };
    for (const Case& c : cases) {
        const Kernel kernel =
            c.set ? SetOf(c.set).luminance
                  : NoRow(c.bits == 1 ? familyC::Ht2MatrixPlane1Bit : familyC::Ht2MatrixPlane2Bit);
        Plane p(c.bits, c.set ? SetOf(c.set).ratio : kHt2RatioEqual, 64);
        SetTriple(p.t, {0, 0, 0});
        std::vector<uint16_t> values(static_cast<size_t>(2 * ((c.width + 1) & ~1)), 0);
        p.SetValues(values);
        p.t.object()->bandWidth = p.t.object()->endX = c.width;
        p.Run(kernel);
        for (int32_t l = 0; l < 2; ++l) {
            for (int32_t i = 0; i < c.bytes; ++i) EXPECT_EQ(p.t.Plane(l, 4)[i], 0) << c.width << " " << i;
        }
        EXPECT_TRUE(p.t.GuardsIntact(c.bytes)) << c.bits << " " << c.width;
    }
}

// Varied values over several line pairs at full width: the rows are touched only inside the reach.
std::vector<uint16_t> VariedValues(int32_t width, uint32_t seed) {
    std::vector<uint16_t> values(static_cast<size_t>(2 * width));
    for (auto& v : values) {
        seed = seed * 1103515245u + 12345u;
        v = static_cast<uint16_t>((seed >> 16) % 256);
    }
    return values;
}

Ht2Triple VariedLevel(int32_t v) {
    // Sums of four such levels are never 576 (every sum is 4 mod 12 and mod 16).
    return {16 * v + 1, 12 * v + 1, 4 * v + 1};
}

TEST(Ht2KernelsCTest, ErrorRowsStayInsideTheReach) {
    constexpr int32_t kWidth = 128;
    for (const DiffusionSet& set : Sets()) {
        for (const int32_t scale : {1, 8}) {
            Plane p(set.bits, set.ratio, kWidth);
            p.t.SetTables([&](int32_t v) { return VariedLevel(v / scale); });
            for (int32_t pair = 0; pair < 8; ++pair) {
                p.SetValues(VariedValues(kWidth, static_cast<uint32_t>(pair * 7 + scale)));
                p.Run(set.luminance, static_cast<uint32_t>(pair) * 0x9E3779B9u);
            }
            EXPECT_TRUE(p.CanariesIntact()) << set.name << " " << scale;
            EXPECT_TRUE(p.t.GuardsIntact(kWidth * set.bits / 8)) << set.name;
        }
    }
}

// The random words a family-C call takes from its one generator word, as the list the core's
// kernels take: the core shifts its first word once before use and reads every later word whole.
std::vector<uint32_t> CoreWordsFor(uint32_t word, int32_t bits, int32_t groups) {
    kernels2::HtWordPerCallBits noise(word);
    std::vector<uint32_t> words;
    uint32_t previous = 0;
    for (int32_t step = 0; step < bits * groups; ++step) {
        const uint32_t value = noise.Next(bits == 2 && step % 2 == 1 ? 9u : 17u);
        if (step == 0) {
            words.push_back(value << 4);
        } else if ((previous >> 4) == 0) {
            words.push_back(value);
        }
        previous = value;
    }
    words.push_back(0);
    return words;
}

// On the same noise each family-C set gives the core's set's dots and rows, except at H = 2V in two
// bits, where a level sum of 576 is a single-dot block here and a block decided dot by dot in the
// core's set (the levels below never sum to 576).
TEST(Ht2KernelsCTest, SameDotsAsTheCoreSetsOnTheSameNoise) {
    constexpr int32_t kWidth = 128;
    for (const DiffusionSet& set : Sets()) {
        Plane family(set.bits, set.ratio, kWidth);
        Plane core(set.bits, set.ratio, kWidth);
        for (Plane* p : {&family, &core}) p->t.SetTables(VariedLevel);
        for (int32_t pair = 0; pair < 6; ++pair) {
            const auto values = VariedValues(kWidth, static_cast<uint32_t>(100 + pair));
            const uint32_t word = 0x6A09E667u + static_cast<uint32_t>(pair) * 0x3C6EF372u;
            const auto coreWords = CoreWordsFor(word, set.bits, kWidth / 2);
            family.SetValues(values);
            core.SetValues(values);
            family.Run(set.luminance, false, &word);
            core.Run(set.core, false, coreWords.data());
        }
        EXPECT_EQ(family.t.Snapshot(), core.t.Snapshot()) << set.name;
        for (int32_t x = -17; x < kWidth + 17; ++x) {
            ASSERT_EQ(family.Medium()[x], core.Medium()[x]) << set.name << " " << x;
            ASSERT_EQ(family.Small()[x], core.Small()[x]) << set.name << " " << x;
        }
    }
    // The named difference: medium levels summing to 576 over a large error.
    const DiffusionSet& set = SetOf("two bits 2:1");
    int32_t medium[2] = {};
    for (int32_t which = 0; which < 2; ++which) {
        Plane p(2, set.ratio, 64);
        p.t.SetTables([](int32_t v) { return Ht2Triple{v, v, 0}; });
        p.SetValues({144, 144, 144, 144});
        p.Medium()[0] = p.Medium()[1] = 8000;
        const uint32_t word = 0x1234567u;
        const auto coreWords = CoreWordsFor(word, 2, 1);
        if (which == 0) {
            p.Run(set.luminance, false, &word);
        } else {
            p.Run(set.core, false, coreWords.data());
        }
        for (int32_t code : p.Codes(0)) medium[which] += code >= 2;
    }
    EXPECT_EQ(medium[0], 1);
    EXPECT_GT(medium[1], 1);
}

// The 16-bit forms read the wide tables by sample: with the same levels they give the same dots and
// rows as the luminance forms.
TEST(Ht2KernelsCTest, WideFormsMatchTheLuminanceForms) {
    constexpr int32_t kWidth = 96;
    struct Form {
        const char* name;
        int32_t bits;
        Ht2RatioCode ratio;
        Kernel luminance;
        Kernel wide;
    };
    std::vector<Form> forms = {
        {"screen one bit", 1, kHt2RatioEqual, NoRow(familyC::Ht2MatrixPlane1Bit),
         NoRow(familyC::Ht2MatrixPlaneWide1Bit)},
        {"screen two bits", 2, kHt2RatioEqual, NoRow(familyC::Ht2MatrixPlane2Bit),
         NoRow(familyC::Ht2MatrixPlaneWide2Bit)},
    };
    for (const DiffusionSet& set : Sets())
        forms.push_back({set.name, set.bits, set.ratio, set.luminance, set.wide});
    for (const Form& form : forms) {
        Plane grey(form.bits, form.ratio, kWidth);
        Plane wide(form.bits, form.ratio, kWidth);
        for (Plane* p : {&grey, &wide}) {
            p->t.SetTables(VariedLevel);
            p->t.SetWideTables([](int32_t s) { return VariedLevel(s >> 8); });
        }
        for (int32_t pair = 0; pair < 4; ++pair) {
            auto values = VariedValues(kWidth, static_cast<uint32_t>(7 + pair));
            grey.SetValues(values);
            for (auto& v : values) v = static_cast<uint16_t>(v * 257);
            wide.SetValues(values);
            const uint32_t word = 0xA5A5F00Du * static_cast<uint32_t>(pair + 1);
            grey.Run(form.luminance, false, &word);
            wide.Run(form.wide, true, &word);
        }
        EXPECT_EQ(grey.t.Snapshot(), wide.t.Snapshot()) << form.name;
        for (int32_t x = -17; x < kWidth + 17; ++x) {
            ASSERT_EQ(grey.Medium()[x], wide.Medium()[x]) << form.name << " " << x;
            ASSERT_EQ(grey.Small()[x], wide.Small()[x]) << form.name << " " << x;
        }
    }
}

}  // namespace
