/*
 * Describes each method-2 band as a constant plan of plane kernels, noise source and error-row
 * upkeep, and runs it through the shared one-bit or two-bit band procedure. Plan fills in what the
 * bands have in common, so a driver differs only in bit depth and diffusion kernels.
 */
#include "familyC/ht2_drivers_c.h"

#include <cstring>

#include "familyC/ht2_kernels_c.h"
#include "kernels2/ht2_kernels.h"

namespace familyC {

namespace {

using kernels2::Ht2BandPlan;

// 16-bit pairs are gathered from column 0: no bit offset has a meaning for them.
constexpr int32_t kAnyBitOffset = 7;

// The word comes from the object's noise generator, and the returned count must match the one
// given in the plan.
int32_t DrawWord(Ht2Object* object, const Ht2PlaneArgs&, uint32_t* out) {
    out[0] = RandomNext(&object->noise);
    return kHt2WordsPerCallC;
}

constexpr Ht2BandPlan Plan(int32_t bits, kernels2::Ht2DiffuseKernel diffuse,
                           kernels2::Ht2DiffuseKernel diffuseWide) {
    return {bits == 1 ? Ht2MatrixPlane1Bit : Ht2MatrixPlane2Bit,
            bits == 1 ? Ht2MatrixPlaneWide1Bit : Ht2MatrixPlaneWide2Bit,
            diffuse,
            diffuseWide,
            DrawWord,
            kHt2WordsPerCallC,
            Ht2ClearErrorLines,
            kAnyBitOffset};
}

// The one-bit diffusion runs on the small-dot rows.
constexpr Ht2BandPlan kOneBit1x1 = Plan(1, nullptr, nullptr);
// The plan's kernel type carries a medium and a small row. The one-bit kernels take one, so the
// lambdas drop the medium row and pass on the second.
constexpr Ht2BandPlan kOneBit2x1 = Plan(
    1, [](Ht2Object* o, const Ht2PlaneArgs& a, int32_t*, int32_t* row) { Ht2DiffusePlane1Bit(o, a, row); },
    [](Ht2Object* o, const Ht2PlaneArgs& a, int32_t*, int32_t* row) { Ht2DiffusePlaneWide1Bit(o, a, row); });
constexpr Ht2BandPlan kTwoBit1x1 = Plan(2, Ht2DiffusePlane2Bit, Ht2DiffusePlaneWide2Bit);
constexpr Ht2BandPlan kTwoBit2x1 = Plan(2, Ht2DiffusePlane2Bit2x1, Ht2DiffusePlaneWide2Bit2x1);
constexpr Ht2BandPlan kTwoBit4x1 = Plan(2, Ht2DiffusePlane2Bit4x1, Ht2DiffusePlaneWide2Bit4x1);

}  // namespace

int32_t Ht2Band1Bit1x1(Ht2Object* object) {
    return kernels2::Ht2BandRoot1Bit(object, kOneBit1x1);
}

int32_t Ht2Band1Bit2x1(Ht2Object* object) {
    return kernels2::Ht2BandRoot1Bit(object, kOneBit2x1);
}

int32_t Ht2Band2Bit1x1(Ht2Object* object) {
    return kernels2::Ht2BandRoot2Bit(object, kTwoBit1x1);
}

int32_t Ht2Band2Bit2x1(Ht2Object* object) {
    return kernels2::Ht2BandRoot2Bit(object, kTwoBit2x1);
}

int32_t Ht2Band2Bit4x1(Ht2Object* object) {
    return kernels2::Ht2BandRoot2Bit(object, kTwoBit4x1);
}

void Ht2ClearErrorLines(Ht2Object* object) {
    const int64_t previous = object->previousLineNumber;
    const int32_t line = object->lineNumber;
    // This runs before the line tests, so it happens for every band, whatever the gap.
    kernels2::HtClearOutsideTheLine(object->errorRowA, object->errorRowB, kHt2Channels, object->lineWidth);
    if (previous + 2 < line) {
        memset(object->lineBufferBlock, 0, static_cast<size_t>(object->lineBufferBytes));
        return;
    }
    const int32_t end = object->endX;
    if (previous + 1 != line || (line & 15) != 15 || end == 0 || end >= object->lineWidth) return;
    const size_t bytes = sizeof(int32_t) * static_cast<size_t>(object->lineWidth - end);
    for (int32_t k = 0; k < kHt2Channels; ++k) {
        memset(object->errorRowA[k] + end, 0, bytes);
        memset(object->errorRowB[k] + end, 0, bytes);
    }
}

}  // namespace familyC
