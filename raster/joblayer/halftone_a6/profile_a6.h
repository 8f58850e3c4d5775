#pragma once
// The profile of HalftoneA6.

#include "joblayer/profile.h"

namespace joblayer {

extern const JobProfile kHalftoneA6Profile;

// The method-1 kernel groups of its print modes, installed in the engine's dispatch.
void InstallHalftoneA6Kernels();

}  // namespace joblayer
