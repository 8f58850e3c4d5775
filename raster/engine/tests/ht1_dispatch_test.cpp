/*
 * Checks what a band call passes to the kernel group and which calls are refused before they get
 * there. The fixture replaces the sixteen band groups for 1 or 2 bits, four ratios and 4 or 8 inks
 * with RecordingGroup, which copies parts of the state into gCall and does no halftoning. Make
 * builds an object through its resource steps, Band sends it one band, and the test then compares
 * gCall or the returned status. The groups are set without naming an object and outlast it, so
 * TearDown must put the saved ones back.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/ht1_method.h"
#include "ht1_test_tables.h"

namespace {

// What the stand-in kernel group saw of the state.
struct GroupCall {
    int32_t calls = 0;
    const uint8_t* lines[4] = {};
    int32_t previousLine = 0;
    int32_t endX = 0;
    Ht1NextBand next{};
    bool inputAhead = false;
};
// A band group is a plain function that receives just the state, so its record has to be global;
// SetUp clears it before each test.
GroupCall gCall;

int32_t RecordingGroup(Ht1State* state) {
    ++gCall.calls;
    for (int32_t i = 0; i < 4; ++i) gCall.lines[i] = state->inputLines[i];
    gCall.previousLine = state->previousLineNumber;
    gCall.endX = state->endX;
    gCall.next = state->nextBand;
    gCall.inputAhead = state->inputAhead.ready;
    return 0;
}

class Ht1DispatchTest : public MemJobTest {
protected:
    void SetUp() override {
        MemJobTest::SetUp();
        gCall = GroupCall{};
        for (int32_t bits : {1, 2}) {
            for (int32_t ratio = 0; ratio < 4; ++ratio) {
                for (int32_t inks : {4, 8}) {
                    // TearDown walks the same three loops in the same order, so the position in
                    // saved_ alone identifies a group.
                    saved_.push_back(Ht1GetBandGroup(bits, ratio, inks));
                    Ht1SetBandGroup(bits, ratio, inks, RecordingGroup);
                }
            }
        }
        param_.mode = 1;
        param_.inputKind = 1;
        param_.inkSetType = 9;
        param_.hRes = 720;
        param_.vRes = 720;
        param_.outputBits = 2;
        param_.lineCapacity = 64;
    }
    void TearDown() override {
        if (object_) {
            EXPECT_EQ(Ht1Delete(object_), kHtOk);
        }
        size_t i = 0;
        for (int32_t bits : {1, 2}) {
            for (int32_t ratio = 0; ratio < 4; ++ratio) {
                for (int32_t inks : {4, 8}) Ht1SetBandGroup(bits, ratio, inks, saved_[i++]);
            }
        }
    }

    // The parameters go in at creation, so a test changes param_ before calling this. The order is
    // fixed: Ht1New, step 0 without data, then the matrix. A failed ASSERT leaves only Make, not
    // the calling test.
    void Make(bool twoTables = false) {
        const CmTable* tables[2] = {&colour_.table, twoTables ? &colour_.table : nullptr};
        int32_t next = 0;
        ASSERT_EQ(Ht1New(&param_, tables, &next, &object_), kHtOk);
        ASSERT_EQ(Ht1SetResource(object_, nullptr, 0, &next), kHtOk);
        const Bytes matrix = MatrixBlock(2, 4, 4, Ht1InkCountFromSet(param_.inkSetType));
        ASSERT_EQ(Ht1SetResource(object_, matrix.data(), matrix.size(), &next), kHtOk);
    }

    int32_t Band(int32_t lineCount, int32_t start = 0, int32_t count = 64, int32_t bitOffset = 0,
                 bool secondOutput = true, const HalftoneNextInput* next = nullptr) {
        uint8_t* outputs[2] = {out_[0].data(), secondOutput ? out_[1].data() : nullptr};
        const HalftoneBand band{in_, outputs, 16, bitOffset, count, start, lineCount, line_, 0, 0, next};
        return Ht1Halftone(object_, band);
    }

    HalftoneParam param_{};
    TestColourTable colour_{5, 8};
    Ht1Object* object_ = nullptr;
    std::vector<uint8_t> lines_[4] = {std::vector<uint8_t>(192), std::vector<uint8_t>(192),
                                      std::vector<uint8_t>(192), std::vector<uint8_t>(192)};
    // Initialised from lines_, which must therefore be declared first. Entries 0 and 1 are the
    // first table's lines, 2 and 3 the second table's.
    const uint8_t* in_[4] = {lines_[0].data(), lines_[1].data(), lines_[2].data(), lines_[3].data()};
    std::vector<uint8_t> out_[2] = {std::vector<uint8_t>(256), std::vector<uint8_t>(256)};
    int32_t line_ = 0;

private:
    std::vector<Ht1BandGroup> saved_;
};

TEST_F(Ht1DispatchTest, InputLinesAreArrangedPerTableAndLineCount) {
    Make();
    ASSERT_EQ(Band(2), 0);
    EXPECT_EQ(gCall.lines[0], in_[0]);
    EXPECT_EQ(gCall.lines[1], in_[1]);
    EXPECT_EQ(gCall.lines[2], in_[0]);
    EXPECT_EQ(gCall.lines[3], in_[1]);
    EXPECT_EQ(gCall.previousLine, -4);  // seeded
    ASSERT_EQ(Band(1), 0);
    for (const uint8_t* line : gCall.lines) EXPECT_EQ(line, in_[0]);
    EXPECT_EQ(object_->state->inputLines, nullptr);  // the arrangement lives for the call only
    Ht1Delete(object_);

    Make(true);
    // One line of two tables: each table's line fills both of its places, and pixels 8 to 47 give
    // endX 8 + 40 = 48.
    ASSERT_EQ(Band(1, 8, 40), 0);
    EXPECT_EQ(gCall.lines[1], in_[0]);
    EXPECT_EQ(gCall.lines[2], in_[2]);
    EXPECT_EQ(gCall.lines[3], in_[2]);
    EXPECT_EQ(gCall.endX, 48);
    // The second table's lines must be there.
    in_[2] = nullptr;
    EXPECT_EQ(Band(1), kHtBadArgument);
}

// The next band named to a call reaches the group, its lines arranged as a call's own, when its call
// would pass the band check, and for that call only. Input converted ahead is for the very next call:
// a call refused before the group drops it.
TEST_F(Ht1DispatchTest, NamedNextBandAndInputAheadLastOneCall) {
    Make();
    const uint8_t* nextLines[2] = {lines_[2].data(), lines_[3].data()};
    struct Case {
        HalftoneNextInput next;
        bool named;
    };
    // A next band that fails the check does not fail the current call; it is just not named. The
    // third case would end at 8 + 60 = 68 on a line of 64 pixels.
    for (const Case& c : {Case{{nextLines, 2, 24, 8, 2}, true}, Case{{nextLines, 0, 64, 0, 1}, true},
                          Case{{nextLines, 0, 60, 8, 2}, false},  // beyond the line width
                          Case{{nextLines, 4, 8, 0, 2}, false},   // two bits: offsets 0-3
                          Case{{nextLines, 0, 8, 0, 3}, false}, Case{{nullptr, 0, 8, 0, 1}, false}}) {
        ASSERT_EQ(Band(2, 0, 64, 0, true, &c.next), 0);
        EXPECT_EQ(gCall.next.named, c.named) << c.next.pixelCount << " " << c.next.lineCount;
        EXPECT_FALSE(object_->state->nextBand.named);
        if (!c.named) continue;
        const uint8_t* second = nextLines[c.next.lineCount - 1];
        const uint8_t* arranged[4] = {nextLines[0], second, nextLines[0], second};
        for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(gCall.next.lines[i], arranged[i]) << i;
        EXPECT_EQ(gCall.next.startX, c.next.startPixel);
        EXPECT_EQ(gCall.next.bandWidth, c.next.pixelCount);
        EXPECT_EQ(gCall.next.bitOffset, c.next.bitOffset);
    }

    object_->state->inputAhead.ready = true;
    ASSERT_EQ(Band(2), 0);
    EXPECT_TRUE(gCall.inputAhead);
    // The flag is set by hand; the refused three-line call must clear it, or the following band
    // would take input converted for another.
    object_->state->inputAhead.ready = true;
    EXPECT_EQ(Band(3), kHtBadArgument);
    ASSERT_EQ(Band(2), 0);
    EXPECT_FALSE(gCall.inputAhead);
}

TEST_F(Ht1DispatchTest, BandCheckRefusals) {
    Make();
    EXPECT_EQ(Band(2, 0, 64, 0, false), kHtBadArgument);  // two lines, one output line
    EXPECT_EQ(Band(3), kHtBadArgument);
    EXPECT_EQ(Band(1, 8, 60), kHtBadArgument);     // beyond the line width
    EXPECT_EQ(Band(1, 0, 64, 4), kHtBadArgument);  // two bits: offsets 0-3
    EXPECT_EQ(gCall.calls, 0);

    // Step modes constrain start and offset.
    struct Case {
        int32_t mode, start, offset, status;
    };
    // The expected results fit modes 1, 3, 7 and 15 used as a mask: start & mode and offset & mode
    // must both be 0. Mode 3 takes start 4 but not with offset 2, and mode 7 refuses start 4. Mode
    // -1 accepts start 3 with offset 1, while 2 is refused even at 0. Eight pixels keep these
    // bands inside the line width.
    for (const Case c : {Case{1, 2, 2, 0}, Case{1, 1, 0, 512}, Case{3, 4, 0, 0}, Case{3, 4, 2, 512},
                         Case{7, 8, 0, 0}, Case{7, 4, 0, 512}, Case{15, 16, 0, 0}, Case{15, 8, 0, 512},
                         Case{-1, 3, 1, 0}, Case{2, 0, 0, 512}}) {
        object_->state->stepCycleMode = c.mode;
        EXPECT_EQ(Band(1, c.start, 8, c.offset), c.status) << c.mode << " " << c.start;
    }
}

TEST_F(Ht1DispatchTest, OneBitEqualResolutionsNeedScreening) {
    param_.outputBits = 1;
    param_.inkSetType = 1;
    Make();
    EXPECT_EQ(Band(1), kHtBadArgument);
    // The mode is changed on the finished object and the next call obeys it, so the check reads
    // the state at each call and not once at creation.
    object_->state->halftoneMode = 3;
    EXPECT_EQ(Band(1), 0);
    object_->state->stepCycleMode = -1;  // two bits only
    EXPECT_EQ(Band(1), kHtBadArgument);
}

TEST_F(Ht1DispatchTest, SixAndSevenInksAndMissingGroupsAreRefused) {
    param_.inkSetType = 3;  // six inks pass the check, the dispatch refuses them
    Make();
    EXPECT_EQ(Band(1), kHtBadArgument);
    Ht1Delete(object_);
    param_.inkSetType = 9;
    Make();
    // Taken out after Make, so the refusal shows that the group is looked up at the call.
    Ht1SetBandGroup(2, kRatioEqual, 8, nullptr);
    EXPECT_EQ(Band(1), kHtBadArgument);
    EXPECT_EQ(gCall.calls, 0);
}

}  // namespace
