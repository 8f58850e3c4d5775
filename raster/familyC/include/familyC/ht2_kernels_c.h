#pragma once
// Family C's method-2 plane kernels: the engine core's method-2 kernel sets on the shared method-2
// frame with this family's noise. Each call of a diffusion kernel takes one generator word and steps
// it itself, x 17 - 1 before the medium (or only) layer of a group and x 9 - 1 before the small
// layer. The kernels take the core's kernel-set arguments, so a band driver calls them as it calls
// the core's plane kernels; the luminance form and the 16-bit (Wide) form of each kernel are one
// kernel with the level source as a parameter.
//
// The call's generator word: plane.draws[0] when the driver drew it (the family's drivers draw one
// word of the family generator per diffused plane, in plane order, before the planes run); without a
// list, one word of the object's generator.

#include <cstdint>

#include "engine/ht2_object.h"
#include "kernels2/ht2_kernels.h"

namespace familyC {

using kernels2::Ht2PlaneArgs;

// Screening against the tiled threshold matrix (every plane that is not diffused); no state, no
// noise. One bit: the slot's one-bit body table, or the third value of its wide triples; two bits:
// code 3 below the large level, 2 below the medium, 1 below the small.
void Ht2MatrixPlane1Bit(const Ht2Object* object, const Ht2PlaneArgs& plane);
void Ht2MatrixPlaneWide1Bit(const Ht2Object* object, const Ht2PlaneArgs& plane);
void Ht2MatrixPlane2Bit(const Ht2Object* object, const Ht2PlaneArgs& plane);
void Ht2MatrixPlaneWide2Bit(const Ht2Object* object, const Ht2PlaneArgs& plane);

// One bit at H = 2V: block diffusion on the slot's small-dot row (errorRowA); single dots below a
// level sum of 576, the error kept through seven empty blocks.
void Ht2DiffusePlane1Bit(Ht2Object* object, const Ht2PlaneArgs& plane, int32_t* row);
void Ht2DiffusePlaneWide1Bit(Ht2Object* object, const Ht2PlaneArgs& plane, int32_t* row);

// Two bits: code 3 by the matrix, code 2 by a diffusion layer on mediumRow (errorRowB), code 1 by a
// second layer on smallRow (errorRowA). H = V: the equal-resolution layer (five empty blocks).
void Ht2DiffusePlane2Bit(Ht2Object* object, const Ht2PlaneArgs& plane, int32_t* mediumRow, int32_t* smallRow);
void Ht2DiffusePlaneWide2Bit(Ht2Object* object, const Ht2PlaneArgs& plane, int32_t* mediumRow,
                             int32_t* smallRow);
// H = 2V: single dots up to a level sum of 576 inclusive, seven empty blocks.
void Ht2DiffusePlane2Bit2x1(Ht2Object* object, const Ht2PlaneArgs& plane, int32_t* mediumRow,
                            int32_t* smallRow);
void Ht2DiffusePlaneWide2Bit2x1(Ht2Object* object, const Ht2PlaneArgs& plane, int32_t* mediumRow,
                                int32_t* smallRow);
// H = 4V: errors from 17 columns left to 18 right of a group, twelve empty blocks.
void Ht2DiffusePlane2Bit4x1(Ht2Object* object, const Ht2PlaneArgs& plane, int32_t* mediumRow,
                            int32_t* smallRow);
void Ht2DiffusePlaneWide2Bit4x1(Ht2Object* object, const Ht2PlaneArgs& plane, int32_t* mediumRow,
                                int32_t* smallRow);

// Generator words one diffusion call takes (plane.draws needs room for this many).
inline constexpr int32_t kHt2WordsPerCallC = 1;

}  // namespace familyC
