/*
 * Keeps raster lines in one block of memory from their arrival until the passes that print them
 * are done. SetLineGeometry fixes the bytes per line; StoreSlots and AllocateStore then size the
 * block, so the weave, head offsets and geometry must be known first. PutLines hands each line to
 * StoreLine, which derives the slot from the line number and has CopyPlane shift and mirror each
 * channel into it. Store and planner drive each other: when a line's slot is still in use,
 * StoreLine prints passes until it is complete.
 */
#include "store.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "plan.h"
#include "platform/system.h"

namespace usv {
namespace {

int RoundUp(int value, int unit) {
    return (value + unit - 1) / unit * unit;
}

// Rounds towards minus infinity for a positive b, since lines and offsets can be negative:
// FloorDiv(-3, 2) is -2 and FloorMod(-3, 2) is 1, where plain division would give -1 and -1.
int FloorDiv(int a, int b) {
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

int FloorMod(int a, int b) {
    return a - FloorDiv(a, b) * b;
}

// Reverses the pixels of a byte: bits at 1 bit per pixel, bit pairs at 2.
uint8_t ReversePixels(uint8_t x, int bitsPerPixel) {
    // Whole bit pairs change places, so a pixel's own two bits keep their order: 0x1B becomes
    // 0xE4.
    if (bitsPerPixel == 2) {
        return static_cast<uint8_t>(((x & 0x03) << 6) | ((x & 0x0C) << 2) | ((x & 0x30) >> 2) | ((x & 0xC0) >> 6));
    }
    uint8_t r = 0;
    for (int i = 0; i < 8; ++i) r = static_cast<uint8_t>(r | (((x >> i) & 1) << (7 - i)));
    return r;
}

// The band plane that feeds engine channel i: black first for the ink sets that carry it fourth.
int PlaneOf(int inkSet, int channel) {
    static constexpr int kBlackFirst[] = {3, 0, 1, 2, 4, 5, 6, 7, 8, 9, 10, 11};
    switch (inkSet) {
        case 1: case 3: case 5: case 6: case 7: case 8: return kBlackFirst[channel];
        default: return channel;
    }
}

Slot& SlotPosition(UsvEngine& e, int line) {
    const int p = e.Pitch();
    const int ring = FloorMod(line, p);
    const int position = FloorMod(FloorDiv(line, p), e.ringSize);
    return e.slots[static_cast<size_t>(ring) * e.ringSize + position];
}

void StoreLine(UsvEngine& e, int line, const UsvBand* band, bool wait, bool end) {
    Slot& slot = SlotPosition(e, line);
    // PrintNextPass can throw out of this loop, for instance when the pass needs lines that have
    // not arrived. The line then stays unstored and lastLine does not move.
    while (!slot.free && !slot.Complete()) {
        if (!wait) throw Failure{kNoFreeSlot};
        PrintNextPass(e);
    }
    if (slot.data == nullptr) throw Failure{kSlotWithoutMemory};
    slot.free = false;
    slot.line = line;
    slot.mask = Printable(e, line) ? 0 : 0xFFFF;
    const int topSkip = e.vertical.topSkip;
    for (int c = 0; c < kMaxChannels; ++c) {
        slot.firstColumn[c] = 0;
        slot.trailing[c] = 0;
        slot.blank[c] = 1;
        // Channels not in use, and lines a channel's offset puts above its range, count as done
        // from the start; otherwise Complete could not become true for them. With topSkip 0 and
        // maxOffset 10, a channel at offset 10 skips lines below 0 and one at offset 4 lines below
        // -6.
        slot.done[c] = c >= e.channels || line < topSkip + e.offsets[c] - e.maxOffset ? 1 : 0;
    }
    // Added to every copy as a bias, so that a negative channel shift still gives CopyPlane an
    // offset of zero or more.
    const int maxShift = e.hasChannelShift ? e.vertical.maxChannelOffset * e.Bits() : 0;
    bool anyData = false;
    for (int c = 0; c < e.channels; ++c) {
        uint8_t* stored = slot.data + static_cast<size_t>(c) * e.stored;
        const uint8_t* plane = band != nullptr ? band->planes[PlaneOf(e.inkSet, c)] : nullptr;
        // A blank plane gets the same values CopyPlane reports for an all-zero one: both margins
        // equal the full stored width.
        if (plane == nullptr || end || line < topSkip) {
            std::memset(stored, 0, static_cast<size_t>(e.stored));
            slot.firstColumn[c] = e.stored;
            slot.trailing[c] = e.stored;
            slot.blank[c] = 1;
        } else {
            plane += static_cast<size_t>(line - band->firstLine) * static_cast<size_t>(band->stride);
            int shift = e.channelShift[c];
            if ((line & 1) != e.parityReference) shift = -shift;
            CopyPlane(plane, e.bytesPerLine, stored, e.stored, maxShift + e.fineBits + shift, e.mode.mirrored,
                      e.Bits(), &slot.firstColumn[c], &slot.trailing[c], &slot.blank[c]);
        }
        if (e.Flag(kPositionByDotSize) != 0) slot.firstColumn[c] = 0;
        if (slot.blank[c] == 0) anyData = true;
    }
    if (anyData) e.state.lastDataRing = FloorMod(line, e.Pitch());
    // When blank stretches are skipped the planner may never place a pass over a blank line, so its slot
    // is given back at once; a line without a slot prints nothing.
    if (!anyData && e.print.skipLeadingBlank) slot.free = true;
    e.state.lastLine = line;
}

}  // namespace

// Needs both conditions: a full pass mask and every channel done.
bool Slot::Complete() const {
    if (mask != 0xFFFF) return false;
    for (uint8_t d : done) {
        if (d == 0) return false;
    }
    return true;
}

void CopyPlane(const uint8_t* source, int width, uint8_t* stored, int storedWidth, int bitOffset, bool mirrored,
               int bitsPerPixel, int32_t* firstColumn, int32_t* trailing, uint8_t* blank) {
    // Both limits are tested before anything is written. An offset of 11 splits into skip 1 and
    // bits 3, and the bits pushed out of the last source byte need one more byte.
    if (bitOffset < 0) throw Failure{kLineTooWide};
    const int skip = bitOffset / 8;
    const int bits = bitOffset % 8;
    const int needed = skip + width + (bits != 0 ? 1 : 0);
    if (needed > storedWidth) throw Failure{kLineTooWide};
    std::memset(stored, 0, static_cast<size_t>(storedWidth));
    uint8_t* out = stored + skip;
    if (bits == 0) {
        std::memcpy(out, source, static_cast<size_t>(width));
    } else {
        uint8_t carry = 0;
        for (int i = 0; i < width; ++i) {
            out[i] = static_cast<uint8_t>(carry | (source[i] >> bits));
            carry = static_cast<uint8_t>(source[i] << (8 - bits));
        }
        out[width] = carry;
    }
    if (mirrored) {
        // Mirrors the whole stored width, so the left margin made by the offset ends up on the
        // right. The margins below are measured afterwards, in bytes of the stored order.
        std::reverse(stored, stored + storedWidth);
        for (int i = 0; i < storedWidth; ++i) stored[i] = ReversePixels(stored[i], bitsPerPixel);
    }
    int first = 0;
    while (first < storedWidth && stored[first] == 0) ++first;
    if (first == storedWidth) {
        *firstColumn = *trailing = storedWidth;
        *blank = 1;
        return;
    }
    int last = storedWidth - 1;
    while (stored[last] == 0) --last;
    *firstColumn = first;
    *trailing = storedWidth - 1 - last;
    *blank = 0;
}

void SetLineGeometry(UsvEngine& e) {
    const int b = e.Bits();
    if (b <= 0) throw Failure{kBadJob};
    const bool full = e.Flag(kFullHorizontal) != 0;
    const int h = full ? e.hRes : std::min(e.hRes, 720);
    const int v = e.vRes;
    e.k2 = e.phases[2].interleave;
    int x = e.xOffset;
    if (!full) x = h < v ? x / (v / h) : x * (h / v);
    if (e.Flag(kPositionByDotSize) == 0) {
        const int u = e.k2 * b * 8;
        // Rounding down keeps the remainder at zero or more, also for a negative offset. With k2 2
        // and 1 bit per pixel the unit is 16, so x = -5 gives coarseX -16 and a remainder of 11.
        e.coarseX = FloorDiv(x, u) * u;
        e.fineBits = (x - e.coarseX) * e.DotsPerOffsetUnit() * b;
    } else {
        e.coarseX = 0;
        e.fineBits = x * b;
    }
    const int maxShift = e.vertical.maxChannelOffset * b;
    int width = e.bytesPerLine + std::max((e.fineBits + 7) / 8, e.k2 * b * b);
    if (e.hasChannelShift) {
        const int unit = e.vertical.horizontalUnit;
        const int ratio = unit > 0 && e.hRes > 0 ? std::max(unit / e.hRes, 1) : 1;
        width += 2 * ((maxShift + 7) / 8 / ratio);
        // The copy writes the largest shift as well, so the store keeps room for it.
        width += (2 * maxShift + 7) / 8;
    }
    e.stored = RoundUp(width, 2 * e.k2);
    const int planes = e.channels * e.stored;
    // Pads a slot to a multiple of 256 bytes: 1000 bytes of planes get 24 more. The outer modulo
    // keeps an exact multiple from getting another 256.
    e.filler = (256 - planes % 256) % 256;
    e.slotBytes = planes + e.filler;
    const size_t work = static_cast<size_t>(e.stored) + e.stored / 8 + 64;
    e.passBuffer.assign(static_cast<size_t>(e.filler) + (planes + e.filler) / 8 + planes + 64, 0);
    e.codeBuffer.assign(work, 0);
    e.zeroLine.assign(work, 0);
}

// Room for the head offsets, the tallest nozzle block and, when row 3 has a bounded pass count,
// the bottom distance with its feeds. Each ring gets equally many slots because the total is a
// multiple of the pitch: maxOffset 10, pitch 4 and 90 nozzles give 12 + 360 = 372 slots.
int StoreSlots(const UsvEngine& e) {
    const int p = e.Pitch();
    int nozzles = 0;
    for (const Phase& phase : e.phases) nozzles = std::max(nozzles, phase.Block());
    int bottom = 0;
    if (e.vertical.bottomDistance > 0 && RowPasses(e, 3) < kUnbounded) {
        bottom = e.vertical.bottomDistance + SumFeeds(e, 3, RowPasses(e, 3) - 1);
    }
    return RoundUp(RoundUp(e.maxOffset, p) + nozzles * p + bottom, p);
}

void AllocateStore(UsvEngine& e) {
    const int count = StoreSlots(e);
    if (count <= 0 || count > (1 << 20)) throw Failure{kOutOfMemory};
    try {
        e.slots.assign(static_cast<size_t>(count), Slot{});
    } catch (const std::bad_alloc&) {
        throw Failure{kOutOfMemory};
    }
    const uint64_t memory = platform::TotalPhysicalMemory();
    const uint64_t inMemory = std::min<uint64_t>(memory / static_cast<uint64_t>(e.slotBytes), count);
    if (inMemory < static_cast<uint64_t>(count)) throw Failure{kOutOfMemory};
    try {
        e.block.assign(static_cast<size_t>(count) * static_cast<size_t>(e.slotBytes), 0);
    } catch (const std::bad_alloc&) {
        throw Failure{kOutOfMemory};
    }
    // Slots point into e.block, so the block must not be resized without setting these pointers
    // again.
    for (int i = 0; i < count; ++i) e.slots[i].data = e.block.data() + static_cast<size_t>(i) * e.slotBytes;
    e.ringSize = count / e.Pitch();
    ResetStore(e);
}

// Keeps the data pointers and the old bytes; the free flag alone stops FindSlot from matching
// them.
void ResetStore(UsvEngine& e) {
    for (Slot& slot : e.slots) {
        slot.free = true;
        slot.line = -1;
        slot.mask = 0xFFFF;
    }
    e.ringLast.assign(static_cast<size_t>(e.Pitch()), -1);
}

Slot* FindSlot(UsvEngine& e, int line) {
    if (e.slots.empty()) return nullptr;
    Slot& slot = SlotPosition(e, line);
    return !slot.free && slot.line == line ? &slot : nullptr;
}

// StoreLine asks before it moves lastLine, so a line stored once endOfData is set lies past the
// end and starts with a full mask.
bool Printable(const UsvEngine& e, int line) {
    const int end = e.state.endOfData ? std::min(e.state.pageLength, e.state.lastLine + 1) : e.state.pageLength;
    return line >= e.vertical.topSkip - e.maxOffset && line < end;
}

void PutLines(UsvEngine& e, const UsvBand& band, bool wait, bool end) {
    const int first = band.firstLine;
    const int count = band.lineCount;
    // Lines go in strictly rising order; a band that starts at or before the last stored line is
    // refused.
    if (count < 0 || first <= e.state.lastLine) throw Failure{kBadJob};
    for (int line = e.state.lastLine + 1; line < first; ++line) StoreLine(e, line, nullptr, wait, end);
    while (first + count > e.state.pageLength) ExtendPage(e);
    for (int line = first; line < first + count; ++line) StoreLine(e, line, &band, wait, end);
}

}  // namespace usv
