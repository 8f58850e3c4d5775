// Pipeline B's colour object: the tag reader and the adjustments.

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <random>

#include "colour_blocks.h"
#include "fe_engine/pb_colour.h"
#include "fe_engine/status.h"
#include "fe_test_support.h"

namespace familye {
namespace {

// Checks how a tagged colour resource is loaded and adjusted. Most tests assemble a resource from
// blocks, store it as resource 50, run the load and then the adjustment against the fixture's
// slot, and compare the returned status or the resulting table bytes. Slot fields set by a test
// stay set for its later loads, while the colour object is replaced by each load. The saturation,
// density and hue functions are also called directly on channel triples, without a resource.
const std::vector<uint8_t> kAxis = {0, 100, 150, 200, 255};

// The generator has a fixed seed, so two calls with the same size return the same bytes.
// AbsentGammaTargetIsTheSameAs150 relies on this when it calls RandomTable(375) again to get its
// source table back.
std::vector<uint8_t> RandomTable(size_t bytes) {
    std::mt19937 gen(7);
    std::vector<uint8_t> t(bytes);
    for (auto& v : t) v = static_cast<uint8_t>(gen());
    return t;
}

class ColourTest : public test::EngineTest {
protected:
    // Loads a resource in table mode (or mono mode) and adjusts it with the slot.
    int32_t LoadAndAdjust(const std::vector<uint8_t>& resource, int32_t tableMode = 1, int32_t scale = -1) {
        WriteResource(50, resource);
        int32_t err = 0;
        colour_ = PipelineBColourLoad(&slot_, 50, tableMode, pool_, reader_, &err);
        // A failed load returns its own status and leaves colour_ null, so a caller can't tell
        // from the status alone which step refused, and must not call Table() afterwards.
        if (!colour_) return err;
        // The 7 is an arbitrary marker; later tests look for it in colour_->value to see that the
        // adjustment passed it through.
        return PipelineBColourAdjust(colour_, &slot_, scale, 7, pool_);
    }
    std::vector<uint8_t> Table() const {
        // The byte count is the outputs times the node count of all four axes: 3 x 5 x 5 x 5 x 1 =
        // 375 for kAxis, or 2 x 2 x 2 x 2 x 2 = 32 for the four-input table. The bytes are copied,
        // so the result survives the next load.
        const size_t n = static_cast<size_t>(colour_->outputs) * colour_->grid[0] * colour_->grid[1] *
                         colour_->grid[2] * colour_->grid4;
        return {colour_->table, colour_->table + n};
    }

    // The initialiser is positional and depends on the order of ColourSlot's fields; a field added
    // in the middle would shift the values after it.
    ColourSlot slot_{0, 0, 0, {0, 0, 0}, 150, 0, 0, nullptr, 0, -1, nullptr, 0, nullptr, 0, nullptr, nullptr};
    PipelineBColour* colour_ = nullptr;
};

TEST_F(ColourTest, AdjustmentsAsOneTable) {
    const auto original = RandomTable(3 * 125);
    const auto resource =
        test::ColourResource({test::Encd(0, 1), test::Gama(150), test::Clut(3, kAxis, original)});
    struct Case {
        const char* what;
        int brightness, contrast, gamma;
        int32_t status;
        bool unchanged;
    };
    const Case cases[] = {
        {"neutral settings rebuild the same table", 0, 0, 150, kFeOk, true},
        {"an absent gamma target counts as 150", 0, 0, -1, kFeOk, true},
        {"brightness 51", 51, 0, 150, kFeBadParams, false},
        {"contrast 51", 0, 51, 150, kFeBadParams, false},
        {"gamma target 49", 0, 0, 49, kFeBadParams, false},
        {"gamma target 301", 0, 0, 301, kFeBadParams, false},
        {"brightness 50 changes the table", 50, 0, 150, kFeOk, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // All three settings are written for each case, so no case inherits a value from the one
        // before.
        slot_.brightness = c.brightness;
        slot_.contrast = c.contrast;
        slot_.gammaTarget = c.gamma;
        ASSERT_EQ(LoadAndAdjust(resource), c.status);
        if (c.status == kFeOk) {
            EXPECT_EQ(Table() == original, c.unchanged);
        }
    }
}

TEST_F(ColourTest, AbsentGammaTargetIsTheSameAs150) {
    const auto resource =
        test::ColourResource({test::Encd(0, 1), test::Gama(100), test::Clut(3, kAxis, RandomTable(375))});
    slot_.gammaTarget = 150;
    ASSERT_EQ(LoadAndAdjust(resource), kFeOk);
    const auto explicitTarget = Table();
    // Shows that source gamma 100 against target 150 really alters the table. Without this check
    // the final comparison would also pass if gamma had no effect at all.
    EXPECT_NE(explicitTarget, RandomTable(375));
    slot_.gammaTarget = -1;
    ASSERT_EQ(LoadAndAdjust(resource), kFeOk);
    EXPECT_EQ(Table(), explicitTarget);
}

TEST_F(ColourTest, SaturationStretchesAwayFromTheSmallestChannel) {
    struct Case {
        int x, y, z, s, ex, ey, ez;
    };
    // The smallest channel stays put and the others move away from it. With 50, distances grow by
    // half: 100 + 50 x 1.5 = 175 and 100 + 100 x 1.5 = 250. In the Z case the factor is 1.4,
    // giving 100 + 100 x 1.4 = 240 and 100 + 50 x 1.4 = 170, so no result passes 255.
    const Case cases[] = {
        {100, 150, 200, 50, 100, 175, 250},  // X smallest
        {255, 255, 255, 50, 255, 255, 255},  // grey: unchanged
        {150, 100, 200, 50, 175, 100, 250},  // Y smallest
        {200, 150, 100, 50, 240, 170, 100},  // Z smallest: s' = 140
        {100, 150, 200, 0, 100, 150, 200},
    };
    for (const Case& c : cases) {
        int32_t x = c.x, y = c.y, z = c.z;
        ColourSaturate(&x, &y, &z, c.s);
        EXPECT_EQ(x, c.ex);
        EXPECT_EQ(y, c.ey);
        EXPECT_EQ(z, c.ez);
    }
}

TEST_F(ColourTest, ChromaRaisesSaturationCappedAt50) {
    const auto table = test::IdentityTable(3, kAxis);
    std::vector<uint8_t> diagonal;
    for (uint8_t p : kAxis) diagonal.insert(diagonal.end(), {p, p, p});
    const auto resource =
        test::ColourResource({test::Encd(0, 1), test::Gama(150), test::Clut(3, kAxis, table),
                              test::Cgry(diagonal), test::Control("chcn", {20})});
    slot_.saturation = 50;
    ASSERT_EQ(LoadAndAdjust(resource), kFeOk);
    // Taken as a copy now, because the load below replaces colour_.
    const auto plain50 = Table();

    // The control value 20 on top of saturation 40 would make 60; equality with the plain 50 table
    // shows that the sum stops at 50.
    slot_.saturation = 40;
    slot_.controlMode = 2;
    ASSERT_EQ(LoadAndAdjust(resource), kFeOk);
    EXPECT_EQ(Table(), plain50);

    // Grey-diagonal values need mode flag 0.
    slot_.control = nullptr;
    slot_.modeFlag = 1;
    EXPECT_EQ(LoadAndAdjust(resource), kFeNoMatch);
}

TEST_F(ColourTest, ColourControlNeedsTheGreyDiagonal) {
    slot_.controlMode = 2;
    // Same control mode as in the chroma test, but without a Cgry block in the resource, and the
    // result is kFeBadTagData instead of an adjusted table.
    const auto resource =
        test::ColourResource({test::Encd(0, 1), test::Clut(3, kAxis, test::IdentityTable(3, kAxis))});
    EXPECT_EQ(LoadAndAdjust(resource), kFeBadTagData);
}

TEST_F(ColourTest, ScaleHalvesWithRounding) {
    const auto original = RandomTable(375);
    const auto resource =
        test::ColourResource({test::Encd(0, 1), test::Gama(150), test::Clut(3, kAxis, original),
                              test::Egry(8, 3, 150, {0, 128, 255}, {0, 0, 0, 100, 101, 102, 255, 255, 255})});
    ASSERT_EQ(LoadAndAdjust(resource, 1, 512), kFeOk);
    const auto scaled = Table();
    // A scale of 1024 would leave values as they are, so 512 halves them, and the added 512
    // rounds: 255 becomes (255 x 512 + 512) >> 10 = 128.
    for (size_t i = 0; i < original.size(); ++i) ASSERT_EQ(scaled[i], (original[i] * 512 + 512) >> 10) << i;
    ASSERT_NE(colour_->grey, nullptr);
    // Entry 3 is the first output of the second grey row, 100, which becomes 50. The grey table is
    // therefore scaled along with the main one.
    EXPECT_EQ(colour_->grey->values[3], (100 * 512 + 512) >> 10);
    EXPECT_EQ(colour_->value, 7);
}

TEST_F(ColourTest, FourInputTableKeepsItsScaleOnly) {
    const std::vector<uint8_t> axis = {0, 255};
    const auto original = RandomTable(2 * 16);
    slot_.brightness = 51;  // would be refused if it were applied
    ASSERT_EQ(LoadAndAdjust(test::ColourResource({test::Encd(0, 1), test::Clut4(2, axis, original)}), 1, 512),
              kFeOk);
    // The four-input table comes back unscaled, and the scale is recorded in keptScale instead.
    EXPECT_EQ(Table(), original);
    EXPECT_EQ(colour_->keptScale, 512);
    EXPECT_EQ(colour_->value, 7);
}

TEST_F(ColourTest, MonoCurveLiesOnTheGreyDiagonal) {
    const std::vector<uint8_t> axis = {0, 128, 255};
    const auto resource =
        test::ColourResource({test::Encd(0, 1), test::Gama(150), test::Mlut(axis, {10, 20, 30}),
                              test::Clut(3, kAxis, RandomTable(375))});  // ignored in mono mode
    ASSERT_EQ(LoadAndAdjust(resource, 0), kFeOk);
    ASSERT_EQ(colour_->outputs, 1);
    const auto t = Table();
    ASSERT_EQ(t.size(), 27u);
    // On a 3 x 3 x 3 grid the node (i, i, i) has index (3i + i) x 3 + i = 13i, so the curve values
    // 10, 20 and 30 sit at 0, 13 and 26. Entry 1 is off the diagonal and holds 0.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(t[13 * i], 10 * (i + 1));
    EXPECT_EQ(t[1], 0);
}

TEST_F(ColourTest, RefusedResources) {
    const auto table = test::IdentityTable(3, kAxis);
    auto noFive = test::ColourResource({test::Encd(0, 1), test::Clut(3, kAxis, table)});
    noFive[15] = '4';
    auto outOfOrder = test::Clut(3, {0, 200, 100, 255, 255}, table);
    auto tooManyOutputs = test::Clut(3, kAxis, table);
    tooManyOutputs.body[1] = 17;
    auto shortTable = test::Clut(3, kAxis, table);
    // One byte short is enough to be refused: the block then holds 374 table bytes where its axes
    // and outputs call for 375.
    shortTable.body.resize(shortTable.body.size() - 1);
    struct Case {
        const char* what;
        std::vector<uint8_t> resource;
        int32_t tableMode;
    };
    const Case cases[] = {
        {"no '5'", noFive, 1},
        {"no directory entries", test::ColourResource({}), 1},
        {"no encd", test::ColourResource({test::Clut(3, kAxis, table)}), 1},
        {"positions that do not rise", test::ColourResource({test::Encd(0, 1), outOfOrder}), 1},
        {"more than 16 outputs", test::ColourResource({test::Encd(0, 1), tooManyOutputs}), 1},
        {"a table past the resource's end", test::ColourResource({test::Encd(0, 1), shortTable}), 1},
        {"mono mode without mlut", test::ColourResource({test::Encd(0, 1), test::Clut(3, kAxis, table)}), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(LoadAndAdjust(c.resource, c.tableMode), kFeBadTagData);
    }
}

TEST_F(ColourTest, ControlPrimitives) {
    int32_t v[3] = {200, 100, 50};
    // The temporary array lives until the end of the full expression, so the pointer from data()
    // is valid for the duration of the call.
    ColourDensity(v, std::array<int32_t, 3>{50, 0, 0}.data());
    EXPECT_EQ(v[0], 150);  // 200 - 50 x (200 - 100) / 100
    // Both hue cases move one channel by 5, a tenth of the 50 between the smallest and the middle
    // channel. The sign picks the channel: -10 lowers z from 180 to 175, +10 lowers y from 150 to
    // 145.
    int32_t w[3] = {100, 150, 180};
    ColourHue(w, std::array<int32_t, 3>{-10, 0, 0}.data());  // x smallest, negative: z lowered by 5
    EXPECT_EQ(w[2], 175);
    int32_t u[3] = {100, 150, 180};
    ColourHue(u, std::array<int32_t, 3>{10, 0, 0}.data());
    EXPECT_EQ(u[1], 145);
}

}  // namespace
}  // namespace familye
