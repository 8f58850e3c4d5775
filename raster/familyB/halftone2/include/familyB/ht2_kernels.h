#pragma once
// Family B's method-2 kernels, installed into the drivers' kernel table. Each kernel writes one
// plane of one band; the forms for the luminance path and the 16-bit ink-value path (`Deep`,
// `Colour`) are one kernel each, with the level source as a parameter.

#include "familyB/ht2_drivers.h"

namespace familyB {

// One-bit block error diffusion at H = V on the ink's error row A; the mixed kernels screen first
// (entries 256-511, or the second value, against the matrix) and diffuse the rest.
void Ht2Diffuse1Bit1x1(const Ht2KernelCall& call);
void Ht2Diffuse1Bit1x1Deep(const Ht2KernelCall& call);
void Ht2Mixed1Bit1x1(const Ht2KernelCall& call);
void Ht2Mixed1Bit1x1Deep(const Ht2KernelCall& call);

// The same at H = 2V: single dots spread up to 16 columns, a few-dots case up to 832, seven empty
// blocks; the mixed kernels' single-dot case reaches 576.
void Ht2Diffuse1Bit2x1(const Ht2KernelCall& call);
void Ht2Diffuse1Bit2x1Deep(const Ht2KernelCall& call);
void Ht2Mixed1Bit2x1(const Ht2KernelCall& call);
void Ht2Mixed1Bit2x1Deep(const Ht2KernelCall& call);

// Two bits at H = V (ratio codes 0 and 3): code 3 by the matrix, codes 2 and 1 by two diffusion
// passes on error rows B and A.
void Ht2Diffuse2Bit1x1(const Ht2KernelCall& call);
void Ht2Diffuse2Bit1x1Deep(const Ht2KernelCall& call);
// H = 2V: the passes of the one-bit H = 2V layer (single dots up to a level sum of 576).
void Ht2Diffuse2Bit2x1Grey(const Ht2KernelCall& call);
void Ht2Diffuse2Bit2x1Colour(const Ht2KernelCall& call);
// H = 4V: the passes of the 4:1 layer that method 1 uses too (errors up to 17 columns left and 18
// right, twelve white cells).
void Ht2Diffuse2Bit4x1Grey(const Ht2KernelCall& call);
void Ht2Diffuse2Bit4x1Colour(const Ht2KernelCall& call);

// Ordered screening against the object's threshold matrix: no error rows, no noise.
void Ht2Screen1Bit(const Ht2KernelCall& call);
void Ht2Screen1BitDeep(const Ht2KernelCall& call);
void Ht2Screen2Bit(const Ht2KernelCall& call);
void Ht2Screen2BitColour(const Ht2KernelCall& call);

// Puts the kernels into gHt2Kernels; a selector without a kernel keeps refusing its bands.
void Ht2InstallKernels();

}  // namespace familyB
