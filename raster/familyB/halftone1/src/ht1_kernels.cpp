// The one-bit kernels of the family-B method-1 drivers: one ink's cell words become two rows of
// dots. The screen kernel thresholds every position by the matrix; the diffusion and hybrid kernels
// run the method-1 error layers shared with the other families, fed with this family's noise (one
// generator draw a call, stepped by x 17 - 1) and its table sets; the hybrid kernels screen first
// and let the screened dots count in the layer.

#include "familyB/ht1_band.h"
#include "kernels1/ht1_error_layers.h"
#include "kernels2/ht_blocks.h"

namespace familyB {
namespace {

// Matrix sample of position i (P0..P3) at a cell's offset: the two rows of a cell are interleaved.
constexpr int32_t kPositionOffset[4] = {0, 2, 1, 3};

// The two output words of a call: a cell's left column is dot a, its right column a + 1. Full
// words are stored first row first, so the second row's word is the last written when both rows
// address the same bytes.
class RowWords {
public:
    RowWords(const Ht1KernelArgs& g)
        : words_{g.startWords[0], g.startWords[1]}, rows_(g.rows), a_(g.firstDot), masks_(g.masks) {}

    uint32_t Mask(int32_t i) const { return masks_[a_ + (i & 1)]; }
    void Set(int32_t i) { words_[i >> 1] |= Mask(i); }
    uint32_t Occupied() const {
        uint32_t bits = 0;
        for (int32_t i = 0; i < 4; ++i) bits |= (words_[i >> 1] & Mask(i)) != 0 ? 1u << i : 0u;
        return bits;
    }
    void EndCell() {
        if (masks_[a_ + 3] != 0) {
            a_ += 2;
            return;
        }
        Store(4);
        byteIndex_ += 4;
        words_[0] = words_[1] = 0;
        a_ = 0;
    }
    // The row end: the pad column behind an odd end is cleared, a partly filled word stores the
    // bytes the band reaches, and a word just stored loses its pad dot 31.
    void Finish(int32_t k) {
        if (k & 1) {
            words_[0] &= ~masks_[k];
            words_[1] &= ~masks_[k];
        }
        if (a_ != 0) {
            Store((k + 7) / 8);
        } else if (k == 31 && byteIndex_ > 0) {
            rows_.firstRow[byteIndex_ - 1] &= 0xFE;
            rows_.secondRow[byteIndex_ - 1] &= 0xFE;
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
    const uint32_t* masks_;
    int32_t byteIndex_ = 0;
};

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

int32_t RowEnd(const Ht1State& state) {
    return (state.bitOffset + state.bandWidth) % 32;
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

// Screens the cell's positions whose matrix sample lies below the field's level.
template <int32_t Ht1DotLevel::*kField>
void ScreenCell(const int16_t* matrix, int32_t offset, const Ht1DotLevel records[4], RowWords& out) {
    for (int32_t i = 0; i < 4; ++i) {
        if (matrix[offset + kPositionOffset[i]] < records[i].*kField) out.Set(i);
    }
}

// The diffusion (kScreened false: amounts levelLarge) and hybrid kernels (screen on levelMedium,
// amounts levelAny, screened positions occupied).
template <class Layer, bool kScreened>
void DiffuseKernel(const Ht1KernelArgs& g) {
    Ht1State* state = g.state;
    NoiseChain chain{Ht1NextRandom(state)};
    kernels1::Ht1LayerBits<NoiseChain> noise(chain, false);
    Layer layer(g.errorRow, kScreened);
    RowWords out(g);
    const int16_t* matrix = state->wideMatrix.values;
    const int32_t mask = MatrixMask(*state);
    int32_t offset = g.matrixOffset;
    const int32_t last =
        WalkCells(g, [&](int32_t x, bool mixed, uint32_t word, const Ht1DotLevel records[4]) {
            if (kScreened) offset = (offset + 4) & mask;
            if (Blank(mixed, word)) {
                layer.Empty(x);
                out.EndCell();
                return;
            }
            if (kScreened) ScreenCell<&Ht1DotLevel::levelMedium>(matrix, offset, records, out);
            const uint32_t r = noise.Next();
            int32_t amounts[4];
            for (int32_t i = 0; i < 4; ++i)
                amounts[i] = kScreened ? records[i].levelAny : records[i].levelLarge;
            const uint32_t occupied = kScreened ? out.Occupied() : 0u;
            const uint32_t dots = layer.Step(x, amounts, occupied, r, state->diffusionThresholds) & ~occupied;
            for (int32_t i = 0; i < 4; ++i) {
                if (dots & (1u << i)) out.Set(i);
            }
            out.EndCell();
        });
    out.Finish(RowEnd(*state));
    g.errorRow[last] = layer.carry().pendingA;
    g.errorRow[last + 1] = layer.carry().pendingH;
}

}  // namespace

void Ht1Screen1Bit(const Ht1KernelArgs& g) {
    const Ht1State& state = *g.state;
    RowWords out(g);
    const int16_t* matrix = state.wideMatrix.values;
    const int32_t mask = MatrixMask(state);
    int32_t offset = g.matrixOffset;
    WalkCells(g, [&](int32_t, bool mixed, uint32_t word, const Ht1DotLevel records[4]) {
        offset = (offset + 4) & mask;
        if (!Blank(mixed, word)) ScreenCell<&Ht1DotLevel::levelLarge>(matrix, offset, records, out);
        out.EndCell();
    });
    out.Finish(RowEnd(state));
}

void Ht1Diffuse1Bit1x1(const Ht1KernelArgs& g) {
    DiffuseKernel<kernels1::Ht1ErrorLayer1x1Ink4, false>(g);
}

void Ht1Hybrid1Bit1x1(const Ht1KernelArgs& g) {
    DiffuseKernel<kernels1::Ht1ErrorLayer1x1, true>(g);
}

void Ht1Hybrid1Bit1x1Ink4(const Ht1KernelArgs& g) {
    DiffuseKernel<kernels1::Ht1ErrorLayer1x1Ink4, true>(g);
}

void Ht1Diffuse1Bit2x1(const Ht1KernelArgs& g) {
    DiffuseKernel<kernels1::Ht1ErrorLayer2x1<575>, false>(g);
}

void Ht1Hybrid1Bit2x1(const Ht1KernelArgs& g) {
    DiffuseKernel<kernels1::Ht1ErrorLayer2x1<576>, true>(g);
}

void Ht1Hybrid1Bit2x1Ink4(const Ht1KernelArgs& g) {
    DiffuseKernel<kernels1::Ht1ErrorLayer2x1<576, true>, true>(g);
}

}  // namespace familyB
