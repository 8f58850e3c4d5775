// Column zones of a line and their clipping to the band, line zones, the line blend of the dot
// tables and the upkeep of the error rows between bands.

#include <cstdint>
#include <cstring>

#include "kernels1/ht1_blocks.h"

namespace kernels1 {

namespace {
int32_t EvenLineWidth(const Ht1State* state) {
    return state->lineWidth + (state->lineWidth & 1);
}
}  // namespace

int32_t HtLineZone(const int32_t bounds[6], int32_t y) {
    if (y < bounds[1]) return 0;
    if (y < bounds[2]) return 2;
    if (y < bounds[3]) return 1;
    if (y < bounds[4]) return 2;
    if (y < bounds[5]) return 0;
    return -1;
}

void Ht1SetupZones(Ht1State* state) {
    const int32_t w = EvenLineWidth(state);
    const int32_t left = state->leftEdgeWidth;
    const int32_t leftBlend = state->leftBlendWidth;
    const int32_t right = state->rightEdgeWidth;
    const int32_t rightBlend = state->rightBlendWidth;
    Ht1Zone* z = state->hZones;
    z[0] = {0, left, left, 1};
    z[1] = {left, left + leftBlend, leftBlend, 0};
    z[4] = {w - right, w, right, 1};
    z[3] = {w - right - rightBlend, w - right, rightBlend, 0};
    if (z[3].start < z[1].end) {
        z[2] = {0, 0, 0, 1};
    } else {
        z[2] = {z[1].end, z[3].start, z[3].start - z[1].end, 1};
    }
}

void HtEvenZones(Ht1Zone zones[5]) {
    for (int32_t i = 0; i < 5; ++i) {
        if (((zones[i].end - zones[i].start) & 1) == 0) continue;
        zones[i].end += 1;
        for (int32_t j = i + 1; j < 5; ++j) {
            if (zones[j].start != zones[j].end) {
                zones[j].start += 1;
                zones[j].end += 1;
            }
        }
    }
}

int32_t Ht1ClipZones(const Ht1State* state, Ht1Zone zones[5], int32_t x) {
    const int32_t e = state->startX + state->bandWidth;
    const int32_t w = EvenLineWidth(state);
    Ht1Zone bounds[5];
    memcpy(bounds, state->hZones, sizeof bounds);
    if (bounds[3].start < bounds[1].end) {
        int32_t m = (bounds[1].end + bounds[3].start) / 2;
        if (m & 1) m += 1;
        bounds[1].end = m;
        bounds[3].start = m;
    }
    memcpy(zones, bounds, sizeof bounds);

    int32_t first = 0;
    while (first < 5 && !(bounds[first].start <= x && x < bounds[first].end)) ++first;
    if (first < 5) {
        for (int32_t z = 0; z < first; ++z) zones[z].start = zones[z].end = 0;
        zones[first].start = x;
    } else if (x == w) {
        for (int32_t z = 0; z < 5; ++z) zones[z].start = e;
    } else {
        return kHt1BadData;
    }

    int32_t last = 0;
    while (last < 5 && !(bounds[last].start < e && e <= bounds[last].end)) ++last;
    if (last < 5) {
        zones[last].end = e;
        for (int32_t z = last + 1; z < 5; ++z) zones[z].start = zones[z].end = 0;
    } else if (e == 0) {
        for (int32_t z = 0; z < 5; ++z) zones[z].start = zones[z].end = 0;
    } else {
        return kHt1BadData;
    }
    HtEvenZones(zones);
    return 0;
}

namespace {
void ClearErrorRows(Ht1State* state, int32_t slots) {
    const int64_t previous = state->previousLineNumber;
    const int64_t line = state->lineNumber;
    if (previous + 2 < line) {
        memset(state->lineBufferBlock, 0, static_cast<size_t>(state->lineBufferBytes));
        return;
    }
    if (previous + 1 != line || (line & 15) != 15) return;
    int32_t from = 0;
    int32_t to = 0;
    if (state->endX != 0) {
        from = state->endX;
        to = state->lineWidth;
    } else if (state->startX != 0) {
        to = state->startX;
    }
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
    const bool upper = line < vZoneBounds[2];
    const int64_t end = upper ? vBlendBounds[2] : vBlendBounds[4];
    const int64_t start = upper ? vBlendBounds[1] : vBlendBounds[3];
    const int64_t d = (end - line) * 32 / (end - start);
    const int32_t fromTable = upper ? 1 : 0;  // weighted 32 - d
    const int32_t toTable = upper ? 0 : 1;    // weighted d
    auto blend = [d](int32_t from, int32_t to) {
        return static_cast<int32_t>((from * (32 - d) + to * d) / 32);
    };
    for (int32_t s = 0; s < kHt1TableSlots; ++s) {
        for (int32_t v = 0; v < kHt1Levels; ++v) {
            const Ht1LevelRecord& a = dotTables[s][fromTable][v];
            const Ht1LevelRecord& b = dotTables[s][toTable][v];
            Ht1LevelRecord& out = dotTables[s][2][v];
            out.t2 = blend(a.t2, b.t2);
            out.t2Copy = blend(a.t2Copy, b.t2Copy);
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
