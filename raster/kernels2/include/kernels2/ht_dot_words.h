#pragma once
// The two output words of a plane (line 1 and line 2) that a plane kernel fills group by group.

#include <cstdint>

#include "engine/le_fields.h"

namespace kernels2 {

// The accumulator pair of a plane: dots are ORed in at dot index c (P0, P2) and c + 1 (P1, P3);
// full words go out line 1 first, then line 0 (line 0 first with `lineOneLast`), four bytes each,
// least significant first. The order decides what a one-line band, whose two line pointers are
// the same row, keeps.
template <int32_t kBits>
struct HtDotWords {
    static constexpr int32_t kDotsPerWord = 32 / kBits;
    static constexpr int32_t kDotsPerByte = 8 / kBits;
    static constexpr uint32_t kCodeMask = (1u << kBits) - 1;

    uint32_t words[2];
    uint8_t* lines[2];
    int32_t c;
    int32_t position = 0;
    int32_t shifts[2];  // of dots c and c + 1
    bool lineOneLast = false;

    HtDotWords(const uint32_t start[2], uint8_t* const planeLines[2], int32_t firstDot)
        : words{start[0], start[1]}, lines{planeLines[0], planeLines[1]}, c(firstDot) {
        SetShifts();
    }

    // Bit position of dot n: the first dot of a byte in its top bits.
    static constexpr int32_t Shift(int32_t n) {
        return kBits == 1 ? 7 - (n & 7) + 8 * (n >> 3) : 6 - 2 * (n & 3) + 8 * (n >> 2);
    }
    void SetShifts() {
        shifts[0] = Shift(c);
        shifts[1] = Shift(c + 1);
    }
    void Set(int32_t i, uint32_t code) { words[i >> 1] |= code << shifts[i & 1]; }

    void EndStep() {
        c += 2;
        if (c == kDotsPerWord) {
            const int32_t last = lineOneLast ? 1 : 0;
            HtWriteLe32(lines[1 - last] + position, words[1 - last]);
            HtWriteLe32(lines[last] + position, words[last]);
            position += 4;
            words[0] = words[1] = 0;
            c = 0;
        }
        SetShifts();
    }

    // The bytes of the partly filled words that the band's dots reach.
    void Finish(int32_t bandWidth, int32_t bitOffset) {
        const int32_t bytes = ((bandWidth + bitOffset) % kDotsPerWord + kDotsPerByte - 1) / kDotsPerByte;
        if (c == 0) return;
        const int32_t last = lineOneLast ? 1 : 0;
        for (int32_t i = 0; i < bytes; ++i) {
            lines[1 - last][position + i] = static_cast<uint8_t>(words[1 - last] >> (8 * i));
            lines[last][position + i] = static_cast<uint8_t>(words[last] >> (8 * i));
        }
    }
};

}  // namespace kernels2
