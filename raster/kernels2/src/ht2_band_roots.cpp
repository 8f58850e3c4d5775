// The method-2 band roots: set up the band, fill the group that straddles the
// band's first dot position when the band starts inside an output byte, prepare the input once for
// all planes, then halftone the eight planes, each over the whole band. Every plane writes only its
// own output lines and error rows, so with a worker pool the planes run in parallel: the diffused
// planes' random words are drawn first, in the planes' order, so that every plane and the
// generator end exactly where one plane after the other would leave them.

#include <cstdint>

#include "engine/ht1_state.h"
#include "engine/ht_workers.h"
#include "kernels2/ht2_kernels.h"

namespace kernels2 {

namespace {

constexpr int32_t kSampleLayout = 9;
// The planes in the order they are halftoned; in halftone mode 1 the first three (planes 4, 5, 6)
// are diffused.
constexpr int32_t kPlaneOrder[8] = {4, 5, 6, 0, 1, 2, 7, 3};
constexpr int32_t kDiffusedPlanes = 3;

constexpr int32_t kMaxWordsEveryBand = 4;

// The engine core's plans: the core's plane kernels; the diffused planes draw from the object's
// generator, four bits a group and layer, and take their words first only when run in parallel.
template <int32_t kPasses>
int32_t DrawCore(Ht2Object* o, const Ht2PlaneArgs& a, uint32_t* out) {
    return Ht2DrawPlaneWords(o, a, kPasses, out);
}

constexpr Ht2BandPlan CorePlan(Ht2DiffuseKernel diffuse, Ht2DiffuseKernel diffuseSamples,
                               int32_t (*draw)(Ht2Object*, const Ht2PlaneArgs&, uint32_t*),
                               Ht2ScreenKernel screen, Ht2ScreenKernel screenSamples) {
    return {screen, screenSamples, diffuse, diffuseSamples, draw, 0, Ht2ClearErrorRows, 1};
}

// One-bit diffusion runs on the small-dot row.
constexpr Ht2BandPlan kCore1x1OneBit =
    CorePlan(nullptr, nullptr, nullptr, Ht2ScreenPlane1Bit, Ht2ScreenPlane1BitIn16);
constexpr Ht2BandPlan kCore2x1OneBit = CorePlan(
    [](Ht2Object* o, const Ht2PlaneArgs& a, int32_t*, int32_t* row) { Ht2DiffusePlane1Bit2x1(o, a, row); },
    [](Ht2Object* o, const Ht2PlaneArgs& a, int32_t*, int32_t* row) { Ht2DiffusePlane1Bit2x1In16(o, a, row); },
    DrawCore<1>, Ht2ScreenPlane1Bit, Ht2ScreenPlane1BitIn16);
constexpr Ht2BandPlan kCore1x1 = CorePlan(Ht2DiffusePlane2Bit, Ht2DiffusePlane2BitIn16, DrawCore<2>,
                                          Ht2ScreenPlane2Bit, Ht2ScreenPlane2BitIn16);
constexpr Ht2BandPlan kCore2x1 = CorePlan(Ht2DiffusePlane2Bit2x1, Ht2DiffusePlane2Bit2x1In16, DrawCore<2>,
                                          Ht2ScreenPlane2Bit, Ht2ScreenPlane2BitIn16);
constexpr Ht2BandPlan kCore4x1 = CorePlan(Ht2DiffusePlane2Bit4x1, Ht2DiffusePlane2Bit4x1In16, DrawCore<2>,
                                          Ht2ScreenPlane2Bit, Ht2ScreenPlane2BitIn16);

template <int32_t kBits>
int32_t BandRoot(Ht2Object* o, const Ht2BandPlan& plan) {
    const int32_t* positions = kBits == 1 ? kHtPositions1Bit : kHtPositions2Bit;
    uint32_t small[34] = {};
    uint32_t medium[34] = {};
    uint32_t large[34] = {};
    if constexpr (kBits == 1) {
        HtBitMasks1(positions, small);
    } else {
        HtBitMasks2(positions, small, medium, large);
    }
    int32_t indexes[8];
    HtMatrixStarts(o->lineNumber, o->matrixHeader, o->startX, indexes);
    const int32_t matrixMask = o->matrixHeader[0] * o->matrixHeader[1] - 1;
    uint8_t* planeLines[16];
    HtPlaneOffsets(o->outputLines, o->planeBytes, o->lineCount, planeLines, o->inkCount);
    const uint8_t* cursors[4];
    Ht2InputCursors(o, cursors);
    Ht2ColumnZones(o);
    int32_t pattern[9];
    HtStepPattern(o->stepCycleMode, pattern);
    Ht2Zone clipped[5];
    if (const int32_t status = Ht2ClipZones(clipped, o, o->startX)) return status;
    const int32_t lineKind = HtLineZone(o->vZoneBounds, o->lineNumber);
    if (lineKind < 0) return kHtBadArgument;
    if (lineKind == 2) {
        if constexpr (kBits == 1) {
            Ht2BlendTables1Bit(o->vZoneBounds, o->lineNumber, o->vBlendBounds, o->levelTableSets);
        } else {
            Ht2BlendTables2Bit(o->vZoneBounds, o->lineNumber, o->vBlendBounds, o->tripleTableSets);
        }
    }
    const bool samples = o->inputLayout == kSampleLayout;
    const int32_t b = o->bitOffset;
    // The 16-bit samples are prepared from column 0 in groups of two columns: a band whose first
    // group straddles an output position cannot be aligned with them.
    if (samples && (b & plan.sampleOffsetBits) != 0) return kHtBadData;
    plan.clearRows(o);

    // A band that starts inside an output byte keeps the byte's leading dots; an odd offset first
    // fills the straddling group, whose two columns carry the band's first pixel.
    uint32_t words[16] = {};
    int32_t x = o->startX;
    int32_t n = 0;
    int32_t stepPosition = 0;
    if (b != 0) {
        if (b & 1) {
            uint8_t bytes[12];
            for (int32_t c = 0; c < 3; ++c) {
                bytes[4 * c] = bytes[4 * c + 1] = cursors[0][c];
                bytes[4 * c + 2] = bytes[4 * c + 3] = cursors[1][c];
            }
            if (pattern[0] != 0) {
                cursors[0] += 3;
                cursors[1] += 3;
                cursors[2] += 1;
                cursors[3] += 1;
            }
            int32_t values[4];
            HtLuminance4(bytes, values);
            HtStepMatrixIndex(indexes, matrixMask);
            HtLevelGroups groups{};
            if constexpr (kBits == 1) {
                Ht2ZoneTables1Bit(x, groups, values, clipped, o->hZones, lineKind, o->levelTableSets);
                Ht2Threshold1Bit(words, groups, small[b - 1], small[b], indexes, o->matrix);
            } else {
                Ht2ZoneTables2Bit(x, groups, values, clipped, o->hZones, lineKind, o->tripleTableSets);
                Ht2Threshold2Bit(words, groups, large + b - 1, medium + b - 1, small + b - 1, indexes,
                                 o->matrix);
            }
            x += 1;
            n = b + 1;
        } else {
            n = b;
        }
        if constexpr (kBits == 1) {
            Ht2MergeLineBits(words, planeLines, b, positions, o->lineCount);
        } else {
            Ht2MergeLineBits2(words, planeLines, b, positions, o->lineCount);
        }
        stepPosition = b <= 2 ? 1 : 2;
        if (pattern[stepPosition] < 0) stepPosition = 0;
    }
    if (const int32_t status = Ht2ClipZones(clipped, o, x)) return status;
    const int32_t status = samples ? Ht2PrepareInput(o) : Ht2PackLuminance(o, cursors, stepPosition, x);
    if (status != 0) return status;

    Ht2PlaneArgs args[8];
    for (int32_t i = 0; i < 8; ++i) {
        const int32_t k = kPlaneOrder[i];
        Ht2PlaneArgs& a = args[i];
        a.lineKind = lineKind;
        a.clipped = clipped;
        a.slot = kHtPlaneSlot[k];
        a.matrixIndex = indexes[k];
        a.input = reinterpret_cast<const uint32_t*>(o->prepBuffers[samples ? k + 1 : 1]);
        a.lines[0] = planeLines[2 * k];
        a.lines[1] = planeLines[2 * k + 1];
        a.words[0] = words[2 * k];
        a.words[1] = words[2 * k + 1];
        a.n = n;
        a.draws = nullptr;
    }
    const int32_t diffused = plan.diffuse && o->halftoneMode == 1 ? kDiffusedPlanes : 0;
    HtWorkerPool* pool = o->pool;
    bool parallel = pool && pool->workers() > 1;
    uint32_t bandWords[kDiffusedPlanes][kMaxWordsEveryBand];
    if (plan.wordsEveryBand > 0 && plan.wordsEveryBand <= kMaxWordsEveryBand) {
        for (int32_t i = 0; i < diffused; ++i) {
            plan.draw(o, args[i], bandWords[i]);
            args[i].draws = bandWords[i];
        }
    } else if (parallel && diffused > 0) {
        const int32_t stride = Ht1DrawWordsPerPlane(o->lineWidth);
        if (o->drawWords && o->drawWordCount >= diffused * stride) {
            for (int32_t i = 0; i < diffused; ++i) {
                uint32_t* list = o->drawWords + i * stride;
                plan.draw(o, args[i], list);
                args[i].draws = list;
            }
        } else {
            parallel = false;
        }
    }
    auto runPlane = [&](int32_t i) {
        const int32_t k = kPlaneOrder[i];
        if (i < diffused) {
            (samples ? plan.diffuseSamples : plan.diffuse)(o, args[i], o->errorRowB[k], o->errorRowA[k]);
        } else {
            (samples ? plan.screenSamples : plan.screen)(o, args[i]);
        }
    };
    if (parallel) {
        pool->ForEach(8, runPlane);
    } else {
        for (int32_t i = 0; i < 8; ++i) runPlane(i);
    }
    return 0;
}

}  // namespace

int32_t Ht2BandRoot1Bit(Ht2Object* object, const Ht2BandPlan& plan) {
    return BandRoot<1>(object, plan);
}

int32_t Ht2BandRoot2Bit(Ht2Object* object, const Ht2BandPlan& plan) {
    return BandRoot<2>(object, plan);
}

int32_t Ht2Band1Bit1x1(Ht2Object* object) {
    return BandRoot<1>(object, kCore1x1OneBit);
}

int32_t Ht2Band2Bit1x1(Ht2Object* object) {
    return BandRoot<2>(object, kCore1x1);
}

int32_t Ht2Band1Bit2x1(Ht2Object* object) {
    return BandRoot<1>(object, kCore2x1OneBit);
}

int32_t Ht2Band2Bit2x1(Ht2Object* object) {
    return BandRoot<2>(object, kCore2x1);
}

int32_t Ht2Band2Bit4x1(Ht2Object* object) {
    return BandRoot<2>(object, kCore4x1);
}

}  // namespace kernels2
