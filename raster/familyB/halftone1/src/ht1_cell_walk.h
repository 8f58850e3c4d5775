#pragma once
// What the family-B method-1 kernels of both dot depths share: the cell walk over the five zones
// with their table blends, the two pending output words, and the noise chain of a call.

#include <cstdint>

#include "familyB/ht1_band.h"
#include "kernels2/ht_blocks.h"

namespace familyB {
namespace {

// Matrix sample of position i (P0..P3) at a cell's offset: the two rows of a cell are interleaved.
constexpr int32_t kPositionOffset[4] = {0, 2, 1, 3};

// The two output words of a call: a cell's left column is dot a, its right column a + 1. A dot is
// one or two bits; code 1 is the one-bit dot, codes 2 and 3 exist at two bits only. Full words are
// stored first row first, so the second row's word is the last written when both rows address the
// same bytes.
template <int32_t kBits>
class RowWords {
public:
    static constexpr int32_t kDotsPerWord = 32 / kBits;
    static constexpr int32_t kDotsPerByte = 8 / kBits;

    RowWords(const Ht1KernelArgs& g)
        : words_{g.startWords[0], g.startWords[1]},
          rows_(g.rows),
          a_(g.firstDot),
          codeMasks_{g.masks, kBits == 2 ? g.mediumMasks : g.masks, kBits == 2 ? g.largeMasks : g.masks} {}

    // Code 1 to 3 at position i of the current cell; codes only ever grow.
    void Set(int32_t i, int32_t code = 1) { words_[i >> 1] |= codeMasks_[code - 1][a_ + (i & 1)]; }
    // The positions holding a dot of at least the given code, bit i for position i.
    uint32_t Occupied(int32_t code = 1) const {
        uint32_t bits = 0;
        for (int32_t i = 0; i < 4; ++i) {
            const uint32_t mask = codeMasks_[code - 1][a_ + (i & 1)];
            bits |= (words_[i >> 1] & mask) == mask ? 1u << i : 0u;
        }
        return bits;
    }
    void EndCell() {
        if (codeMasks_[0][a_ + 3] != 0) {
            a_ += 2;
            return;
        }
        Store(4);
        byteIndex_ += 4;
        words_[0] = words_[1] = 0;
        a_ = 0;
    }
    // The row end at dot k: the pad column behind an odd end is cleared, a partly filled word
    // stores the bytes the band reaches, and a word just stored loses its pad dot.
    void Finish(int32_t k) {
        if (k & 1) {
            const uint32_t pad = codeMasks_[2][k];
            words_[0] &= ~pad;
            words_[1] &= ~pad;
        }
        constexpr uint8_t kLastDot = static_cast<uint8_t>((1u << kBits) - 1);
        if (a_ != 0) {
            Store((k + kDotsPerByte - 1) / kDotsPerByte);
        } else if (k == kDotsPerWord - 1 && byteIndex_ > 0) {
            rows_.firstRow[byteIndex_ - 1] &= static_cast<uint8_t>(~kLastDot);
            rows_.secondRow[byteIndex_ - 1] &= static_cast<uint8_t>(~kLastDot);
        }
    }

private:
    void Store(int32_t bytes) {
        for (int32_t b = 0; b < bytes; ++b)
            rows_.firstRow[byteIndex_ + b] = static_cast<uint8_t>(words_[0] >> (8 * b));
        for (int32_t b = 0; b < bytes; ++b)
            rows_.secondRow[byteIndex_ + b] = static_cast<uint8_t>(words_[1] >> (8 * b));
    }

    uint32_t words_[2];
    Ht1OutRows rows_;
    int32_t a_;
    const uint32_t* codeMasks_[3];
    int32_t byteIndex_ = 0;
};

// The dot just past the band's last column within its output word.
template <int32_t kBits>
int32_t RowEnd(const Ht1State& state) {
    return (state.bitOffset + state.bandWidth) % RowWords<kBits>::kDotsPerWord;
}

// The records of a cell's four positions in zone l: flat zones read their from-set, transition
// zones blend from-set toward to-set by the column's distance from the zone's blend origin. A
// transition without width reads the line's set.
struct ZoneSets {
    const Ht1SlotSets* tables;
    int32_t from;
    int32_t to;
    bool flat;
    int32_t weight;

    Ht1DotLevel At(int32_t level) const {
        const Ht1DotLevel& a = (*tables)[from][level];
        if (flat) return a;
        const Ht1DotLevel& b = (*tables)[to][level];
        return {kernels2::HtMix(a.levelAny, b.levelAny, weight),
                kernels2::HtMix(a.levelMedium, b.levelMedium, weight),
                kernels2::HtMix(a.levelLarge, b.levelLarge, weight)};
    }
};

// Calls cell(x, mixed, word, records) for every cell of the five zones in order; returns the column
// of the last cell, or 0 without a cell.
template <class Cell>
int32_t WalkCells(const Ht1KernelArgs& g, Cell&& cell) {
    const int32_t z = g.lineZone;
    const int32_t fromSets[5] = {0, 0, z, z, 0};
    const int32_t toSets[5] = {0, z, z, 0, 0};
    int32_t n = 0;
    int32_t last = 0;
    for (int32_t l = 0; l < 5; ++l) {
        const Ht1KernelZone& zone = g.zones[l];
        const int32_t origin = g.state->hZones[l].start;
        for (int32_t x = zone.start; x < zone.end; x += 2, ++n) {
            ZoneSets sets{g.tables, fromSets[l], toSets[l], zone.flat != 0, 0};
            if (!sets.flat && zone.blendWidth == 0) {
                sets = {g.tables, z, z, true, 0};
            } else if (!sets.flat) {
                sets.weight = ((x - origin) * 32) / zone.blendWidth;
            }
            const bool mixed = ((g.bitmap[n >> 5] >> (n & 31)) & 1u) != 0;
            const uint32_t word = g.cells[n];
            Ht1DotLevel records[4];
            if (mixed) {
                for (int32_t i = 0; i < 4; ++i)
                    records[i] = sets.At(static_cast<int32_t>((word >> (24 - 8 * i)) & 0xFF));
            } else {
                records[0] = records[1] = records[2] = records[3] =
                    sets.At(static_cast<int32_t>(word & 0xFF));
            }
            cell(x, mixed, word, records);
            last = x;
        }
    }
    return last;
}

int32_t MatrixMask(const Ht1State& state) {
    return state.wideMatrix.width * state.wideMatrix.height - 1;
}

// A flat cell of level 0: no dot, no matrix test, no random bits.
bool Blank(bool mixed, uint32_t word) {
    return !mixed && word == 0;
}

// The noise of one kernel call: one generator draw, then x 17 - 1 for every refill of the pool.
struct NoiseChain {
    uint32_t seed;
    uint32_t Next() {
        seed = seed * 17u - 1u;
        return seed >> 16;
    }
};

// A screen-only kernel: every cell but a flat one of level 0 is placed by place(samples, records,
// out) from the matrix samples at its offset; no noise, no error row.
template <int32_t kBits, class Place>
void ScreenKernel(const Ht1KernelArgs& g, Place&& place) {
    const Ht1State& state = *g.state;
    RowWords<kBits> out(g);
    const int16_t* matrix = state.wideMatrix.values;
    const int32_t mask = MatrixMask(state);
    int32_t offset = g.matrixOffset;
    WalkCells(g, [&](int32_t, bool mixed, uint32_t word, const Ht1DotLevel records[4]) {
        offset = (offset + 4) & mask;
        if (!Blank(mixed, word)) place(matrix + offset, records, out);
        out.EndCell();
    });
    out.Finish(RowEnd<kBits>(state));
}

}  // namespace
}  // namespace familyB
