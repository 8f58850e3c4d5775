#pragma once
// The profile of HalftoneA5.

#include "joblayer/profile.h"

namespace joblayer {

extern const JobProfile kHalftoneA5Profile;

// The eight-ink method-1 kernel groups of its print modes, installed in the engine's dispatch.
void InstallHalftoneA5Kernels();

}  // namespace joblayer
