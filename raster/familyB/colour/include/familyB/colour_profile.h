#pragma once
// The family-B colour engine: the lookup-table engine with the family's rules. Its header tables are
// of version 500 or later, its colour tables only of the tagged ("5") form with an "encd" tag, its
// pixels 4 bytes with the colour at bytes 1-3 unless the channel-order code names another layout,
// and its profile regrid spline ends at its fifth knot.

#include "engine/cm_lut.h"

namespace familyB {

inline constexpr CmLutProfile kColourProfile{
    .minHeaderVersion = 500,
    .taggedTablesOnly = true,
    .encodingRequired = true,
    .defaultPixelLayout = true,
    .regridEndKnots = false,
};

}  // namespace familyB
