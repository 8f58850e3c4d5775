// The band kernels of the method-1 groups at every resolution ratio: set up the band, fill the
// column at the first dot position when the band starts inside an output byte, convert the input
// once for all planes, then halftone the planes, each over the whole band. Every plane writes only
// its own output lines and error rows, so with a worker pool the planes run in parallel, in the
// same run of the pool as the input's pieces and, when the band call names the next band, as the
// next band's input, which that band then finds converted.

#include <atomic>
#include <cstdint>

#include "engine/ht_workers.h"
#include "grid.h"
#include "input_stage.h"
#include "kernels1/ht1_blocks.h"
#include "kernels1/ht1_groups.h"

namespace kernels1 {

namespace {

using GroupPlan = Ht1BandPlan;

bool IsInkInput(int32_t layout) {
    return layout == 4 || layout == 6 || layout == 8 || layout == 9;
}

int32_t PrepareInkInput(Ht1State* s) {
    Ht1InputBand band{};
    band.lineA = s->inputLines[0];
    band.lineB = s->inputLines[1];
    band.startPixel = s->startX;
    band.pixelCount = s->bandWidth;
    band.lineCount = s->lineCount;
    band.inputKind = s->inputLayout;
    band.replicationMode = s->stepCycleMode;
    band.historyMask = reinterpret_cast<uint8_t*>(s->prepBuffers[0]);
    for (int32_t i = 0; i < 8; ++i) band.channels[i] = s->prepBuffers[1 + i];
    return Ht1PrepareInput(band);
}

template <int32_t kBits>
int32_t BandRoot(Ht1State* s, const GroupPlan& plan) {
    // Input converted ahead is for this band or no other.
    const Ht1InputAhead ahead = s->inputAhead;
    s->inputAhead.ready = false;
    const bool fourInks = plan.inks->count == 4;
    const int32_t* positions = kBits == 1 ? kHtPositions1Bit : kHtPositions2Bit;
    uint32_t small[34] = {};
    uint32_t medium[34] = {};
    uint32_t large[34] = {};
    if constexpr (kBits == 1) {
        HtBitMasks1(positions, small);
    } else {
        HtBitMasks2(positions, small, medium, large);
    }
    const int32_t noise = static_cast<int32_t>((Ht1Random24(s) >> 24) & 0xFE);

    const int32_t lineKind = HtLineZone(s->vZoneBounds, s->lineNumber);
    if (lineKind < 0) return kHt1BadBand;
    if (lineKind == 2) {
        if constexpr (kBits == 1) {
            Ht1BlendTables1Bit4(s->vZoneBounds, s->lineNumber, s->vBlendBounds, s->dotTables);
        } else {
            Ht1BlendTables2Bit4(s->vZoneBounds, s->lineNumber, s->vBlendBounds, s->dotTables);
        }
    }

    const int32_t* header = s->matrixHeader;
    int32_t offsets[8];
    Ht1SetMatrixOffsets(offsets, header[0], header[1], header + 5, s->startX, s->lineNumber);
    uint8_t* planes[16];
    Ht1SetChannelOffsets(planes, s->outputLines, s->planeBytes, s->lineCount, s->inkCount);
    const int32_t matrixMask = header[0] * header[1] - 1;
    const uint8_t* lines[4];
    Ht1InitLinePointers(lines, s->inputLines, s->lineCount);
    const Ht1InputStart start =
        Ht1StartOfInput(s->inputLines, s->lineCount, s->startX, s->bitOffset, s->stepCycleMode, kBits);

    Ht1SetupZones(s);
    Ht1Zone zones[5];
    if (const int32_t status = Ht1ClipZones(s, zones, s->startX)) return status;
    if (fourInks) {
        Ht1ClearErrorRows4(s);
    } else {
        Ht1ClearErrorRows8(s);
    }

    // A band that starts inside an output byte: the byte's leading dots come from the output
    // line; an odd offset first fills the band's first column by the matrix rule in every plane.
    uint32_t words[16] = {};
    const int32_t b = s->bitOffset;
    int32_t c = 0;
    if (b != 0) {
        if (b & 1) {
            const Ht1PixelReader in{lines};
            Ht1Pixel pixels[4];
            if (kBits == 2 && s->stepCycleMode == -1) {
                pixels[0] = pixels[1] = in.Darker(0, 0);
                pixels[2] = pixels[3] = in.Darker(1, 0);
            } else {
                pixels[0] = pixels[1] = in.Peek(0, 0);
                pixels[2] = pixels[3] = in.Peek(1, 0);
            }
            Ht1DoubledLevels doubled;
            if (fourInks) {
                Ht1GridLookup4(noise, s->gridLevelMap, pixels, s->grids, doubled);
            } else {
                Ht1GridLookup8(noise, s->gridLevelMap, pixels, s->grids, doubled);
            }
            Ht1WrapMatrixOffsets(offsets, matrixMask);
            Ht1LevelGroups groups{};
            const int32_t column = b == 1 ? s->startX : s->startX + 1;
            // The zone tables look up every slot; the threshold takes the group's planes.
            if constexpr (kBits == 1) {
                Ht1ZoneTables1Bit8(column, zones, s->hZones, lineKind, doubled, s->dotTables, groups);
                if (fourInks) {
                    Ht1Threshold1Bit4(words, groups, offsets, s->matrix, small[b - 1], small[b]);
                } else {
                    Ht1Threshold1Bit8(words, groups, offsets, s->matrix, small[b - 1], small[b]);
                }
            } else {
                Ht1ZoneTables2Bit8(column, zones, s->hZones, lineKind, doubled, s->dotTables, groups);
                if (fourInks) {
                    Ht1Threshold2Bit4(words, groups, large + b - 1, medium + b - 1, small + b - 1, offsets,
                                      s->matrix);
                } else {
                    Ht2Threshold2Bit(words, groups, large + b - 1, medium + b - 1, small + b - 1, offsets,
                                     s->matrix);
                }
            }
            c = b + 1;
        } else {
            c = b;
        }
        if (fourInks) {
            if constexpr (kBits == 1) {
                Ht1MergeLineBits4(words, planes, b, positions, s->lineCount);
            } else {
                Ht1MergeLineBits2Bit4(words, planes, b, positions, s->lineCount);
            }
        } else if constexpr (kBits == 1) {
            Ht1MergeLineBits8(words, planes, b, positions, s->lineCount);
        } else {
            Ht1MergeLineBits2Bit8(words, planes, b, positions, s->lineCount);
        }
    }
    if (const int32_t status = Ht1ClipZones(s, zones, start.x)) return status;
    HtWorkerPool* pool = s->workers;
    const bool converted =
        pool && pool->workers() > 1 && !IsInkInput(s->inputLayout) && Ht1TakeInputAhead(s, ahead, start);

    auto planeArgs = [&](int32_t p) {
        Ht1PlaneArgs args{};
        args.lineKind = lineKind;
        args.bandZones = zones;
        args.tables = &s->dotTables[kHt1PlaneSlot[p]];
        args.matrixOffset = offsets[p];
        args.stepWords = s->prepBuffers[1 + p];
        args.stepFlags = s->prepBuffers[0];
        args.lines[0] = planes[2 * p];
        args.lines[1] = planes[2 * p + 1];
        args.words[0] = words[2 * p];
        args.words[1] = words[2 * p + 1];
        args.dotIndex = c;
        return args;
    };
    const int32_t planeCount = plan.inks->count;
    Ht1PlaneArgs args[8];
    bool diffuses[8] = {};
    int32_t drawRank[8] = {};  // a diffused plane's place among the diffused planes
    int32_t diffused = 0;
    for (int32_t i = 0; i < planeCount; ++i) {
        args[i] = planeArgs(plan.order[i]);
        if (s->halftoneMode != 1 || !plan.diffuse) continue;
        diffuses[i] =
            plan.bySlotFlags ? s->inkAltFlags[kHt1PlaneSlot[plan.order[i]]] == 1 : i < plan.diffused;
        if (diffuses[i]) drawRank[i] = diffused++;
    }

    // On the pool the diffused planes draw their random words into room of their own, one plane
    // after the other in the planes' order, so that every plane and the generator end exactly where
    // one plane after the other would leave them; each plane then runs on its own words.
    bool parallel = pool && pool->workers() > 1;
    uint32_t* drawRoom[8] = {};
    const bool onePerCall = plan.noise == Ht1Noise::kWordPerCall;
    if (parallel && diffused > 0) {
        // Words of a diffused plane: one when the routine draws once a call, else the words its
        // steps take.
        const int32_t stride = onePerCall ? 1 : Ht1DrawWordsPerPlane(s->lineWidth);
        if (s->drawWords && s->drawWordCount >= diffused * stride) {
            for (int32_t i = 0; i < planeCount; ++i) {
                if (diffuses[i]) args[i].draws = drawRoom[i] = s->drawWords + drawRank[i] * stride;
            }
        } else {
            parallel = false;
        }
    }
    std::atomic<int32_t> drawn{0};
    auto runPlane = [&](int32_t i) {
        if (diffuses[i]) {
            if (parallel) {
                // The count before the wait: only the drawing follows the plane before.
                const int32_t draws = onePerCall ? 0 : Ht1CountPlaneDraws(s, args[i], kBits);
                Ht1WaitFor(drawn, drawRank[i]);
                if (onePerCall) {
                    *drawRoom[i] = Ht1Random(s);
                } else {
                    Ht1DrawWords(s, draws, plan.drawAtEntry, drawRoom[i]);
                }
                drawn.store(drawRank[i] + 1, std::memory_order_release);
                drawn.notify_all();
            }
            plan.diffuse(s, args[i], plan.order[i]);
        } else if constexpr (kBits == 1) {
            Ht1ScreenPlane1Bit(s, args[i]);
        } else {
            Ht1ScreenPlane2Bit(s, args[i]);
        }
    };

    if (IsInkInput(s->inputLayout)) {
        if (const int32_t status = PrepareInkInput(s)) return status;
    } else if (parallel) {
        // The planes follow the input in the same run of the pool.
        // The planes follow the input in the same run of the pool, and the next band's input goes
        // beside them.
        const Ht1PlaneTasks tasks{planeCount,
                                  plan.order,
                                  [](void* context, int32_t i) { (*static_cast<decltype(runPlane)*>(context))(i); },
                                  &runPlane,
                                  &drawn,
                                  diffused};
        return Ht1ConvertInputThenPlanes(s, kBits, planeCount, start, converted, tasks);
    } else {
        const Ht1InputStart& a = start;
        const uint8_t* at[4] = {a.lines[0], a.lines[1], a.lines[2], a.lines[3]};
        const int32_t status = kBits == 1 ? (fourInks ? Ht1ConvertInput4(s, a.phase, a.x, at)
                                                      : Ht1ConvertInput8(s, a.phase, a.x, at))
                                          : (fourInks ? Ht1ConvertInput2Bit4(s, a.phase, a.x, at)
                                                      : Ht1ConvertInput2Bit8(s, a.phase, a.x, at));
        if (status != 0) return status;
    }
    if (parallel) {
        pool->ForEach(planeCount, runPlane);
    } else {
        for (int32_t i = 0; i < planeCount; ++i) runPlane(i);
    }
    return 0;
}

void DiffuseEqual2BitInk4(Ht1State* s, const Ht1PlaneArgs& plane, int32_t p) {
    Ht1DiffusePlane2Bit(s, plane, s->errorRowB[p], s->errorRowA[p]);
}

void DiffuseEqual2Bit(Ht1State* s, const Ht1PlaneArgs& plane, int32_t p) {
    Ht1DiffusePlane2Bit8(s, plane, s->errorRowB[p], s->errorRowA[p]);
}

void DiffuseWide1Bit(Ht1State* s, const Ht1PlaneArgs& plane, int32_t p) {
    Ht1Diffuse1Bit2x1(s, plane, s->errorRowA[p]);
}

void DiffuseWide2Bit(Ht1State* s, const Ht1PlaneArgs& plane, int32_t p) {
    Ht1Diffuse2Bit2x1(s, plane, s->errorRowB[p], s->errorRowA[p]);
}

void DiffuseWide2BitInk4(Ht1State* s, const Ht1PlaneArgs& plane, int32_t p) {
    Ht1Diffuse2Bit2x1Ink4(s, plane, s->errorRowB[p], s->errorRowA[p]);
}

void DiffuseTall2Bit(Ht1State* s, const Ht1PlaneArgs& plane, int32_t p) {
    Ht1Diffuse2Bit1x2(s, plane, s->errorRowB[p], s->errorRowA[p]);
}

void DiffuseWidest2Bit(Ht1State* s, const Ht1PlaneArgs& plane, int32_t p) {
    Ht1Diffuse2Bit4x1(s, plane, s->errorRowB[p], s->errorRowA[p]);
}

}  // namespace

int32_t Ht1RunBand(Ht1State* state, int32_t bits, const Ht1BandPlan& plan) {
    return bits == 1 ? BandRoot<1>(state, plan) : BandRoot<2>(state, plan);
}

int32_t Ht1Band1Bit1x1Ink4(Ht1State* state) {
    return BandRoot<1>(state, {&kHt1FourInks, nullptr, false, 0, {0, 1, 3, 2}});
}

int32_t Ht1Band2Bit1x1Ink4(Ht1State* state) {
    return BandRoot<2>(state, {&kHt1FourInks, DiffuseEqual2BitInk4, true, 2, {0, 1, 3, 2}});
}

int32_t Ht1Band1Bit1x1Ink8(Ht1State* state) {
    return BandRoot<1>(state, {&kHt1EightInks, nullptr, false, 0, {4, 5, 6, 0, 1, 3, 7, 2}});
}

int32_t Ht1Band2Bit1x1Ink8(Ht1State* state) {
    return BandRoot<2>(state, {&kHt1EightInks, DiffuseEqual2Bit, false, 3, {4, 5, 6, 0, 1, 2, 3, 7}});
}

int32_t Ht1Band1Bit2x1Ink8(Ht1State* state) {
    return BandRoot<1>(state, {&kHt1EightInks, DiffuseWide1Bit, false, 3, {4, 5, 6, 0, 1, 3, 7, 2}});
}

int32_t Ht1Band2Bit2x1Ink8(Ht1State* state) {
    return BandRoot<2>(state, {&kHt1EightInks, DiffuseWide2Bit, false, 3, {4, 5, 6, 0, 1, 2, 3, 7}});
}

int32_t Ht1Band2Bit1x2Ink4(Ht1State* state) {
    return BandRoot<2>(state, {&kHt1FourInks, DiffuseTall2Bit, true, 2, {0, 1, 3, 2}});
}

int32_t Ht1Band2Bit1x2Ink8(Ht1State* state) {
    return BandRoot<2>(state, {&kHt1EightInks, DiffuseTall2Bit, true, 3, {4, 5, 6, 0, 1, 2, 3, 7}});
}

int32_t Ht1Band1Bit2x1Ink4(Ht1State* state) {
    return BandRoot<1>(state, {&kHt1FourInks, DiffuseWide1Bit, false, 2, {0, 1, 3, 2}});
}

int32_t Ht1Band2Bit2x1Ink4(Ht1State* state) {
    return BandRoot<2>(state, {&kHt1FourInks, DiffuseWide2BitInk4, true, 2, {0, 1, 3, 2}});
}

int32_t Ht1Band2Bit4x1Ink4(Ht1State* state) {
    return BandRoot<2>(state, {&kHt1FourInks, DiffuseWidest2Bit, false, 2, {0, 1, 3, 2}});
}

int32_t Ht1Band2Bit4x1Ink8(Ht1State* state) {
    return BandRoot<2>(state, {&kHt1EightInks, DiffuseWidest2Bit, false, 3, {4, 5, 6, 0, 1, 2, 3, 7}});
}

}  // namespace kernels1
