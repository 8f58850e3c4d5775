// The two resource steps of method 1. Step 0 builds the state: band layout, 64-level colour grids,
// error lines and dot-history buffers, level map and diffusion curve, and names the threshold
// matrix. Step 1 reads the matrix and builds the per-ink dot tables.

#include <algorithm>
#include <cstring>

#include "engine/ht1_method.h"
#include "engine/ht2_object.h"
#include "engine/le_fields.h"
#include "engine/status.h"

namespace {

// Builds the working state of an object over successive Ht1SetResource calls, with resourceStep
// choosing the step and nextResource naming what to offer next. The first call works from the
// parameters and colour tables and reads nothing from the block; the second relies on that state
// and reads the matrix. Memory is recorded in object->buffers, while the state holds pointers into
// it. Order matters within step 0: the line width comes before the line buffers, and grids are
// resampled as bytes before being packed into words. The ratio curves of methods 1 and 2 draw on
// the same breakpoint lists.
int32_t CheckParam(const HalftoneParam& param) {
    const bool modeOk = param.mode == 1 || param.mode == 3;
    const bool bitsOk = param.outputBits == 1 || param.outputBits == 2;
    return modeOk && bitsOk ? kHtOk : kHtBadArgument;
}

void CopyBandLayout(Ht1State* state, const HalftoneParam& param) {
    state->inputLayout = param.inputKind;
    state->lineWidth = param.lineCapacity;
    state->outputLineCount = param.paramWord52;
    state->bitsPerDot = param.outputBits;
    state->stepCycleMode = param.replicationMode;
    state->verticalConversion = param.secondOutput;
    state->halftoneMode = param.mode;
}

// The grid buffer holds one grid per colour table, each with room for the resampled bytes and for
// the native words they become.
int32_t AllocGrids(Ht1Object* object) {
    // Two 32-bit words are the most a node becomes, hence at least 8 bytes: a four-channel table
    // still reserves 8 per node, a nine-channel one 9.
    const int32_t nodeBytes = std::max<int32_t>(8, object->tables[0].channelCount);
    object->gridStride = kHt1GridNodes * nodeBytes + 4;
    return HtAllocBuffer(&object->buffers[kHt1BufGrids], object->tableCount * object->gridStride, 1);
}

int32_t SetupStep0(Ht1Object* object, int32_t* nextResource) {
    // The state comes first because the later steps write into it. When one of them fails, what
    // was allocated stays in the buffer records, where Ht1Delete releases it.
    if (int32_t status = HtAllocBuffer(&object->buffers[kHt1BufState], sizeof(Ht1State), 1)) return status;
    Ht1State* state = static_cast<Ht1State*>(object->buffers[kHt1BufState].address);
    object->state = state;
    // Puts the line width into the state before Ht1AllocLineBuffers sizes the rows from it.
    CopyBandLayout(state, object->param);
    const Ht1Family& family = Ht1FamilyOf(*object);
    // Row 1 of the family's flags serves subMode 1 and row 0 the other values; outside mode 1
    // nothing is copied.
    if (family.inkAltFlags && object->param.mode == 1) {
        const int32_t* row = family.inkAltFlags[object->param.subMode == 1 ? 1 : 0];
        std::copy(row, row + 8, state->inkAltFlags);
    }
    if (int32_t status = AllocGrids(object)) return status;
    if (int32_t status = Ht1AllocLineBuffers(object)) return status;

    const Ht1RatioMode ratio = HtResolutionRatio(object->param.hRes, object->param.vRes);
    if (ratio == kRatioOther) return kHtBadData;
    state->ratioMode = ratio;
    const int32_t inks = Ht1InkCountFromSet(object->param.inkSetType);
    if (inks < 0) return kHtBadData;
    state->inkCount = inks;
    state->gridNodeBytes = object->tables[0].channelCount;

    // Runs once per table: it rewrites the table's sizes and breakpoints to the 64 levels, so a
    // repeat would misread the old grid.
    for (int32_t t = 0; t < object->tableCount; ++t) {
        if (int32_t status = Ht1ResampleColourTable(object, t)) return status;
    }
    // Done after the resampling so that the second copy carries the 64-level description too.
    // tableCount stays 1, which keeps the loop below from unpacking the same grid twice.
    if (object->tableCount == 1) object->tables[1] = object->tables[0];

    auto* grids = static_cast<uint8_t*>(object->buffers[kHt1BufGrids].address);
    // Packing happens in place and replaces the resampled bytes, so from here on the grids are
    // read as native words.
    for (int32_t t = 0; t < object->tableCount; ++t) {
        Ht1UnpackGrid(grids + static_cast<size_t>(t) * object->gridStride, object->tables[t].channelCount,
                      inks);
    }
    state->grids[0] = reinterpret_cast<const uint32_t*>(grids);
    // With a single table both entries point at the same grid, so a reader can index either
    // without a test.
    state->grids[1] = object->tableCount == 2 ? reinterpret_cast<const uint32_t*>(grids + object->gridStride)
                                              : state->grids[0];

    Ht1MakeLevelMap(state->gridLevelMap, kHt1GridLevels);
    Ht1MakeRatioCurve(state->diffusionThresholds, ratio, state->bitsPerDot);
    // Without a matrix number the same resource is offered again and read as the matrix, unless the
    // family refuses such a ratio.
    const int32_t matrix = Ht1MatrixResourceId(object->tables[0], ratio);
    if (matrix == kNoResource && object->family && object->family->refuseRatioWithoutMatrix) return kHtBadData;
    // When there is no number, nextResource keeps the value the caller passed in.
    if (matrix != kNoResource) *nextResource = matrix;
    return kHtOk;
}

int32_t SetupStep1(Ht1Object* object, const uint8_t* block, size_t length, int32_t* nextResource) {
    Ht1State* state = object->state;
    if (!state) return kHtBadArgument;  // step 0 failed
    // Uses the ink count found in step 0 to choose the start list.
    if (int32_t status = Ht1LoadMatrix(state, &object->buffers[kHt1BufMatrix], block, length)) return status;
    if (int32_t status = Ht1BuildDotTables(state, object->tables[0].levelTable, object->param.inkSetType,
                                           object->param.outputBits)) {
        return status;
    }
    Ht1ResetZones(state);
    *nextResource = kNoResource;
    // An extra resource is accepted for two-bit output alone and is named by the first table;
    // otherwise kNoResource ends the sequence.
    if (object->param.extraResource != 0) {
        if (object->param.outputBits != 2) return kHtBadData;
        *nextResource = object->tables[0].bKvdId;
    }
    return kHtOk;
}

// Ratio-curve breakpoints: input level and value.
struct CurvePoints {
    // Parallel arrays of count entries. A null levels pointer means that no list was chosen.
    const uint8_t* levels;
    const int32_t* values;
    int32_t count;
};

// Every level list here rises from 0 to 255, so the breakpoints span the whole 8-bit range.
// Neighbouring levels make a jump: 12 has 254 and 13 has 170, with no level between them to soften
// the drop.
constexpr uint8_t kEqualLevels[] = {0,  1,   3,   6,   12,  13,  24,  35,  52,
                                    53, 102, 125, 144, 160, 170, 190, 210, 255};
constexpr int32_t kEqualValues[] = {89,  89,  148, 170, 254, 170, 238, 260, 260,
                                    280, 330, 390, 410, 460, 510, 560, 550, 642};
constexpr uint8_t kVDoubleLevels[] = {0,  5,  6,  10, 11,  16,  17,  24,  25,  29,  35, 45,
                                      50, 55, 70, 85, 102, 125, 145, 160, 180, 200, 255};
constexpr int32_t kVDoubleValues[] = {120, 195, 255, 292, 169, 201, 213, 237, 241, 250, 269, 295,
                                      293, 286, 297, 324, 342, 390, 415, 463, 547, 550, 650};
constexpr uint8_t kHDouble1Levels[] = {0, 1, 2, 5, 8, 9, 14, 23, 40, 41, 48, 49, 102, 180, 255};
constexpr int32_t kHDouble1Values[] = {70,  80,  100, 183, 242, 150, 170, 190,
                                       220, 280, 280, 290, 340, 550, 640};
// Unlike the one-bit list, this one has no breakpoint at level 9. There the value falls from 242
// at 8 to 150 at 9; here the next point after 8 is 170 at level 14.
constexpr uint8_t kHDouble2Levels[] = {0, 1, 2, 5, 8, 14, 23, 40, 41, 48, 49, 102, 180, 255};
constexpr int32_t kHDouble2Values[] = {70, 80, 100, 183, 242, 170, 190, 220, 280, 280, 290, 340, 550, 640};
constexpr uint8_t kHQuadLevels[] = {0,  5,  8,   9,   16,  17,  24,  28,  29,  38,  48,  49, 55,
                                    70, 85, 100, 120, 135, 150, 165, 180, 200, 220, 230, 255};
constexpr int32_t kHQuadValues[] = {48,  127, 171, 204, 302, 208, 236, 241, 243, 271, 277, 294, 287,
                                    294, 327, 341, 382, 402, 430, 482, 546, 549, 586, 605, 645};

// Both arrays share N, so a level list and a value list of different lengths do not compile
// together.
template <size_t N>
constexpr CurvePoints Points(const uint8_t (&levels)[N], const int32_t (&values)[N]) {
    return {levels, values, static_cast<int32_t>(N)};
}

}  // namespace

// Returns -1 for a set type without a known count, which step 0 turns into kHtBadData. Type 5 has
// a count here although Ht1New refuses it.
int32_t Ht1InkCountFromSet(int32_t inkSetType) {
    switch (inkSetType) {
        case 1:
        case 5:
            return 4;
        case 3:
            return 6;
        case 4:
        case 6:
        case 7:
            return 7;
        case 9:
            return 8;
        default:
            return -1;
    }
}

// A number given by the table wins over the ratio. Otherwise equal resolutions give 701, for
// example, while a ratio without a case, such as kRatioHTriple, gives kNoResource.
int32_t Ht1MatrixResourceId(const CmTable& table, Ht1RatioMode ratio) {
    if (table.yoskDither != -1) return table.yoskDither;
    switch (ratio) {
        case kRatioEqual:
            return 701;
        case kRatioVDouble:
            return 704;
        case kRatioHDouble:
            return 702;
        case kRatioHQuad:
            return 703;
        default:
            return kNoResource;
    }
}

// The bit depth matters for the double and triple horizontal ratios alone, which share their
// lists. A combination without a list gives 256 zeros, so out is always fully written.
void Ht1MakeRatioCurve(int32_t out[256], Ht1RatioMode ratio, int32_t bits) {
    CurvePoints points{};
    if (ratio == kRatioEqual) {
        points = Points(kEqualLevels, kEqualValues);
    } else if (ratio == kRatioVDouble) {
        points = Points(kVDoubleLevels, kVDoubleValues);
    } else if ((ratio == kRatioHDouble || ratio == kRatioHTriple) && bits == 1) {
        points = Points(kHDouble1Levels, kHDouble1Values);
    } else if ((ratio == kRatioHDouble || ratio == kRatioHTriple) && bits == 2) {
        points = Points(kHDouble2Levels, kHDouble2Values);
    } else if (ratio == kRatioHQuad) {
        points = Points(kHQuadLevels, kHQuadValues);
    }
    if (!points.levels) {
        std::fill(out, out + 256, 0);
        return;
    }
    HtInterpolateBreakpoints(points.levels, points.values, points.count, 2, out);
}

// The same lists under the method-2 numbering; a code without a list leaves the output alone.
void Ht2MakeRatioCurve(Ht2RatioCode ratio, int32_t bits, int32_t out[256]) {
    CurvePoints points{};
    if (ratio == kHt2RatioEqual) {
        points = Points(kEqualLevels, kEqualValues);
    } else if (ratio == kHt2RatioHDouble && bits == 1) {
        points = Points(kHDouble1Levels, kHDouble1Values);
    } else if (ratio == kHt2RatioHDouble && bits == 2) {
        points = Points(kHDouble2Levels, kHDouble2Values);
    } else if (ratio == kHt2RatioHQuad) {
        points = Points(kHQuadLevels, kHQuadValues);
    } else if (ratio == kHt2RatioVDouble) {
        points = Points(kVDoubleLevels, kVDoubleValues);
    } else {
        return;
    }
    HtInterpolateBreakpoints(points.levels, points.values, points.count, 2, out);
}

// Rewrites the buffer from nodeBytes bytes per node to one native word for four inks or two words
// for more. The buffer must be aligned for 32-bit access and have room for the larger of the two
// forms.
void Ht1UnpackGrid(uint8_t* grid, int32_t nodeBytes, int32_t inkCount) {
    const int32_t words = inkCount == 4 ? 1 : 2;
    auto* out = reinterpret_cast<uint32_t*>(grid);
    // Channels the node does not have read as 0.
    auto convert = [&](int32_t node) {
        // A node's bytes are copied out before its words are stored, since the two ranges may
        // overlap.
        uint32_t c[8] = {};
        const uint8_t* in = grid + static_cast<size_t>(node) * nodeBytes;
        for (int32_t k = 0; k < std::min(nodeBytes, 8); ++k) c[k] = in[k];
        // Channel 0 goes into the top byte: bytes 0x10, 0x20, 0x30, 0x40 become 0x10203040
        // whatever the machine's byte order.
        const uint32_t w0 = c[0] << 24 | c[1] << 16 | c[2] << 8 | c[3];
        if (words == 1) {
            out[node] = w0;
            return;
        }
        // Channel 5 sits above channel 4 in the second word. With six inks the low half stays 0
        // even when the node has further channels.
        const uint32_t w1 =
            inkCount == 6 ? (c[5] << 24 | c[4] << 16) : (c[5] << 24 | c[4] << 16 | c[6] << 8 | c[7]);
        out[2 * node] = w0;
        out[2 * node + 1] = w1;
    };
    // Nodes that grow are converted from the last one down, so no unread node is overwritten.
    if (nodeBytes < 4 * words) {
        for (int32_t node = kHt1GridNodes - 1; node >= 0; --node) convert(node);
    } else {
        for (int32_t node = 0; node < kHt1GridNodes; ++node) convert(node);
    }
}

namespace {

// The history mask: one bit per pixel, and room for the step-flag word the input stage writes past
// the band's last whole byte.
int64_t MaskBytes(int32_t lineWidth) {
    // A width of 64 needs 8 whole bytes plus one, and 9 rounds up to 12.
    return HtRoundUp4(static_cast<uint32_t>(std::max(lineWidth, 0) / 8 + 1));
}

// Two bytes per pixel, rounded so that the following channel starts on a 4-byte boundary: width
// 101 takes 204 bytes, not 202.
int64_t ChannelBytes(int32_t lineWidth) {
    return HtRoundUp4(static_cast<uint32_t>(2 * std::max(lineWidth, 0)));
}

}  // namespace

// The size of one step set, used both for the object's history buffer and for the spare set from
// the workers. A width of 100 gives 16 + 8 * 200 = 1616 bytes.
int64_t Ht1StepBufferBytes(int32_t lineWidth) {
    return MaskBytes(lineWidth) + 8 * ChannelBytes(lineWidth);
}

// Entry 0 is the mask and entries 1 to 8 are the channels. The layout must agree with
// Ht1StepBufferBytes, and bytes must have been sized for the same line width.
void Ht1PointStepBuffers(uint8_t* bytes, int32_t lineWidth, uint32_t* buffers[9]) {
    buffers[0] = reinterpret_cast<uint32_t*>(bytes);
    for (int32_t k = 0; k < 8; ++k) {
        buffers[1 + k] =
            reinterpret_cast<uint32_t*>(bytes + MaskBytes(lineWidth) + k * ChannelBytes(lineWidth));
    }
}

int32_t Ht1AllocLineBuffers(Ht1Object* object) {
    Ht1State* state = object->state;
    const int64_t width = std::max(state->lineWidth, 0);
    // Every row has 30 spare entries in front and at least 30 behind. A width of 100 gives 160
    // entries, so valid indexes from a row pointer run from -30 to 129.
    const int64_t rowEntries = HtRoundUp4(static_cast<uint32_t>(width + 60));
    const int64_t errorBytes = 16 * rowEntries * 4;
    const int64_t historyBytes = Ht1StepBufferBytes(state->lineWidth);
    // The sizes are computed in 64 bits and tested here because HtAllocBuffer is given a 32-bit
    // count.
    if (errorBytes > INT32_MAX || historyBytes > INT32_MAX) return kHtAllocFailed;

    HtBuffer& errors = object->buffers[kHt1BufErrorLines];
    if (int32_t status = HtAllocBuffer(&errors, static_cast<int32_t>(errorBytes), 1)) return status;
    auto* block = static_cast<int32_t*>(errors.address);
    state->lineBufferBlock = block;
    state->lineBufferBytes = static_cast<int32_t>(errorBytes);
    // The A rows fill the first half of the block and the B rows the second: with 160 entries per
    // row, errorRowB[0] starts at 8 * 160 + 30 = 1310.
    for (int32_t k = 0; k < 8; ++k) {
        state->errorRowA[k] = block + k * rowEntries + 30;
        state->errorRowB[k] = block + (8 + k) * rowEntries + 30;
    }

    HtBuffer& history = object->buffers[kHt1BufHistory];
    if (int32_t status = HtAllocBuffer(&history, static_cast<int32_t>(historyBytes), 1)) return status;
    Ht1PointStepBuffers(static_cast<uint8_t*>(history.address), state->lineWidth, state->prepBuffers);
    // The spare set is lent again for the new width.
    state->spareBuffers[0] = nullptr;
    state->inputAhead.ready = false;
    return kHtOk;
}

void Ht1ResetZones(Ht1State* state) {
    std::memset(state->blendCounters, 0, sizeof state->blendCounters);
    // Three starts of 0 followed by three ends one below the int32_t maximum, so adding 1 to an
    // end still does not overflow. The same bounds go to the zones and to the blends.
    static const int32_t kEveryLineBody[6] = {0, 0, 0, 0x7ffffffe, 0x7ffffffe, 0x7ffffffe};
    std::memcpy(state->vZoneBounds, kEveryLineBody, sizeof kEveryLineBody);
    std::memcpy(state->vBlendBounds, kEveryLineBody, sizeof kEveryLineBody);
}

int32_t Ht1SetResource(Ht1Object* object, const uint8_t* block, size_t length, int32_t* nextResource) {
    if (!object || !nextResource) return kHtBadArgument;
    // Any other kind is accepted without doing anything: the step counter and nextResource stay as
    // they were.
    if (object->kind != kHt1KindOneBit && object->kind != kHt1KindTwoBit) return kHtOk;
    if (int32_t status = CheckParam(object->param)) return status;
    // The counter advances before the step runs, so a failed step is not repeated by the next
    // call. A parameter refused above does not advance it.
    const int32_t step = object->resourceStep++;
    if (step == 0) {
        if (int32_t status = SetupStep0(object, nextResource)) return status;
        // Seeding waits until now because it writes into the state that step 0 has just allocated.
        return Ht1SeedRandom(object);
    }
    if (step == 1) return SetupStep1(object, block, length, nextResource);
    return kHtBadData;
}
