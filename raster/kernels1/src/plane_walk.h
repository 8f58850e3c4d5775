#pragma once
// The walk over a band that every per-plane kernel shares: column zones in order, steps of two
// columns, the step words and flags, the level triples by zone, and the output words.

#include <cstdint>

#include "engine/le_fields.h"
#include "kernels1/ht1_blocks.h"
#include "kernels1/ht1_diffusion_core.h"
#include "kernels1/ht1_error_layers.h"
#include "kernels2/ht_dot_words.h"
#include "zone_tables.h"

namespace kernels1 {

// The tables a flat zone reads: table A alone.
struct Ht1FlatLookup {
    const Ht1LevelRecord* a;

    int32_t Weight(int32_t) const { return 0; }
    Ht1Triple At(int32_t level, int32_t) const { return Ht1TripleOf(a[level]); }
};

// The tables a blend zone reads: table A toward table B by the column's distance from the zone's
// start in hZones.
struct Ht1BlendLookup {
    const Ht1LevelRecord* a;
    const Ht1LevelRecord* b;
    int32_t start;
    int32_t width;

    int32_t Weight(int32_t x) const { return HtZoneWeight(x - start, width); }
    Ht1Triple At(int32_t level, int32_t weight) const { return Ht1MixTriple(a[level], b[level], weight); }
};

// Calls stepFn(lookup, x) for each step of the clipped zones, the lookup a Ht1FlatLookup or a
// Ht1BlendLookup by the zone's kind, so that a flat zone's steps carry no blend; returns the
// largest zone end met (empty zones included).
template <class StepFn>
int32_t Ht1WalkZones(const Ht1State* state, const Ht1PlaneArgs& plane, StepFn&& stepFn) {
    int32_t lastEnd = 0;
    for (int32_t z = 0; z < 5; ++z) {
        const Ht1Zone& zone = plane.bandZones[z];
        if (zone.end > lastEnd) lastEnd = zone.end;
        if (zone.start >= zone.end) continue;
        const Ht1LevelRecord* a = (*plane.tables)[HtZoneTableA(z, plane.lineKind)];
        if (zone.isFlat != 0) {
            const Ht1FlatLookup lookup{a};
            for (int32_t x = zone.start; x < zone.end; x += 2) stepFn(lookup, x);
        } else {
            const Ht1BlendLookup lookup{a, (*plane.tables)[HtZoneTableB(z, plane.lineKind)],
                                        state->hZones[z].start, zone.width};
            for (int32_t x = zone.start; x < zone.end; x += 2) stepFn(lookup, x);
        }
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

// Level of position i (P0..P3) in a mixed step's word.
inline int32_t Ht1MixedLevel(uint32_t word, int32_t i) {
    return static_cast<int32_t>((word >> (24 - 8 * i)) & 0xFF);
}

// Whether a mixed step's levels come in pairs, P0 = P1 and P2 = P3 (as a doubled column gives them).
inline bool Ht1PairedLevels(uint32_t word) {
    return ((word ^ (word >> 8)) & 0x00FF00FFu) == 0;
}

// Triples of the four positions of a step that is not white. A mixed step looks up each of its
// levels once where they come in pairs or are all alike.
template <class Lookup>
[[gnu::always_inline]] inline void Ht1StepTriples(const Lookup& zone, int32_t x, bool mixed, uint32_t word,
                                                  Ht1Triple t[4]) {
    const int32_t weight = zone.Weight(x);
    if (!mixed) {
        t[0] = t[1] = t[2] = t[3] = zone.At(static_cast<int32_t>(word), weight);
    } else if (Ht1PairedLevels(word)) {
        t[0] = t[1] = zone.At(Ht1MixedLevel(word, 0), weight);
        t[2] = t[3] =
            Ht1MixedLevel(word, 2) == Ht1MixedLevel(word, 0) ? t[0] : zone.At(Ht1MixedLevel(word, 2), weight);
    } else {
        for (int32_t i = 0; i < 4; ++i) t[i] = zone.At(Ht1MixedLevel(word, i), weight);
    }
}

inline int32_t Ht1MatrixMask(const Ht1State* state) {
    return state->matrixHeader[0] * state->matrixHeader[1] - 1;
}

// The accumulator pair of a plane, from the plane's arguments.
template <int32_t kBits>
struct Ht1DotWords : kernels2::HtDotWords<kBits> {
    explicit Ht1DotWords(const Ht1PlaneArgs& plane)
        : kernels2::HtDotWords<kBits>(plane.words, plane.lines, plane.dotIndex) {}
};

}  // namespace kernels1
