#pragma once
// What every family-B method-2 kernel reads from its call, in the shapes of the shared method-2
// walk: the band's zones, the input words, the level sources and the output words with the
// family's band end.

#include <cstdint>

#include "familyB/ht2_drivers.h"
#include "kernels2/ht2_screen_walk.h"
#include "kernels2/ht_word_per_call.h"

namespace familyB {

// Levels of a value v in table set t. Luminance path: one bit reads the first 256 values of the
// ink's collapsed table, two bits the triples of set t of its band tables. Ink-value path: the
// ink's wide table (the same for every set), one bit its third value.
struct Ht2GreyLevels1Bit {
    const int32_t* table;
    int32_t Level(int32_t, uint32_t v) const { return table[v]; }
};
struct Ht2WideLevels1Bit {
    const Ht2LevelTriple* table;
    int32_t Level(int32_t, uint32_t v) const { return table[v].c; }
};
struct Ht2GreyLevels2Bit {
    const Ht2LevelTriple* table;
    Ht2Triple Level(int32_t t, uint32_t v) const {
        const Ht2LevelTriple& l = table[256 * t + v];
        return {l.a, l.b, l.c};
    }
};
struct Ht2WideLevels2Bit {
    const Ht2LevelTriple* table;
    Ht2Triple Level(int32_t, uint32_t v) const {
        const Ht2LevelTriple& l = table[v];
        return {l.a, l.b, l.c};
    }
};

inline kernels2::HtLuminanceInput Ht2GreyInput(const Ht2KernelCall& call) {
    return {reinterpret_cast<const uint32_t*>(call.input)};
}
inline kernels2::HtSampleInput Ht2SampleInput(const Ht2KernelCall& call) {
    return {reinterpret_cast<const uint32_t*>(call.input)};
}

// The family's zone records in the shared walk (found by argument lookup).
inline int32_t HtZoneSpan(const Ht2KernelZone& z) {
    return z.length;
}
inline bool HtZoneFlat(const Ht2KernelZone& z) {
    return z.flat != 0;
}

inline kernels2::HtWalk<Ht2KernelZone> Ht2WalkOf(const Ht2KernelCall& call) {
    return {call.zones, call.object->zones, call.tableSet};
}

// The family's block noise: the call's generator word, four fresh bits a block.
using Ht2Noise = kernels2::HtWordPerCallBits;

// The plane's output words from the driver's pending words; line 1's words are stored last.
template <int32_t kBits>
kernels2::HtDotWords<kBits> Ht2OutputWords(const Ht2KernelCall& call) {
    kernels2::HtDotWords<kBits> out(call.startWords, call.out, call.firstDot);
    out.lineOneLast = true;
    return out;
}

// The band end: with p = (width + bit offset) mod dots-a-word, an odd p clears the dot after the
// band's last one; the pending bytes the band reaches are stored; when the word holding that dot
// was just stored (p the word's last dot), the dot is cleared in the last byte of each row.
template <int32_t kBits>
void Ht2FinishBand(const Ht2Object& o, kernels2::HtDotWords<kBits>& out) {
    using Words = kernels2::HtDotWords<kBits>;
    constexpr uint32_t kDot = Words::kCodeMask;
    const int32_t p = (o.bandWidth + o.bitOffset) % Words::kDotsPerWord;
    if (p % 2 == 1) {
        out.words[0] &= ~(kDot << Words::Shift(p));
        out.words[1] &= ~(kDot << Words::Shift(p));
    }
    if (out.c != 0) {
        out.Finish(o.bandWidth, o.bitOffset);
    } else if (p == Words::kDotsPerWord - 1 && out.position > 0) {
        out.lines[0][out.position - 1] &= static_cast<uint8_t>(~kDot);
        out.lines[1][out.position - 1] &= static_cast<uint8_t>(~kDot);
    }
}

}  // namespace familyB
