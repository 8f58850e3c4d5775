// Level table C: each printer-data ink's level table re-spread so that its dot amounts, weighted by
// the measured target of the ink table, follow the amounts the table had before.

#include <algorithm>
#include <cstdint>

#include "engine/status.h"
#include "familyB/ht2_object.h"

namespace familyB {
namespace {

constexpr int32_t kEntries = kHt2LevelEntries;
constexpr int64_t kBit23 = int64_t{1} << 23;

// The target triple of one ink: its printer-data values looked up in the ink table of its code.
int32_t InkTarget(const Ht2Object& o, int32_t ink, Ht2LevelTriple* target) {
    const IcSettings& s = o.colourSettings;
    const int32_t table = Ht2FindTableIndex(o.inkTables, s.tableCodes[ink]);
    if (table < 0) return kHtBadData;
    int32_t t[3];
    for (int32_t k = 0; k < 3; ++k) {
        const int32_t value = s.triples[ink][k];
        if (value < 0 || value > 255) return kHtBadData;
        t[k] = o.inkTables.outputs[table][std::min(k, o.inkTables.rowCount - 1)][value];
    }
    *target = {t[0], t[1], t[2]};
    return kHtOk;
}

// The triple at position u of the increasing amounts w: between the two entries nine halvings
// leave, interpolated; a flat step takes the lower entry.
Ht2LevelTriple Locate(const int64_t* w, int64_t u, const Ht2LevelTriple* levels) {
    int32_t lo = 0;
    int32_t hi = kEntries - 1;
    for (int32_t step = 0; step < 9; ++step) {
        const int32_t mid = (lo + hi) / 2;
        (u < w[mid] ? hi : lo) = mid;
    }
    if (w[hi] == w[lo] || u <= w[lo]) return levels[lo];
    if (u >= w[hi]) return levels[hi];
    const int64_t span = w[hi] - w[lo];
    const int64_t part = u - w[lo];
    auto one = [&](int32_t low, int32_t high) {
        return static_cast<int32_t>(low + (high - low) * part / span);
    };
    return {one(levels[lo].a, levels[hi].a), one(levels[lo].b, levels[hi].b),
            one(levels[lo].c, levels[hi].c)};
}

}  // namespace

int32_t Ht2BuildTableC(Ht2Object* object) {
    Ht2Object& o = *object;
    const IcSettings& s = o.colourSettings;
    const auto source = o.currentLevels;
    for (int32_t k = 0; k < kHt2Inks; ++k) std::copy(source[k], source[k] + kEntries, o.tableC[k]);
    int32_t seen12 = 0, seen13 = 0;
    for (int32_t i = 0; i < o.inkCount; ++i) {
        seen12 += s.tableCodes[i] == 12;
        seen13 += s.tableCodes[i] == 13;
    }
    const bool oneOf12And13 = (seen12 > 0) != (seen13 > 0);
    for (int32_t i = 0; i < o.inkCount; ++i) {
        const int32_t code = s.tableCodes[i];
        const int32_t slot = oneOf12And13 && (code == 12 || code == 13) ? 0 : Ht2LevelSlotOfCode(code);
        if (slot < 0) return kHtBadData;
        Ht2LevelTriple t{};
        if (const int32_t status = InkTarget(o, i, &t)) return status;
        const int32_t mode = o.levels.inkTableMode[slot];
        if (o.levelMode == 5 && mode == 2) t.a = t.b;
        o.inkTarget[slot] = t;
        const Ht2LevelTriple& base = o.levels.inkBase[slot];
        const Ht2LevelTriple* levels = source[slot];
        int64_t w[kEntries];
        int64_t u[kEntries];
        for (int32_t j = 0; j < kEntries; ++j) {
            const int64_t terms[3] = {int64_t{base.a} * levels[j].a, int64_t{base.b} * levels[j].b,
                                      int64_t{base.c} * levels[j].c};
            const int64_t targets[3] = {t.a + 128, t.b + 128, t.c + 128};
            w[j] = 0;
            u[j] = 0;
            for (int32_t k = 0; k < std::clamp(mode, 1, 3); ++k) {
                w[j] += terms[k];
                u[j] += targets[k] * terms[k];
            }
            u[j] /= 256;
            if (w[j] < 0 || u[j] < 0 || (u[j] & kBit23) || (j > 0 && w[j] < w[j - 1])) return kHtBadData;
        }
        for (int32_t j = 0; j < kEntries; ++j) {
            const Ht2LevelTriple c = Locate(w, u[j], levels);
            if (c.a < 0 || c.b < 0 || c.c < 0) return kHtBadData;
            o.tableC[slot][j] = c;
        }
    }
    o.currentLevels = o.tableC;
    return kHtOk;
}

}  // namespace familyB
