// Behaviour of every method-1 band kernel on whole bands and patches.

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "group_cases.h"
#include "kernels1/ht1_groups.h"
#include "test_state.h"

namespace kernels1_test {
namespace {

using Group = GroupCase;
const auto& kGroups = kGroupCases;

class GroupTest : public ::testing::TestWithParam<Group> {
protected:
    TestState Make(int32_t width, int32_t mode) {
        return TestState(width, GetParam().ratio, GetParam().bits, mode, GetParam().inks);
    }
    // Mode 1 where the group diffuses, else 3.
    TestState Make(int32_t width) { return Make(width, GetParam().modes.front()); }
    int32_t inks() const { return GetParam().inks; }
};

// The cases that only groups diffusing some plane, or taking eight-channel ink input, can show.
class DiffusingGroupTest : public GroupTest {};
class EightInkGroupTest : public GroupTest {};

std::vector<Group> GroupsWhere(bool (*fits)(const Group&)) {
    std::vector<Group> out;
    std::copy_if(std::begin(kGroups), std::end(kGroups), std::back_inserter(out), fits);
    return out;
}

// A gradient image: the steps mix uniform and detailed blocks.
BandInput Gradient(int32_t width, int32_t y) {
    BandInput in;
    for (int32_t l = 0; l < 2; ++l) {
        for (int32_t x = 0; x < width; ++x) {
            const auto r = static_cast<uint8_t>(x * 255 / width);
            const auto g = static_cast<uint8_t>((y + l) * 7 + (x % 13) * 3);
            const auto b = static_cast<uint8_t>(255 - r / 2);
            in.colour[l].insert(in.colour[l].end(), {r, g, b});
            in.tags[l].push_back(x % 40 < 20 ? 85 : 0);
        }
    }
    return in;
}

// Over a flat patch each plane prints each dot size in the share its level asks: any dot t0,
// medium or large t1, large t2 (out of 4080). The matrix holds every threshold once per tile, so a
// screened plane lands within 0.4 percent; a diffused plane passes its error on and, apart from the
// error still in the rows at the patch's end, lands within 0.5 percent on 512 x 64 dots. Where the
// small layer marks its dots without looking at the medium ones, a small dot falls on a medium one
// by chance and the positions with any dot make up t0 + t1 (1 - t0 / 4080).
TEST_P(GroupTest, FlatPatchGivesEachDotSizeInTheShareItsLevelAsks) {
    const bool twoBit = GetParam().bits == 2;
    struct Level {
        int32_t t0, t1, t2;
    };
    const std::vector<Level> levels =
        twoBit ? std::vector<Level>{{300, 200, 60}, {1500, 900, 300}, {3700, 2600, 1400}}
               : std::vector<Level>{{150, 150, 150}, {900, 900, 900}, {3000, 3000, 3000}};
    for (int32_t mode : GetParam().modes) {
        for (const Level& level : levels) {
            SCOPED_TRACE("mode " + std::to_string(mode) + " t0 " + std::to_string(level.t0));
            TestState t = Make(512, mode);
            t.SetFlatGrid(100);
            t.SetLevelAllSlots(100, level.t0, level.t1, level.t2);
            const CodeShares shares = RunPatch(t, GetParam().root, BandInput::Flat(512, 90, 90, 90), 512, 64);
            for (int32_t p = 0; p < inks(); ++p) {
                const bool diffused = GetParam().Diffused(mode, p);
                const double tolerance = diffused ? 0.005 : 0.004;
                const double* s = shares.share[p];
                if (twoBit && diffused && 4 * level.t0 <= GetParam().smallOverMediumTo) {
                    // The small layer places its share on its own, partly on medium dots.
                    EXPECT_NEAR(s[1] + s[2] + s[3], (level.t0 + level.t1 * (1 - level.t0 / 4080.0)) / 4080.0,
                                tolerance)
                        << "plane " << p;
                    EXPECT_NEAR(s[2] + s[3], level.t1 / 4080.0, tolerance) << "plane " << p;
                } else if (twoBit) {
                    EXPECT_NEAR(s[1] + s[2] + s[3], level.t0 / 4080.0, tolerance) << "plane " << p;
                    EXPECT_NEAR(s[2] + s[3], level.t1 / 4080.0, tolerance) << "plane " << p;
                    EXPECT_NEAR(s[3], level.t2 / 4080.0, tolerance) << "plane " << p;
                } else {
                    EXPECT_NEAR(s[1], level.t2 / 4080.0, tolerance) << "plane " << p;
                }
            }
        }
    }
}

TEST_P(GroupTest, WhiteGivesNoDotsAndFullInkEveryDot) {
    const int32_t full = GetParam().bits == 2 ? 3 : 1;
    for (int32_t mode : GetParam().modes) {
        TestState white = Make(96, mode);
        white.SetFlatGrid(0);
        const CodeShares none = RunPatch(white, GetParam().root, BandInput::Flat(96, 255, 255, 255), 96, 8);
        TestState dark = Make(96, mode);
        dark.SetFlatGrid(255);
        dark.SetLevelAllSlots(255, 4080, 4080, 4080);
        const CodeShares all = RunPatch(dark, GetParam().root, BandInput::Flat(96, 0, 0, 0), 96, 8);
        for (int32_t p = 0; p < inks(); ++p) {
            EXPECT_EQ(none.share[p][0], 1.0) << "mode " << mode << " plane " << p;
            EXPECT_EQ(all.share[p][full], 1.0) << "mode " << mode << " plane " << p;
        }
    }
}

// The band draws once for the first-byte noise and once for the input stage; white steps of the
// diffused planes draw nothing (the four-ink routine still takes its word at entry), steps with ink
// draw four bits a layer.
TEST_P(DiffusingGroupTest, WhiteStepsDrawNoRandomNumbers) {
    const Group& g = GetParam();
    const auto planes = static_cast<int32_t>(g.diffused.size());
    TestState t = Make(64, 1);
    t.SetFlatGrid(0);
    ASSERT_EQ(t.Run(g.root, 0, BandInput::Flat(64, 255, 255, 255), 0, 64, 0, 2), 0);
    const int32_t atEntry = g.drawAtEntry ? planes : 0;
    EXPECT_EQ(t.randomDraws(), 2 + atEntry);
    // A word whose top nibble is set serves eight layer steps (the word at entry seven more).
    t.SetFlatGrid(100);
    for (int32_t i = 0; i < 64; ++i) t.InjectRandom({0xFFFFFFFFu});
    ASSERT_EQ(t.Run(g.root, 2, BandInput::Flat(64, 255, 255, 255), 0, 64, 0, 2), 0);
    const int32_t layerSteps = 32 * g.bits;
    const int32_t afterEntry = layerSteps - 7;
    const int32_t perPlane = g.drawAtEntry ? 1 + (afterEntry + 7) / 8 : layerSteps / 8;
    EXPECT_EQ(t.randomDraws(), 2 + atEntry + 2 + planes * perPlane);
}

// Dot tables normalised to 4080 never exceed a full block; amounts beyond it (bad level data) print
// as full ink instead of reading a diffusion threshold past the curve's 256 entries.
TEST_P(DiffusingGroupTest, AmountsBeyondAFullBlockPrintAsFullInk) {
    TestState t = Make(96, 1);
    t.SetFlatGrid(200);
    t.SetLevelAllSlots(200, 4200, 4200, 4200);
    const CodeShares shares = RunPatch(t, GetParam().root, BandInput::Flat(96, 0, 0, 0), 96, 8);
    for (int32_t p : GetParam().diffused) EXPECT_EQ(shares.share[p][GetParam().bits == 2 ? 3 : 1], 1.0) << p;
}

TEST_P(GroupTest, SameInputAndSeedGiveTheSameDots) {
    constexpr int32_t kWidth = 300;
    auto run = [&] {
        TestState t = Make(kWidth);
        t.SetGradientGrid();
        std::vector<uint8_t> dots;
        for (int32_t y = 0; y < 8; y += 2) {
            EXPECT_EQ(t.Run(GetParam().root, y, Gradient(kWidth, y), 0, kWidth, 0, 2), 0);
            for (int32_t l = 0; l < 2; ++l) {
                for (int32_t p = 0; p < inks(); ++p)
                    dots.insert(dots.end(), t.Plane(l, p), t.Plane(l, p) + kWidth / 4);
            }
        }
        return dots;
    };
    const std::vector<uint8_t> first = run();
    EXPECT_EQ(first, run());
    int32_t inked = 0;
    for (uint8_t byte : first) inked += byte != 0;
    EXPECT_GT(inked, static_cast<int32_t>(first.size()) / 4);
}

TEST_P(GroupTest, OneLineBandEqualsTheFirstLineOfATwoLineBand) {
    constexpr int32_t kWidth = 250;
    TestState one = Make(kWidth);
    TestState two = Make(kWidth);
    one.SetGradientGrid();
    two.SetGradientGrid();
    for (int32_t y = 0; y < 12; y += 2) {
        BandInput in = Gradient(kWidth, y);
        in.colour[1] = in.colour[0];
        in.tags[1] = in.tags[0];
        ASSERT_EQ(one.Run(GetParam().root, y, in, 0, kWidth, 0, 1), 0);
        ASSERT_EQ(two.Run(GetParam().root, y, in, 0, kWidth, 0, 2), 0);
        const int32_t bytes = (kWidth * GetParam().bits + 7) / 8;
        for (int32_t p = 0; p < inks(); ++p) {
            EXPECT_EQ(std::vector<uint8_t>(one.Plane(0, p), one.Plane(0, p) + bytes),
                      std::vector<uint8_t>(two.Plane(0, p), two.Plane(0, p) + bytes))
                << "line " << y << " plane " << p;
        }
    }
}

// Bands of every first-byte offset, odd and even widths and starts, one and two lines: only the
// bytes the band's dots reach are written, and the leading dots of the first byte keep what the
// output line held.
TEST_P(GroupTest, WritesOnlyTheBytesTheBandReaches) {
    const int32_t bits = GetParam().bits;
    const int32_t dotsPerByte = 8 / bits;
    struct Case {
        int32_t startX, width;
    };
    const Case cases[] = {{0, 1}, {0, 37}, {3, 29}, {8, 32}, {5, 16}, {2, 64}, {1, 95}};
    for (int32_t mode : GetParam().modes) {
        for (const Case& c : cases) {
            for (int32_t offset = 0; offset < dotsPerByte; ++offset) {
                for (int32_t lines : {1, 2}) {
                    SCOPED_TRACE(testing::Message() << "mode " << mode << " start " << c.startX << " width "
                                                    << c.width << " offset " << offset << " lines " << lines);
                    TestState t = Make(128, mode);
                    t.SetFlatGrid(255);
                    t.SetLevelAllSlots(255, 4080, 4080, 4080);
                    ASSERT_EQ(t.Run(GetParam().root, 0, BandInput::Flat(128, 0, 0, 0), c.startX, c.width,
                                    offset, lines),
                              0);
                    const int32_t bytes = (offset + c.width + dotsPerByte - 1) / dotsPerByte;
                    EXPECT_TRUE(t.GuardsIntact(bytes));
                    const auto keep = static_cast<uint8_t>(0xFF << (8 - offset * bits));
                    const auto band = static_cast<uint8_t>(~keep);
                    for (int32_t l = 0; l < lines; ++l) {
                        for (int32_t p = 0; p < inks(); ++p) {
                            const uint8_t first = t.Plane(l, p)[0];
                            EXPECT_EQ(first & keep, TestState::kSentinel & keep);
                            // Full ink: every dot of the band is printed.
                            if (c.width >= dotsPerByte - offset) {
                                EXPECT_EQ(first & band, band);
                            }
                        }
                    }
                }
            }
        }
    }
}

// Ink input (eight levels a pixel) skips the colour grids: channel c feeds plane 0, 4, 1, 5, 2, 3,
// 6, 7 for c = 0..7. Only a whole two-line band from column 0 is accepted.
TEST_P(EightInkGroupTest, InkInputFeedsThePlanesDirectly) {
    TestState t = Make(64);
    t.state()->inputLayout = 9;
    t.SetLevelAllSlots(255, 4080, 4080, 4080);
    BandInput in;
    for (int32_t l = 0; l < 2; ++l) {
        for (int32_t x = 0; x < 64; ++x) {
            for (int32_t c = 0; c < 8; ++c) in.colour[l].push_back(c % 2 == 0 ? 255 : 0);
        }
        in.tags[l].assign(64, 0);
    }
    ASSERT_EQ(t.Run(GetParam().root, 0, in, 0, 64, 0, 2), 0);
    const bool inked[8] = {true, true, true, false, false, false, true, false};
    for (int32_t l = 0; l < 2; ++l) {
        for (int32_t p = 0; p < 8; ++p) {
            for (int32_t x = 0; x < 64; ++x) {
                ASSERT_EQ(t.Dot(l, p, x), inked[p] ? (GetParam().bits == 2 ? 3 : 1) : 0) << p << " " << x;
            }
        }
    }
    EXPECT_EQ(t.Run(GetParam().root, 2, in, 2, 60, 0, 2), 768);
}

// The error rows of the diffused planes carry from band to band: a band two lines on clears nothing,
// a jump of more than two lines clears the whole error block. The later bands cover two columns, so
// the entries from column 20 on keep what the first band left, or 0.
TEST_P(DiffusingGroupTest, ALineJumpOfMoreThanTwoClearsTheErrorRows) {
    const Group& g = GetParam();
    auto rows = [&](TestState& t) {
        std::vector<int32_t> out;
        for (int32_t p : g.diffused) {
            out.insert(out.end(), t.ErrorRowA(p) + 20, t.ErrorRowA(p) + 60);
            out.insert(out.end(), t.ErrorRowB(p) + 20, t.ErrorRowB(p) + 60);
        }
        return out;
    };
    TestState t = Make(64, 1);
    t.SetGradientGrid();
    ASSERT_EQ(t.Run(g.root, 0, Gradient(64, 0), 0, 64, 0, 2), 0);
    const std::vector<int32_t> left = rows(t);
    EXPECT_NE(left, std::vector<int32_t>(left.size(), 0));
    ASSERT_EQ(t.Run(g.root, 2, Gradient(64, 2), 0, 2, 0, 2), 0);
    EXPECT_EQ(rows(t), left);
    ASSERT_EQ(t.Run(g.root, 5, Gradient(64, 5), 0, 2, 0, 2), 0);
    EXPECT_EQ(rows(t), std::vector<int32_t>(left.size(), 0));
}

TEST_P(GroupTest, LineOutsideTheLineZonesIsRefusedAndWritesNothing) {
    TestState t = Make(64);
    t.SetFlatGrid(200);
    for (int32_t i = 3; i < 6; ++i) t.state()->vZoneBounds[i] = 10;  // lines from 10 on lie past the zones
    EXPECT_EQ(t.Run(GetParam().root, 10, BandInput::Flat(64, 0, 0, 0), 0, 64, 0, 2), 512);
    EXPECT_TRUE(t.GuardsIntact(0));
    EXPECT_EQ(t.Run(GetParam().root, 8, BandInput::Flat(64, 0, 0, 0), 0, 64, 0, 2), 0);
}

TEST_P(GroupTest, BandPastTheLineEndIsRefused) {
    TestState t = Make(64, 3);
    t.SetFlatGrid(200);
    EXPECT_EQ(t.Run(GetParam().root, 0, BandInput::Flat(80, 0, 0, 0), 60, 10, 0, 2), 768);
}

TEST_P(GroupTest, EdgeLinesPrintNothing) {
    TestState t = Make(64);
    t.SetFlatGrid(200);
    t.state()->vZoneBounds[1] = 4;  // lines 0-3 are edge lines: table 0 holds no dots
    EXPECT_EQ(t.Run(GetParam().root, 2, BandInput::Flat(64, 0, 0, 0), 0, 64, 0, 2), 0);
    for (int32_t l = 0; l < 2; ++l) {
        for (int32_t p = 0; p < inks(); ++p) {
            for (int32_t x = 0; x < 64; ++x) ASSERT_EQ(t.Dot(l, p, x), 0);
        }
    }
}

auto GroupName = [](const auto& info) { return info.param.name; };
INSTANTIATE_TEST_SUITE_P(Groups, GroupTest, ::testing::ValuesIn(kGroups), GroupName);
INSTANTIATE_TEST_SUITE_P(Groups, DiffusingGroupTest,
                         ::testing::ValuesIn(GroupsWhere([](const Group& g) { return !g.diffused.empty(); })),
                         GroupName);
INSTANTIATE_TEST_SUITE_P(Groups, EightInkGroupTest,
                         ::testing::ValuesIn(GroupsWhere([](const Group& g) { return g.inks == 8; })), GroupName);

TEST(OneBitWideGroup, StepModeMinusOneIsRefused) {
    TestState t(64, kRatioHDouble, 1, 3);
    t.state()->stepCycleMode = -1;
    EXPECT_EQ(t.Run(kernels1::Ht1Band1Bit2x1Ink8, 0, BandInput::Flat(128, 0, 0, 0), 0, 64, 0, 2), 768);
}

}  // namespace
}  // namespace kernels1_test
