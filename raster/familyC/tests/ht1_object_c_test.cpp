// The family-C method-1 object: the shift-register generator it seeds, the diffused ink slots, the
// matrix chosen by resolution, the band check, and six- and seven-ink bands left alone.

#include "familyC/ht1_object_c.h"

#include <gtest/gtest.h>

#include <span>
#include <vector>

#include "engine/status.h"
#include "ht1_test_tables.h"

namespace familyC {
namespace {

class Ht1ObjectCTest : public MemJobTest {
protected:
    void TearDown() override {
        if (object_) {
            EXPECT_EQ(Ht1Delete(object_), kHtOk);
        }
    }

    // Creates the family's object and runs the first step; its status and the next number.
    int32_t Step1(int32_t* next) {
        CmOutput first{0, &colour_.table};
        CmOutput* outputs[2] = {&first, nullptr};
        int32_t firstResource = 0;
        void* made = nullptr;
        EXPECT_EQ(Ht1CreateForFamily(kHt1Family, &param_, outputs, &firstResource, &made), kHtOk);
        object_ = static_cast<Ht1Object*>(made);
        *next = -99;
        return Ht1SetResource(object_, nullptr, 0, next);
    }
    int32_t Step2(int32_t* next, int32_t inkCount = 8) {
        const Bytes matrix = MatrixBlock(2, 16, 16, inkCount);
        return Ht1SetResource(object_, matrix.data(), matrix.size(), next);
    }

    HalftoneParam param_ = Ht1TestParam(720);
    TestColourTable colour_{9, 8};
    Ht1Object* object_ = nullptr;
};

TEST_F(Ht1ObjectCTest, SeedsTheShiftRegisterAndFlagsTheDiffusedSlots) {
    struct Case {
        int32_t mode, subMode;
        std::array<int32_t, 8> flags;
    };
    const Case cases[] = {{1, 0, {0, 1, 0, 0, 1, 1, 1, 0}},
                          {1, 2, {0, 1, 0, 0, 1, 1, 1, 0}},
                          {1, 1, {1, 1, 1, 0, 0, 0, 1, 0}},
                          {3, 1, {0, 0, 0, 0, 0, 0, 0, 0}}};
    for (const Case& c : cases) {
        param_.mode = c.mode;
        param_.subMode = c.subMode;
        int32_t next = 0;
        ASSERT_EQ(Step1(&next), kHtOk);
        const Ht1State& state = *object_->state;
        EXPECT_TRUE(std::equal(c.flags.begin(), c.flags.end(), state.inkAltFlags)) << c.mode << " " << c.subMode;
        RandomState random = state.shiftRandom;
        EXPECT_EQ(RandomNext(&random), 0x234A0147u);
        EXPECT_EQ(RandomNext(&random), 0x8799B659u);
        ASSERT_EQ(Ht1Delete(object_), kHtOk);
        object_ = nullptr;
    }
}

TEST_F(Ht1ObjectCTest, MatrixByRatioAndTheThirdResourceRefused) {
    struct Case {
        int32_t h, v;
        Ht1RatioMode ratio;
        int32_t matrix;
    };
    const Case cases[] = {{720, 720, kRatioEqual, 701},     {1440, 720, kRatioHDouble, 702},
                          {2880, 1440, kRatioHDouble, 702}, {720, 360, kRatioHDouble, 702},
                          {360, 720, kRatioVDouble, 704},   {1440, 360, kRatioHQuad, 703},
                          {1080, 360, kRatioHTriple, -99}};
    // A table's own matrix number holds at every ratio.
    for (int32_t own : {-1, 777}) {
        colour_.table.yoskDither = own;
        for (const Case& c : own == -1 ? std::span<const Case>(cases) : std::span<const Case>(cases).last(2)) {
            param_.hRes = c.h;
            param_.vRes = c.v;
            int32_t next = 0;
            // H = 3V has no default matrix: without the table's own number it is refused rather than
            // reading the colour table again as the matrix.
            const bool refused = own == -1 && c.ratio == kRatioHTriple;
            ASSERT_EQ(Step1(&next), refused ? kHtBadData : kHtOk) << c.h << "x" << c.v;
            EXPECT_EQ(object_->state->ratioMode, c.ratio);
            EXPECT_EQ(next, refused ? -99 : own == -1 ? c.matrix : own) << c.h << "x" << c.v;
            ASSERT_EQ(Ht1Delete(object_), kHtOk);
            object_ = nullptr;
        }
    }
    colour_.table.yoskDither = -1;
    param_ = Ht1TestParam(720);
    int32_t next = 0;
    ASSERT_EQ(Step1(&next), kHtOk);
    ASSERT_EQ(Step2(&next), kHtOk);
    EXPECT_EQ(next, -1);
    EXPECT_EQ(Step2(&next), kHtBadData);
}

TEST_F(Ht1ObjectCTest, BandCheckAndInkCountsWithoutKernels) {
    // One bit at 720 x 720 diffuses nothing: mode 1 is refused, mode 3 passes the check.
    param_.outputBits = 1;
    int32_t next = 0;
    ASSERT_EQ(Step1(&next), kHtOk);
    ASSERT_EQ(Step2(&next), kHtOk);
    Ht1State& state = *object_->state;
    std::vector<uint8_t> in(64 * 8, 0x80);
    std::vector<uint8_t> out(8 * 16, 0xA5);
    const uint8_t* lines[4] = {in.data(), in.data(), nullptr, nullptr};
    uint8_t* outLines[2] = {out.data(), out.data() + 64};
    state.inputLines = lines;
    state.outputLines = outLines;
    state.bandWidth = 32;
    state.lineCount = 2;
    state.startX = 0;
    EXPECT_EQ(Ht1CheckBand(state, 1), kHtBadArgument);
    state.halftoneMode = 3;
    EXPECT_EQ(Ht1CheckBand(state, 1), kHtOk);

    // The first dot at 4 of a one-bit byte: whole input pixels for replication 0, 1 and 3 only.
    state.bitOffset = 4;
    for (const auto& [replication, status] : {std::pair{0, kHtOk}, std::pair{1, kHtOk}, std::pair{3, kHtOk},
                                              std::pair{7, kHtBadArgument}, std::pair{15, kHtBadArgument}}) {
        state.stepCycleMode = replication;
        EXPECT_EQ(Ht1CheckBand(state, 1), status) << replication;
    }
    ASSERT_EQ(Ht1Delete(object_), kHtOk);
    object_ = nullptr;

    // Six and seven inks succeed and leave the output as it was.
    for (int32_t inkSet : {3, 4}) {
        param_ = Ht1TestParam(720);
        param_.inkSetType = inkSet;
        ASSERT_EQ(Step1(&next), kHtOk);
        ASSERT_EQ(Step2(&next, inkSet == 3 ? 6 : 7), kHtOk);
        const HalftoneBand band{lines, outLines, 8, 0, 32, 0, 2, 0, 0, 0};
        EXPECT_EQ(Ht1HalftoneBand(object_, band), kHtOk) << inkSet;
        EXPECT_EQ(out, std::vector<uint8_t>(8 * 16, 0xA5));
        ASSERT_EQ(Ht1Delete(object_), kHtOk);
        object_ = nullptr;
    }
}

}  // namespace
}  // namespace familyC
