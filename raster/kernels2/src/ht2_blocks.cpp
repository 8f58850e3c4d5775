// The method-2 blocks on the object: column zones, error-row upkeep, the line blend of the tables,
// the 8-bit input cursors and luminance words, and the first group's levels and compare.

#include <cstdint>
#include <cstring>

#include "kernels2/ht2_kernels.h"

namespace kernels2 {

namespace {
// Groups take two columns, so an odd width is rounded up: 41 becomes 42 and 64 stays 64.
int32_t EvenLineWidth(const Ht2Object* object) {
    return object->lineWidth + (object->lineWidth & 1);
}

// Entries from .. to - 1 of all sixteen error rows become 0.
void ClearColumns(Ht2Object* object, int32_t from, int32_t to) {
    // An empty or reversed range has to stop here, because a negative difference cast to size_t
    // would become an enormous byte count.
    if (to <= from) return;
    const size_t bytes = sizeof(int32_t) * static_cast<size_t>(to - from);
    for (int32_t k = 0; k < kHt2Channels; ++k) {
        memset(object->errorRowA[k] + from, 0, bytes);
        memset(object->errorRowB[k] + from, 0, bytes);
    }
}
}  // namespace

// Fills hZones, which Ht2ClipZones reads, so this runs first. Both use the same even width, so the
// zones and the clipping agree on where the line ends.
void Ht2ColumnZones(Ht2Object* object) {
    HtColumnZones(object->hZones, EvenLineWidth(object), object->leftEdgeWidth, object->leftBlendWidth,
                  object->rightEdgeWidth, object->rightBlendWidth);
}

void Ht2EvenZones(const Ht2Object* object, Ht2Zone clipped[5]) {
    HtEvenZones(clipped, object->endX);
}

// Cuts the zones to the band from x to endX. A band that does not fit them gives kHtBadData: on a
// 100-column line, x = 102 or endX = 104 does.
int32_t Ht2ClipZones(Ht2Zone clipped[5], const Ht2Object* object, int32_t x) {
    return HtClipZones(object->hZones, clipped, x, object->endX, EvenLineWidth(object), object->endX);
}

// Reads previousLineNumber, lineNumber, startX and endX, so all four must be set for the new band
// before the call. Cells outside the line are cleared on every call; those inside it only in the
// cases below.
void Ht2ClearErrorRows(Ht2Object* object) {
    const int64_t previous = object->previousLineNumber;
    const int64_t line = object->lineNumber;
    const int32_t s = object->startX;
    const int32_t e = object->endX;
    HtClearOutsideTheLine(object->errorRowA, object->errorRowB, kHt2Channels, object->lineWidth);
    // A gap of more than two lines makes the stored error meaningless. From 10 to 13 the whole
    // block, error rows included, is cleared; from 17 to 19 the rows are kept.
    if (previous + 2 < line) {
        memset(object->lineBufferBlock, 0, static_cast<size_t>(object->lineBufferBytes));
        return;
    }
    if (previous == line && e < s) {
        if ((line & 15) == 15) {
            ClearColumns(object, e, s);
        } else {
            for (int32_t k = 0; k < kHt2Channels; ++k) {
                object->errorRowA[k][e] = object->errorRowB[k][e] = 0;
                object->errorRowA[k][s - 1] = object->errorRowB[k][s - 1] = 0;
            }
        }
        return;
    }
    // Only a step of exactly one line onto a line with low bits 15, such as 14 to 15, goes on. A
    // nonzero endX decides alone, so columns before startX are then left as they are.
    if (previous + 1 != line || (line & 15) != 15) return;
    if (e != 0) {
        ClearColumns(object, e, object->lineWidth);
    } else if (s != 0) {
        ClearColumns(object, 0, s);
    }
}

// Writes table 2 of each slot from the two tables chosen for line y. It must run before a lookup
// that uses table 2 as its lineKind, and again whenever the weight changes with y.
void Ht2BlendTables1Bit(const int32_t vZoneBounds[6], int32_t y, const int32_t vBlendBounds[6],
                        int32_t levelTableSets[kHt2Slots][3][256]) {
    const HtLineBlend blend = HtLineBlendOf(vZoneBounds, y, vBlendBounds);
    for (int32_t s = 0; s < 8; ++s) {
        auto& set = levelTableSets[s];
        for (int32_t v = 0; v < 256; ++v)
            set[2][v] = HtMix(set[blend.from][v], set[blend.to][v], blend.weight);
    }
}

void Ht2BlendTables2Bit(const int32_t vZoneBounds[6], int32_t y, const int32_t vBlendBounds[6],
                        Ht2Triple tripleTableSets[kHt2Slots][3][256]) {
    const HtLineBlend blend = HtLineBlendOf(vZoneBounds, y, vBlendBounds);
    for (int32_t s = 0; s < 8; ++s) {
        auto& set = tripleTableSets[s];
        for (int32_t v = 0; v < 256; ++v) {
            const Ht2Triple& a = set[blend.from][v];
            const Ht2Triple& b = set[blend.to][v];
            set[2][v] = {HtMix(a.t0, b.t0, blend.weight), HtMix(a.t1, b.t1, blend.weight),
                         HtMix(a.t2, b.t2, blend.weight)};
        }
    }
}

// Copies the line pointers so that Ht2PackLuminance can advance the cursors while inputLines keeps
// its values.
void Ht2InputCursors(const Ht2Object* object, const uint8_t* cursors[4]) {
    for (int32_t i = 0; i < 4; ++i) cursors[i] = object->inputLines[i];
}

// The bytes are planar: pixel i takes bytes i, 4 + i and 8 + i. Luminances 76, 150, 28 and 140
// give the word 0x4C961C8C, with pixel 0 in the top byte.
uint32_t HtLuminance4(const uint8_t bytes[12], int32_t values[4]) {
    uint32_t word = 0;
    for (int32_t i = 0; i < 4; ++i) {
        const uint8_t pixel[3] = {bytes[i], bytes[4 + i], bytes[8 + i]};
        values[i] = static_cast<int32_t>(HtLuminance(pixel));
        word |= static_cast<uint32_t>(values[i]) << (24 - 8 * i);
    }
    return word;
}

// Writes one word per two columns, rounding an odd count up: columns 10 to 40 give 16 words,
// starting at word 0 of the buffer. The cursors move on for the caller, but the new step position
// is not handed back. stepPosition must lie within the pattern's cycle.
int32_t Ht2PackLuminance(Ht2Object* object, const uint8_t* cursors[4], int32_t stepPosition, int32_t x) {
    if (object->stepCycleMode == -1) return kHtBadData;
    int32_t pattern[9];
    HtStepPattern(object->stepCycleMode, pattern);
    auto* out = reinterpret_cast<uint32_t*>(object->prepBuffers[1]);
    const int32_t end = object->endX;
    const bool pairs = object->stepCycleMode == 0;
    for (; x < end; x += 2) {
        uint32_t word;
        // The last column of an odd band has no partner, so it takes the other branch, which
        // repeats its pixel instead of reading one beyond the band.
        if (pairs && x != end - 1) {
            const uint32_t a = HtLuminance(cursors[0]);
            const uint32_t b = HtLuminance(cursors[0] + 3);
            const uint32_t c = HtLuminance(cursors[1]);
            const uint32_t d = HtLuminance(cursors[1] + 3);
            word = a << 24 | b << 16 | c << 8 | d;
            cursors[0] += 6;
            cursors[1] += 6;
            cursors[2] += 2;
            cursors[3] += 2;
        } else {
            // One pixel of each line for both columns.
            const uint32_t a = HtLuminance(cursors[0]);
            const uint32_t c = HtLuminance(cursors[1]);
            word = a << 24 | a << 16 | c << 8 | c;
            // A zero keeps the same pixel for the next group. Mode 2 has the steps 0, 1, 1, so
            // three groups, or six columns, consume two pixels.
            if (pattern[stepPosition] != 0) {
                cursors[0] += 3;
                cursors[1] += 3;
                cursors[2] += 1;
                cursors[3] += 1;
            }
            // A negative entry ends the cycle; looking one entry ahead wraps to 0 before that
            // entry could be used as a step.
            stepPosition = pattern[stepPosition + 1] < 0 ? 0 : stepPosition + 1;
        }
        *out++ = word;
    }
    return 0;
}

namespace {
// Fills the first group's record from the tables of every slot by the column zone of x; level(s,
// t, v) gives slot s's triple at value v of table t.
template <class Level>
void ZoneTables(int32_t x, HtLevelGroups groups, const int32_t values[4], const Ht2Zone clipped[5],
                const Ht2Zone zones[5], int32_t lineKind, Level&& level) {
    auto lookUp = [&](int32_t table) {
        for (int32_t s = 0; s < 8; ++s) {
            for (int32_t i = 0; i < 4; ++i) groups[s][i] = level(s, table, values[i]);
        }
    };
    // Slot 8 is blended too but never read.
    auto blend = [&](int32_t from, int32_t to, int32_t weight) {
        for (int32_t s = 0; s < kHt2Slots; ++s) {
            for (int32_t i = 0; i < 4; ++i) {
                const HtTriple a = level(s, from, values[i]);
                const HtTriple b = level(s, to, values[i]);
                groups[s][i] = {HtMix(a.t0, b.t0, weight), HtMix(a.t1, b.t1, weight),
                                HtMix(a.t2, b.t2, weight)};
            }
        }
    };
    // The tests run in ascending order, so the first zone ending after x wins; an x beyond the
    // last zone leaves the record untouched.
    if (x < clipped[0].end) {
        lookUp(0);
    } else if (x < clipped[1].end) {
        // The weight is measured from the unclipped zone, so the ramp does not depend on where the
        // band begins: with a zone start of 20, x = 28 is 8 columns in even if the band starts
        // there.
        blend(0, lineKind, HtZoneWeight(x - zones[1].start, zones[1].width));
    } else if (x < clipped[2].end) {
        lookUp(lineKind);
    } else if (x < clipped[3].end) {
        blend(lineKind, 0, HtZoneWeight(x - zones[3].start, zones[3].width));
    } else if (x < clipped[4].end) {
        lookUp(0);
    }
}
}  // namespace

void Ht2ZoneTables1Bit(int32_t x, HtLevelGroups groups, const int32_t values[4], const Ht2Zone clipped[5],
                       const Ht2Zone zones[5], int32_t lineKind,
                       const int32_t levelTableSets[kHt2Slots][3][256]) {
    // The single level fills all three members, so the shared blend works unchanged and
    // Ht2Threshold1Bit can read t2.
    ZoneTables(x, groups, values, clipped, zones, lineKind, [&](int32_t s, int32_t t, int32_t v) {
        const int32_t level = levelTableSets[s][t][v];
        return HtTriple{level, level, level};
    });
}

void Ht2ZoneTables2Bit(int32_t x, HtLevelGroups groups, const int32_t values[4], const Ht2Zone clipped[5],
                       const Ht2Zone zones[5], int32_t lineKind,
                       const Ht2Triple tripleTableSets[kHt2Slots][3][256]) {
    ZoneTables(x, groups, values, clipped, zones, lineKind,
               [&](int32_t s, int32_t t, int32_t v) { return tripleTableSets[s][t][v]; });
}

// Bits are only ORed in, so whatever the words already hold stays. Words and indexes go by plane,
// while the levels are found through the plane's slot.
void Ht2Threshold1Bit(uint32_t words[16], const HtLevelGroups groups, uint32_t mask0, uint32_t mask1,
                      const int32_t indexes[8], const int16_t* matrix) {
    for (int32_t k = 0; k < 8; ++k) {
        const HtTriple* levels = groups[kHtPlaneSlot[k]];
        const int16_t* t = matrix + indexes[k];
        if (t[0] < levels[0].t2) words[2 * k] |= mask0;
        if (t[2] < levels[1].t2) words[2 * k] |= mask1;
        if (t[1] < levels[2].t2) words[2 * k + 1] |= mask0;
        if (t[3] < levels[3].t2) words[2 * k + 1] |= mask1;
    }
}

}  // namespace kernels2
