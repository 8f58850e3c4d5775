// The one export of HalftoneC1.

#include <cstdint>

#include "joblayer/htsv.h"
#include "profile_c1.h"

#define HTSV_EXPORT extern "C" __attribute__((visibility("default")))

HTSV_EXPORT int32_t MakePrnFileEx(const PRNFILE_INFO* info);

HTSV_EXPORT int32_t MakePrnFileEx(const PRNFILE_INFO* info) {
    // The family's engine pieces take their place in the shared library once per process.
    static const bool installed = (joblayer::InstallHalftoneC1Library(), true);
    (void)installed;
    return joblayer::MakePrnFileEx(info, reinterpret_cast<const void*>(&MakePrnFileEx),
                                   joblayer::kHalftoneC1Profile);
}
