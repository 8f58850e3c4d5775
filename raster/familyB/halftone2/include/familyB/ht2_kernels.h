#pragma once
// Family B's method-2 kernels, installed into the drivers' kernel table. Each kernel writes one
// plane of one band; the forms for the luminance path and the 16-bit ink-value path (`Deep`,
// `Colour`) are one kernel each, with the level source as a parameter.

#include "familyB/ht2_drivers.h"

namespace familyB {

// Ordered screening against the object's threshold matrix: no error rows, no noise.
void Ht2Screen1Bit(const Ht2KernelCall& call);
void Ht2Screen1BitDeep(const Ht2KernelCall& call);
void Ht2Screen2Bit(const Ht2KernelCall& call);
void Ht2Screen2BitColour(const Ht2KernelCall& call);

// Puts the kernels into gHt2Kernels (selector 1 of every set); a selector without a kernel keeps
// refusing its bands.
void Ht2InstallKernels();

}  // namespace familyB
