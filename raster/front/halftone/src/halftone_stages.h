#pragma once
// The wrapper behind the driver's halftone seam, and the engine's memory manager behind its memory
// seam. InstallHalftoneStages puts both in place of the defaults, and the method-1 kernel groups of
// this plug-in into the engine; the input pipeline and outputs stay those of the stage set in use.

#include <memory>

#include "kernel_groups.h"
#include "qhr_stages.h"

std::unique_ptr<QhrHalftone> MakeOxhtHalftone();
QhrEngineMemory& EngineMemory();
void InstallHalftoneStages();
