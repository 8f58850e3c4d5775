// Pipeline B's colour-grid construction. Every grid node is the tetrahedral interpolation, in 1/128
// steps, of the colour object's cell around the node's position; the corners are mapped through the
// forward dot-gain curve before they are weighted and the sum goes back through the inverse, so that
// the interpolation is linear in dot area rather than in ink value.

#include "fe_engine/pb_table.h"

#include <algorithm>
#include <cstring>

#include "engine/cm_interp.h"
#include "engine/cm_profile.h"
#include "engine/tone_grid.h"
#include "fe_engine/status.h"

namespace familye {

namespace {

// Turns a colour object's three-input table into the packed colour grid of pipeline B and a
// 256-entry tone lookup into that grid. ColourTableBuild checks the record first, then looks up a
// cell and fraction per axis, blends four table corners per node and packs the result into one to
// three words. A second pass overwrites the grid's diagonal from the grey table when there is one,
// so it has to follow the main loop. The packing layout and the words per node must agree, since
// both depend on the ink count.
struct Segments {
    int32_t segment[256];
    int32_t fraction[256];  // 1/128
};

// For each input value this stores the lower node of its cell and the distance from that node,
// rounded to the nearest 1/128. With nodes at 0 and 17, x = 5 gives (5 * 128 + 8) / 17 = 38. Node
// positions must rise strictly, or width becomes zero and the division fails.
void BuildSegments(const uint8_t* positions, int32_t count, Segments* out) {
    for (int32_t x = 0; x < 256; ++x) {
        const int32_t s = CmFindCell(positions, count, x) - 1;
        const int32_t width = positions[s + 1] - positions[s];
        out->segment[x] = s;
        out->fraction[x] = ((x - positions[s]) * 128 + width / 2) / width;
    }
}

// The four weights sum to 128, which is why the caller can finish the average with a shift by 7.
struct Weighted {
    int32_t weights[4];
    int32_t offsets[4];  // byte offsets from the base node
};

// The tetrahedron of the cell by the order of the three fractions; the far node always takes the
// smallest fraction.
Weighted Tetrahedron(int32_t f1, int32_t f2, int32_t f3, int32_t S, int32_t R, int32_t A) {
    // Each branch walks from the base node to the far corner, adding one axis at a time from the
    // largest fraction to the smallest. Fractions 100, 60, 20 give weights 28, 40, 40, 20 on 0, S,
    // R + S and A + R + S. The final return is reached when f3 > f1 >= f2.
    if (f1 >= f2 && f2 >= f3) return {{128 - f1, f1 - f2, f2 - f3, f3}, {0, S, R + S, A + R + S}};
    if (f1 >= f3 && f3 > f2) return {{128 - f1, f1 - f3, f3 - f2, f2}, {0, S, A + S, A + R + S}};
    if (f2 > f1 && f1 >= f3) return {{128 - f2, f2 - f1, f1 - f3, f3}, {0, R, R + S, A + R + S}};
    if (f2 >= f3 && f3 > f1) return {{128 - f2, f2 - f3, f3 - f1, f1}, {0, R, A + R, A + R + S}};
    if (f3 > f2 && f2 > f1) return {{128 - f3, f3 - f2, f2 - f1, f1}, {0, A, A + R, A + R + S}};
    return {{128 - f3, f3 - f1, f1 - f2, f2}, {0, A, A + S, A + R + S}};
}

// Packs the channel values of one node by the ink count's layout (bytes from the most significant).
void Pack(const uint8_t* c, int32_t inks, uint32_t* words) {
    auto word = [](uint32_t a, uint32_t b, uint32_t d, uint32_t e) { return a << 24 | b << 16 | d << 8 | e; };
    switch (inks) {
        case 1:
            words[0] = word(c[0], 0, 0, 0);
            break;
        case 4:
            words[0] = word(c[0], c[1], c[2], c[3]);
            break;
        case 5:
            words[0] = word(c[0], c[4], c[1], 0);
            words[1] = word(c[2], 0, c[3], 0);
            break;
        case 6:
            words[0] = word(c[0], c[1], c[2], c[3]);
            words[1] = word(c[4], 0, c[5], 0);
            break;
        case 7:
            // Seven inks come with eight channel values, and c[7] is left out; the low byte stays
            // zero.
            words[0] = word(c[0], c[1], c[2], c[3]);
            words[1] = word(c[4], c[6], c[5], 0);
            break;
        case 8:
            words[0] = word(c[0], c[1], c[2], c[3]);
            words[1] = word(c[4], c[6], c[5], c[7]);
            break;
        case 10:
            words[0] = word(c[0], c[1], c[2], c[3]);
            words[1] = word(c[4], c[6], c[5], c[7]);
            words[2] = word(c[8], 0, c[9], 0);
            break;
        default:
            break;
    }
}

// Bytes that hold exactly 1 in the places a light ink shares with its dark ink are cleared.
void ClearSingleSteps(uint32_t* words) {
    auto clear = [](uint32_t* w, int32_t byte) {
        if (((*w >> (8 * byte)) & 0xFF) == 1) *w &= ~(0xFFu << (8 * byte));
    };
    clear(&words[0], 3);
    clear(&words[0], 1);
    clear(&words[1], 1);
}

// A neutral-axis value as an 8-bit ink value: 12-bit values are brought to the 8-bit scale.
int32_t GreyValue(const PipelineBGreyTable& grey, int32_t row, int32_t channel) {
    // Encoding 0 is rounded to the nearest sixteenth: 4095 becomes (4095 + 8) >> 4 = 256, which
    // the clamp brings back to 255.
    const int32_t v = grey.values[row * grey.perPoint + channel];
    return std::clamp(grey.encoding == 0 ? (v + 8) >> 4 : v, 0, 255);
}

// Finds the first grey point at or above the level. An exact hit, or a level outside the points,
// copies that point unchanged; otherwise the two neighbours are mixed in dot area, like the grid
// nodes. Level 100 between points 96 and 112 weighs them 12 and 4 out of 16.
void NeutralNode(const PipelineBGreyTable& grey, const CmDotGainCurves& curves, int32_t level,
                 int32_t channels, uint8_t* values) {
    int32_t b = 0;
    while (b < grey.points - 1 && grey.positions[b] < level) ++b;
    const int32_t pb = grey.positions[b];
    if (level == pb || b == 0 || level > pb) {
        for (int32_t c = 0; c < channels; ++c) values[c] = static_cast<uint8_t>(GreyValue(grey, b, c));
        return;
    }
    const int32_t pa = grey.positions[b - 1];
    for (int32_t c = 0; c < channels; ++c) {
        const int64_t mix = (static_cast<int64_t>(pb - level) * curves.forward[GreyValue(grey, b - 1, c)] +
                             static_cast<int64_t>(level - pa) * curves.forward[GreyValue(grey, b, c)]) /
                            (pb - pa);
        values[c] = CmDotGainInverse(curves, static_cast<uint32_t>(mix));
    }
}

bool InksFit(int32_t inks, int32_t channels) {
    return inks == 7 ? channels == 8 : inks == channels;
}

bool HasId(const int32_t* ids, int32_t count, int32_t id) {
    return std::find(ids, ids + count, id) != ids + count;
}

}  // namespace

// Zero marks an ink count without a packing layout; ColourTableBuild then leaves the grid unfilled
// but still builds the tone lookup.
int32_t ColourGridEntryWords(int32_t inks) {
    switch (inks) {
        case 1:
        case 4:
            return 1;
        case 5:
        case 6:
        case 7:
        case 8:
            return 2;
        case 10:
            return 3;
        default:
            return 0;
    }
}

int32_t ColourTableBuild(PipelineBToneGrid* out, const PipelineBColour* colour, int32_t inkCount,
                         const int32_t* inkIds, int32_t positionCount, EnginePool* pool) {
    if (!out || !colour || !inkIds || !pool || !colour->table) return kFeMissing;
    const uint8_t* positions = positionCount == kToneGrid32Count   ? kToneGrid32
                               : positionCount == kToneGrid64Count ? kToneGrid64
                                                                   : nullptr;
    if (!positions) return kFeMissing;
    const int32_t G = colour->grid[0], n = colour->outputs;
    // One Segments lookup serves all three inputs, so the axes must have the same size and the
    // same node positions.
    if (colour->inputs != 3 || colour->grid[1] != G || colour->grid[2] != G ||
        std::memcmp(colour->axes[0], colour->axes[1], G) != 0 ||
        std::memcmp(colour->axes[0], colour->axes[2], G) != 0) {
        return kFeMissing;
    }
    if (!InksFit(inkCount, n)) return kFeBadColourChannels;
    const int32_t P1 = colour->dotGain[0], P2 = colour->dotGain[1];
    if (P2 < P1) return kFeMissing;
    CmDotGainCurves curves;
    if (!CmMakeDotGainCurves(P1, P2, false, &curves)) return kFeMissing;
    const PipelineBGreyTable* grey = colour->grey;
    if (grey && (grey->kind != 8 || grey->perPoint < n)) return kFeMissing;

    const int32_t P = positionCount;
    const int32_t words = ColourGridEntryWords(inkCount);
    int32_t err = kFeOk;
    // At least one word per node is requested, so an ink count without a layout still gets an
    // allocation.
    out->grid = EnginePoolNewArray<uint32_t>(pool, P * P * P * std::max(words, 1), &err);
    if (!out->grid) return err;
    // Both pointers refer to the same array, so a later write through one shows in the other.
    out->gridCopy = out->grid;

    Segments seg;
    BuildSegments(colour->axes[0], G, &seg);
    // Byte strides of the third, second and first input. With 17 nodes per axis and 4 outputs they
    // are 4, 68 and 1156.
    const int32_t A = n, R = n * G, S = n * G * G;
    const bool clearSteps = inkCount > 4 && (HasId(inkIds, inkCount, 4) || HasId(inkIds, inkCount, 5));
    uint8_t values[kColourMaxOutputs];
    for (int32_t i = 0; i < P && words > 0; ++i) {
        for (int32_t j = 0; j < P; ++j) {
            for (int32_t k = 0; k < P; ++k) {
                const int32_t x = positions[i], y = positions[j], z = positions[k];
                const Weighted w = Tetrahedron(seg.fraction[x], seg.fraction[y], seg.fraction[z], S, R, A);
                const uint8_t* base =
                    colour->table + seg.segment[x] * S + seg.segment[y] * R + seg.segment[z] * A;
                for (int32_t c = 0; c < n; ++c) {
                    uint32_t sum = 0;
                    // Corners with weight zero are read as well, so the whole cell must lie inside
                    // the table. The shift by 7 drops the remainder.
                    for (int32_t t = 0; t < 4; ++t)
                        sum += w.weights[t] * curves.forward[base[w.offsets[t] + c]];
                    values[c] = CmDotGainInverse(curves, sum >> 7);
                }
                uint32_t* node = out->grid + ((i * P + j) * P + k) * words;
                Pack(values, inkCount, node);
                if (clearSteps) ClearSingleSteps(node);
            }
        }
    }
    // Nodes with three equal indexes are replaced, P * P + P + 1 nodes apart. ClearSingleSteps
    // isn't applied again, so a value of 1 from the grey table survives here.
    if (grey && words > 0) {
        for (int32_t k = 0; k < P; ++k) {
            NeutralNode(*grey, curves, positions[k], n, values);
            uint32_t* node = out->grid + ((k * P + k) * P + k) * words;
            Pack(values, inkCount, node);
        }
    }
    // Maps an 8-bit value to its grid coordinate in 1/256 of a node step. If nodes 1 and 2 stand
    // at 8 and 16, x = 10 gives 512 - 6 * 256 / 8 = 320, or 1.25 nodes. The positions must start
    // at 0 and end at 255: otherwise the walk runs past the end or reads before the start.
    for (int32_t x = 0; x < 256; ++x) {
        int32_t i = 0;
        while (positions[i] < x) ++i;
        out->tone[x] = positions[i] == x
                           ? i * 256
                           : i * 256 - ((positions[i] - x) * 256) / (positions[i] - positions[i - 1]);
    }
    return kFeOk;
}

}  // namespace familye
