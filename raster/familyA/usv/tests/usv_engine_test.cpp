// The line store, the planner, the command builder and the pass assembly of the usv library, each on
// a small table set.

#include <gtest/gtest.h>

#include "pass.h"
#include "plan.h"
#include "platform/system.h"
#include "store.h"
#include "usv_decoder.h"
#include "usv_fixture.h"

namespace usv_test {
namespace {

using Bytes = std::vector<uint8_t>;

// Puts one line with the same bytes in the given planes (the others null) at line y.
bool PutLine(UsvEngine* engine, int y, int bytes, const std::vector<int>& planes, uint8_t value) {
    // Static, so the buffers outlast the call, but the next call that uses the same plane
    // overwrites them. The index is not checked, so plane numbers must be 0 to 11.
    static std::vector<std::vector<uint8_t>> storage(12);
    UsvBand band{};
    band.stride = bytes;
    band.firstLine = y;
    band.lineCount = 1;
    for (int plane : planes) {
        // The pointer is taken after assign, because assign may move the buffer when a line is
        // longer than the last one. Planes that are not named keep the null pointer from the
        // zeroed band.
        storage[plane].assign(static_cast<size_t>(bytes), value);
        band.planes[plane] = storage[plane].data();
    }
    return usv_put_band(engine, &band, 0, 1, 0) == 1;
}

bool Flush(UsvEngine* engine) {
    // The zeroed band has no lines and no planes. The flags after it tell the engine that the data
    // has ended, so this call prints what is still held; the tests then find kFinished in
    // lastError.
    UsvBand band{};
    return usv_put_band(engine, &band, 1, 1, 1) == 1;
}

// The ESC i blocks of a stream: colour code and the position command before it (-1: none).
struct Block {
    int colour;
    int64_t position;
};
// Walks the stream command by command and keeps the last ESC ( $ value until a raster block uses
// it. Header fields are read without a length check, so the stream must consist of whole commands;
// a byte other than ESC where a command should start throws.
std::vector<Block> Blocks(const Bytes& bytes) {
    std::vector<Block> blocks;
    int64_t position = -1;
    for (size_t i = 0; i + 1 < bytes.size();) {
        if (bytes[i] != 0x1B) throw std::runtime_error("not a command");
        const uint8_t c = bytes[i + 1];
        if (c == 0x06) {
            i += 2;
        } else if (c == 'i') {
            blocks.push_back({bytes[i + 2], position});
            const size_t lineBytes = bytes[i + 5] | (bytes[i + 6] << 8);
            const int lines = bytes[i + 7] | (bytes[i + 8] << 8);
            const uint8_t* at = bytes.data() + i + 9;
            // The header gives the unpacked line length, not the size of compressed data, so each
            // compressed line has to be unpacked to find where it ends. Unpack moves the pointer
            // forward by reference and its result is dropped.
            for (int n = 0; n < lines; ++n) {
                if (bytes[i + 3] != 0) {
                    Unpack(at, bytes.data() + bytes.size(), lineBytes);
                } else {
                    at += lineBytes;
                }
            }
            i = static_cast<size_t>(at - bytes.data());
            // A position holds for one block, so it is cleared here; a block without its own
            // command then shows -1 rather than the position of the block before it.
            position = -1;
        } else {
            // Any other command is taken to have the ESC ( form: a kind byte, a 16-bit
            // little-endian length and then that many bytes. The step is therefore 5 + length.
            const size_t length = bytes[i + 3] | (bytes[i + 4] << 8);
            if (bytes[i + 2] == '$') position = U32(&bytes[i + 5]);
            i += 5 + length;
        }
    }
    return blocks;
}

// The first engine is opened just to learn the size of the store. The second open then gets a
// physical memory figure one byte below that size and must fail without an engine, leaving
// kOutOfMemory as the error.
TEST(UsvStore, TooLittleMemoryForTheStoreFailsTheOpen) {
    TableFolder folder{TableSet{}};
    int slots = 0, slotBytes = 0;
    {
        OpenedEngine opened(folder, {});
        ASSERT_NE(opened.engine, nullptr);
        slots = static_cast<int>(opened.engine->slots.size());
        slotBytes = opened.engine->slotBytes;
        // One slot for each raster line under the head, whose span is 4 x 30 = 120 lines.
        EXPECT_EQ(slots, 30 * 4);
        EXPECT_EQ(slotBytes % 256, 0);
    }
    // The 64-bit one comes first so that the whole product is computed in 64 bits rather than in
    // int.
    platform::SetTotalPhysicalMemoryOverride(uint64_t{1} * slots * slotBytes - 1);
    OpenedEngine opened(folder, {});
    // The override is lifted before the checks, so it cannot reach the tests that run later.
    platform::SetTotalPhysicalMemoryOverride(std::nullopt);
    EXPECT_EQ(opened.engine, nullptr);
    EXPECT_EQ(opened.lastError, usv::kOutOfMemory);
}

TEST(UsvStore, GapsAreStoredBlankAndBlankLinesNeedNoPass) {
    TableFolder folder{TableSet{}};
    OpenedEngine opened(folder, {});
    UsvEngine* e = opened.engine;
    ASSERT_NE(e, nullptr);
    ASSERT_TRUE(PutLine(e, 0, 16, {0, 1, 2, 3, 4, 5, 6, 7}, 0));
    ASSERT_TRUE(PutLine(e, 3, 16, {0}, 0x40));
    EXPECT_EQ(e->state.lastLine, 3);
    for (int line : {0, 1, 2}) {
        const usv::Slot* slot = usv::FindSlot(*e, line);
        ASSERT_NE(slot, nullptr) << line;
        for (int c = 0; c < 8; ++c) {
            EXPECT_EQ(slot->blank[c], 1);
            // In a blank channel the count of empty bytes from the left and the count from the
            // right both equal the full stored width, so neither finds a byte with dots.
            EXPECT_EQ(slot->firstColumn[c], e->stored);
            EXPECT_EQ(slot->trailing[c], e->stored);
        }
    }
    // Line 3 has data in plane 0, the engine's channel 1 (black comes first).
    const usv::Slot* slot = usv::FindSlot(*e, 3);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->blank[1], 0);
    EXPECT_EQ(slot->firstColumn[1], 0);
    // All 16 bytes of the line are 0x40, so the data runs from byte 0 to byte 15 and the rest of
    // the stored width is trailing blank.
    EXPECT_EQ(slot->trailing[1], e->stored - 16);

    for (int y = 4; y < 100; ++y) ASSERT_TRUE(PutLine(e, y, 16, {}, 0));
    // A page of blank lines but line 3: only the passes over line 3 print.
    ASSERT_TRUE(Flush(e));
    const auto blocks = Blocks(opened.Written());
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0].colour, 0x02);
}

TEST(UsvStore, AllBlankPageWritesNothing) {
    TableFolder folder{TableSet{}};
    OpenedEngine opened(folder, {});
    ASSERT_NE(opened.engine, nullptr);
    // Planes 0 to 3 hold zeros and the others are null; both kinds count as blank, so not even a
    // feed reaches the stream.
    for (int y = 0; y < 100; ++y) ASSERT_TRUE(PutLine(opened.engine, y, 16, {0, 1, 2, 3}, 0));
    ASSERT_TRUE(Flush(opened.engine));
    EXPECT_TRUE(opened.Written().empty());
    EXPECT_EQ(opened.engine->lastError, usv::kFinished);
}

TEST(UsvStore, CopyShiftsMirrorsAndMeasures) {
    struct Case {
        Bytes source;
        int width, bitOffset;
        bool mirrored;
        int bits;
        Bytes stored;
        int first, trailing;
    };
    // Mirroring reverses whole pixels: at 2 bits 0x1B is 0, 1, 2, 3 and becomes 3, 2, 1, 0 = 0xE4,
    // while at 1 bit 0x01 becomes 0x80. In the fourth case 12 zero bits go ahead of FF 81, giving
    // 00 0F F8 10 with one blank byte on the left. Blank data gives first and trailing equal to
    // the stored size, 3.
    const Case cases[] = {
        {{0x1B}, 1, 0, true, 2, {0xE4}, 0, 0},
        {{0x01}, 1, 0, true, 1, {0x80}, 0, 0},
        {{0x1B}, 1, 0, false, 2, {0x1B, 0x00}, 0, 1},
        {{0xFF, 0x81}, 2, 12, false, 1, {0x00, 0x0F, 0xF8, 0x10}, 1, 0},
        {{0x00, 0x00}, 2, 0, false, 2, {0x00, 0x00, 0x00}, 3, 3},
    };
    for (const Case& c : cases) {
        // The 0xEE filling shows up in the comparison if CopyPlane leaves a byte unwritten, so the
        // padding on both sides must be set to zero too.
        Bytes stored(c.stored.size(), 0xEE);
        int32_t first = -1, trailing = -1;
        uint8_t blank = 9;
        usv::CopyPlane(c.source.data(), c.width, stored.data(), static_cast<int>(stored.size()), c.bitOffset,
                       c.mirrored, c.bits, &first, &trailing, &blank);
        EXPECT_EQ(stored, c.stored);
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(trailing, c.trailing);
        EXPECT_EQ(blank, first == static_cast<int>(stored.size()) ? 1 : 0);
    }
    Bytes small(2);
    int32_t first, trailing;
    uint8_t blank;
    // Two bytes moved by one bit need 17 bits and the target has 16, so the copy must throw, even
    // though the data is all zero.
    EXPECT_THROW(usv::CopyPlane(small.data(), 2, small.data(), 2, 1, false, 1, &first, &trailing, &blank),
                 usv::Failure);
}

TEST(UsvPlan, FeedCodes) {
    TableFolder folder{TableSet{}};
    OpenedEngine opened(folder, {});
    UsvEngine& e = *opened.engine;
    // A reference, so the codes written below change the engine itself and Feed sees them at once.
    auto& rows = e.state.rows;
    rows[2].feedCode = -3;
    for (int a = 0; a < 9; ++a) EXPECT_EQ(usv::Feed(e, 2, a), 5);

    // With four passes per line, code -6 feeds one line once in every four passes: row 2 at the
    // first pass of each group (0, 4, 8) and row 1 at the last (3, 7, 11).
    e.phases[1].passesPerLine = e.phases[2].passesPerLine = 4;
    rows[1].feedCode = rows[2].feedCode = -6;
    std::vector<int> body, top;
    for (int a = 0; a < 12; ++a) {
        if (usv::Feed(e, 2, a) == 1) body.push_back(a);
        if (usv::Feed(e, 1, a) == 1) top.push_back(a);
    }
    EXPECT_EQ(body, (std::vector<int>{0, 4, 8}));
    EXPECT_EQ(top, (std::vector<int>{3, 7, 11}));

    rows[2].feedCode = -4;
    rows[3].feedCode = -4;
    EXPECT_EQ(usv::Feed(e, 3, 5), 15);  // the body's c0
    // Code 7 has no meaning for row 2 here, and Feed must throw rather than return some distance.
    rows[2].feedCode = 7;
    EXPECT_THROW(usv::Feed(e, 2, 0), usv::Failure);
}

TEST(UsvPlan, RowsWithoutPassesAreSkippedAndTheBottomFollowsTheModeNumber) {
    TableFolder folder{TableSet{}};
    OpenedEngine opened(folder, {});
    UsvEngine& e = *opened.engine;
    // The top transition has a pass count of 0: the first pass is the body's.
    EXPECT_EQ(e.state.passCounter, 0);
    EXPECT_EQ(e.state.row, 2);
    EXPECT_EQ(e.state.top, -120);

    e.phases[2].modeNumber = 8;
    e.state.rows[3].option = 0;
    e.state.rows[3].feedCode = -1;
    // The body feeds 15 lines, so an end 10 lines below the current top makes the next Advance
    // leave row 2.
    e.state.rows[2].end = e.state.top + 10;
    usv::Advance(e);
    EXPECT_EQ(e.state.row, 3);
    // The feed into the bottom row is 11, one line past the end set 10 lines down, instead of the
    // body's 15.
    EXPECT_EQ(e.state.entryFeed, 11);
    EXPECT_EQ(e.state.rows[3].passCount, 16);
    EXPECT_EQ(e.state.top, -120 + 11);
}

TEST(UsvPlan, WithABottomDistanceTheBodyGoesOnOnlyWhenItStillReachesTheLastLine) {
    TableFolder folder{TableSet{}};
    struct Case {
        const char* name;
        int bottomDistance;
        bool endOfData;
        int lastLineAfterBottom;  // the last line received, relative to the bottom start
        int pageLength;
        bool bodyGoesOn;
    };
    // The body feeds 15 lines a pass and its head spans 4 x 30 lines.
    const Case cases[] = {
        {"no bottom distance", 0, true, 200, 1000, false},
        {"data still coming", 20, false, 200, 1000, false},
        {"last line beyond the bottom's reach", 20, true, 120, 1000, true},
        {"further passes reach the last line", 20, true, 10, 1000, true},
        {"further passes would enter the bottom distance", 20, true, 10, 30, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case opens its own engine, because Advance changes the planner state and a reused
        // one would carry it into the next case.
        OpenedEngine opened(folder, {});
        ASSERT_NE(opened.engine, nullptr);
        UsvEngine& e = *opened.engine;
        ASSERT_EQ(e.state.row, 2);
        e.vertical.bottomDistance = c.bottomDistance;
        e.state.endOfData = c.endOfData;
        e.state.pageLength = c.pageLength;
        // Both limits lie 10 lines below the top, inside the next feed of 15, so Advance has to
        // choose between the bottom row and more body passes.
        e.state.bottomStart = e.state.rows[2].end = e.state.top + 10;
        e.state.lastLine = e.state.bottomStart + c.lastLineAfterBottom;
        const int top = e.state.top;
        usv::Advance(e);
        EXPECT_EQ(e.state.row, c.bodyGoesOn ? 2 : 3);
        if (c.bodyGoesOn) {
            EXPECT_EQ(e.state.top, top + 15);
            // When the body goes on, its end and the bottom start both move to the page length;
            // the top moves by the usual 15.
            EXPECT_EQ(e.state.rows[2].end, c.pageLength);
            EXPECT_EQ(e.state.bottomStart, c.pageLength);
        }
    }
}

TEST(UsvPlan, BottomLengthKeepsTheNozzlesToTheLinesTheFirstPassesCoverWhole) {
    // A top transition of V x P = 8 passes feeding 1 line each ahead of the body.
    TableSet set;
    Words t1 = {16};
    for (int m = 0; m < 2; ++m) {
        Words row = TableSet::BodyRow(15, 15);
        // The last of the 16 words in the row; -1 here gives the top transition the passes that it
        // lacks in the default table set.
        row[15] = -1;
        t1.insert(t1.end(), row.begin(), row.end());
    }
    set.tables[1] = t1;
    TableFolder folder{set};
    OpenedEngine opened(folder, {});
    ASSERT_NE(opened.engine, nullptr);
    UsvEngine& e = *opened.engine;
    ASSERT_EQ(usv::RowPasses(e, 1), 8);
    EXPECT_EQ(e.state.windowFrom, INT32_MIN);
    e.print.bottomLengthCode = -13;
    // The code is changed after the open, so the phases must be set up again, and then the planner
    // reset, before the window takes effect.
    usv::SetupPhases(e);
    usv::ResetPlanner(e);
    // The top transition starts at -(4 x (0 - 1) + 7 + 1) = -4: its eight passes cover lines 0 on whole.
    // Lines below its first pass's reach (-4 + 4 x 30) stay open to the body.
    EXPECT_EQ(e.state.rows[1].start, -4);
    EXPECT_EQ(e.state.windowFrom, 0);
    struct Case {
        int row;
        int line;
        bool off;
    };
    const Case cases[] = {
        {1, -1, true}, {1, 0, false}, {2, 115, false}, {2, 116, false}, {2, 5000, false}, {3, -1, false},
    };
    for (const Case& c : cases) {
        e.state.row = c.row;
        EXPECT_EQ(usv::OutsideBottomLength(e, c.line), c.off) << c.row << " " << c.line;
    }
    // With weave106 set the window holds in row 3 as well, so line -1, kept a moment ago, is now
    // off.
    e.mode.weave106 = true;
    e.state.row = 3;
    EXPECT_TRUE(usv::OutsideBottomLength(e, -1));
}

// Table 1 rows that end with the skip-leading-blank-lines word set or clear.
TableSet SkippingBlankLines(bool skip) {
    TableSet set;
    // The first word is the row length: the 16 words of a body row and the four appended below. It
    // must change along with them, or the second row would be read from the wrong place.
    Words t1 = {20};
    for (int m = 0; m < 2; ++m) {
        Words row = TableSet::BodyRow(15, 15);
        // The skip word is the second of the four, at index 17 of the row.
        row.insert(row.end(), {-1, skip ? 1 : 0, 0, 0});
        t1.insert(t1.end(), row.begin(), row.end());
    }
    set.tables[1] = t1;
    return set;
}

TEST(UsvPlan, SkippingBlankLinesStartsTheHeadAtTheFirstLineWithDots) {
    struct Run {
        int passes;
        std::vector<Block> blocks;
    };
    auto print = [](bool skip) {
        TableFolder folder{SkippingBlankLines(skip)};
        OpenedEngine opened(folder, {});
        UsvEngine* e = opened.engine;
        EXPECT_NE(e, nullptr);
        // The lambda returns a value, so the ASSERT macros, which return void, cannot be used in
        // it; a failed open leaves through this early return instead.
        if (e == nullptr) return Run{};
        EXPECT_EQ(e->print.skipLeadingBlank, skip);
        for (int y = 0; y < 100; ++y) EXPECT_TRUE(PutLine(e, y, 16, {0}, y == 60 || y == 61 ? 0x40 : 0));
        // Blank lines hold no slot when they are skipped.
        EXPECT_EQ(usv::FindSlot(*e, 10) == nullptr, skip);
        // The end of data is set by hand rather than through Flush, so that the loop below can
        // call PrintNextPass itself and catch the code that ends it.
        e->state.endOfData = true;
        int code = 0;
        try {
            // The loop has no other way out than a Failure; kFinished is the normal end and any
            // other code fails the check below.
            for (;;) usv::PrintNextPass(*e);
        } catch (const usv::Failure& failure) {
            code = failure.code;
        }
        EXPECT_EQ(code, usv::kFinished);
        return Run{e->state.passCounter, Blocks(opened.Written())};
    };
    const Run whole = print(false);
    const Run skipped = print(true);
    // The head goes straight down to line 60, so the blank top costs fewer passes, and the two lines
    // still get all their passes.
    EXPECT_LT(skipped.passes, whole.passes);
    ASSERT_EQ(skipped.blocks.size(), whole.blocks.size());
    for (const Block& block : skipped.blocks) EXPECT_EQ(block.colour, 0x02);
}

TEST(UsvPlan, SkippingBlankLinesWaitsForDotsAndEndsWithoutThem) {
    TableFolder folder{SkippingBlankLines(true)};
    OpenedEngine opened(folder, {});
    UsvEngine* e = opened.engine;
    ASSERT_NE(e, nullptr);
    // Ten blank lines and no end of data: the head has no line to go down to yet, and dots may
    // still come. PrintNextPass must report kNotReady and leave the pass counter at 0.
    for (int y = 0; y < 10; ++y) ASSERT_TRUE(PutLine(e, y, 16, {0, 1}, 0));
    int code = 0;
    try {
        usv::PrintNextPass(*e);
    } catch (const usv::Failure& failure) {
        code = failure.code;
    }
    EXPECT_EQ(code, usv::kNotReady);
    EXPECT_EQ(e->state.passCounter, 0);
    for (int y = 10; y < 100; ++y) ASSERT_TRUE(PutLine(e, y, 16, {0, 1}, 0));
    // Once the data has ended without dots, the wait turns into kFinished. Flush still returns 1,
    // so finishing does not count as an error.
    ASSERT_TRUE(Flush(e));
    EXPECT_EQ(e->lastError, usv::kFinished);
    EXPECT_TRUE(opened.Written().empty());
}

TEST(UsvCommands, Layouts) {
    TableFolder folder{TableSet{}};
    OpenedEngine opened(folder, {});
    UsvEngine& e = *opened.engine;
    e.flags[usv::kAbsolutePosition] = 0;
    usv::HorizontalPosition(e, 40000, 1, false);
    // One move carries at most 0x3FFF = 16383, so 40000 is sent as 16383 + 16383 + 7234, the last
    // being 0x1C42 with its low byte first.
    const Bytes move = {0x1B, '(', '\\', 4, 0, 0xA0, 5, 0xFF, 0x3F, 0x1B, '(', '\\', 4, 0, 0xA0, 5, 0xFF, 0x3F,
                        0x1B, '(', '\\', 4, 0, 0xA0, 5, 0x42, 0x1C};
    EXPECT_EQ(opened.Written(), move);

    // Command 11 is accepted and the next three are refused, but none of them may add a byte, so
    // the stream is compared with the same bytes again.
    EXPECT_EQ(usv::usv_command(e, 11, {}), 1);
    EXPECT_EQ(usv::usv_command(e, 2, {}), 0);
    EXPECT_EQ(usv::usv_command(e, 26, {}), 0);
    EXPECT_EQ(usv::usv_command(e, 0, {.a = 1}), 0);  // colour select needs the extended raster off
    EXPECT_EQ(opened.Written(), move);

    const Bytes payload = {7, 8, 9};
    // Command 25 writes the header and command 3 the bytes, so they must come in this order. The
    // length in the header is 4 for 3 payload bytes, since it also counts the byte 1 that follows
    // it.
    ASSERT_EQ(usv::usv_command(e, 25, {.length = payload.size()}), 1);
    ASSERT_EQ(usv::usv_command(e, 3, {.data = payload.data(), .length = payload.size()}), 1);
    // Written() gives the whole stream so far, so the expected bytes grow with each step instead
    // of starting anew.
    Bytes expected = move;
    expected.insert(expected.end(), {0x1B, '(', 'f', 4, 0, 1, 7, 8, 9});
    EXPECT_EQ(opened.Written(), expected);

    e.flags[usv::kInterleaveCommand] = 0;
    e.flags[usv::kDotSizeCommand] = 1;
    e.flags[usv::kExtendedRaster] = 0;
    usv::JobStart(e);
    expected.insert(expected.end(), {0x1B, '(', 'e', 2, 0, 0, 2});
    EXPECT_EQ(opened.Written(), expected);

    // A stream that takes no bytes fails the command with error 7.
    FILE* readOnly = std::fopen("/dev/null", "rb");
    e.source->stream = readOnly;
    EXPECT_THROW(usv::VerticalFeed(e, 3), usv::Failure);
    // The engine gets its own stream back before the read-only one is closed, so it never holds a
    // closed stream.
    e.source->stream = opened.stream;
    std::fclose(readOnly);
}

TEST(UsvAssembly, RunLengthCoding) {
    struct Case {
        Bytes in;
        int threshold;
        Bytes out;
    };
    // A count byte n from 0 up means n + 1 literal bytes, a negative one 1 - n copies. 200 equal
    // bytes become 0x81 (-127, 128 copies) and 0xB9 (-71, 72 copies). At threshold 253 a run of
    // three is coded as a repeat, while a run of two stays in the literal.
    const Case cases[] = {
        {Bytes(200, 0x5A), 253, {0x81, 0x5A, 0xB9, 0x5A}},
        {{1, 2, 3, 3, 3, 4}, 253, {0x01, 1, 2, 0xFE, 3, 0x00, 4}},
        {{1, 2, 2, 5}, 253, {0x03, 1, 2, 2, 5}},
        {{1, 2, 3, 3, 3, 3, 9}, 4, {0x06, 1, 2, 3, 3, 3, 3, 9}},  // a positive threshold takes r bytes first
        {{5, 5, 5, 5, 1}, 4, {0xFD, 5, 0x00, 1}},
        {{7}, 253, {0x00, 7}},
    };
    for (const Case& c : cases) {
        Bytes out(c.in.size() * 2 + 8);
        const size_t n = usv::RunLengthCode(c.in.data(), c.in.size(), c.threshold, out.data());
        out.resize(n);
        EXPECT_EQ(out, c.out);
        // A null output only measures, and must give the same length as the real coding.
        EXPECT_EQ(usv::RunLengthCode(c.in.data(), c.in.size(), c.threshold, nullptr), n);
    }
}

TEST(UsvAssembly, TwoPassBodyAlternatesItsMasksAndShiftsTheFirstPass) {
    TableSet set;
    set.tables[1103] = {1, -1, 1440, 720, 1, -1, 1, 2, 1, 180, -1, 0, -1, -1, 0};
    TableFolder folder(set);
    OpenedEngine opened(folder, {.modeWord = 0x0010});
    UsvEngine* e = opened.engine;
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(e->Bits(), 1);
    std::vector<uint16_t> masks;
    for (int y = 0; y < 100; ++y) {
        UsvBand band{};
        Bytes line(16, 0);
        // Dots start at byte 8; at one bit per pixel that is pixel 64, the base of the positions
        // checked at the end.
        for (int x = 8; x < 16; ++x) line[x] = 0xFF;
        band.stride = 16;
        band.firstLine = y;
        band.lineCount = 1;
        band.planes[0] = line.data();
        ASSERT_TRUE(usv_put_band(e, &band, 0, 1, 0) == 1);
    }
    e->state.endOfData = true;
    for (int pass = 0; pass < 2; ++pass) {
        // PrintPass and Advance are called separately so that the nozzle masks can be read between
        // them, while they still belong to the pass just printed.
        usv::PrintPass(*e);
        for (const usv::Nozzle& nz : e->nozzles) {
            if (!nz.off) masks.push_back(nz.mask);
        }
        EXPECT_EQ(masks.back(), pass == 0 ? 0x5555 : 0xAAAA);
        usv::Advance(*e);
    }
    const auto blocks = Blocks(opened.Written());
    ASSERT_EQ(blocks.size(), 2u);
    // Mask 0x5555 keeps the odd pixels, counted from the high bit, so the first pass starts at 65.
    // Mask 0xAAAA keeps the even ones, and the second pass starts at 64.
    EXPECT_EQ(blocks[0].position, 8 * 8 + 1);
    EXPECT_EQ(blocks[1].position, 8 * 8);
    // Only the channel with data has blocks.
    EXPECT_EQ(blocks[0].colour, 0x02);
    EXPECT_EQ(blocks[1].colour, 0x02);
}

TEST(UsvAssembly, SplitPassesSendTheOddNozzlesAsASecondHalf) {
    TableFolder folder{TableSet{}};
    OpenedEngine opened(folder, {});
    UsvEngine* e = opened.engine;
    ASSERT_NE(e, nullptr);
    e->flags[usv::kColourSet] = 2;
    for (int y = 0; y < 100; ++y) ASSERT_TRUE(PutLine(e, y, 16, {3}, 0xC3));
    ASSERT_TRUE(Flush(e));
    const auto blocks = Blocks(opened.Written());
    ASSERT_FALSE(blocks.empty());
    ASSERT_EQ(blocks.size() % 2, 0u);
    // Blocks come in pairs: plane 3 under its own code 0x00, then the second half under 0x40. The
    // second half repeats the position of the first, and where the first has none it carries an
    // explicit 0.
    for (size_t i = 0; i < blocks.size(); i += 2) {
        EXPECT_EQ(blocks[i].colour, 0x00);
        EXPECT_EQ(blocks[i + 1].colour, 0x40);
        EXPECT_EQ(blocks[i + 1].position, blocks[i].position < 0 ? 0 : blocks[i].position);
    }
}

}  // namespace
}  // namespace usv_test
