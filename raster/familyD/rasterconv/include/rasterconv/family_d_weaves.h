#pragma once
// The weave resources the family-D plug-ins ship, one per print mode's resolution, as descriptions for
// the SV resource writer.

#include "rasterconv/sv_writer.h"

enum class FamilyDWeave {
    k1440x720,   // 1440 dots by 720 rows per inch
    k1440x1440,  // 1440 dots by 1440 rows per inch
    k2880x1440,  // 2880 dots by 1440 rows per inch
};

// Nozzles per plane of the family-D head and the colour codes of its eight planes.
inline constexpr uint16_t kFamilyDNozzles = 180;

SvWeave FamilyDWeaveResource(FamilyDWeave kind);
