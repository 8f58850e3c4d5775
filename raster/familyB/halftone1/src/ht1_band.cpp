// The family-B method-1 band call: the band is stored in the state and checked, the body tables are
// rebuilt through the ink curves, the input line set is normalised per colour table, and the band
// goes to the driver of its bits per dot, ratio mode and ink count. Also the ink-set lookups, the
// step position of a first dot, the generator draws and the buffer-slot release.

#include <algorithm>
#include <cstring>

#include "engine/ht1_method.h"
#include "engine/mem.h"
#include "engine/status.h"
#include "familyB/ht1_band.h"

namespace familyB {
namespace {

using Driver = int32_t (*)(Ht1State*, Ht1BandWork*);

// One bit per dot: [ratio 0 or 2][1, 4, 8, 10 inks].
constexpr Driver kOneBitDrivers[2][4] = {
    {Ht1Band1Bit1x1Ink1, Ht1Band1Bit1x1Ink4, Ht1Band1Bit1x1Ink8, Ht1Band1Bit1x1Ink10},
    {Ht1Band1Bit2x1Ink1, Ht1Band1Bit2x1Ink4, Ht1Band1Bit2x1Ink8, Ht1Band1Bit2x1Ink10},
};

// Two bits per dot: [ratio mode][1, 4, 8, 10 inks].
constexpr Driver kTwoBitDrivers[4][4] = {
    {Ht1Band2Bit1x1Ink1, Ht1Band2Bit1x1Ink4, Ht1Band2Bit1x1Ink8, Ht1Band2Bit1x1Ink10},
    {Ht1Band2Bit1x2Ink1, Ht1Band2Bit1x2Ink4, Ht1Band2Bit1x2Ink8, Ht1Band2Bit1x2Ink10},
    {Ht1Band2Bit2x1Ink1, Ht1Band2Bit2x1Ink4, Ht1Band2Bit2x1Ink8, Ht1Band2Bit2x1Ink10},
    {Ht1Band2Bit4x1Ink1, Ht1Band2Bit4x1Ink4, Ht1Band2Bit4x1Ink8, Ht1Band2Bit4x1Ink10},
};

// Maps an ink count to the second index of both driver tables, so the cases must keep the column
// order 1, 4, 8, 10. Other counts give -1, which the caller has to test before indexing.
int32_t InkColumn(int32_t inks) {
    switch (inks) {
        case 1:
            return 0;
        case 4:
            return 1;
        case 8:
            return 2;
        case 10:
            return 3;
        default:
            return -1;
    }
}

// Guards the table lookups made later without a check: the ratio mode picks a driver row and each
// output flag picks one of three kernels. One-bit tables have rows for two ratios and three
// kernels; two-bit tables have four rows but a null third kernel, so the highest flag drops to 1.
bool KernelsFit(const Ht1State& s) {
    int32_t highest;
    if (s.bitsPerDot == 1) {
        if (s.ratioMode != kRatioEqual && s.ratioMode != kRatioHDouble) return false;
        highest = 2;
    } else if (s.bitsPerDot == 2) {
        if (s.ratioMode < kRatioEqual || s.ratioMode > kRatioHQuad) return false;
        highest = 1;
    } else {
        return false;
    }
    auto fits = [&](int32_t k) { return s.outputFlags[k] >= 0 && s.outputFlags[k] <= highest; };
    for (int32_t i = 0; i < std::min(s.channelCount, kHt1Planes); ++i) {
        if (!fits(i)) return false;
    }
    // A one-ink band runs on plane kHt1OneInkPlane instead of plane 0, so that plane's flag has to
    // fit as well.
    return s.channelCount != 1 || fits(kHt1OneInkPlane);
}

}  // namespace

// An installed callback replaces the state's own shift register, which then does not advance.
uint32_t Ht1NextRandom(Ht1State* state) {
    return state->randomSource ? state->randomSource(state->randomContext) : RandomNext(&state->shiftRandom);
}

// Returns a draw of at least 2^24. Small values are grown by v * 17 - 1 instead of drawing again,
// so one call costs the generator exactly one draw. From 1 the chain runs 16, 271, 4606, 78301,
// 1331116, 22628971 and stops; 0 wraps to 0xFFFFFFFF at once.
uint32_t Ht1DrawRandom24(Ht1State* state) {
    uint32_t v = Ht1NextRandom(state);
    while (v < (1u << 24)) v = v * 17u - 1u;
    return v;
}

// Reads the band from the state, so the caller must store its fields there first.
int32_t Ht1CheckBand(const Ht1State& s) {
    if (s.mode != 1 && s.mode != 3) return kHtBadArgument;
    if (!Ht1AlignmentFits(s.alignMask, s.startX, s.bitOffset, s.bitsPerDot)) return kHtBadArgument;
    if (s.bandWord8 != 0 && s.bandWord8 != 1) return kHtBadArgument;
    // A negative start or width would address columns before the line; no caller makes them.
    if (s.startX < 0 || s.bandWidth < 0 || static_cast<int64_t>(s.startX) + s.bandWidth > s.lineWidth)
        return kHtBadArgument;
    if (!KernelsFit(s)) return kHtBadArgument;
    if (s.lineCount != 1 && s.lineCount != 2) return kHtBadArgument;
    // The first dot must lie in the first output byte: 0 to 7 at one bit, 0 to 3 at two.
    // KernelsFit has already limited bitsPerDot to 1 or 2, which keeps this division valid.
    if (s.bitOffset < 0 || s.bitOffset >= 8 / s.bitsPerDot) return kHtBadArgument;
    const bool twoLines = s.lineCount == 2;
    const uint8_t* const* in = s.inputLines;
    if (!in || !in[0] || (twoLines && !in[1])) return kHtBadArgument;
    uint8_t* const* out = s.outputLines;
    // The second output row is also required for a single input line when bandWord8 is 1.
    if (!out || !out[0] || ((twoLines || s.bandWord8 == 1) && !out[1])) return kHtBadArgument;
    return kHtOk;
}

// The count is clamped to the room of the work buffer. Curves past the count are left as the
// caller set them, which is zero for Ht1HalftoneBand.
int32_t Ht1LoadInkCurves(int32_t* inkCurves, const HtInkTableSet* inkTableSet) {
    if (!inkCurves || !inkTableSet || !inkTableSet->tables) return kHtBadArgument;
    const int32_t count = std::clamp(inkTableSet->count, 0, kHt1WideDotSlots);
    std::copy_n(inkTableSet->tables, count * kHt1Levels, inkCurves);
    return kHtOk;
}

// Rebuilds set 1 of each ink's dot tables by reading the source levels through the ink's curve. A
// curve entry holds a level index in bits 8 to 15 and a fraction of 256 in the low byte.
int32_t Ht1RemapBodyTables(const int32_t* inkCurves, int32_t inkCount, Ht1SlotSets* dotTables,
                           const Ht1DotLevel (*sourceLevels)[kHt1Levels]) {
    if (!inkCurves || !dotTables || !sourceLevels) return kHtBadArgument;
    // Interpolates down from the upper level. With lower 10, upper 20 and f 128 the result is 20 +
    // (-128 * 10) / 256 = 15; f 0 gives the lower level exactly. The division truncates toward
    // zero, so for a rising pair the result rounds toward the upper level.
    auto between = [](int32_t upper, int32_t lower, int32_t f) {
        return upper + ((f - 256) * (upper - lower)) / 256;
    };
    for (int32_t k = 0; k < std::min(inkCount, kHt1WideDotSlots); ++k) {
        const Ht1DotLevel* s = sourceLevels[k];
        for (int32_t v = 0; v < kHt1Levels; ++v) {
            const auto word = static_cast<uint32_t>(inkCurves[k * kHt1Levels + v]);
            const int32_t i = static_cast<int32_t>((word >> 8) & 0xFF);
            const int32_t f = static_cast<int32_t>(word & 0xFF);
            Ht1DotLevel& out = dotTables[k][1][v];
            // Level 255 has no upper neighbour: s[i + 1] would read past the table, so the
            // fraction is dropped.
            if (i == 255) {
                out = s[255];
                continue;
            }
            out = {between(s[i + 1].levelAny, s[i].levelAny, f),
                   between(s[i + 1].levelMedium, s[i].levelMedium, f),
                   between(s[i + 1].levelLarge, s[i].levelLarge, f)};
        }
    }
    return kHtOk;
}

// The compact tables are the unchanged source and the ink tables the target, so repeating this for
// every band does not apply a curve twice.
int32_t Ht1RefreshBodyTables(Ht1State* state, int32_t* inkCurves) {
    if (const int32_t status = Ht1LoadInkCurves(inkCurves, state->inkTables)) return status;
    return Ht1RemapBodyTables(inkCurves, state->channelCount, state->inkDotTables, state->compactDotTables);
}

// Stores the band in the state, since the check and the drivers read it there, then builds the
// tables before choosing a driver.
int32_t Ht1HalftoneBand(Ht1Object* object, const HalftoneBand& band) {
    if (!object || !object->state) return kHtBadArgument;
    Ht1State* s = object->state;
    s->outputLines = band.output;
    s->inputLines = band.input;
    s->planeBytes = band.planePitch;
    s->bitOffset = band.bitOffset;
    s->bandWidth = band.pixelCount;
    s->startX = band.startPixel;
    s->lineCount = band.lineCount;
    s->lineNumber = band.lineNumber;
    Ht1BandWork work{};
    if (const int32_t status = Ht1CheckBand(*s)) return status;
    if (const int32_t status = Ht1RefreshBodyTables(s, work.inkCurves)) return status;

    const uint8_t* const* in = band.input;
    const bool twoLines = band.lineCount == 2;
    const uint8_t* p1 = in[0];
    const uint8_t* p2 = twoLines ? in[1] : in[0];
    if (object->tableCount == 1) {
        // Entries 0 and 1 are the two lines for the first table, 2 and 3 those for the second.
        // With one table both pairs are the same, and a single-line band repeats its line, so no
        // entry stays null.
        work.lines[0] = work.lines[2] = p1;
        work.lines[1] = work.lines[3] = p2;
    } else if (object->tableCount == 2) {
        // The second table's selector lines are read as well; a missing one is refused, not read.
        if (!in[2] || (twoLines && !in[3])) return kHtBadArgument;
        work.lines[0] = p1;
        work.lines[1] = p2;
        work.lines[2] = in[2];
        work.lines[3] = twoLines ? in[3] : in[2];
    } else {
        return kHtBadData;
    }

    const int32_t inks = s->channelCount;
    if (inks == 6 || inks == 7) return s->ratioMode == kRatioEqual ? kHtOk : kHtBadArgument;
    const int32_t column = InkColumn(inks);
    if (column < 0) return kHtOk;
    // From here the drivers see the normalised set of four lines. It lives in the local work
    // record, so the pointer is cleared again after the driver returns.
    s->inputLines = work.lines;
    s->workers = object->workers;
    const Driver driver = s->bitsPerDot == 1 ? kOneBitDrivers[s->ratioMode == kRatioEqual ? 0 : 1][column]
                                             : kTwoBitDrivers[s->ratioMode][column];
    const int32_t status = driver(s, &work);
    s->inputLines = nullptr;
    return status;
}

int32_t HtInkSetAlias(int32_t type) {
    return type == 11 ? 3 : type;
}

// The ids are discarded; a type without channels counts as 0 instead of -1.
int32_t HtInkSetCount(int32_t type) {
    int32_t ids[kHt1MaxInkIds];
    return std::max(HtInkSetChannels(ids, kHt1MaxInkIds, HtInkSetAlias(type)), 0);
}

// Gives the cycle position and the first whole-cell dot for a band starting at dot `code`. The dot
// is rounded up to even because cells are two dots wide: 3 gives 4, 2 stays 2. A negative cycle
// entry at the chosen position falls back to position 0.
void HtBitsFromCode(int32_t* position, int32_t code, const int32_t stepCycle[9], int32_t* startDot) {
    int32_t p = code < 3 ? 1 : 2;
    if (stepCycle[p] < 0) p = 0;
    *position = p;
    *startDot = (code + 1) & ~1;
}

// Goes on past a failure and reports the first one. The address is cleared either way, so a second
// call skips the slot.
int32_t Ht1UnlockBufferSlots(Ht1Object* object) {
    int32_t first = kHtOk;
    for (HtBuffer& slot : object->buffers) {
        if (!slot.address || slot.handle == MemHandle{}) continue;
        // A slot whose unlock fails keeps its handle, so that the release still frees its block.
        const int32_t status = MemUnLock(slot.handle);
        slot.address = nullptr;
        if (status != kHtOk && first == kHtOk) first = status;
    }
    return first;
}

// Unlocks every slot before freeing any; an unlock failure takes precedence in the result.
int32_t Ht1FreeBufferSlots(Ht1Object* object) {
    const bool unlockFailed = Ht1UnlockBufferSlots(object) != kHtOk;
    bool freeFailed = false;
    for (HtBuffer& slot : object->buffers) {
        if (slot.handle == MemHandle{}) continue;
        // MemFree stands left of the || so that it still runs after an earlier slot has failed.
        // The handle is then cleared even on failure, which prevents a second free.
        freeFailed = MemFree(slot.handle) != kHtOk || freeFailed;
        slot.handle = MemHandle{};
    }
    if (unlockFailed) return kHtUnlockFailed;
    return freeFailed ? kHtFreeFailed : kHtOk;
}

}  // namespace familyB
