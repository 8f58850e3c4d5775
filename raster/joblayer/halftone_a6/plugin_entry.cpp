// The one export of HalftoneA6.

#include <cstdint>

#include "joblayer/htsv.h"
#include "profile_a6.h"

#define HTSV_EXPORT extern "C" __attribute__((visibility("default")))

HTSV_EXPORT int32_t MakePrnFileEx(const PRNFILE_INFO* info);

HTSV_EXPORT int32_t MakePrnFileEx(const PRNFILE_INFO* info) {
    // The method-1 kernel groups of the plug-in's print modes take their place in the engine once per
    // process, before the first job.
    static const bool kernelsInstalled = (joblayer::InstallHalftoneA6Kernels(), true);
    (void)kernelsInstalled;
    return joblayer::MakePrnFileEx(info, reinterpret_cast<const void*>(&MakePrnFileEx),
                                   joblayer::kHalftoneA6Profile);
}
