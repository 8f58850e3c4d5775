#pragma once
// The wrapper behind the driver's halftone seam, and the engine's memory manager behind its memory
// seam. InstallHalftoneStages puts both in place of the defaults; the input pipeline and outputs
// stay those of the stage set that was in use.

#include <memory>

#include "qhr_stages.h"

std::unique_ptr<QhrHalftone> MakeOxhtHalftone();
QhrEngineMemory& EngineMemory();
void InstallHalftoneStages();
