// The method-1 band call: the band is stored in the state, checked, its input lines arranged per
// colour table, and handed to the kernel group of its bits per dot, resolution ratio and ink count.

#include "engine/ht1_method.h"
#include "engine/status.h"

namespace {

// [bits - 1][ratio 0-3][four inks, eight inks]
Ht1BandGroup gGroups[2][4][2] = {};

bool GroupIndex(int32_t bits, int32_t ratio, int32_t inks, int32_t index[3]) {
    if ((bits != 1 && bits != 2) || ratio < 0 || ratio > 3 || (inks != 4 && inks != 8)) return false;
    index[0] = bits - 1;
    index[1] = ratio;
    index[2] = inks == 8 ? 1 : 0;
    return true;
}

bool StepModeFits(const Ht1State& s) {
    if (s.stepCycleMode == -1) return s.bitsPerDot != 1;
    return Ht1AlignmentFits(s.stepCycleMode, s.startX, s.bitOffset, s.bitsPerDot);
}

bool RatioFits(const Ht1State& s) {
    if (s.bitsPerDot == 1) {
        if (s.ratioMode == kRatioEqual) return (s.inkCount == 4 || s.inkCount == 8) && s.halftoneMode == 3;
        if (s.ratioMode == kRatioHDouble) return (s.inkCount != 6 && s.inkCount != 7) || s.halftoneMode == 3;
        return false;
    }
    return s.bitsPerDot == 2 && s.ratioMode >= kRatioEqual && s.ratioMode <= kRatioHQuad;
}

// The input lines in the order the kernels read them: colour line 0, 1, then the second table's (or
// the first's again), a single line standing for both lines of a pair.
void ArrangeLines(const uint8_t* const* in, int32_t lineCount, int32_t tableCount, const uint8_t* out[4]) {
    const bool twoLines = lineCount == 2;
    out[0] = in[0];
    out[1] = twoLines ? in[1] : in[0];
    out[2] = tableCount == 1 ? out[0] : in[2];
    out[3] = tableCount == 1 ? out[1] : twoLines ? in[3] : in[2];
}

// The next band as the kernels take it, when its call would pass the band check (the checks of the
// band's own place and lines; the rest are the object's and held for this band).
Ht1NextBand NextBandOf(const Ht1State& s, const HalftoneNextInput* next, int32_t tableCount) {
    Ht1NextBand band{};
    if (!next) return band;
    const bool twoLines = next->lineCount == 2;
    const uint8_t* const* in = next->input;
    const bool fits =
        (next->lineCount == 1 || next->lineCount == 2) && next->startPixel >= 0 && next->pixelCount >= 0 &&
        static_cast<int64_t>(next->startPixel) + next->pixelCount <= s.lineWidth && next->bitOffset >= 0 &&
        next->bitOffset < 8 / s.bitsPerDot &&
        (s.stepCycleMode == -1
             ? s.bitsPerDot != 1
             : Ht1AlignmentFits(s.stepCycleMode, next->startPixel, next->bitOffset, s.bitsPerDot)) &&
        in && in[0] && (!twoLines || in[1]) && (tableCount == 1 || (in[2] && (!twoLines || in[3])));
    if (!fits) return band;
    band.named = true;
    ArrangeLines(next->input, next->lineCount, tableCount, band.lines);
    band.startX = next->startPixel;
    band.bandWidth = next->pixelCount;
    band.bitOffset = next->bitOffset;
    band.lineCount = next->lineCount;
    return band;
}

}  // namespace

bool Ht1AlignmentFits(int32_t code, int32_t startColumn, int32_t firstDot, int32_t bitsPerDot) {
    switch (code) {
        case 0:
            return true;
        case 1:
            return startColumn % 2 == 0 && firstDot % 2 == 0;
        case 3:
            return startColumn % 4 == 0 && (firstDot == 0 || (bitsPerDot == 1 && firstDot == 4));
        case 7:
            return startColumn % 8 == 0 && firstDot == 0;
        case 15:
            return startColumn % 16 == 0 && firstDot == 0;
        default:
            return false;
    }
}

void Ht1SetBandGroup(int32_t bits, int32_t ratioMode, int32_t inkCount, Ht1BandGroup group) {
    int32_t i[3];
    if (GroupIndex(bits, ratioMode, inkCount, i)) gGroups[i[0]][i[1]][i[2]] = group;
}

Ht1BandGroup Ht1GetBandGroup(int32_t bits, int32_t ratioMode, int32_t inkCount) {
    int32_t i[3];
    return GroupIndex(bits, ratioMode, inkCount, i) ? gGroups[i[0]][i[1]][i[2]] : nullptr;
}

int32_t Ht1CheckBand(const Ht1State& s, int32_t tableCount) {
    if (s.halftoneMode != 1 && s.halftoneMode != 3) return kHtBadArgument;
    if (!StepModeFits(s)) return kHtBadArgument;
    if (s.verticalConversion != 0 && s.verticalConversion != 1) return kHtBadArgument;
    if (s.startX < 0 || s.bandWidth < 0 || static_cast<int64_t>(s.startX) + s.bandWidth > s.lineWidth) {
        return kHtBadArgument;
    }
    if (!RatioFits(s)) return kHtBadArgument;
    if (s.lineCount != 1 && s.lineCount != 2) return kHtBadArgument;
    if (s.bitOffset < 0 || s.bitOffset >= 8 / s.bitsPerDot) return kHtBadArgument;
    const bool twoLines = s.lineCount == 2;
    const uint8_t* const* in = s.inputLines;
    if (!in || !in[0] || (twoLines && !in[1])) return kHtBadArgument;
    // The second colour table's lines are read as well.
    if (tableCount == 2 && (!in[2] || (twoLines && !in[3]))) return kHtBadArgument;
    uint8_t* const* out = s.outputLines;
    if (!out || !out[0] || ((twoLines || s.verticalConversion == 1) && !out[1])) return kHtBadArgument;
    return kHtOk;
}

int32_t Ht1HalftoneBand(Ht1Object* object, const HalftoneBand& band) {
    Ht1State* s = object->state;
    if (!s) return kHtBadArgument;  // no resources taken yet
    // Input converted ahead is this call's or no one's.
    const bool inputAhead = s->inputAhead.ready;
    s->inputAhead.ready = false;
    s->outputLines = band.output;
    s->bandWidth = band.pixelCount;
    s->startX = band.startPixel;
    s->planeBytes = band.planePitch;
    s->endX = band.startPixel + band.pixelCount;
    s->previousLineNumber = s->lineNumber;
    s->inputLines = band.input;
    s->bitOffset = band.bitOffset;
    s->lineCount = band.lineCount;
    s->lineNumber = band.lineNumber;
    if (int32_t status = Ht1CheckBand(*s, object->tableCount)) return status;
    if (object->tableCount != 1 && object->tableCount != 2) return kHtBadData;

    const uint8_t* arranged[4];
    ArrangeLines(band.input, band.lineCount, object->tableCount, arranged);
    if (s->inkCount == 6 || s->inkCount == 7) {
        return Ht1FamilyOf(*object).sixSevenInksUntouched ? kHtOk : kHtBadArgument;
    }
    const Ht1BandGroup group = Ht1GetBandGroup(s->bitsPerDot, s->ratioMode, s->inkCount);
    if (!group) return kHtBadArgument;
    s->inputLines = arranged;
    s->inputAhead.ready = inputAhead;
    s->nextBand = NextBandOf(*s, band.next, object->tableCount);
    Ht1LendWorkers(object, s);
    const int32_t status = group(s);
    s->inputLines = nullptr;
    s->nextBand.named = false;
    return status;
}

int32_t Ht1Halftone(Ht1Object* object, const HalftoneBand& band) {
    if (!object) return kHtBadArgument;
    switch (object->kind) {
        case kHt1KindOneBit:
        case kHt1KindTwoBit:
            return Ht1HalftoneBand(object, band);
        case 10:
        case 11:
            return kHtOk;
        default:
            return kHtBadData;
    }
}
