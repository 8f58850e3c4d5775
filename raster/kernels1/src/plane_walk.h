#pragma once
// The walk over a band that every per-plane kernel shares: column zones in order, steps of two
// columns, the step words and flags, the level triples by zone, and the output words.

#include <cstdint>

#include "engine/le_fields.h"
#include "kernels1/ht1_blocks.h"
#include "zone_tables.h"

namespace kernels1 {

// The tables one zone reads: flat zones table A, blend zones from table A toward table B by the
// column's distance from the zone's start in hZones.
struct Ht1ZoneLookup {
    const Ht1LevelRecord* a;
    const Ht1LevelRecord* b;
    bool flat;
    int32_t start;
    int32_t width;

    int32_t Weight(int32_t x) const { return flat ? 0 : HtZoneWeight(x - start, width); }
    Ht1Triple At(int32_t level, int32_t weight) const {
        return flat ? Ht1TripleOf(a[level]) : Ht1MixTriple(a[level], b[level], weight);
    }
};

// Calls zoneFn(lookup) at each zone and stepFn(lookup, x) for each step of the clipped zones;
// returns the largest zone end met (empty zones included).
template <class StepFn>
int32_t Ht1WalkZones(const Ht1State* state, const Ht1PlaneArgs& plane, StepFn&& stepFn) {
    int32_t lastEnd = 0;
    for (int32_t z = 0; z < 5; ++z) {
        const Ht1Zone& zone = plane.bandZones[z];
        if (zone.end > lastEnd) lastEnd = zone.end;
        if (zone.start >= zone.end) continue;
        const Ht1ZoneLookup lookup{(*plane.tables)[HtZoneTableA(z, plane.lineKind)],
                                   (*plane.tables)[HtZoneTableB(z, plane.lineKind)], zone.isFlat != 0,
                                   state->hZones[z].start, zone.width};
        for (int32_t x = zone.start; x < zone.end; x += 2) stepFn(lookup, x);
    }
    return lastEnd;
}

// The step words and flags, read in step order.
struct Ht1StepReader {
    const uint32_t* words;
    const uint32_t* flags;
    int32_t step = 0;

    bool Mixed() const { return (flags[step >> 5] >> (step & 31)) & 1u; }
    uint32_t Word() const { return words[step]; }
    void Next() { ++step; }
};

// A uniform step of level 0: it prints nothing, reads no matrix value and draws no random bits.
inline bool Ht1BlankStep(bool mixed, uint32_t word) {
    return !mixed && word == 0;
}

// The random words of a diffused plane: its pre-drawn list, or the generator itself.
struct Ht1WordSource {
    Ht1State* state;
    const uint32_t* list;

    uint32_t Next() { return list ? *list++ : Ht1Random(state); }
};

// The draw rule of the diffusion routines: a word at entry when the routine draws there, then four
// fresh bits a layer step, a new word whenever the bits left run out.
template <class Source>
class Ht1LayerBits {
public:
    Ht1LayerBits(Source& source, bool drawAtEntry) : source_(source) {
        if (drawAtEntry) bits_ = source_.Next();
    }
    uint32_t Next() {
        bits_ >>= 4;
        if (bits_ == 0) bits_ = source_.Next();
        return bits_;
    }

private:
    Source& source_;
    uint32_t bits_ = 0;
};

// Level of position i (P0..P3) in a mixed step's word.
inline int32_t Ht1MixedLevel(uint32_t word, int32_t i) {
    return static_cast<int32_t>((word >> (24 - 8 * i)) & 0xFF);
}

// Triples of the four positions of a step that is not white.
inline void Ht1StepTriples(const Ht1ZoneLookup& zone, int32_t x, bool mixed, uint32_t word, Ht1Triple t[4]) {
    const int32_t weight = zone.Weight(x);
    if (mixed) {
        for (int32_t i = 0; i < 4; ++i) t[i] = zone.At(Ht1MixedLevel(word, i), weight);
    } else {
        t[0] = t[1] = t[2] = t[3] = zone.At(static_cast<int32_t>(word), weight);
    }
}

// Matrix value of position i at a step offset: rows are stored in interleaved pairs.
inline int32_t Ht1MatrixValue(const int16_t* matrix, int32_t offset, int32_t i) {
    static constexpr int32_t kPositionOffset[4] = {0, 2, 1, 3};
    return matrix[offset + kPositionOffset[i]];
}

inline int32_t Ht1MatrixMask(const Ht1State* state) {
    return state->matrixHeader[0] * state->matrixHeader[1] - 1;
}

// The accumulator pair of a plane: dots are ORed in at dot index c (P0, P2) and c + 1 (P1, P3);
// full words go out line 1 first, then line 0, four bytes each, least significant first.
template <int32_t kBits>
struct Ht1DotWords {
    static constexpr int32_t kDotsPerWord = 32 / kBits;
    static constexpr int32_t kDotsPerByte = 8 / kBits;
    static constexpr uint32_t kCodeMask = (1u << kBits) - 1;

    uint32_t words[2];
    uint8_t* lines[2];
    int32_t c;
    int32_t position = 0;
    int32_t shifts[2];  // of dots c and c + 1

    explicit Ht1DotWords(const Ht1PlaneArgs& plane)
        : words{plane.words[0], plane.words[1]}, lines{plane.lines[0], plane.lines[1]}, c(plane.dotIndex) {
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
        if (c == kDotsPerWord) {
            HtWriteLe32(lines[1] + position, words[1]);
            HtWriteLe32(lines[0] + position, words[0]);
            position += 4;
            words[0] = words[1] = 0;
            c = 0;
        }
        SetShifts();
    }

    // The bytes of the partly filled words that the band's dots reach.
    void Finish(int32_t bandWidth, int32_t bitOffset) {
        const int32_t bytes = ((bandWidth + bitOffset) % kDotsPerWord + kDotsPerByte - 1) / kDotsPerByte;
        if (c == 0) return;
        for (int32_t i = 0; i < bytes; ++i) {
            lines[1][position + i] = static_cast<uint8_t>(words[1] >> (8 * i));
            lines[0][position + i] = static_cast<uint8_t>(words[0] >> (8 * i));
        }
    }
};

}  // namespace kernels1
