#pragma once
// The job profiles of HalftoneD1 and HalftoneD2: one job driver of the newer job layer with the
// compiled family-D print modes, the writer CCreatePrnBrn and the family-D engine.

#include <span>

#include "joblayer/profile.h"

namespace familyD {

extern const joblayer::JobProfile kHalftoneD1Profile;
extern const joblayer::JobProfile kHalftoneD2Profile;
// The compiled print modes (33 rows).
extern const std::span<const joblayer::PrintModeRow> kPrintModes;
// The family's engine pieces in the shared halftone library, once per process.
void InstallFrontEnd();

}  // namespace familyD
