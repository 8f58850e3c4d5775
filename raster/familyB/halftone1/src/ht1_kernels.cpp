// The kernels of the family-B method-1 drivers: one ink's cell words become two rows of dots, by the
// shared plane kernels. The screen kernels place every dot by the threshold matrix alone; the
// diffusion kernels take large dots from the matrix (two bits) and run the error layers on fresh
// random bits; the one-bit hybrid kernels screen the medium amount first and diffuse the any-size
// amount around it. What is this family's own: its level records and zone sets (read here in the
// shared table layout), one generator draw a call stepped by x 17 - 1 (x 9 - 1 before a small-dot
// layer), its rows stored line 0 first with the layers' last carries behind the last cell, and no
// dot kept past the band's end.

#include <vector>

#include "familyB/ht1_band.h"
#include "kernels1/ht1_blocks.h"

namespace familyB {
namespace {

using kernels1::Ht1LayerKind;

// A kernel call in the form of a shared plane: the slot's records of the sets the zones read, in the
// shared table layout, and the plane's arguments.
class SharedPlane {
public:
    explicit SharedPlane(const Ht1KernelArgs& g) {
        Ht1UseSharedMatrix(g.state);
        CopySet(g, 0);
        if (g.lineZone != 0) CopySet(g, g.lineZone);
        for (int32_t z = 0; z < 5; ++z) {
            const Ht1KernelZone& k = g.zones[z];
            zones_[z] = {k.start, k.end, k.blendWidth, k.flat};
        }
        args_.lineKind = g.lineZone;
        args_.bandZones = zones_;
        args_.tables = &tables_;
        args_.matrixOffset = g.matrixOffset;
        args_.stepWords = g.cells;
        args_.stepFlags = g.bitmap;
        args_.lines[0] = g.rows.firstRow;
        args_.lines[1] = g.rows.secondRow;
        args_.words[0] = g.startWords[0];
        args_.words[1] = g.startWords[1];
        args_.dotIndex = g.firstDot;
    }

    kernels1::Ht1PlaneArgs& args() { return args_; }

private:
    void CopySet(const Ht1KernelArgs& g, int32_t set) {
        const Ht1DotLevel* from = (*g.tables)[set];
        for (int32_t v = 0; v < kHt1Levels; ++v) {
            const Ht1DotLevel& d = from[v];
            tables_[set][v] = {d.levelAny, d.levelMedium, d.levelLarge,
                               d.levelAny, d.levelMedium, d.levelLarge};
        }
    }

    kernels1::Ht1SlotTables tables_;
    Ht1Zone zones_[5];
    kernels1::Ht1PlaneArgs args_{};
};

// The band's rows hold no dot past its end: the pad column behind an odd end is cleared.
void ClearPad(const Ht1KernelArgs& g, int32_t bits) {
    const int32_t pad = g.state->bitOffset + g.state->bandWidth;
    if ((pad & 1) == 0) return;
    const int32_t perByte = 8 / bits;
    const auto keep = static_cast<uint8_t>(~(((1u << bits) - 1) << (8 - bits * (pad % perByte + 1))));
    g.rows.firstRow[pad / perByte] &= keep;
    g.rows.secondRow[pad / perByte] &= keep;
}

template <int32_t kBits>
void Screen(const Ht1KernelArgs& g) {
    SharedPlane plane(g);
    // The shared walk stores line 1 first; where both lines are one row this family keeps line 1's
    // dots, so line 0 goes to scratch.
    std::vector<uint8_t> scratch;
    if (g.rows.firstRow == g.rows.secondRow) {
        scratch.resize(static_cast<size_t>((g.state->bitOffset + g.state->bandWidth + 2) * kBits / 8 + 8));
        plane.args().lines[0] = scratch.data();
    }
    if constexpr (kBits == 1) {
        kernels1::Ht1ScreenPlane1Bit(g.state, plane.args());
    } else {
        kernels1::Ht1ScreenPlane2Bit(g.state, plane.args());
    }
    ClearPad(g, kBits);
}

template <int32_t kBits, Ht1LayerKind kLayer, bool kHybrid = false>
void Diffuse(const Ht1KernelArgs& g) {
    SharedPlane plane(g);
    const uint32_t draw = g.draw ? *g.draw : Ht1NextRandom(g.state);
    plane.args().draws = &draw;
    const bool twoBits = kBits == 2;
    kernels1::Ht1DiffuseRowPairPlane(
        g.state, plane.args(), {kBits, kLayer, kHybrid, g.errorRow, twoBits ? g.smallErrorRow : nullptr});
    ClearPad(g, kBits);
}

}  // namespace

void Ht1UseSharedMatrix(Ht1State* state) {
    const Ht1Matrix& matrix = state->wideMatrix;
    if (state->matrix == matrix.values && state->matrixHeader[0] == matrix.width &&
        state->matrixHeader[1] == matrix.height)
        return;
    state->matrix = matrix.values;
    state->matrixHeader[0] = matrix.width;
    state->matrixHeader[1] = matrix.height;
}

void Ht1Screen1Bit(const Ht1KernelArgs& g) {
    Screen<1>(g);
}

void Ht1Diffuse1Bit1x1(const Ht1KernelArgs& g) {
    Diffuse<1, Ht1LayerKind::kEqualInk4>(g);
}

void Ht1Hybrid1Bit1x1(const Ht1KernelArgs& g) {
    Diffuse<1, Ht1LayerKind::kEqual, true>(g);
}

void Ht1Hybrid1Bit1x1Ink4(const Ht1KernelArgs& g) {
    Diffuse<1, Ht1LayerKind::kEqualInk4, true>(g);
}

void Ht1Diffuse1Bit2x1(const Ht1KernelArgs& g) {
    Diffuse<1, Ht1LayerKind::kWide575>(g);
}

void Ht1Hybrid1Bit2x1(const Ht1KernelArgs& g) {
    Diffuse<1, Ht1LayerKind::kWide576, true>(g);
}

void Ht1Hybrid1Bit2x1Ink4(const Ht1KernelArgs& g) {
    Diffuse<1, Ht1LayerKind::kWide576Ink4, true>(g);
}

void Ht1Screen2Bit(const Ht1KernelArgs& g) {
    Screen<2>(g);
}

void Ht1Diffuse2Bit1x1(const Ht1KernelArgs& g) {
    Diffuse<2, Ht1LayerKind::kEqual>(g);
}

void Ht1Diffuse2Bit1x1Ink4(const Ht1KernelArgs& g) {
    Diffuse<2, Ht1LayerKind::kEqualInk4>(g);
}

void Ht1Diffuse2Bit2x1(const Ht1KernelArgs& g) {
    Diffuse<2, Ht1LayerKind::kWide576>(g);
}

void Ht1Diffuse2Bit2x1Ink4(const Ht1KernelArgs& g) {
    Diffuse<2, Ht1LayerKind::kWide576Ink4>(g);
}

void Ht1Diffuse2Bit1x2(const Ht1KernelArgs& g) {
    Diffuse<2, Ht1LayerKind::kTall>(g);
}

void Ht1Diffuse2Bit4x1(const Ht1KernelArgs& g) {
    Diffuse<2, Ht1LayerKind::kWidest>(g);
}

}  // namespace familyB
