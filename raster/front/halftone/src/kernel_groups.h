#pragma once
// The eight-ink method-1 kernel groups of the print modes the family-A engine prints (2 bits at
// H = V, 1 and 2 bits at H = 2V), installed in the engine's dispatch.

void InstallHalftoneKernels();
