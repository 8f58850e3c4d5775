/*
 * Pins the halftoning helpers to exact results: random numbers, level and curve tables, ink sets,
 * matrix positions, locked buffers and the packing of ink input. The simple helpers write into
 * stack arrays that are compared with worked numbers. The packing tests fill two input lines from
 * a formula, point an Ht1InputBand at those lines and at output buffers, and predict the packed
 * words from the formula. A band packed in pieces is then compared with the same band packed as
 * one piece. The band holds only pointers, so the lines and buffers must outlive it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/ht_support.h"
#include "engine/le_fields.h"
#include "engine/mt19937.h"
#include "engine/status.h"
#include "engine_test_support.h"

namespace {

TEST(HtMt, InitByArrayGivesThePublishedReferenceSequence) {
    const uint32_t key[4] = {0x123, 0x234, 0x345, 0x456};
    HtMtState state{};
    HtMtInitByArray(key, 4, &state);
    // First outputs of the authors' reference output, and output 1000 (across a refill).
    const uint32_t expected[] = {1067595299u, 955945823u, 477289528u, 4107218783u, 4228976476u};
    for (uint32_t value : expected) EXPECT_EQ(HtMtNext(&state), value);
    // Five values are already drawn, so these 994 bring the total to 999 and the next call gives
    // output 1000. The generator holds 624 words, so the refill falls inside this loop.
    for (int i = 5; i < 999; ++i) HtMtNext(&state);
    EXPECT_EQ(HtMtNext(&state), 3460025646u);
}

// With no seed given after the reset, the first draw equals that of a default-constructed
// std::mt19937.
TEST(HtMt, UninitialisedStateSeedsWith5489) {
    HtMtState state{};
    HtMtReset(&state);
    EXPECT_EQ(HtMtNext(&state), 3499211612u);
}

// Only whole ratios have a mode of their own: 1080 to 720 is 1.5 and falls to kRatioOther. The
// vertical case shows that the order of the arguments matters.
TEST(HtSupport, ResolutionRatio) {
    struct Case {
        int32_t h, v;
        Ht1RatioMode ratio;
    };
    for (const Case c :
         {Case{2160, 720, kRatioHTriple}, Case{720, 720, kRatioEqual}, Case{1440, 360, kRatioHQuad},
          Case{360, 720, kRatioVDouble}, Case{1080, 720, kRatioOther}, Case{1440, 720, kRatioHDouble}}) {
        EXPECT_EQ(HtResolutionRatio(c.h, c.v), c.ratio) << c.h << "x" << c.v;
    }
}

TEST(HtSupport, LevelMapOverTheGridLevels) {
    int32_t map[256];
    Ht1MakeLevelMap(map, kHt1GridLevels);
    EXPECT_EQ(map[0], 0);
    EXPECT_EQ(map[5], 256);
    EXPECT_EQ(map[10], 512);
    EXPECT_EQ(map[255], 16128);
    // Each grid node is worth 256, and a level between nodes is measured down from the upper one.
    // Level 3 lies 2 below node 1 at level 5, so it loses 2 x 255 / 5 = 102 and maps to 154.
    EXPECT_EQ(map[3], 256 - 2 * 255 / 5);
    for (int v = 1; v < 256; ++v) EXPECT_GT(map[v], map[v - 1]) << v;
}

TEST(HtSupport, BreakpointsInterpolateAndRoundHalfUp) {
    const uint8_t levels[] = {0, 100, 255};
    const int32_t values[] = {0, 1, 10};
    int32_t out[256];
    // The argument 4 is the number of fraction bits in the result: value 1 at level 100 comes out
    // as 16, and value 10 as 160.
    HtInterpolateBreakpoints(levels, values, 3, 4, out);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[50], 8);  // 0.5 x 16
    EXPECT_EQ(out[100], 16);
    EXPECT_EQ(out[255], 160);
    EXPECT_EQ(out[101], 17);  // 16 + 144 / 155 = 16.93
}

TEST(HtSupport, InkSets) {
    int32_t ids[10];
    EXPECT_EQ(HtInkSetCount(9), 8);
    // An unknown set counts as 0 channels, while the id lookup reports a refusal as -1, so a
    // caller cannot test both results the same way.
    EXPECT_EQ(HtInkSetCount(12), 0);
    ASSERT_EQ(HtInkSetChannels(ids, 10, 10), 0);
    EXPECT_EQ(ids[3], 12);
    EXPECT_EQ(ids[7], 13);
    EXPECT_EQ(HtInkSetChannels(ids, 3, 1), -1);
    EXPECT_EQ(HtInkSetChannels(ids, 10, -1), -1);
}

TEST(HtSupport, InkSetChannelsAsBytes) {
    HtInkChannelBytes record{1, 0, {}};
    ASSERT_EQ(HtInkSetChannelBytes(&record, 10), 0);
    EXPECT_EQ(record.count, 8);
    const uint8_t expected[10] = {1, 2, 3, 12, 8, 9, 10, 13, 0, 0};
    EXPECT_TRUE(std::equal(expected, expected + 10, record.ids));
    ASSERT_EQ(HtInkSetChannelBytes(&record, 2), 0);  // a shorter set clears what the longer one left
    EXPECT_EQ(record.count, 3);
    EXPECT_EQ(record.ids[3], 0);
    // An unknown set still changes the record: its count drops from 3 to 0, so no ids of the
    // earlier set stay in use.
    EXPECT_EQ(HtInkSetChannelBytes(&record, 12), -1);
    EXPECT_EQ(record.count, 0);

    // A record whose first field is 2 rather than 1 is refused with 512 and keeps its contents,
    // unlike the unknown set above, which gives -1 and empties the count. A null record gets the
    // same 512.
    HtInkChannelBytes other{2, 5, {7}};
    EXPECT_EQ(HtInkSetChannelBytes(&other, 1), 512);
    EXPECT_EQ(other.count, 5);
    EXPECT_EQ(other.ids[0], 7);
    EXPECT_EQ(HtInkSetChannelBytes(nullptr, 1), 512);
}

TEST(HtSupport, MatrixPositionWrapsColumnsAndRowPairs) {
    constexpr int32_t kColumns = 8, kRows = 8;
    EXPECT_EQ(Ht1MatrixPos(0, 2, kColumns, kRows, -1, 0),
              Ht1MatrixPos(kColumns - 1, 2, kColumns, kRows, 0, 0));
    // A shift by the full width does not come back to the same row: it carries on into the next
    // row pair, so column 0 of row 0 lands on column 0 of row 2.
    EXPECT_EQ(Ht1MatrixPos(0, 0, kColumns, kRows, kColumns, 0), Ht1MatrixPos(0, 2, kColumns, kRows, 0, 0));
    // Columns count double within a row pair: column 3 of row 2 is 8 x 2 + 3 x 2 = 22.
    EXPECT_EQ(Ht1MatrixPos(3, 2, kColumns, kRows, 0, 0), kColumns * 2 + 6);
    int32_t offsets[8];
    // One column and row shift per channel: channel 0 stays at column 3, and channel 1 moves one
    // column on, to 16 + 4 x 2 = 24.
    const int32_t shifts[16] = {0, 0, 1, 0, 0, 2};
    Ht1SetMatrixOffsets(offsets, kColumns, kRows, shifts, 3, 2);
    // Offsets are stored 4 short of the real position, 18 for 22. The wrap call below makes up the
    // 4 and keeps the result within the 64 entries, so it has to come before the offset is used as
    // a position.
    EXPECT_EQ(offsets[0], kColumns * 2 + 6 - 4);
    EXPECT_EQ(offsets[1], kColumns * 2 + 8 - 4);
    Ht1WrapMatrixOffsets(offsets, kColumns * kRows - 1);
    EXPECT_EQ(offsets[0], kColumns * 2 + 6);
}

TEST(HtSupport, StepCyclesAndLayouts) {
    // Nine entries hold the longest cycle tested, eight steps, and the -1 that ends it. An unknown
    // code such as 5 gives -1 at once, an empty cycle.
    int32_t cycle[9];
    Ht1GetStepCycle(2, cycle);
    EXPECT_EQ(std::vector<int32_t>(cycle, cycle + 4), (std::vector<int32_t>{0, 1, 1, -1}));
    Ht1GetStepCycle(15, cycle);
    EXPECT_EQ(cycle[7], 1);
    EXPECT_EQ(cycle[8], -1);
    Ht1GetStepCycle(5, cycle);
    EXPECT_EQ(cycle[0], -1);
    EXPECT_EQ(Ht1LayoutChannels(9), 8);
    EXPECT_EQ(Ht1LayoutChannels(7), -1);
}

TEST(HtSupport, ChannelOffsetsPerLineAndPlane) {
    uint8_t lineA[64], lineB[64];
    uint8_t* lines[2] = {lineA, lineB};
    uint8_t* offsets[16];
    Ht1SetChannelOffsets(offsets, lines, 8, 2, 6);
    // Each channel takes two slots, one per line, and channels lie 8 bytes apart: channel 5 starts
    // at byte 40. Six channels fill slots 0 to 11, and slot 12 is set to null.
    EXPECT_EQ(offsets[2 * 5], lineA + 40);
    EXPECT_EQ(offsets[2 * 5 + 1], lineB + 40);
    EXPECT_EQ(offsets[12], nullptr);
    // With one line the two slots per channel remain, and the second repeats the first: slot 7
    // belongs to channel 3 and points at lineA + 24.
    Ht1SetChannelOffsets(offsets, lines, 8, 1, 4);
    EXPECT_EQ(offsets[7], lineA + 24);
}

class HtBufferTest : public MemJobTest {};

TEST_F(HtBufferTest, AllocationFailuresLeaveTheRecordEmpty) {
    HtBuffer buffer{};
    ASSERT_EQ(HtAllocBuffer(&buffer, 32, 1), kHtOk);
    EXPECT_EQ(buffer.size, 32);
    EXPECT_EQ(HtFreeHandle(buffer.handle), kHtOk);
    EXPECT_EQ(HtFreeHandle(MemHandle{}), kHtOk);

    testing::internal::CaptureStderr();
    MemSetUserError("lock", 1);
    // The record still holds the handle freed above, so the checks that follow show that a failed
    // lock clears the old handle and address.
    EXPECT_EQ(HtAllocBuffer(&buffer, 32, 1), kHtLockFailed);
    EXPECT_EQ(buffer.handle, MemHandle{});
    EXPECT_EQ(buffer.address, nullptr);
    MemSetUserError("alloc", 2);
    MemHandle holder{};
    int32_t status = 0;
    EXPECT_EQ(HtAllocLocked(&holder, &status, 8, 0), nullptr);
    EXPECT_EQ(status, kHtAllocFailed);
    testing::internal::GetCapturedStderr();
}

TEST(HtFields, LittleEndianAndCountedStrings) {
    uint8_t bytes[4];
    HtWriteLe32(bytes, 0x11223344u);
    EXPECT_EQ(bytes[0], 0x44);
    EXPECT_EQ(HtReadLe32(bytes), 0x11223344u);
    EXPECT_EQ(HtReadLe16(bytes + 2), 0x1122);
    const uint8_t counted[] = {2, 'O', 'X'};
    // The first byte is the length, and the text need only begin with the counted characters: "OX"
    // matches the start of "OX5". One available byte is too few for a length of 2.
    EXPECT_EQ(HtMatchCountedString(counted, reinterpret_cast<const uint8_t*>("OX5"), 3), 1);
    EXPECT_EQ(HtMatchCountedString(counted, reinterpret_cast<const uint8_t*>("O"), 1), 0);
    EXPECT_EQ(HtRoundUp4(5), 8u);
}

}  // namespace

namespace {

// Ink input of one layout: pixel x, channel c holds x * 16 + c on line A and that + 8 on line B.
struct InkLines {
    // Within the first 16 pixels no two bytes of an eight-channel input are equal, so an output
    // byte names its pixel, channel and line. From pixel 16 on the values wrap and repeat.
    InkLines(int32_t bytesPerPixel, int32_t pixels) : a(pixels * bytesPerPixel), b(pixels * bytesPerPixel) {
        for (int32_t x = 0; x < pixels; ++x) {
            for (int32_t c = 0; c < bytesPerPixel; ++c) {
                a[x * bytesPerPixel + c] = static_cast<uint8_t>(x * 16 + c);
                b[x * bytesPerPixel + c] = static_cast<uint8_t>(x * 16 + c + 8);
            }
        }
    }
    std::vector<uint8_t> a, b;
};

struct PreparedBand {
    // The band points into this object's own mask and words, so a copy would still write to the
    // original's buffers.
    PreparedBand(const InkLines& lines, int32_t layout, int32_t mode, int32_t count) {
        band = Ht1InputBand{lines.a.data(), lines.b.data(), 0, count, 2, layout, mode, mask, {}};
        for (int i = 0; i < 8; ++i) band.channels[i] = words[i];
    }
    uint8_t mask[16] = {};
    uint32_t words[8][8] = {};
    Ht1InputBand band;
};

TEST(Ht1PrepareInput, PacksTwoByTwoBlocksIntoChannelBuffers) {
    const InkLines lines(8, 16);
    PreparedBand prepared(lines, 9, 0, 8);
    ASSERT_EQ(Ht1PrepareInput(prepared.band), kHtOk);
    // Step 1 covers input pixels 2 and 3; channel 1 goes to buffer 5 (index 4).
    EXPECT_EQ(prepared.words[4][1], 0x21312939u);
    // Bytes run from the most significant down: line A left and right, then line B left and right,
    // here 0x00, 0x10, 0x08, 0x18.
    EXPECT_EQ(prepared.words[0][0], 0x00100818u);
    // Mask byte 3 is set although the band has only eight pixels, so the mask buffer needs at
    // least four bytes even here.
    EXPECT_EQ(prepared.mask[3], 0xFF);
    EXPECT_EQ(prepared.mask[4], 0x00);
}

TEST(Ht1PrepareInput, ReplicationAndDoubleResolution) {
    const InkLines lines(4, 32);
    PreparedBand replicated(lines, 4, 3, 8);  // each input pixel serves four output pixels
    ASSERT_EQ(Ht1PrepareInput(replicated.band), kHtOk);
    // Each replicated pixel keeps both of its lines: line A on top, line B below.
    const uint32_t expected[] = {0x00000808u, 0x00000808u, 0x10101818u, 0x10101818u};
    for (int step = 0; step < 4; ++step) EXPECT_EQ(replicated.words[0][step], expected[step]) << step;
    EXPECT_EQ(replicated.words[3][2], 0x13131B1Bu);  // layout 4: channel 3 in buffer 4

    // Mode -1 takes two input pixels for each output pixel. On line A pixels 4 to 7 hold 0x40,
    // 0x50, 0x60 and 0x70, and the word keeps the outer two, followed by 0x48 and 0x78 from line
    // B.
    PreparedBand doubled(lines, 4, -1, 4);
    ASSERT_EQ(Ht1PrepareInput(doubled.band), kHtOk);
    // Step 1 reads input pixels 4-7: high bytes from pixels 4/5, low bytes from 6/7.
    EXPECT_EQ(doubled.words[0][1], 0x40704878u);
}

TEST(Ht1PrepareInput, RefusesBandsItCannotPack) {
    const InkLines lines(8, 16);
    struct Case {
        const char* name;
        int32_t start, count, lineCount, layout, mode;
    };
    // Each case departs in one field from a band that packs: start 0, 8 pixels, 2 lines, layout 9,
    // mode 0. An odd count fails because a step takes two pixels.
    for (const Case c :
         {Case{"start 2", 2, 8, 2, 9, 0}, Case{"odd count", 0, 7, 2, 9, 0}, Case{"one line", 0, 8, 1, 9, 0},
          Case{"colour layout", 0, 8, 2, 3, 0}, Case{"unknown conversion", 0, 8, 2, 9, 5}}) {
        PreparedBand prepared(lines, c.layout, c.mode, c.count);
        prepared.band.startPixel = c.start;
        prepared.band.lineCount = c.lineCount;
        EXPECT_EQ(Ht1PrepareInput(prepared.band), kHtBadData) << c.name;
    }
}

// A band of ink input prepared whole or piece by piece (one piece after the other, as workers that
// each take one would leave it). Every input byte differs from its neighbours along the line, so a
// piece that starts at the wrong pixel shows; every word and mask byte starts marked, so that one no
// piece writes, or one written past the band's end, shows too.
struct PreparedInPieces {
    PreparedInPieces(int32_t layout, int32_t mode, int32_t count, int32_t most) {
        // Room for eight channels and for mode -1, which reads two input pixels per output pixel,
        // with eight pixels to spare.
        const size_t inputBytes = static_cast<size_t>(8) * (2 * count + 8);
        for (int32_t l = 0; l < 2; ++l) {
            lines[l].resize(inputBytes);
            // The i / 8 term matters: i * 37 alone repeats every 256 bytes, so a piece starting 64
            // eight-byte pixels (512 bytes) off would read the same values. With the term they
            // differ by 64 x 11 = 704, which is 192 modulo 256.
            for (size_t i = 0; i < inputBytes; ++i)
                lines[l][i] = static_cast<uint8_t>(i * 37 + i / 8 * 11 + l * 101);
        }
        mask.assign(static_cast<size_t>(count) / 8 + 16, 0xA5);
        Ht1InputBand band{lines[0].data(), lines[1].data(), 0, count, 2, layout, mode, mask.data(), {}};
        for (int32_t k = 0; k < 8; ++k) {
            words[k].assign(static_cast<size_t>(count) / 2 + 4, 0xA5A5A5A5u);
            band.channels[k] = words[k].data();
        }
        // A limit of 0 builds a single piece of all count / 2 steps by hand, so the reference
        // result does not depend on Ht1CutSteps.
        pieces = most > 0 ? Ht1CutSteps(band, most) : Ht1StepPieces{count / 2, count / 2, 1};
        status = kHtOk;
        // Stops at the first refused piece, so status keeps that refusal.
        for (int32_t i = 0; i < pieces.count && status == kHtOk; ++i)
            status = Ht1PrepareInputPiece(band, pieces, i);
    }
    std::vector<uint8_t> lines[2];
    std::vector<uint8_t> mask;
    std::vector<uint32_t> words[8];
    Ht1StepPieces pieces;
    int32_t status;
};

TEST(Ht1PrepareInput, PiecesPrepareWhatTheWholeBandDoes) {
    // 32 steps: too short to cut; 33: a last piece of one step.
    for (int32_t count : {64, 66, 2000}) {
        for (int32_t mode : {-1, 0, 1, 3, 7, 15}) {
            for (int32_t layout : {4, 6, 8, 9}) {
                const PreparedInPieces whole(layout, mode, count, 0);
                ASSERT_EQ(whole.status, kHtOk);
                for (int32_t most : {2, 3, 8}) {
                    SCOPED_TRACE(testing::Message() << "count " << count << " mode " << mode << " layout "
                                                    << layout << " most " << most);
                    const PreparedInPieces cut(layout, mode, count, most);
                    ASSERT_EQ(cut.status, kHtOk);
                    // The limit is an upper bound: 33 steps give two pieces even when eight are
                    // allowed. The 1000 steps of the longest band reach the limit, for instance as
                    // seven pieces of 128 and a last one of 104.
                    EXPECT_EQ(cut.pieces.count, count == 64 ? 1 : count == 66 ? 2 : most);
                    if (cut.pieces.count > 1) {
                        EXPECT_EQ(cut.pieces.pieceSteps % 32, 0);
                    }
                    EXPECT_EQ(cut.mask, whole.mask);
                    for (int32_t k = 0; k < 8; ++k)
                        EXPECT_EQ(cut.words[k], whole.words[k]) << "channel buffer " << k;
                }
            }
        }
    }
}

TEST(Ht1PrepareInput, BandsItRefusesAreNotCut) {
    std::vector<uint8_t> line(8 * 2000);
    // Eight mask bytes and null channel pointers suffice only because these bands are cut and
    // never packed.
    uint8_t mask[8] = {};
    const Ht1InputBand good{line.data(), line.data(), 0, 2000, 2, 9, 0, mask, {}};
    EXPECT_EQ(Ht1CutSteps(good, 4).count, 4);
    Ht1InputBand late = good;
    late.startPixel = 2;
    Ht1InputBand odd = good;
    odd.pixelCount = 1999;
    Ht1InputBand unknown = good;
    unknown.replicationMode = 5;
    for (const Ht1InputBand& band : {late, odd, unknown}) EXPECT_EQ(Ht1CutSteps(band, 4).count, 1);
    EXPECT_EQ(Ht1CutSteps(good, 1).count, 1);
}

// The four pointers form two pairs. With one line the second of each pair repeats the first, so b
// gives way to a and d to c.
TEST(HtSupport, LinePointersRepeatTheFirstLineOfOneLineCalls) {
    const uint8_t a = 0, b = 0, c = 0, d = 0;
    const uint8_t* const arranged[4] = {&a, &b, &c, &d};
    const uint8_t* out[4];
    Ht1InitLinePointers(out, arranged, 1);
    EXPECT_EQ(out[1], &a);
    EXPECT_EQ(out[3], &c);
    Ht1InitLinePointers(out, arranged, 2);
    EXPECT_EQ(out[1], &b);
}

}  // namespace

namespace {

// Results are cut down to whole numbers, not rounded: 502 x 256 / 32768 is 3.92 and gives 3. Both
// curves reach 255 at input 255.
TEST(HtSupport, CurveValueBlendsTheBuiltInCurves) {
    // Entry n scaled by 256 / 32768 (curve 0) or 256 / 4096 (curve 1).
    EXPECT_EQ(HtCurveValue(1.0, 0), 502 * 256 / 32768);
    EXPECT_EQ(HtCurveValue(255.0, 0), 32640 * 256 / 32768);
    EXPECT_EQ(HtCurveValue(1.0, 1), 4 * 256 / 4096);
    EXPECT_EQ(HtCurveValue(255.0, 1), 4080 * 256 / 4096);
    // Steps of 0.25 are exact in binary, so the last comparison is 254.75 against 255.0 and the
    // input never passes the end of the curve.
    for (double x = 0; x < 255.0; x += 0.25) EXPECT_LE(HtCurveValue(x, 0), HtCurveValue(x + 0.25, 0)) << x;
    // An unknown curve number and a negative input both give 0, so neither can be told from a real
    // result of 0.
    EXPECT_EQ(HtCurveValue(10.0, 2), 0);
    EXPECT_EQ(HtCurveValue(-1.0, 0), 0);
}

}  // namespace
