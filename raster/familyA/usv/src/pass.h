#pragma once
// Pass assembly of the usv library: column masks, readiness, the squeeze through the mask tables and
// the run-length coder of the raster data.

#include <cstddef>
#include <cstdint>

#include "engine.h"

namespace usv {

// Run-length codes n bytes with the threshold byte (a signed byte: its size is the shortest run
// coded as a repeat; negative starts literal blocks with the shorter run found there). out may be
// null to measure; the coded size is returned.
size_t RunLengthCode(const uint8_t* in, size_t n, int threshold, uint8_t* out);

// The index of a mask within its split (right shifts by b bits from the split's first code), or -1.
int MaskIndex(uint16_t mask, int ways, int bitsPerPixel);

// Squeezes bytes of a stored line for a pass through the phase's tables: ceil(bytes / k) bytes out.
void Squeeze(const Phase& phase, int set, int maskIndex, const uint8_t* in, int bytes, uint8_t* out);

// Places the nozzles of the current pass, checks the lines are there and prints (or skips) it;
// throws kNotReady when a line has not arrived.
void PrintPass(UsvEngine& e);

}  // namespace usv
