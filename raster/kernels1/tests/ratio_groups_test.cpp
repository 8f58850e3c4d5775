// The groups for unequal resolutions against the groups they are built on, their random draws, and
// blocks worked by hand.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "kernels1/ht1_blocks.h"
#include "kernels1/ht1_groups.h"
#include "test_state.h"

namespace kernels1_test {
namespace {

using namespace kernels1;

struct Pair {
    std::string name;
    BandRoot group;
    BandRoot base;  // the group it is built on
    Ht1RatioMode ratio;
    int32_t bits;
    int32_t inks;
};

const Pair kPairs[] = {
    {"TwoBitTall4", Ht1Band2Bit1x2Ink4, Ht1Band2Bit1x1Ink4, kRatioVDouble, 2, 4},
    {"TwoBitTall", Ht1Band2Bit1x2Ink8, Ht1Band2Bit1x1Ink8, kRatioVDouble, 2, 8},
    {"OneBitWide4", Ht1Band1Bit2x1Ink4, Ht1Band1Bit1x1Ink4, kRatioHDouble, 1, 4},
    {"TwoBitWide4", Ht1Band2Bit2x1Ink4, Ht1Band2Bit1x1Ink4, kRatioHDouble, 2, 4},
    {"TwoBitWidest4", Ht1Band2Bit4x1Ink4, Ht1Band2Bit1x1Ink4, kRatioHQuad, 2, 4},
    {"TwoBitWidest", Ht1Band2Bit4x1Ink8, Ht1Band2Bit2x1Ink8, kRatioHQuad, 2, 8},
};

// In halftone mode 3 every plane is screened: each group leaves exactly what the group it is built
// on leaves (output, error rows, generator), band after band, at every first-byte offset.
TEST(RatioGroups, ModeThreeGivesTheOutputOfTheGroupBuiltOn) {
    constexpr int32_t kWidth = 150;
    for (const Pair& p : kPairs) {
        TestState group(kWidth, p.ratio, p.bits, 3, p.inks);
        TestState base(kWidth, p.ratio, p.bits, 3, p.inks);
        group.SetGradientGrid();
        base.SetGradientGrid();
        for (int32_t y = 0; y < 8; y += 2) {
            const int32_t offset = (y / 2) % (8 / p.bits);
            ASSERT_EQ(group.Run(p.group, y, BandInput::Varied(kWidth, y), 3, 140, offset, 2), 0);
            ASSERT_EQ(base.Run(p.base, y, BandInput::Varied(kWidth, y), 3, 140, offset, 2), 0);
            ASSERT_TRUE(group.Snapshot() == base.Snapshot()) << p.name << " line " << y;
        }
    }
}

// In halftone mode 1 the eight-ink groups differ from the groups they are built on only in the
// diffused planes 4 to 6.
TEST(RatioGroups, EightInkModeOneDiffersOnlyInPlanesFourToSix) {
    constexpr int32_t kWidth = 200;
    for (const Pair& p : kPairs) {
        if (p.inks != 8) continue;
        TestState group(kWidth, p.ratio, p.bits, 1, 8);
        TestState base(kWidth, p.ratio, p.bits, 1, 8);
        group.SetGradientGrid();
        base.SetGradientGrid();
        ASSERT_EQ(group.Run(p.group, 0, BandInput::Varied(kWidth, 0), 0, kWidth, 0, 2), 0);
        ASSERT_EQ(base.Run(p.base, 0, BandInput::Varied(kWidth, 0), 0, kWidth, 0, 2), 0);
        const int32_t bytes = kWidth * p.bits / 8;
        for (int32_t plane = 0; plane < 8; ++plane) {
            bool same = true;
            for (int32_t l = 0; l < 2; ++l) {
                same = same && std::vector<uint8_t>(group.Plane(l, plane), group.Plane(l, plane) + bytes) ==
                                   std::vector<uint8_t>(base.Plane(l, plane), base.Plane(l, plane) + bytes);
            }
            EXPECT_EQ(same, plane < 4 || plane == 7) << p.name << " plane " << plane;
        }
    }
}

// One-bit H = 2V, four inks, worked by hand: zero error rows, four levels of 4000 (a block sum of
// 16000) on the curve entry 250 of 2536: u0 = 4000, a dot, -80; u1 = 4000 - 10 - 20 = 3970, a dot,
// -110; u2 = 4000 - 10 - 20 - 28 = 3942, a dot, -138; u3 = 4000 - 35 - 5 - 28 - 20 = 3912, a dot,
// -168. R[x-1] = -35 + 5 = -30; pending A = -21 - 35 - 5 = -61, pending H = -42 - 35 + 5 = -72, and
// the band of two columns ends with them in R[0] and R[1].
TEST(RatioGroups, OneBitWideFourInkDenseBlockWorkedByHand) {
    TestState t(16, kRatioHDouble, 1, 1, 4);
    ASSERT_EQ(t.state()->diffusionThresholds[250], 2536);
    const uint8_t levels[8] = {200, 0, 0, 0};
    t.SetFlatGridPlanes(levels);
    t.SetLevel(1, 200, 4000, 4000, 4000);  // plane 0 reads slot 1
    ASSERT_EQ(t.Run(Ht1Band1Bit2x1Ink4, 0, BandInput::Flat(16, 50, 50, 50), 0, 2, 0, 2), 0);
    EXPECT_EQ(t.Plane(0, 0)[0], 0xC0);
    EXPECT_EQ(t.Plane(1, 0)[0], 0xC0);
    const int32_t* row = t.ErrorRowA(0);
    const std::map<int32_t, int32_t> expected = {{-2, 0}, {-1, -30}, {0, -61}, {1, -72}};
    for (int32_t x = -6; x < 6; ++x) {
        const auto it = expected.find(x);
        EXPECT_EQ(row[x], it == expected.end() ? 0 : it->second) << "entry " << x;
    }
}

// Plane 0 at t0 = t1 = 50 (no large dots), curve 100, both layers' random bits 2: the medium layer
// puts a single dot at P2. The V = 2H small layer marks its own dot there too, which makes it large;
// the four-ink H = 2V and the H = 4V small layers count the medium dot and place nothing.
TEST(RatioGroups, SmallDotOnAMediumDotOnlyAtVEqualsTwoH) {
    const struct {
        const char* name;
        BandRoot root;
        Ht1RatioMode ratio;
        uint32_t word;  // the plane's first word: drawn at entry (shifted once before use) or not
        int32_t draws;  // with plane 1's word at entry
        int32_t code;
    } cases[] = {
        {"tall", Ht1Band2Bit1x2Ink4, kRatioVDouble, 0x220u, 4, 3},
        {"wide", Ht1Band2Bit2x1Ink4, kRatioHDouble, 0x220u, 4, 2},
        {"widest", Ht1Band2Bit4x1Ink4, kRatioHQuad, 0x22u, 3, 2},
    };
    for (const auto& c : cases) {
        TestState t(16, c.ratio, 2, 1, 4);
        const uint8_t levels[8] = {100, 0, 0, 0};
        t.SetFlatGridPlanes(levels);
        t.SetLevel(1, 100, 50, 50, 0);
        t.SetCurve(100);
        t.InjectRandom({0x80000000u, 0x80000000u, c.word});
        ASSERT_EQ(t.Run(c.root, 0, BandInput::Flat(16, 50, 50, 50), 0, 2, 0, 2), 0);
        EXPECT_EQ(t.randomDraws(), c.draws) << c.name;
        EXPECT_EQ(t.Dot(1, 0, 0), c.code) << c.name;
        EXPECT_EQ(t.Dot(0, 0, 0) + t.Dot(0, 0, 1) + t.Dot(1, 0, 1), 0) << c.name;
    }
}

using Routine = std::function<void(Ht1State*, const Ht1PlaneArgs&, TestState&)>;

struct RoutineCase {
    const char* name;
    Routine run;
    bool drawAtEntry;
    int32_t layers;
};

const RoutineCase kRoutines[] = {
    {"tall",
     [](Ht1State* s, const Ht1PlaneArgs& a, TestState& t) {
         Ht1Diffuse2Bit1x2(s, a, t.ErrorRowB(4), t.ErrorRowA(4));
     },
     true, 2},
    {"wide four-ink",
     [](Ht1State* s, const Ht1PlaneArgs& a, TestState& t) {
         Ht1Diffuse2Bit2x1Ink4(s, a, t.ErrorRowB(4), t.ErrorRowA(4));
     },
     true, 2},
    {"widest",
     [](Ht1State* s, const Ht1PlaneArgs& a, TestState& t) {
         Ht1Diffuse2Bit4x1(s, a, t.ErrorRowB(4), t.ErrorRowA(4));
     },
     false, 2},
    {"wide one-bit",
     [](Ht1State* s, const Ht1PlaneArgs& a, TestState& t) { Ht1Diffuse1Bit2x1(s, a, t.ErrorRowA(4)); }, false,
     1},
};

// Runs a routine on plane 4 over the given steps (one body zone from column 0), slot 4 holding the
// triple of level 1 and curve 100.
void RunSteps(const RoutineCase& r, TestState& t, const std::vector<uint32_t>& words, uint32_t flags) {
    Ht1State* s = t.state();
    const auto width = static_cast<int32_t>(2 * words.size());
    s->bandWidth = width;
    s->bitOffset = 0;
    const Ht1Zone zones[5] = {{0, 0, 0, 1}, {0, 0, 0, 0}, {0, width, width, 1}, {0, 0, 0, 0}, {0, 0, 0, 1}};
    Ht1PlaneArgs plane{};
    plane.lineKind = 1;
    plane.bandZones = zones;
    plane.tables = &s->dotTables[4];
    plane.matrixOffset = -4;
    plane.stepWords = words.data();
    plane.stepFlags = &flags;
    plane.lines[0] = t.Plane(0, 4);
    plane.lines[1] = t.Plane(1, 4);
    r.run(s, plane, t);
}

// With words of 1, every layer step takes a new word. White steps draw nothing; detailed steps
// whose four levels are all 0 draw in each layer, as steps with ink do.
TEST(RatioRoutines, WhiteStepsDrawNothingAndDetailedEmptyStepsDrawInEachLayer) {
    for (const RoutineCase& r : kRoutines) {
        for (uint32_t flags : {0x0u, 0xFFu}) {
            TestState t(32, kRatioHDouble, r.layers, 1);
            t.SetCurve(100);
            for (int32_t i = 0; i < 32; ++i) t.InjectRandom({1u});
            RunSteps(r, t, std::vector<uint32_t>(8, 0u), flags);
            const int32_t entry = r.drawAtEntry ? 1 : 0;
            EXPECT_EQ(t.randomDraws(), entry + (flags != 0 ? 8 * r.layers : 0))
                << r.name << " flags " << flags;
        }
    }
}

// A white step reads no matrix value but moves the matrix offset on: a white step, then one with
// ink, over a matrix whose first sample block sets large dots everywhere and whose second sets none.
TEST(RatioRoutines, WhiteStepsMoveTheMatrixOffsetOn) {
    for (const RoutineCase& r : kRoutines) {
        if (r.layers != 2) continue;
        TestState t(32, kRatioHDouble, 2, 1);
        t.SetCurve(100);
        t.SetMatrix(4, 2, {0, 0, 0, 0, 4000, 4000, 4000, 4000}, 0);
        t.SetLevel(4, 1, 2000, 2000, 2000);
        RunSteps(r, t, {0u, 1u}, 0);
        for (int32_t i = 0; i < 4; ++i) EXPECT_NE(t.Dot(i >> 1, 4, 2 + (i & 1)), 3) << r.name << " P" << i;
    }
}

}  // namespace
}  // namespace kernels1_test
