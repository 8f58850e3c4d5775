#pragma once
// The method-2 plane kernels over a band on the core's object: the level sources of a slot (8-bit
// tables indexed by luminance, or the wide tables indexed by 16-bit samples), screening of a plane,
// and error diffusion of a plane with the layer of its resolution ratio. The kernel sets differ only
// in the layer and in where a group's random bits come from, which are parameters here.

#include <cstdint>
#include <type_traits>

#include "engine/ht2_object.h"
#include "kernels2/ht2_kernels.h"
#include "kernels2/ht2_screen_walk.h"
#include "kernels2/ht_dot_words.h"
#include "kernels2/ht_word_per_call.h"

namespace kernels2 {

// A slot's tables: Level(t, v) is the level (one bit) or triple (two bits) of value v in table t.
// The wide tables have an entry for every 16-bit sample; the one-bit kernels read their third value.
struct Ht2OneBitTables {
    const int32_t (*set)[256];
    int32_t Level(int32_t t, uint32_t v) const { return set[t][v]; }
};
struct Ht2OneBitWideTables {
    const Ht2Triple* const* set;
    int32_t Level(int32_t t, uint32_t v) const { return set[t][v].t2; }
};
struct Ht2TwoBitTables {
    const Ht2Triple (*set)[256];
    const Ht2Triple& Level(int32_t t, uint32_t v) const { return set[t][v]; }
};
struct Ht2TwoBitWideTables {
    const Ht2Triple* const* set;
    const Ht2Triple& Level(int32_t t, uint32_t v) const { return set[t][v]; }
};

// Where a plane's levels come from: the luminance words of the band through the 8-bit tables, or
// the plane's own sample words through the wide tables.
enum class Ht2LevelSource { kLuminance, kWide };

// Calls f(tables, input) with the slot's tables and the plane's input words of `source`.
template <int32_t kBits, class F>
void Ht2WithLevels(const Ht2Object* object, const Ht2PlaneArgs& plane, Ht2LevelSource source, F&& f) {
    if (source == Ht2LevelSource::kWide) {
        const HtSampleInput input{plane.input};
        if constexpr (kBits == 1) {
            f(Ht2OneBitWideTables{object->wideTableSets[plane.slot]}, input);
        } else {
            f(Ht2TwoBitWideTables{object->wideTableSets[plane.slot]}, input);
        }
        return;
    }
    const HtLuminanceInput input{plane.input};
    if constexpr (kBits == 1) {
        f(Ht2OneBitTables{object->levelTableSets[plane.slot]}, input);
    } else {
        f(Ht2TwoBitTables{object->tripleTableSets[plane.slot]}, input);
    }
}

inline HtWalk<Ht2Zone> Ht2PlaneWalk(const Ht2Object* object, const Ht2PlaneArgs& plane) {
    return {plane.clipped, object->hZones, plane.lineKind};
}

inline int32_t Ht2MatrixMask(const Ht2Object* object) {
    return object->matrixHeader[0] * object->matrixHeader[1] - 1;
}

template <int32_t kBits, class Tables, class Input>
void Ht2ScreenPlaneWith(const Ht2Object* object, const Ht2PlaneArgs& plane, const Tables& tables,
                        const Input& input) {
    HtDotWords<kBits> out(plane.words, plane.lines, plane.n);
    HtScreenGroups(Ht2PlaneWalk(object, plane), tables, input, object->matrix, Ht2MatrixMask(object),
                   plane.matrixIndex, out);
    out.Finish(object->bandWidth, object->bitOffset);
}

// Error diffusion of one plane with Layer. One bit: one layer on the plane's levels, placing dots.
// Two bits: large dots by the matrix from the third levels, then a medium layer on the second levels
// and a small layer on the first, each with its own row. bits(p) gives layer p's random bits for the
// next group. The last group's pending values go into the rows at its columns; a band without a
// group leaves the rows as the previous line pair left them.
template <class Layer, class Tables, class Input, class Bits>
void Ht2DiffusePlaneWith(const Ht2Object* object, const Ht2PlaneArgs& plane, const Tables& tables,
                         const Input& input, int32_t* firstRow, int32_t* smallRow, Bits&& bits) {
    using Level = std::decay_t<decltype(tables.Level(0, 0))>;
    constexpr int32_t kBits = std::is_same_v<Level, int32_t> ? 1 : 2;
    Layer passes[2] = {Layer(firstRow, false), Layer(smallRow, true)};
    HtDotWords<kBits> out(plane.words, plane.lines, plane.n);
    const int32_t lastColumn = HtDiffuseGroups<kBits>(
        Ht2PlaneWalk(object, plane), tables, input, object->matrix, Ht2MatrixMask(object), plane.matrixIndex,
        object->ratioCurve, bits, passes, out);
    out.Finish(object->bandWidth, object->bitOffset);
    if (lastColumn >= 0) {
        for (int32_t p = 0; p < kBits; ++p) passes[p].Finish(lastColumn + 2);
    }
}

}  // namespace kernels2
