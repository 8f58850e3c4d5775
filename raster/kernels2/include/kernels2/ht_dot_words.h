#pragma once
// The two output words of a plane (line 1 and line 2) that a plane kernel fills group by group.

#include <bit>
#include <cstdint>
#include <cstring>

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
        if (c == kDotsPerWord) StoreWords();
        SetShifts();
    }

    // Ors in the codes of `steps` steps, four a step in lane order (P0, P2, P1, P3: the order of the
    // step's matrix entries), ending each step as EndStep does. Whole words are packed straight from
    // the codes; only the steps before the first word boundary go dot by dot.
    void PutSteps(const uint8_t* codes, int32_t steps) {
        while (steps > 0) {
            if (c == 0 && steps >= kStepsPerWord) {
                words[0] |= LineWord(codes, 0);
                words[1] |= LineWord(codes, 1);
                StoreWords();
                codes += 4 * kStepsPerWord;
                steps -= kStepsPerWord;
                continue;
            }
            Set(0, codes[0]);
            Set(2, codes[1]);
            Set(1, codes[2]);
            Set(3, codes[3]);
            EndStep();
            codes += 4;
            --steps;
        }
    }

private:
    static constexpr int32_t kStepsPerWord = kDotsPerWord / 2;

    // Line `line`'s word of a whole word's steps: in lane order, dot n of line l is lane 2n + l.
    static uint32_t LineWord(const uint8_t* codes, int32_t line) {
        uint32_t word = 0;
        if constexpr (std::endian::native == std::endian::little) {
            // Eight lanes at a time: four dots of each line.
            constexpr int32_t kQuadsPerByte = kDotsPerByte / 4;
            for (int32_t b = 0; b < 4; ++b) {
                uint32_t byte = 0;
                for (int32_t q = 0; q < kQuadsPerByte; ++q) {
                    uint64_t lanes;
                    std::memcpy(&lanes, codes + 8 * (kQuadsPerByte * b + q), sizeof lanes);
                    byte = byte << (4 * kBits) | FourDots(lanes >> (8 * line));
                }
                word |= byte << (8 * b);
            }
        } else {
            for (int32_t n = 0; n < kDotsPerWord; ++n)
                word |= static_cast<uint32_t>(codes[2 * n + line]) << Shift(n);
        }
        return word;
    }

    // The codes in bytes 0, 2, 4 and 6 of eight lanes loaded least significant first, as four dots of
    // kBits bits with the first on top: one multiply moves each code into its place, and no two of
    // the partial products overlap, so nothing carries into the result's bits.
    static uint32_t FourDots(uint64_t lanes) {
        const uint64_t codes = lanes & 0x00FF00FF00FF00FFull;
        if constexpr (kBits == 2) {
            return static_cast<uint32_t>((codes * 0x0040001000040001ull) >> 48) & 0xFFu;
        } else {
            return static_cast<uint32_t>((codes * 0x8000400020001000ull) >> 60);
        }
    }

    void StoreWords() {
        const int32_t last = lineOneLast ? 1 : 0;
        HtWriteLe32(lines[1 - last] + position, words[1 - last]);
        HtWriteLe32(lines[last] + position, words[last]);
        position += 4;
        words[0] = words[1] = 0;
        c = 0;
    }

public:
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
