// Family C's method-2 plane kernels on the shared method-2 frame: the core's layers of each ratio,
// one generator word a call stepped x 17 - 1 before the medium (or only) layer and x 9 - 1 before the
// small layer, on the same word.

#include "familyC/ht2_kernels_c.h"

#include "kernels2/ht2_plane_frame.h"
#include "kernels2/ht2_rules.h"
#include "kernels2/ht_diffusion_4x1.h"

namespace familyC {
namespace {

using kernels2::Ht2LevelSource;

constexpr Ht2LevelSource kLuminance = Ht2LevelSource::kLuminance;
constexpr Ht2LevelSource kWide = Ht2LevelSource::kWide;

// The shared helper picks the level tables and input reader for the source and hands them to the
// lambda. Its auto parameters let one body serve both the luminance and the 16-bit form, whose
// types may differ.
template <int32_t kBits>
void Screen(const Ht2Object* object, const Ht2PlaneArgs& plane, Ht2LevelSource source) {
    kernels2::Ht2WithLevels<kBits>(object, plane, source, [&](const auto& tables, const auto& input) {
        kernels2::Ht2ScreenPlaneWith<kBits>(object, plane, tables, input);
    });
}

// Layer holds the diffusion rule of a ratio, and the rest of the call is common to all ratios.
// firstRow belongs to layer 0: the medium row for two bits, the only row for one bit.
template <int32_t kBits, class Layer>
void Diffuse(Ht2Object* object, const Ht2PlaneArgs& plane, Ht2LevelSource source, int32_t* firstRow,
             int32_t* smallRow) {
    // A word drawn by the driver leaves the object's random generator untouched. The fallback
    // advances that generator, which is a different one from the noise generator the band drivers
    // use.
    const uint32_t word = plane.draws ? plane.draws[0] : Ht2Random(&object->random);
    kernels2::HtWordPerCallBits noise(word);
    kernels2::Ht2WithLevels<kBits>(object, plane, source, [&](const auto& tables, const auto& input) {
        // The lambda holds noise by reference, so the word carries on through the layers and along
        // the plane instead of restarting. Layer 0 steps with 17 and the next with 9: a word of 5
        // becomes 5 x 17 - 1 = 84, then 84 x 9 - 1 = 755.
        kernels2::Ht2DiffusePlaneWith<Layer>(
            object, plane, tables, input, firstRow, smallRow,
            [&](int32_t layer) { return noise.Next(layer == 0 ? 17u : 9u); });
    });
}

}  // namespace

void Ht2MatrixPlane1Bit(const Ht2Object* object, const Ht2PlaneArgs& plane) {
    Screen<1>(object, plane, kLuminance);
}

void Ht2MatrixPlaneWide1Bit(const Ht2Object* object, const Ht2PlaneArgs& plane) {
    Screen<1>(object, plane, kWide);
}

void Ht2MatrixPlane2Bit(const Ht2Object* object, const Ht2PlaneArgs& plane) {
    Screen<2>(object, plane, kLuminance);
}

void Ht2MatrixPlaneWide2Bit(const Ht2Object* object, const Ht2PlaneArgs& plane) {
    Screen<2>(object, plane, kWide);
}

void Ht2DiffusePlane1Bit(Ht2Object* object, const Ht2PlaneArgs& plane, int32_t* row) {
    // There is no second layer at one bit, hence the null small row.
    Diffuse<1, kernels2::Ht2Layer2x1>(object, plane, kLuminance, row, nullptr);
}

void Ht2DiffusePlaneWide1Bit(Ht2Object* object, const Ht2PlaneArgs& plane, int32_t* row) {
    Diffuse<1, kernels2::Ht2Layer2x1>(object, plane, kWide, row, nullptr);
}

void Ht2DiffusePlane2Bit(Ht2Object* object, const Ht2PlaneArgs& plane, int32_t* mediumRow,
                         int32_t* smallRow) {
    // The luminance and wide forms must name the same layer, or the two kinds of input would be
    // diffused by different rules.
    Diffuse<2, kernels2::Ht2Layer>(object, plane, kLuminance, mediumRow, smallRow);
}

void Ht2DiffusePlaneWide2Bit(Ht2Object* object, const Ht2PlaneArgs& plane, int32_t* mediumRow,
                             int32_t* smallRow) {
    Diffuse<2, kernels2::Ht2Layer>(object, plane, kWide, mediumRow, smallRow);
}

void Ht2DiffusePlane2Bit2x1(Ht2Object* object, const Ht2PlaneArgs& plane, int32_t* mediumRow,
                            int32_t* smallRow) {
    // This layer differs from the one-bit 2x1 layer at the limit itself: a level sum of 575 gives
    // single dots in both, while 576 does so only here.
    Diffuse<2, kernels2::Ht2Layer2x1Through576>(object, plane, kLuminance, mediumRow, smallRow);
}

void Ht2DiffusePlaneWide2Bit2x1(Ht2Object* object, const Ht2PlaneArgs& plane, int32_t* mediumRow,
                                int32_t* smallRow) {
    Diffuse<2, kernels2::Ht2Layer2x1Through576>(object, plane, kWide, mediumRow, smallRow);
}

void Ht2DiffusePlane2Bit4x1(Ht2Object* object, const Ht2PlaneArgs& plane, int32_t* mediumRow,
                            int32_t* smallRow) {
    // The 4x1 layer comes from its own header but takes the same two rows and the same noise steps
    // as the other ratios.
    Diffuse<2, kernels2::HtErrorLayer4x1>(object, plane, kLuminance, mediumRow, smallRow);
}

void Ht2DiffusePlaneWide2Bit4x1(Ht2Object* object, const Ht2PlaneArgs& plane, int32_t* mediumRow,
                                int32_t* smallRow) {
    Diffuse<2, kernels2::HtErrorLayer4x1>(object, plane, kWide, mediumRow, smallRow);
}

}  // namespace familyC
