// Pipeline A's screen routines: one frame for the four members, which differ in how a pixel finds
// its level records and in the bits per dot.

#include "fe_engine/pa_screen.h"

#include <algorithm>

namespace familye {

namespace {

// The accumulated bits of both rows, stored 32 bits at a time.
struct RowPairBits {
    // Both pointers may name the same line. Screen therefore reads the bytes it must keep before
    // anything is stored.
    uint8_t* rows[2];
    int32_t offset = 0;
    uint32_t words[2] = {0, 0};

    // Row 1's bytes first, so that row 0's remain when both rows are one line.
    void Store(int32_t bytes) {
        for (const int32_t r : {1, 0}) {
            for (int32_t b = 0; b < bytes; ++b) rows[r][offset + b] = static_cast<uint8_t>(words[r] >> (24 - 8 * b));
        }
        // The offset moves by a whole word whatever was written, so a Store of fewer than 4 bytes
        // has to be the last one.
        offset += 4;
        words[0] = words[1] = 0;
    }
};

// The level records of the four pixels of pair k: row 0 left, row 0 right, row 1 left, row 1 right.
template <bool Wide>
void PairRecords(const int32_t* records, const uint32_t* input, const int32_t* curve, int32_t k,
                 const int32_t* out[4]) {
    if constexpr (Wide) {
        // Wide input has one word per row of the pair, the left sample in the upper half. Narrow
        // input packs all four pixels into one word, top byte first.
        const uint32_t w0 = input[2 * k], w1 = input[2 * k + 1];
        const uint32_t samples[4] = {w0 >> 16, w0 & 0xFFFF, w1 >> 16, w1 & 0xFFFF};
        for (int32_t i = 0; i < 4; ++i) out[i] = records + kPipelineARecordValues * PipelineAWideRecord(curve, samples[i]);
    } else {
        const uint32_t w = input[k];
        for (int32_t i = 0; i < 4; ++i) out[i] = records + kPipelineARecordValues * ((w >> (24 - 8 * i)) & 0xFF);
    }
}

// Levels are tried from the top down, so the code is the highest one whose record value lies above
// the threshold. With a record of {200, 120, 40}, threshold 100 fails 40 and passes 120, giving 2;
// threshold 200 gives 0 because the comparison is strict.
template <int32_t Bits>
uint32_t DotCode(int32_t threshold, const int32_t* record) {
    if constexpr (Bits == 1) {
        return threshold < record[0] ? 1 : 0;
    } else {
        if (threshold < record[2]) return 3;
        if (threshold < record[1]) return 2;
        return threshold < record[0] ? 1 : 0;
    }
}

// Thresholds the input pair by pair and gathers the dots from the top bit of a word down. Input
// pairs are counted from the start of the first output byte, whereas index already belongs to the
// first pair processed.
template <int32_t Bits, bool Wide>
void Screen(uint8_t* upper, uint8_t* lower, const int32_t* records, const uint32_t* input, const ScreenSlot* screen,
            int32_t count, int32_t phase, int32_t index, const int32_t* curve) {
    RowPairBits bits{{upper, lower}};
    const int32_t end = phase + count;
    // Pairs are whole, so the range is widened to even columns. Phase 3 with count 4 ends at 7,
    // giving firstPair 1 and 3 pairs for columns 2 to 7; columns 2 and 7 are put right by the
    // masks below.
    const int32_t firstPair = phase / 2;
    const int32_t pairs = (end + 1) / 2 - firstPair;
    const int32_t* thresholds = screen->thresholds;
    int32_t filled = 2 * firstPair * Bits;
    for (int32_t p = 0; p < pairs; ++p) {
        const int32_t k = firstPair + p;
        const int32_t* rec[4];
        PairRecords<Wide>(records, input, curve, k, rec);
        const int32_t* t = thresholds + index;
        // Thresholds at index: row 0 left, row 1 left, row 0 right, row 1 right.
        const uint32_t row0 = DotCode<Bits>(t[0], rec[0]) << Bits | DotCode<Bits>(t[2], rec[1]);
        const uint32_t row1 = DotCode<Bits>(t[1], rec[2]) << Bits | DotCode<Bits>(t[3], rec[3]);
        const int32_t shift = 32 - filled - 2 * Bits;
        bits.words[0] |= row0 << shift;
        bits.words[1] |= row1 << shift;
        filled += 2 * Bits;
        // The dots left of phase come from the existing line. Only its first byte is read back, so
        // phase * Bits must not exceed 8, and phase 0 is left out because it would shift by 32.
        if (p == 0 && phase > 0) {
            const uint32_t keep = ~0u << (32 - phase * Bits);
            bits.words[0] = (bits.words[0] & ~keep) | (static_cast<uint32_t>(upper[0]) << 24 & keep);
            bits.words[1] = (bits.words[1] & ~keep) | (static_cast<uint32_t>(lower[0]) << 24 & keep);
        }
        index = PipelineAScreenAdvance(*screen, index);
        // The last word is held back even when full, since the trimming after the loop still has
        // to reach it.
        if (filled == 32 && p + 1 < pairs) {
            bits.Store(4);
            filled = 0;
        }
    }
    // With phase 2 and count 0, filled is already above zero, and the final Store would write a
    // byte of zeros over existing dots.
    if (pairs <= 0) return;
    // In the example of phase 3 and count 4 at one bit, filled is 8 and the mask starts after 7
    // bits, clearing column 7.
    if (end & 1) {
        // The last pair's second column lies beyond the band.
        const uint32_t beyond = ~0u >> (filled - Bits);
        bits.words[0] &= ~beyond;
        bits.words[1] &= ~beyond;
    }
    bits.Store((filled + 7) / 8);
}

// Drops the arguments that screening does not use, so that the four members share one signature
// and can be returned by PipelineAScreenFor.
template <int32_t Bits, bool Wide>
void Routine(uint8_t* upper, uint8_t* lower, const int32_t* records, const uint32_t* input, const ScreenSlot* screen,
             int32_t, int32_t count, int32_t phase, int32_t screenIndex, RandomState*, PipelineAKernelSet*,
             const int32_t* curve, int32_t) {
    Screen<Bits, Wide>(upper, lower, records, input, screen, count, phase, screenIndex, curve);
}

}  // namespace

// Interpolates between two of the curve's 256 entries by the low byte. With curve[16] = 100 and
// curve[17] = 110, sample 0x1080 gives 100 + (10 * 128 >> 8) = 105. A high byte of 255 has no next
// entry, so its low byte is ignored. The clamp keeps the result a valid record number.
int32_t PipelineAWideRecord(const int32_t* curve, uint32_t sample) {
    const uint32_t hi = sample >> 8, lo = sample & 0xFF;
    const int32_t index = hi == 255 ? curve[255] : curve[hi] + ((curve[hi + 1] - curve[hi]) * static_cast<int32_t>(lo) >> 8);
    return std::clamp(index, 0, kPipelineAWideRecords - 1);
}

// Thresholds are stored in blocks of two rows, with the upper and lower value of a column side by
// side. A block thus takes 2 * w entries, and a column two.
int32_t PipelineAScreenStart(const ScreenSlot& screen, const int32_t offset[2], int32_t x, int32_t row) {
    const int32_t w = screen.width, h = screen.height;
    const int32_t X = x + offset[0], Y = row + offset[1];
    auto mod = [](int64_t a, int32_t m) { return static_cast<int32_t>(((a % m) + m) % m); };
    // Each screen width passed shifts the row by yOffset, computed in 64 bits so the product
    // cannot overflow. With w 8, h 4, yOffset 2, xOffset 0 and no offsets, x 10 in row 1 gives row
    // 3, rounded down to 2, and column 2, so the index is 2 * 8 + 4 = 20.
    const int32_t rowPair = mod(Y + static_cast<int64_t>(X / w) * screen.yOffset, h) & ~1;
    const int32_t column = mod(X + static_cast<int64_t>(Y / h) * screen.xOffset, w);
    return rowPair * w + 2 * column;
}

void PipelineAScreenGrey1Bit(uint8_t* upper, uint8_t* lower, const int32_t* records, const uint32_t* input,
                             const ScreenSlot* screen, int32_t x, int32_t count, int32_t phase, int32_t screenIndex,
                             RandomState* random, PipelineAKernelSet* set, const int32_t* curve, int32_t plane) {
    Routine<1, false>(upper, lower, records, input, screen, x, count, phase, screenIndex, random, set, curve, plane);
}
void PipelineAScreenGrey2Bit(uint8_t* upper, uint8_t* lower, const int32_t* records, const uint32_t* input,
                             const ScreenSlot* screen, int32_t x, int32_t count, int32_t phase, int32_t screenIndex,
                             RandomState* random, PipelineAKernelSet* set, const int32_t* curve, int32_t plane) {
    Routine<2, false>(upper, lower, records, input, screen, x, count, phase, screenIndex, random, set, curve, plane);
}
void PipelineAScreenPlanar1Bit(uint8_t* upper, uint8_t* lower, const int32_t* records, const uint32_t* input,
                               const ScreenSlot* screen, int32_t x, int32_t count, int32_t phase,
                               int32_t screenIndex, RandomState* random, PipelineAKernelSet* set,
                               const int32_t* curve, int32_t plane) {
    Routine<1, true>(upper, lower, records, input, screen, x, count, phase, screenIndex, random, set, curve, plane);
}
void PipelineAScreenPlanar2Bit(uint8_t* upper, uint8_t* lower, const int32_t* records, const uint32_t* input,
                               const ScreenSlot* screen, int32_t x, int32_t count, int32_t phase,
                               int32_t screenIndex, RandomState* random, PipelineAKernelSet* set,
                               const int32_t* curve, int32_t plane) {
    Routine<2, true>(upper, lower, records, input, screen, x, count, phase, screenIndex, random, set, curve, plane);
}

// Any depth other than 1 selects the two-bit members.
PipelineAPlaneRoutine PipelineAScreenFor(bool planar, int32_t bits) {
    if (bits == 1) return planar ? PipelineAScreenPlanar1Bit : PipelineAScreenGrey1Bit;
    return planar ? PipelineAScreenPlanar2Bit : PipelineAScreenGrey2Bit;
}

}  // namespace familye
