// The method-2 plane kernels: one walk over the band's column zones, two columns of two lines a
// group, for every combination of dot bits (one or two), input (luminance words or 16-bit sample
// words) and halftoning (screening, or error diffusion with the layer of the resolution ratio).

#include <cstdint>

#include "kernels2/ht2_kernels.h"
#include "kernels2/ht2_plane_frame.h"
#include "kernels2/ht2_rules.h"
#include "kernels2/ht2_screen_walk.h"
#include "kernels2/ht_diffusion.h"
#include "kernels2/ht_diffusion_4x1.h"
#include "kernels2/ht_dot_words.h"

namespace kernels2 {

namespace {

using LuminanceInput = HtLuminanceInput;
using SampleInput = HtSampleInput;
using OneBitTables = Ht2OneBitTables;
using OneBitWideTables = Ht2OneBitWideTables;
using TwoBitTables = Ht2TwoBitTables;
using TwoBitWideTables = Ht2TwoBitWideTables;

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

// Error diffusion of one plane with the layer of the resolution ratio, four fresh random bits a
// layer step from the plane's pre-drawn words or the object's generator.
template <class Layer, class Tables, class Input>
void DiffusePlane(Ht2Object* object, const Ht2PlaneArgs& plane, const Tables& tables, const Input& input,
                  int32_t* firstRow, int32_t* smallRow) {
    WordSource words{&object->random, plane.draws};
    GroupBits<WordSource> random(words);
    Ht2DiffusePlaneWith<Layer>(object, plane, tables, input, firstRow, smallRow,
                               [&](int32_t) { return random.Next(); });
}

}  // namespace

void Ht2ScreenPlane1Bit(const Ht2Object* object, const Ht2PlaneArgs& plane) {
    Ht2ScreenPlaneWith<1>(object, plane, OneBitTables{object->levelTableSets[plane.slot]},
                          LuminanceInput{plane.input});
}

void Ht2ScreenPlane1BitIn16(const Ht2Object* object, const Ht2PlaneArgs& plane) {
    Ht2ScreenPlaneWith<1>(object, plane, OneBitWideTables{object->wideTableSets[plane.slot]},
                          SampleInput{plane.input});
}

void Ht2ScreenPlane2Bit(const Ht2Object* object, const Ht2PlaneArgs& plane) {
    Ht2ScreenPlaneWith<2>(object, plane, TwoBitTables{object->tripleTableSets[plane.slot]},
                          LuminanceInput{plane.input});
}

void Ht2ScreenPlane2BitIn16(const Ht2Object* object, const Ht2PlaneArgs& plane) {
    Ht2ScreenPlaneWith<2>(object, plane, TwoBitWideTables{object->wideTableSets[plane.slot]},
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
