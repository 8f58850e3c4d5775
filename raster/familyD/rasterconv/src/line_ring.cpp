// The line ring. Row y lives in slot y modulo the ring height; a blank plane row costs one zero scan
// and leaves its slot's old bytes, only its flag bit telling that it is empty.

#include "rasterconv/line_ring.h"

#include <climits>

#include "rasterconv/alloc.h"

namespace {

// Rows above the page are negative and `%` keeps their sign, so they are moved up by one height:
// row -1 in a ring of 100 lands in slot 99.
int32_t SlotOf(const QomaLineRing* ring, int32_t row) {
    const int32_t slot = row % ring->height;
    return slot < 0 ? slot + ring->height : slot;
}

int16_t FlagsOf(const QomaLineRing* ring, int32_t row) {
    return ring->flags[SlotOf(ring, row)];
}

// A row with black alone has a nonzero flag word but no bit of the colour mask, so the gap
// searches count it as colourless.
bool HasColour(const QomaLineRing* ring, int32_t row) {
    return (FlagsOf(ring, row) & ring->colourMask) != 0;
}

}  // namespace

int32_t LineRing_New(const QomaCallbacks* callbacks, QomaPageShape page, int32_t height, int32_t stride,
                     QomaLineRing** out) {
    QomaLineRing* ring = QomaAllocArray<QomaLineRing>(callbacks, 1);
    if (ring == nullptr) return kQomaLineRingNotAllocated;
    ring->callbacks = callbacks;
    ring->page = page;
    ring->height = height;
    ring->stride = stride;
    int32_t code = kQomaOk;
    // The product is taken in 64 bits. A stride of 0 gives planes without row buffers, which is
    // why LineRing_StartPage tests each pointer before clearing.
    const int64_t rowBytes = static_cast<int64_t>(height) * stride;
    for (int32_t p = 0; p < page.planeCount && code == kQomaOk; ++p) {
        if (rowBytes > 0) {
            ring->rows[p] = QomaAllocArray<uint8_t>(callbacks, static_cast<size_t>(rowBytes));
            if (ring->rows[p] == nullptr) code = kQomaLineRingRowsNotAllocated;
        }
        if (code != kQomaOk) break;
        ring->leftEdges[p] = QomaAllocArray<int32_t>(callbacks, static_cast<size_t>(height));
        ring->rightEdges[p] = QomaAllocArray<int32_t>(callbacks, static_cast<size_t>(height));
        if (ring->leftEdges[p] == nullptr || ring->rightEdges[p] == nullptr)
            code = kQomaLineRingEdgesNotAllocated;
    }
    if (code == kQomaOk) {
        ring->flags = QomaAllocArray<int16_t>(callbacks, static_cast<size_t>(height));
        if (ring->flags == nullptr) code = kQomaLineRingFlagsNotAllocated;
    }
    if (code != kQomaOk) {
        // One clean-up serves every failure above. LineRing_Delete goes over all kQomaMaxPlanes
        // entries, including those this loop did not reach.
        LineRing_Delete(ring);
        return code;
    }
    *out = ring;
    return kQomaOk;
}

void LineRing_Delete(QomaLineRing* ring) {
    if (ring == nullptr) return;
    // The callbacks pointer is taken out first because the ring that holds it is freed last.
    const QomaCallbacks* callbacks = ring->callbacks;
    for (int p = 0; p < kQomaMaxPlanes; ++p) {
        QomaFree(callbacks, ring->rows[p]);
        QomaFree(callbacks, ring->leftEdges[p]);
        QomaFree(callbacks, ring->rightEdges[p]);
    }
    QomaFree(callbacks, ring->flags);
    callbacks->Free(ring);
}

void LineRing_StartPage(QomaLineRing* ring, int32_t leftRoom, uint8_t planeFilter, int16_t planeSet,
                        int16_t colourMask, int32_t gapLength) {
    ring->leftRoom = leftRoom;
    ring->planeFilter = planeFilter;
    ring->planeSet = planeSet;
    ring->colourMask = colourMask;
    ring->gapLength = gapLength;
    // What the stride leaves on the right: stride 100, left room 10 and 80 bytes per row give 10.
    // LineRing_PutRow copies just the page's bytes, so both margins stay zero from the clearing
    // below. The edges need no clearing, since the flags guard them.
    ring->rightRoom = ring->stride - leftRoom - ring->page.bytesPerRow;
    const uint32_t rowBytes = static_cast<uint32_t>(ring->height) * static_cast<uint32_t>(ring->stride);
    for (int p = 0; p < kQomaMaxPlanes; ++p)
        if (ring->rows[p] != nullptr) ring->callbacks->MemSet(ring->rows[p], 0, rowBytes);
    ring->callbacks->MemSet(ring->flags, 0, static_cast<uint32_t>(ring->height) * sizeof(int16_t));
}

int16_t LineRing_PutRow(QomaLineRing* ring, int32_t row, int32_t planeStride, const uint8_t* line) {
    const int32_t slot = SlotOf(ring, row);
    const int32_t width = ring->page.bytesPerRow;
    int32_t flags = 0;
    int32_t stored = 0;
    for (int32_t p = 0; p < ring->page.planeCount; ++p) {
        if (ring->planeFilter && (ring->planeSet & (1 << p)) == 0) continue;
        // Stored planes are packed: with the filter on and planeSet 0b1010, page planes 1 and 3
        // become stored planes 0 and 1. The number is taken before the blank test, so a blank
        // plane does not shift the ones after it.
        const int32_t k = stored++;
        const uint8_t* data = line + static_cast<int64_t>(p) * planeStride;
        const int32_t leading = ring->callbacks->CountLeadingZeros(data, width);
        if (leading >= width) continue;
        flags |= 1 << k;
        uint8_t* target = ring->rows[k] + static_cast<int64_t>(slot) * ring->stride + ring->leftRoom;
        ring->callbacks->MemCopy(target, data, static_cast<uint32_t>(width));
        // Both edges count zero bytes from the ends of the slot, margins included. With 80 bytes,
        // rooms of 10 and data in bytes 5 to 70, left is 15 and right is 19.
        ring->leftEdges[k][slot] = leading + ring->leftRoom;
        ring->rightEdges[k][slot] = ring->callbacks->CountTrailingZeros(data, width) + ring->rightRoom;
    }
    // Assigned rather than merged, so the bits of the row that used this slot before are gone.
    ring->flags[slot] = static_cast<int16_t>(flags);
    return static_cast<int16_t>(flags);
}

// Dropping the flags is enough: LineRing_RowAddress and LineRing_GetEdges test them before they
// touch the slot's bytes or edges.
void LineRing_ClearRow(QomaLineRing* ring, int32_t row) {
    ring->flags[SlotOf(ring, row)] = 0;
}

uint8_t* LineRing_RowAddress(const QomaLineRing* ring, int32_t row, int32_t plane) {
    const int32_t slot = SlotOf(ring, row);
    if ((ring->flags[slot] & (1 << plane)) == 0) return nullptr;
    // The address is the start of the slot, left room included, in line with the left edge that
    // LineRing_GetEdges gives.
    return ring->rows[plane] + static_cast<int64_t>(slot) * ring->stride;
}

bool LineRing_GetEdges(const QomaLineRing* ring, int32_t row, int32_t plane, int32_t* left, int32_t* right) {
    const int32_t slot = SlotOf(ring, row);
    if ((ring->flags[slot] & (1 << plane)) == 0) return false;
    *left = ring->leftEdges[plane][slot];
    *right = ring->rightEdges[plane][slot];
    return true;
}

// Unlike the colour searches this one accepts negative rows. A count above the ring height would
// meet the same slots again.
int32_t LineRing_FindNonEmpty(const QomaLineRing* ring, int32_t start, int32_t count) {
    for (int32_t row = start; row < start + count; ++row)
        if (FlagsOf(ring, row) != 0) return row;
    return -1;
}

int32_t LineRing_FindMasked(const QomaLineRing* ring, int32_t start, int32_t count) {
    // Clamping the start does not move the end: start -5 with count 10 searches rows 0 to 4.
    for (int32_t row = start < 0 ? 0 : start; row < start + count; ++row)
        if (HasColour(ring, row)) return row;
    return -1;
}

int32_t LineRing_FindGap(const QomaLineRing* ring, int32_t start, int32_t count) {
    if (ring->gapLength <= 0) return -1;
    int32_t run = 0;
    for (int32_t row = start < 0 ? 0 : start; row < start + count; ++row) {
        // The run grows over blank and black rows alike. With a gap length of 3 and colourless
        // rows 4 to 6, row 6 completes the run and 4 is returned.
        run = HasColour(ring, row) ? 0 : run + 1;
        if (run >= ring->gapLength) return row - run + 1;
    }
    return -1;
}

int32_t LineRing_FindColourStart(const QomaLineRing* ring, int32_t start, int32_t count) {
    const int32_t first = start < 0 ? 0 : start;
    const int32_t row = LineRing_FindMasked(ring, first, start + count - first);
    // Black on the row just before the colour starts belongs to the colour part.
    if (row > first && FlagsOf(ring, row - 1) != 0) return row - 1;
    return row;
}

namespace {

// Blank rows before the black span, blank rows after it, and rows from its first black row on.
struct GapRun {
    int32_t leading = 0;
    int32_t trailing = 0;
    int32_t span = 0;
    // Blank rows after black count as trailing until more black follows, then they join the span.
    // Blank, black, blank, blank, black gives leading 1, span 4, trailing 0.
    void Add(int16_t flags) {
        if (flags != 0) {
            span += trailing + 1;
            trailing = 0;
        } else if (span == 0) {
            ++leading;
        } else {
            ++trailing;
        }
    }
};

int64_t CeilDiv(int64_t a, int64_t b) {
    return (a + b - 1) / b;
}

}  // namespace

int32_t LineRing_FindGapRun(const QomaLineRing* ring, int32_t start, int32_t count, int32_t window,
                            int32_t pitch) {
    const int32_t g = ring->gapLength;
    if (g <= 0 || window <= 0) return -1;
    const int32_t end = start + count;
    GapRun run;
    for (int32_t row = start < 0 ? 0 : start; row < end; ++row) {
        if (HasColour(ring, row)) {
            run = GapRun{};
            continue;
        }
        run.Add(FlagsOf(ring, row));
        if (run.leading + run.trailing + run.span < g + 2) continue;
        // Once black has been seen, this is the first black row of the run.
        const int32_t m = row - run.trailing - run.span + 1;
        int32_t k = row + 1;
        // The run is followed to the next colour row or the window's end, so the comparison sees
        // the whole black span. The first run that is long enough decides, even when the answer is
        // -1.
        for (; k < end && !HasColour(ring, k); ++k) run.Add(FlagsOf(ring, k));
        const int64_t s = run.span;
        // Compares the black span in steps of the gap length with its windows times the pitch. For
        // a span of 400, gap 180, window 720 and pitch 4 that is 3 < 4, so the run is taken; a
        // span of 0 fails.
        if (k - m > g && CeilDiv(s, g) < static_cast<int64_t>(pitch) * CeilDiv(s, window))
            return run.leading > 0 ? m : (m > 0 ? m + 1 : 0);
        return -1;
    }
    return -1;
}

void LineRing_CountDots(const QomaLineRing* ring, int32_t plane, int32_t bitsPerDot, int32_t x,
                        const int32_t* rows, int32_t rowCount, int32_t* counters) {
    const int64_t bit = static_cast<int64_t>(x) * bitsPerDot;
    if (x < 0 || bit / 8 >= ring->stride) return;
    // Dots are packed from the high bits down: at 2 bits per dot, x = 5 starts at bit 10, which is
    // byte 1 with a shift of 4. `counters` needs an entry for every dot value.
    const int32_t shift = 8 - bitsPerDot - static_cast<int32_t>(bit % 8);
    const uint32_t mask = (1u << bitsPerDot) - 1;
    for (int32_t i = 0; i < rowCount; ++i) {
        // A negative row would wrap into a valid slot and count another row's dots.
        if (rows[i] < 0) continue;
        const uint8_t* data = LineRing_RowAddress(ring, rows[i], plane);
        if (data != nullptr) ++counters[(data[bit / 8] >> shift) & mask];
    }
}

int32_t LineRing_CountEmpty(const QomaLineRing* ring, int32_t start, int32_t count, int32_t plane) {
    if (count <= 0) return 0;
    for (int32_t n = 0; n < count; ++n)
        if (FlagsOf(ring, start + n) & (1 << plane)) return n;
    return count;
}

namespace {

int32_t SizeOf(int64_t bytes) {
    return bytes > INT32_MAX ? INT32_MAX : static_cast<int32_t>(bytes);
}

}  // namespace

int32_t LineRing_DataSize(const QomaLineRing* ring) {
    return SizeOf(static_cast<int64_t>(ring->page.planeCount) * ring->stride * ring->height);
}

int32_t LineRing_MemorySize(const QomaLineRing* ring) {
    // Each ring row costs its stride and two 4-byte edges per plane, plus one 2-byte flag word.
    return SizeOf(static_cast<int64_t>(sizeof(QomaLineRing)) +
                  (static_cast<int64_t>(ring->page.planeCount) * (ring->stride + 8) + 2) * ring->height);
}
