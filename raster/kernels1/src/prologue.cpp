// The routines of the prologue step, which fills the column at the band's first dot position when
// the band starts inside an output byte.

#include <cstdint>

#include "grid.h"
#include "kernels1/ht1_blocks.h"
#include "zone_tables.h"

namespace kernels1 {

namespace {
// Turns four pixels into output words in stages that pass their results on through caller-owned
// arrays. The grid lookup fills doubled levels per pixel and plane. The level routines use these
// to index the dot tables and fill four triples per slot, from one table or a blend of two. The
// threshold routines hand those triples, the matrix and the words to the shared kernels2 code. The
// stages must therefore run in that order on the same arrays. The exported functions are thin
// wrappers that fix the ink set, the plane count or the one-bit or two-bit form.
void GridLookup(const Ht1Inks& inks, int32_t noise, const int32_t levelMap[256], const Ht1Pixel pixels[4],
                const uint32_t* const grids[2], Ht1DoubledLevels doubled) {
    for (int32_t i = 0; i < 4; ++i) {
        const Ht1Pixel& p = pixels[i];
        const Ht1Node node = Ht1LookupNode(inks.nodeWords, levelMap, grids, noise, p.r, p.g, p.b, p.tag);
        // The loop covers eight planes for both ink sets, so no stale level survives from an
        // earlier call, and nodeByte is not read past inks.count. A node byte of 100 is stored as
        // 200, and RecordOf halves it again to pick record 100.
        for (int32_t plane = 0; plane < 8; ++plane)
            doubled[i][plane] = plane < inks.count ? 2 * node.bytes[inks.nodeByte[plane]] : 0;
    }
}
}  // namespace

void Ht1GridLookup4(int32_t noise, const int32_t levelMap[256], const Ht1Pixel pixels[4],
                    const uint32_t* const grids[2], Ht1DoubledLevels doubled) {
    GridLookup(kHt1FourInks, noise, levelMap, pixels, grids, doubled);
}

void Ht1GridLookup8(int32_t noise, const int32_t levelMap[256], const Ht1Pixel pixels[4],
                    const uint32_t* const grids[2], Ht1DoubledLevels doubled) {
    GridLookup(kHt1EightInks, noise, levelMap, pixels, grids, doubled);
}

namespace {
// The level record that a doubled level selects.
const Ht1LevelRecord& RecordOf(const Ht1SlotTables& slot, int32_t table, const Ht1DoubledLevels doubled,
                               int32_t position, int32_t s) {
    // Nine slots draw on eight planes, so some slots read the same plane's level but look it up in
    // their own tables.
    return slot[table][doubled[position][kHt1SlotPlane[s]] >> 1];
}

// Per slot in the order 1, 2, 3, 0, 8, 4, 5, 6, 7: tables `from` (weight 32 - d) and `to` (d);
// the one-bit form writes t2 only.
void BlendLevels(bool twoBit, int32_t from, int32_t to, int32_t d, const Ht1SlotTables dotTables[9],
                 const Ht1DoubledLevels doubled, Ht1LevelGroups groups) {
    // Each slot writes just its own groups[s], so the order does not affect the result. What
    // matters is that each of the nine indices appears once, since a slot left out would keep old
    // levels.
    static const int32_t kOrder[9] = {1, 2, 3, 0, 8, 4, 5, 6, 7};
    for (int32_t s : kOrder) {
        for (int32_t i = 0; i < 4; ++i) {
            // Both records come from the same level, so the blend runs between two tables and not
            // between neighbouring levels.
            const Ht1LevelRecord& a = RecordOf(dotTables[s], from, doubled, i, s);
            const Ht1LevelRecord& b = RecordOf(dotTables[s], to, doubled, i, s);
            if (twoBit) {
                groups[s][i] = Ht1MixTriple(a, b, d);
            } else {
                // t0 and t1 keep whatever the group held before, which Threshold1Bit tolerates
                // because it reads t2 alone. With d = 8, t2 values of 640 and 320 carry weights 24
                // and 8 and give 560.
                groups[s][i].t2 = HtMix(a.t2, b.t2, d);
            }
        }
    }
}

// Every slot is looked up whatever the ink count: a four-ink step's planes 4-7 are at level 0, and
// the thresholds read only the slots of the group's planes.
void StepLevels(int32_t table, const Ht1SlotTables dotTables[kHt1TableSlots], const Ht1DoubledLevels doubled,
                Ht1LevelGroups groups) {
    // Fills whole triples, so the result suits the one-bit and the two-bit thresholds alike.
    for (int32_t s = 0; s < kHt1TableSlots; ++s) {
        for (int32_t i = 0; i < 4; ++i)
            groups[s][i] = Ht1TripleOf(RecordOf(dotTables[s], table, doubled, i, s));
    }
}

// Picks the zone by testing the ends from left to right, so they must ascend; a zone that ends at
// or before x is passed over. lineKind serves directly as a table index. At or past the last end
// nothing is written and groups keeps its old content.
void ZoneTables(bool twoBit, int32_t x, const Ht1Zone bandZones[5], const Ht1Zone hZones[5], int32_t lineKind,
                const Ht1DoubledLevels doubled, const Ht1SlotTables dotTables[9], Ht1LevelGroups groups) {
    if (x < bandZones[0].end) {
        StepLevels(0, dotTables, doubled, groups);
    } else if (x < bandZones[1].end) {
        // The weight is measured from the line's zone, not from the clipped one. If the zone
        // covers columns 4 to 9 and the band starts at 7, the offset is 3 of 6, so the ramp
        // continues instead of restarting at the band edge.
        const int32_t d = HtZoneWeight(x - hZones[1].start, hZones[1].width);
        BlendLevels(twoBit, 0, lineKind, d, dotTables, doubled, groups);
    } else if (x < bandZones[2].end) {
        StepLevels(lineKind, dotTables, doubled, groups);
    } else if (x < bandZones[3].end) {
        const int32_t d = HtZoneWeight(x - hZones[3].start, hZones[3].width);
        // The mirror of zone 1: the weight d now belongs to table 0, so the levels run from the
        // line's table back to the edge table.
        BlendLevels(twoBit, lineKind, 0, d, dotTables, doubled, groups);
    } else if (x < bandZones[4].end) {
        StepLevels(0, dotTables, doubled, groups);
    }
}
}  // namespace

// Shares its body with the eight-ink form, because the lookup has already put the ink count into
// the doubled levels.
void Ht1StepLevels4(int32_t table, const Ht1SlotTables dotTables[kHt1TableSlots],
                    const Ht1DoubledLevels doubled, Ht1LevelGroups groups) {
    StepLevels(table, dotTables, doubled, groups);
}

void Ht1StepLevels8(int32_t table, const Ht1SlotTables dotTables[kHt1TableSlots],
                    const Ht1DoubledLevels doubled, Ht1LevelGroups groups) {
    StepLevels(table, dotTables, doubled, groups);
}

// One-bit form: it updates t2 and leaves t0 and t1 of the groups untouched, so its output must not
// go to a two-bit threshold.
void Ht1StepLevelsBlend(int32_t from, int32_t to, int32_t weightTo,
                        const Ht1SlotTables dotTables[kHt1TableSlots], const Ht1DoubledLevels doubled,
                        Ht1LevelGroups groups) {
    BlendLevels(false, from, to, weightTo, dotTables, doubled, groups);
}

void Ht1StepLevelsBlend2(int32_t from, int32_t to, int32_t weightTo,
                         const Ht1SlotTables dotTables[kHt1TableSlots], const Ht1DoubledLevels doubled,
                         Ht1LevelGroups groups) {
    BlendLevels(true, from, to, weightTo, dotTables, doubled, groups);
}

void Ht1ZoneTables1Bit4(int32_t x, const Ht1Zone bandZones[5], const Ht1Zone hZones[5], int32_t lineKind,
                        const Ht1DoubledLevels doubled, const Ht1SlotTables dotTables[kHt1TableSlots],
                        Ht1LevelGroups groups) {
    ZoneTables(false, x, bandZones, hZones, lineKind, doubled, dotTables, groups);
}

void Ht1ZoneTables2Bit4(int32_t x, const Ht1Zone bandZones[5], const Ht1Zone hZones[5], int32_t lineKind,
                        const Ht1DoubledLevels doubled, const Ht1SlotTables dotTables[kHt1TableSlots],
                        Ht1LevelGroups groups) {
    ZoneTables(true, x, bandZones, hZones, lineKind, doubled, dotTables, groups);
}

void Ht1ZoneTables1Bit8(int32_t x, const Ht1Zone bandZones[5], const Ht1Zone hZones[5], int32_t lineKind,
                        const Ht1DoubledLevels doubled, const Ht1SlotTables dotTables[kHt1TableSlots],
                        Ht1LevelGroups groups) {
    ZoneTables(false, x, bandZones, hZones, lineKind, doubled, dotTables, groups);
}

void Ht1ZoneTables2Bit8(int32_t x, const Ht1Zone bandZones[5], const Ht1Zone hZones[5], int32_t lineKind,
                        const Ht1DoubledLevels doubled, const Ht1SlotTables dotTables[kHt1TableSlots],
                        Ht1LevelGroups groups) {
    ZoneTables(true, x, bandZones, hZones, lineKind, doubled, dotTables, groups);
}

namespace {
void Threshold1Bit(int32_t planes, uint32_t* words, const Ht1LevelGroups groups, const int32_t offsets[8],
                   const int16_t* matrix, uint32_t mask0, uint32_t mask1) {
    // The member pointer selects t2 as the single level to compare, which is why the one-bit
    // blends can skip the other two.
    kernels2::HtThreshold1BitPlanes({planes, kHt1PlaneSlot, groups}, &Ht1Triple::t2, words, offsets, matrix,
                                    mask0, mask1);
}

}  // namespace

void Ht1Threshold1Bit4(uint32_t words[8], const Ht1LevelGroups groups, const int32_t offsets[8],
                       const int16_t* matrix, uint32_t mask0, uint32_t mask1) {
    Threshold1Bit(4, words, groups, offsets, matrix, mask0, mask1);
}

void Ht1Threshold1Bit8(uint32_t words[16], const Ht1LevelGroups groups, const int32_t offsets[8],
                       const int16_t* matrix, uint32_t mask0, uint32_t mask1) {
    Threshold1Bit(8, words, groups, offsets, matrix, mask0, mask1);
}

// Takes separate masks for the three dot sizes and needs whole triples, so the groups must come
// from StepLevels or a two-bit blend.
void Ht1Threshold2Bit4(uint32_t words[8], const Ht1LevelGroups groups, const uint32_t* large,
                       const uint32_t* medium, const uint32_t* small, const int32_t offsets[8],
                       const int16_t* matrix) {
    kernels2::HtThreshold2BitOf(4, words, groups, large, medium, small, offsets, matrix);
}

}  // namespace kernels1
