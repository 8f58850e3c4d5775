#pragma once
// HalftoneC1: the newer job layer with the family-C print modes compiled in, its resources Kez<nnn>.bin
// directly in the resource folder, the writer CCreatePrnQirf and the engine's top layer.

#include "joblayer/profile.h"

namespace joblayer {

extern const JobProfile kHalftoneC1Profile;

// What the plug-in puts into the shared halftone library before its first job.
void InstallHalftoneC1Library();

}  // namespace joblayer
