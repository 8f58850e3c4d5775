// The family-C band drivers: which planes each diffuses, one generator word per diffused plane and
// call stepped by the kernel itself, and the same bytes at every worker count.

#include "familyC/ht1_drivers_c.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "c1_drivers.h"
#include "test_state.h"

namespace familyC {
namespace {

using kernels1_test::BandInput;
using kernels1_test::BandRoot;
using kernels1_test::TestState;

// The rows of diffused ink slots the object sets for mode 1 (sub-mode 0 and 1).
constexpr int32_t kFlagRows[2][8] = {{0, 1, 0, 0, 1, 1, 1, 0}, {1, 1, 1, 0, 0, 0, 1, 0}};
constexpr int32_t kPlaneSlot[8] = {1, 2, 3, 0, 4, 5, 6, 7};

std::vector<uint8_t> PlaneBytes(TestState& t, int32_t plane, int32_t bytes) {
    std::vector<uint8_t> out;
    for (int32_t l = 0; l < 2; ++l) out.insert(out.end(), t.Plane(l, plane), t.Plane(l, plane) + bytes);
    return out;
}

// Mode 3 screens every plane; mode 1 diffuses planes 0 and 1 of four inks and the flagged slots of
// eight, and each diffused plane takes exactly one more generator word.
TEST(FamilyCDrivers, ModeOneDiffusesTheChosenPlanesWithOneWordEach) {
    constexpr int32_t kWidth = 200;
    for (const Driver& d : kDrivers) {
        if (!d.diffuses) continue;
        for (const auto& flags : kFlagRows) {
            TestState screened(kWidth, d.ratio, d.bits, 3, d.inks);
            TestState diffused(kWidth, d.ratio, d.bits, 1, d.inks);
            std::copy(flags, flags + 8, diffused.state()->inkAltFlags);
            for (TestState* t : {&screened, &diffused}) {
                t->SetGradientGrid();
                ASSERT_EQ(t->Run(d.root, 0, BandInput::Varied(kWidth, 0), 0, kWidth, 0, 2), 0) << d.name;
            }
            int32_t expectedDiffused = 0;
            for (int32_t plane = 0; plane < d.inks; ++plane) {
                const bool diffuses = d.inks == 4 ? plane < 2 : flags[kPlaneSlot[plane]] == 1;
                expectedDiffused += diffuses ? 1 : 0;
                const int32_t bytes = kWidth * d.bits / 8;
                EXPECT_EQ(PlaneBytes(screened, plane, bytes) != PlaneBytes(diffused, plane, bytes), diffuses)
                    << d.name << " plane " << plane;
            }
            EXPECT_EQ(diffused.randomDraws() - screened.randomDraws(), expectedDiffused) << d.name;
        }
    }
}

// A block of four pixels at amount 100 on a zero curve places one dot where the kernel's pool
// points. The pool is the call's word stepped by x 17 - 1 (one bit, and the two-bit medium stage);
// a two-bit small stage that finds the pool empty steps it by x 9 - 1.
TEST(FamilyCDrivers, TheCallsWordIsSteppedBySeventeenThenByNine) {
    struct Case {
        const char* name;
        BandRoot root;
        int32_t bits, inks;
        uint32_t word;
        int32_t line, x, code;
    } cases[] = {
        // 0x12345678 x 17 - 1 = 0x3579BDF7: pool 0x3579, pixel 1 (row A, right column).
        {"1Bit2x1Ink4", Ht1Band1Bit2x1Ink4, 1, 4, 0x12345678u, 0, 1, 1},
        // 0x8787DCEE x 17 - 1 = 0x0005ABCD: the medium stage's pool 5 is spent, the small stage
        // steps 0x5ABCD x 9 - 1 = 0x330A34: pool 0x33, pixel 3 (row B, right column), a small dot.
        {"2Bit2x1Ink8", Ht1Band2Bit2x1Ink8, 2, 8, 0x8787DCEEu, 1, 1, 1},
        {"2Bit2x1Ink4", Ht1Band2Bit2x1Ink4, 2, 4, 0x8787DCEEu, 1, 1, 1},
    };
    for (const Case& c : cases) {
        TestState t(16, kRatioHDouble, c.bits, 1, c.inks);
        t.state()->inkAltFlags[1] = 1;  // plane 0's slot
        const uint8_t levels[8] = {200, 0, 0, 0, 0, 0, 0, 0};
        t.SetFlatGridPlanes(levels);
        if (c.bits == 1) {
            t.SetLevel(1, 200, 100, 100, 100);
        } else {
            t.SetLevel(1, 200, 100, 0, 0);
        }
        t.SetCurve(0);
        t.InjectRandom({c.word, c.word, c.word, c.word, c.word, c.word});
        ASSERT_EQ(t.Run(c.root, 0, BandInput::Flat(16, 50, 50, 50), 0, 2, 0, 2), 0);
        for (int32_t line = 0; line < 2; ++line) {
            for (int32_t x = 0; x < 2; ++x) {
                const bool hit = line == c.line && x == c.x;
                EXPECT_EQ(t.Dot(line, 0, x), hit ? c.code : 0) << c.name << " line " << line << " x " << x;
            }
        }
    }
}

// Planes run on a worker pool leave the bytes, error rows and generator of planes run one by one.
TEST(FamilyCDrivers, EveryWorkerCountGivesTheSameBytes) {
    constexpr int32_t kWidth = 300;
    for (const Driver& d : kDrivers) {
        auto run = [&](int32_t workers) {
            TestState t(kWidth, d.ratio, d.bits, d.diffuses ? 1 : 3, d.inks);
            std::copy(kFlagRows[0], kFlagRows[0] + 8, t.state()->inkAltFlags);
            t.SetGradientGrid();
            t.SetWorkers(workers);
            std::vector<std::vector<uint32_t>> after;
            for (int32_t y = 0; y < 6; y += 2) {
                EXPECT_EQ(t.Run(d.root, y, BandInput::Varied(kWidth, y), 0, kWidth, 0, 2), 0);
                after.push_back(t.Snapshot());
            }
            return after;
        };
        const auto alone = run(1);
        for (int32_t workers : {2, 4}) EXPECT_TRUE(run(workers) == alone) << d.name << " workers " << workers;
    }
}

}  // namespace
}  // namespace familyC
