#pragma once
// The family-C method-2 band drivers: the engine core's band procedure (band check, leading group,
// luminance or 16-bit preparation, eight planes in the order 4, 5, 6, 0, 1, 2, 7, 3) with the
// family's plane kernels, one word of the family's generator for each diffused plane (planes 4-6 in
// mode 1), its own upkeep of the error rows, and 16-bit input only from bit offset 0.
//
// The band check is the core's (Ht2CheckBand): eight inks, mode 1 or 3, the start and bit offset of
// the replication mode, one bit only at H = V in mode 3 or at H = 2V, two bits at H = V, H = 2V and
// H = 4V (V = 2H is refused here, though the object is made for it), one or two lines.

#include <cstdint>

#include "engine/ht2_object.h"

namespace familyC {

int32_t Ht2Band1Bit1x1(Ht2Object* object);
int32_t Ht2Band1Bit2x1(Ht2Object* object);
int32_t Ht2Band2Bit1x1(Ht2Object* object);
int32_t Ht2Band2Bit2x1(Ht2Object* object);
int32_t Ht2Band2Bit4x1(Ht2Object* object);

// Before a band's leading group: a gap of more than one line after the previous band clears the
// whole error block; the band right after the previous one on a line 15, 31, 47, ... clears every
// ink's error rows from endX to the line's end (when endX is not 0); otherwise nothing changes.
void Ht2ClearErrorLines(Ht2Object* object);

}  // namespace familyC
