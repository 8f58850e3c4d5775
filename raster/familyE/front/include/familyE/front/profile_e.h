#pragma once
// The job profile of HalftoneE1: the newer job layer with the print modes and header rows of the
// plug-in's PrintSettings.ini, the writer CCreatePrnBrnt and the family-E engine behind the link.

#include "joblayer/profile.h"

namespace familyE {

extern const joblayer::JobProfile kHalftoneE1Profile;

}  // namespace familyE
