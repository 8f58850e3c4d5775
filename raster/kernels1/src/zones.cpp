// Column zones of a line and their clipping to the band, line zones, the line blend of the dot
// tables and the upkeep of the error rows between bands.

#include <cstdint>
#include <cstring>

#include "kernels1/ht1_blocks.h"

namespace kernels1 {

namespace {
// Prepares what a line needs before it is screened: the column zones, table 2 of the dot tables
// and the error rows. Zone setup and clipping share one helper that rounds an odd line width up,
// so they agree on where the line ends; setup must come first because clipping reads hZones. The
// error-row upkeep compares the current with the previous line number, so both must be set
// beforehand. The table blend works on its arguments alone.
int32_t EvenLineWidth(const Ht1State* state) {
    return state->lineWidth + (state->lineWidth & 1);
}
}  // namespace

void Ht1SetupZones(Ht1State* state) {
    kernels2::HtColumnZones(state->hZones, EvenLineWidth(state), state->leftEdgeWidth, state->leftBlendWidth,
                            state->rightEdgeWidth, state->rightBlendWidth);
}

// Returns 0 on success; a start or a band end past the rounded line width gives a nonzero code.
int32_t Ht1ClipZones(const Ht1State* state, Ht1Zone zones[5], int32_t x) {
    return kernels2::HtClipZones(state->hZones, zones, x, state->startX + state->bandWidth, EvenLineWidth(state));
}

namespace {
void ClearErrorRows(Ht1State* state, int32_t slots) {
    const int64_t previous = state->previousLineNumber;
    const int64_t line = state->lineNumber;
    kernels2::HtClearOutsideTheLine(state->errorRowA, state->errorRowB, slots, state->lineWidth);
    if (previous + 2 < line) {
        memset(state->lineBufferBlock, 0, static_cast<size_t>(state->lineBufferBytes));
        return;
    }
    if (previous + 1 != line || (line & 15) != 15) return;
    int32_t from = 0;
    int32_t to = 0;
    // Just one side is cleared: with startX = 8 and endX = 40, columns 0 to 7 keep their error.
    if (state->endX != 0) {
        from = state->endX;
        to = state->lineWidth;
    } else if (state->startX != 0) {
        to = state->startX;
    }
    // Also stops a negative length, when endX lies past the line, from turning into a huge size_t.
    if (to <= from) return;
    for (int32_t k = 0; k < slots; ++k) {
        memset(state->errorRowA[k] + from, 0, sizeof(int32_t) * static_cast<size_t>(to - from));
        memset(state->errorRowB[k] + from, 0, sizeof(int32_t) * static_cast<size_t>(to - from));
    }
}

}  // namespace

void Ht1ClearErrorRows4(Ht1State* state) {
    ClearErrorRows(state, 4);
}

void Ht1ClearErrorRows8(Ht1State* state) {
    ClearErrorRows(state, 8);
}

namespace {
// Table 2 = blend of tables 0 and 1 for the line, over every record of every slot; `all` blends the
// six values, otherwise only the two t2.
void BlendTables(const int32_t vZoneBounds[6], int32_t line, const int32_t vBlendBounds[6],
                 Ht1SlotTables dotTables[kHt1TableSlots], bool all) {
    const kernels2::HtLineBlend lineBlend = kernels2::HtLineBlendOf(vZoneBounds, line, vBlendBounds);
    const int64_t d = lineBlend.weight;
    const int32_t fromTable = lineBlend.from;  // weighted 32 - d
    const int32_t toTable = lineBlend.to;      // weighted d
    auto blend = [d](int32_t from, int32_t to) {
        // d is 64-bit, so the products cannot overflow int32_t. The division truncates toward
        // zero: 100 and 101 at d = 16 give 100.
        return static_cast<int32_t>((from * (32 - d) + to * d) / 32);
    };
    for (int32_t s = 0; s < kHt1TableSlots; ++s) {
        for (int32_t v = 0; v < kHt1Levels; ++v) {
            const Ht1LevelRecord& a = dotTables[s][fromTable][v];
            const Ht1LevelRecord& b = dotTables[s][toTable][v];
            Ht1LevelRecord& out = dotTables[s][2][v];
            out.t2 = blend(a.t2, b.t2);
            out.t2Copy = blend(a.t2Copy, b.t2Copy);
            // In the short form, t0 and t1 of table 2 keep their earlier values.
            if (!all) continue;
            out.t0 = blend(a.t0, b.t0);
            out.t1 = blend(a.t1, b.t1);
            out.t0Copy = blend(a.t0Copy, b.t0Copy);
            out.t1Copy = blend(a.t1Copy, b.t1Copy);
        }
    }
}
}  // namespace

void Ht1BlendTables1Bit4(const int32_t vZoneBounds[6], int32_t line, const int32_t vBlendBounds[6],
                         Ht1SlotTables dotTables[kHt1TableSlots]) {
    BlendTables(vZoneBounds, line, vBlendBounds, dotTables, false);
}

void Ht1BlendTables2Bit4(const int32_t vZoneBounds[6], int32_t line, const int32_t vBlendBounds[6],
                         Ht1SlotTables dotTables[kHt1TableSlots]) {
    BlendTables(vZoneBounds, line, vBlendBounds, dotTables, true);
}

}  // namespace kernels1
