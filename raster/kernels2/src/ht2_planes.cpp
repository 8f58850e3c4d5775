// The method-2 plane kernels: one walk over the band's column zones, two columns of two lines a
// group, for every combination of dot bits (one or two), input (luminance words or 16-bit sample
// words) and halftoning (screening, or error diffusion with the layer of the resolution ratio).

#include <cstdint>
#include <type_traits>
#include <utility>

#include "kernels2/ht2_kernels.h"
#include "kernels2/ht2_rules.h"
#include "kernels2/ht2_screen_walk.h"
#include "kernels2/ht_diffusion.h"
#include "kernels2/ht_diffusion_4x1.h"
#include "kernels2/ht_dot_words.h"

namespace kernels2 {

namespace {

using LuminanceInput = HtLuminanceInput;
using SampleInput = HtSampleInput;

// A slot's tables: Level(t, v) is the level (one bit) or triple (two bits) of value v in table t.
// The wide tables have an entry for every 16-bit sample; the one-bit kernels read their third value.
struct OneBitTables {
    const int32_t (*set)[256];
    int32_t Level(int32_t t, uint32_t v) const { return set[t][v]; }
};
struct OneBitWideTables {
    const Ht2Triple* const* set;
    int32_t Level(int32_t t, uint32_t v) const { return set[t][v].t2; }
};
struct TwoBitTables {
    const Ht2Triple (*set)[256];
    const Ht2Triple& Level(int32_t t, uint32_t v) const { return set[t][v]; }
};
struct TwoBitWideTables {
    const Ht2Triple* const* set;
    const Ht2Triple& Level(int32_t t, uint32_t v) const { return set[t][v]; }
};

// Calls step(x, levels) for every group of the band's clipped zones; returns the number of groups.
template <class Tables, class Input, class Step>
int32_t WalkGroups(const Ht2Object* object, const Ht2PlaneArgs& plane, const Tables& tables,
                   const Input& input, Step&& step) {
    return HtWalkGroups(HtWalk<Ht2Zone>{plane.clipped, object->hZones, plane.lineKind}, tables, input,
                        std::forward<Step>(step));
}

inline int32_t MatrixMask(const Ht2Object* object) {
    return object->matrixHeader[0] * object->matrixHeader[1] - 1;
}

template <int32_t kBits, class Tables, class Input>
void ScreenPlane(const Ht2Object* object, const Ht2PlaneArgs& plane, const Tables& tables,
                 const Input& input) {
    HtDotWords<kBits> out(plane.words, plane.lines, plane.n);
    HtScreenGroups(HtWalk<Ht2Zone>{plane.clipped, object->hZones, plane.lineKind}, tables, input,
                   object->matrix, MatrixMask(object), plane.matrixIndex, out);
    out.Finish(object->bandWidth, object->bitOffset);
}

// The random words of a diffused plane: its pre-drawn list, or the object's generator.
struct WordSource {
    HtMtState* random;
    const uint32_t* list;
    uint32_t Next() { return list ? *list++ : Ht2Random(random); }
};

// One word at entry, then four fresh bits for each process of every group; a new word whenever
// the bits left run out.
template <class Source>
struct GroupBits {
    Source& source;
    uint32_t bits;
    explicit GroupBits(Source& s) : source(s), bits(s.Next()) {}
    uint32_t Next() {
        bits >>= 4;
        if (bits == 0) bits = source.Next();
        return bits;
    }
};

// Error diffusion of one plane with the layer of the resolution ratio. One bit: one layer on the
// plane's levels, placing dots. Two bits: large dots by the matrix from the third levels, then a
// medium layer on the second levels and a small layer on the first, each with its own row; a
// position that holds a larger dot may count as a dot for the smaller layer.
template <class Layer, class Tables, class Input>
void DiffusePlane(Ht2Object* object, const Ht2PlaneArgs& plane, const Tables& tables, const Input& input,
                  int32_t* firstRow, int32_t* smallRow) {
    using Level = std::decay_t<decltype(tables.Level(0, 0))>;
    constexpr int32_t kBits = std::is_same_v<Level, int32_t> ? 1 : 2;
    Layer passes[2] = {Layer(firstRow, false), Layer(smallRow, true)};
    HtDotWords<kBits> out(plane.words, plane.lines, plane.n);
    WordSource words{&object->random, plane.draws};
    GroupBits<WordSource> random(words);
    const int32_t lastColumn = HtDiffuseGroups<kBits>(
        HtWalk<Ht2Zone>{plane.clipped, object->hZones, plane.lineKind}, tables, input, object->matrix,
        MatrixMask(object), plane.matrixIndex, object->ratioCurve, [&](int32_t) { return random.Next(); },
        passes, out);
    out.Finish(object->bandWidth, object->bitOffset);
    // The last group's two pending values go into the rows at its columns; a band without a group
    // leaves the rows as the previous line pair left them.
    if (lastColumn >= 0) {
        for (int32_t p = 0; p < kBits; ++p) passes[p].Finish(lastColumn + 2);
    }
}

}  // namespace

void Ht2ScreenPlane1Bit(const Ht2Object* object, const Ht2PlaneArgs& plane) {
    ScreenPlane<1>(object, plane, OneBitTables{object->levelTableSets[plane.slot]},
                   LuminanceInput{plane.input});
}

void Ht2ScreenPlane1BitIn16(const Ht2Object* object, const Ht2PlaneArgs& plane) {
    ScreenPlane<1>(object, plane, OneBitWideTables{object->wideTableSets[plane.slot]},
                   SampleInput{plane.input});
}

void Ht2ScreenPlane2Bit(const Ht2Object* object, const Ht2PlaneArgs& plane) {
    ScreenPlane<2>(object, plane, TwoBitTables{object->tripleTableSets[plane.slot]},
                   LuminanceInput{plane.input});
}

void Ht2ScreenPlane2BitIn16(const Ht2Object* object, const Ht2PlaneArgs& plane) {
    ScreenPlane<2>(object, plane, TwoBitWideTables{object->wideTableSets[plane.slot]},
                   SampleInput{plane.input});
}

void Ht2DiffusePlane2Bit(Ht2Object* object, const Ht2PlaneArgs& plane, int32_t* mediumRow,
                         int32_t* smallRow) {
    DiffusePlane<Ht2Layer>(object, plane, TwoBitTables{object->tripleTableSets[plane.slot]},
                           LuminanceInput{plane.input}, mediumRow, smallRow);
}

void Ht2DiffusePlane2BitIn16(Ht2Object* object, const Ht2PlaneArgs& plane, int32_t* mediumRow,
                             int32_t* smallRow) {
    DiffusePlane<Ht2Layer>(object, plane, TwoBitWideTables{object->wideTableSets[plane.slot]},
                           SampleInput{plane.input}, mediumRow, smallRow);
}

void Ht2DiffusePlane1Bit2x1(Ht2Object* object, const Ht2PlaneArgs& plane, int32_t* row) {
    DiffusePlane<Ht2Layer2x1>(object, plane, OneBitTables{object->levelTableSets[plane.slot]},
                              LuminanceInput{plane.input}, row, nullptr);
}

void Ht2DiffusePlane1Bit2x1In16(Ht2Object* object, const Ht2PlaneArgs& plane, int32_t* row) {
    DiffusePlane<Ht2Layer2x1>(object, plane, OneBitWideTables{object->wideTableSets[plane.slot]},
                              SampleInput{plane.input}, row, nullptr);
}

void Ht2DiffusePlane2Bit2x1(Ht2Object* object, const Ht2PlaneArgs& plane, int32_t* mediumRow,
                            int32_t* smallRow) {
    DiffusePlane<Ht2Layer2x1>(object, plane, TwoBitTables{object->tripleTableSets[plane.slot]},
                              LuminanceInput{plane.input}, mediumRow, smallRow);
}

void Ht2DiffusePlane2Bit2x1In16(Ht2Object* object, const Ht2PlaneArgs& plane, int32_t* mediumRow,
                                int32_t* smallRow) {
    DiffusePlane<Ht2Layer2x1>(object, plane, TwoBitWideTables{object->wideTableSets[plane.slot]},
                              SampleInput{plane.input}, mediumRow, smallRow);
}

void Ht2DiffusePlane2Bit4x1(Ht2Object* object, const Ht2PlaneArgs& plane, int32_t* mediumRow,
                            int32_t* smallRow) {
    DiffusePlane<HtErrorLayer4x1>(object, plane, TwoBitTables{object->tripleTableSets[plane.slot]},
                                  LuminanceInput{plane.input}, mediumRow, smallRow);
}

void Ht2DiffusePlane2Bit4x1In16(Ht2Object* object, const Ht2PlaneArgs& plane, int32_t* mediumRow,
                                int32_t* smallRow) {
    DiffusePlane<HtErrorLayer4x1>(object, plane, TwoBitWideTables{object->wideTableSets[plane.slot]},
                                  SampleInput{plane.input}, mediumRow, smallRow);
}

int32_t Ht2DrawPlaneWords(Ht2Object* object, const Ht2PlaneArgs& plane, int32_t passes, uint32_t* out) {
    struct Recorder {
        HtMtState* random;
        uint32_t* out;
        int32_t count = 0;
        uint32_t Next() { return out[count++] = Ht2Random(random); }
    } recorder{&object->random, out};
    GroupBits<Recorder> random(recorder);
    int32_t groups = 0;
    for (int32_t z = 0; z < 5; ++z) {
        const Ht2Zone& zone = plane.clipped[z];
        if (zone.start < zone.end) groups += (zone.end - zone.start + 1) / 2;
    }
    for (int32_t g = 0; g < passes * groups; ++g) random.Next();
    return recorder.count;
}

}  // namespace kernels2
