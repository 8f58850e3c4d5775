#pragma once
// The method-1 kernel groups of the print modes the family-A engine prints and the method-2 kernel
// sets at equal resolutions (one and two bits), installed in the engine's dispatch.

void InstallHalftoneKernels();
