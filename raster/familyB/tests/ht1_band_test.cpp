// The family-B method-1 band call: the band check, the dispatch of six and seven inks, the body
// tables rebuilt through the ink curves, the ink-set lookups, the step position of a first dot, the
// generator's draws per band and the buffer-slot release.

#include "familyB/ht1_band.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "engine/mem.h"
#include "engine/status.h"
#include "ht1_band_fixture.h"

namespace {

using familyB_test::BandFixture;
using familyB_test::RecordingSource;

// Ht1CheckBand is called directly on the state, without the band call that would fill in the
// band's fields. Each case starts from the same accepted band of 64 columns and two lines and
// alters just what its text names.
TEST(FamilyBBandCallTest, TheBandCheckAsOneTable) {
    uint8_t in[256] = {};
    uint8_t out0[64] = {};
    uint8_t out1[64] = {};
    const uint8_t* input[4] = {in, in, in, in};
    uint8_t* output[2] = {out0, out1};
    struct Case {
        const char* what;
        std::function<void(Ht1State&)> change;
        int32_t expected;
    };
    // The fixture's line width is 128, so 64 + 64 is the last band that fits and 64 + 65 = 129 is
    // refused. With mask 3 the first dot must be a multiple of 4; dot 4 meets that and passes at
    // one bit, but is still refused at two bits.
    const Case cases[] = {
        {"start + width = line width", [](Ht1State& s) { s.startX = 64, s.bandWidth = 64; }, kHtOk},
        {"one column more", [](Ht1State& s) { s.startX = 64, s.bandWidth = 65; }, kHtBadArgument},
        {"negative start", [](Ht1State& s) { s.startX = -2; }, kHtBadArgument},
        {"negative width", [](Ht1State& s) { s.bandWidth = -1; }, kHtBadArgument},
        {"mask 3, one bit, first dot 4", [](Ht1State& s) { s.alignMask = 3, s.bitOffset = 4; }, kHtOk},
        {"mask 3, one bit, first dot 2", [](Ht1State& s) { s.alignMask = 3, s.bitOffset = 2; },
         kHtBadArgument},
        {"mask 3, two bits, first dot 4",
         [](Ht1State& s) { s.alignMask = 3, s.bitsPerDot = 2, s.bitOffset = 4; }, kHtBadArgument},
        {"mask 3, two bits, first dot 0", [](Ht1State& s) { s.alignMask = 3, s.bitsPerDot = 2; }, kHtOk},
        {"mask -1", [](Ht1State& s) { s.alignMask = -1; }, kHtBadArgument},
        {"first dot 7, one bit", [](Ht1State& s) { s.bitOffset = 7; }, kHtOk},
        {"first dot 7, two bits", [](Ht1State& s) { s.bitOffset = 7, s.bitsPerDot = 2; }, kHtBadArgument},
        {"second line wanted, one-line band without it",
         [&](Ht1State& s) { s.bandWord8 = 1, s.lineCount = 1, output[1] = nullptr; }, kHtBadArgument},
        {"one-line band without a second output line",
         [&](Ht1State& s) { s.lineCount = 1, output[1] = nullptr; }, kHtOk},
        {"one bit at V = 2H", [](Ht1State& s) { s.ratioMode = kRatioVDouble; }, kHtBadArgument},
        {"one-ink selector 3 out of range", [](Ht1State& s) { s.channelCount = 1, s.outputFlags[3] = 3; },
         kHtBadArgument},
        {"two-bit selector 2", [](Ht1State& s) { s.bitsPerDot = 2, s.outputFlags[1] = 2; }, kHtBadArgument},
        {"input mode 2", [](Ht1State& s) { s.mode = 2; }, kHtBadArgument},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh object for each case keeps one case's change from reaching the next.
        BandFixture f(4);
        Ht1State& s = *f.state;
        // Two of the cases null this entry in the shared array, so it is restored before every
        // case. The state points at the array itself, which is how a change made there reaches the
        // check.
        output[1] = out1;
        s.inputLines = input;
        s.outputLines = output;
        s.bandWidth = 64;
        s.lineCount = 2;
        // Applied last, so that a case can override the band set up above.
        c.change(s);
        EXPECT_EQ(familyB::Ht1CheckBand(s), c.expected);
    }
}

TEST(FamilyBBandCallTest, SixOrSevenInksPrintNothingAtEqualResolutionAndAreRefusedAtDouble) {
    for (const int32_t inks : {6, 7}) {
        for (const int32_t ratio : {kRatioEqual, kRatioHDouble}) {
            BandFixture f(inks, ratio);
            std::vector<uint8_t> in(3 * 32, 200);
            // Two lines of eight planes at 16 bytes each, one plane more than seven inks would
            // need. The 0x5A filling shows up any byte written, even a blank one.
            std::vector<uint8_t> out(2 * 8 * 16, 0x5A);
            const uint8_t* input[4] = {in.data(), in.data(), in.data(), in.data()};
            uint8_t* output[2] = {out.data(), out.data() + 8 * 16};
            const uint32_t before = f.state->shiftRandom.s0;
            EXPECT_EQ(f.Band(input, output, 16, 0, 32, 0, 2), ratio == kRatioEqual ? kHtOk : kHtBadArgument);
            EXPECT_EQ(out, std::vector<uint8_t>(out.size(), 0x5A));
            // An unchanged generator word shows that neither the accepted nor the refused band
            // made a draw, so later bands would see the same random sequence.
            EXPECT_EQ(f.state->shiftRandom.s0, before);
        }
    }
}

TEST(FamilyBBandCallTest, BodyTablesFollowTheInkCurves) {
    BandFixture f(4);
    Ht1State& s = *f.state;
    // The last two source records of slot 2 get uneven levels, so that interpolating between them
    // gives results that differ from both the fixture's v x 16 and each other.
    s.compactDotTables[2][254] = {1000, 100, -100};
    s.compactDotTables[2][255] = {1300, 90, -300};
    // Slot 2's curve starts 512 entries in. An entry holds a record number in its high byte and a
    // fraction of 256 in its low byte.
    int32_t* curve = f.curves.data() + 2 * 256;
    curve[0] = 255 << 8 | 200;  // integer part 255: record 255 whatever the fraction
    curve[1] = 254 << 8 | 255;
    curve[2] = 254 << 8;  // fraction 0: record 254 exactly
    int32_t curves[kHt1WideDotSlots * 256];
    ASSERT_EQ(familyB::Ht1RefreshBodyTables(&s, curves), kHtOk);
    // Set 1 is the body set that the call rebuilds from the compact tables; set 0 is the edge set
    // checked further down.
    const Ht1DotLevel* body = s.inkDotTables[2][1];
    EXPECT_EQ(body[0].levelAny, 1300);
    // S[255] + ((255 - 256) x (S[255] - S[254])) / 256, truncated toward zero.
    EXPECT_EQ(body[1].levelAny, 1300 - 300 / 256);
    EXPECT_EQ(body[1].levelMedium, 90);  // -(-10 / 256) truncates to 0
    EXPECT_EQ(body[1].levelLarge, -300 + 200 / 256);
    // Fraction 0 gives 1300 + (-256 x 300) / 256 = 1000, exactly the lower record.
    EXPECT_EQ(body[2].levelAny, 1000);
    // Curve entry 0 would have turned this level into 1300, so the 0 from the fixture proves that
    // the set was left alone.
    EXPECT_EQ(s.inkDotTables[2][0][0].levelAny, 0) << "the edge set is not touched";

    s.inkTables = nullptr;
    EXPECT_EQ(familyB::Ht1RefreshBodyTables(&s, curves), kHtBadArgument);
}

TEST(FamilyBBandCallTest, InkSetsAndStepPositions) {
    EXPECT_EQ(familyB::HtInkSetCount(11), 6);
    EXPECT_EQ(familyB::HtInkSetCount(16), 10);
    EXPECT_EQ(familyB::HtInkSetCount(17), 0);
    EXPECT_EQ(familyB::HtInkSetCount(-1), 0);
    EXPECT_EQ(familyB::HtInkSetAlias(11), 3);
    // Room for seven ids is too little for the ten of set 16. The call must answer -1, and the -5
    // filling shows that the first id was not written before it gave up.
    int32_t ids[7] = {-5, -5, -5, -5, -5, -5, -5};
    EXPECT_EQ(familyB::HtInkSetChannels(ids, 7, 16), -1);
    EXPECT_EQ(ids[0], -5);

    const int32_t cycle[9] = {2, 2, 2, 2, -1, -1, -1, -1, -1};
    const int32_t shortCycle[9] = {0, 0, -1, -1, -1, -1, -1, -1, -1};
    struct Case {
        int32_t code;
        const int32_t* cycle;
        int32_t position;
        int32_t startDot;
    };
    // Code 5 runs with both cycles: the start dot is 6 each time, while the position changes from
    // 2 to 0, so only the position depends on the cycle.
    for (const Case& c :
         {Case{0, cycle, 1, 0}, Case{2, cycle, 1, 2}, Case{5, cycle, 2, 6}, Case{5, shortCycle, 0, 6}}) {
        // No case expects -1, so a result that the call fails to write is caught.
        int32_t position = -1;
        int32_t startDot = -1;
        familyB::HtBitsFromCode(&position, c.code, c.cycle, &startDot);
        EXPECT_EQ(position, c.position) << c.code;
        EXPECT_EQ(startDot, c.startDot) << c.code;
    }
}

TEST(FamilyBBandCallTest, EveryBandDrawsOnceForTheLeadCellOnceForItsLineStageAndOnceADiffusedInk) {
    BandFixture f(4);
    f.FillGrid([](int32_t, int32_t, int32_t, int32_t) { return uint8_t{120}; });
    RecordingSource source;
    // The recorder is seeded the same way on every run, which makes the exact draw values below
    // repeatable. The state keeps its address, so it must outlive the band call.
    source.Attach(*f.state);
    // Only selectors 0 and 2 draw for their ink. The two screened inks add nothing, which makes 1
    // + 1 + 2 = 4 draws for the whole two-line band.
    f.state->outputFlags[0] = 0;  // diffusion
    f.state->outputFlags[1] = 1;  // screen
    f.state->outputFlags[2] = 2;  // hybrid
    f.state->outputFlags[3] = 1;
    std::vector<uint8_t> in(3 * 32, 90);
    std::vector<uint8_t> sel(32, 0);
    std::vector<uint8_t> out(2 * 4 * 8, 0);
    const uint8_t* input[4] = {in.data(), in.data(), sel.data(), sel.data()};
    uint8_t* output[2] = {out.data(), out.data() + 32};
    ASSERT_EQ(f.Band(input, output, 8, 0, 32, 0, 2), kHtOk);
    // The band's dither offset, the line stage's draw (first cell offset 0x87 & ~1 = 134), then the
    // diffusion ink and the hybrid ink.
    ASSERT_EQ(source.draws.size(), 4u);
    EXPECT_EQ(source.draws[0], 0x234A0147u);
    // The offset is the draw's top byte made even: 0x23 is 35 and gives 34.
    EXPECT_EQ(familyB::Ht1DitherOffset(source.draws[0]), 34);
    EXPECT_EQ(source.draws[1], 0x8799B659u);
    EXPECT_EQ(familyB::Ht1DitherOffset(source.draws[1]), 134);
    EXPECT_EQ(source.draws[2], 0x595E0960u);

    // Direct input has no line stage.
    BandFixture direct(4);
    RecordingSource directSource;
    directSource.Attach(*direct.state);
    // Order 4 selects direct input, where the levels come in without a grid lookup. With all four
    // inks diffused that leaves one draw for the band and four for the inks.
    direct.state->channelOrder = 4;
    direct.SetKernels(0);
    std::vector<uint8_t> levels(4 * 32, 60);
    const uint8_t* directInput[4] = {levels.data(), levels.data(), levels.data(), levels.data()};
    ASSERT_EQ(direct.Band(directInput, output, 8, 0, 32, 0, 2), kHtOk);
    EXPECT_EQ(directSource.draws.size(), 1u + 4u);
}

TEST(FamilyBBandCallTest, TheSlotReleaseFreesTheOtherSlotsAfterAFailedUnlock) {
    MemInit();
    familyB::Ht1Object object{};
    for (int32_t i = 0; i < 3; ++i) ASSERT_EQ(HtAllocBuffer(&object.buffers[i], 64, 1), kHtOk);
    ASSERT_EQ(MemLiveCount(), 3);
    // Arms a single failing unlock, which hits one of the three slots during the release.
    MemSetUserError("unlock", 1);
    // The failure is reported only after the remaining slots have been handled, so an early return
    // on the first error would break the count below.
    EXPECT_EQ(familyB::Ht1FreeBufferSlots(&object), kHtUnlockFailed);
    // The injected error is global to the memory layer, so it is disarmed before anything else
    // uses it.
    MemSetUserError("clear", 0);
    // Every slot is emptied, including the one whose unlock failed, so the object keeps no pointer
    // to a block it has given up.
    for (const HtBuffer& slot : object.buffers) {
        EXPECT_EQ(slot.address, nullptr);
        EXPECT_EQ(slot.handle, MemHandle{});
    }
    // The slot whose unlock failed stays locked and cannot be freed; the other two are gone.
    EXPECT_EQ(MemLiveCount(), 1);
    MemTerm();
}

}  // namespace
