#pragma once
// Lining the instrument up with the patches as printed: a chart description gives its margins in whole
// millimetres, and a printer whose page puts the canvas a fraction of a millimetre off them prints
// every patch that much off its described place. The person holding the instrument sees the patches
// and lays the aperture on them.

#include <vector>

#include "devices/instruments/eye.h"
#include "devices/printer_sim/sheet.h"

namespace devices::instruments {

// How far the patches reach from their described places at most, in millimetres.
inline constexpr double kPatchAlignmentReach = 0.5;

// The shift along one axis (down when `vertical`, else right), in millimetres within ±reach, that lays
// the described patches best over the sheet's ink: each patch is expected to carry, edge to edge, the
// ink read well inside it, and the paper between patches none. 0 when no shift fits better than none.
double PrintedPatchShift(const printer_sim::Sheet& sheet, const std::vector<SheetRect>& patches, bool vertical,
                         double reach = kPatchAlignmentReach);

}  // namespace devices::instruments
