// The one export of HalftoneE1.

#include <cstdint>

#include "familyE/front/profile_e.h"
#include "joblayer/htsv.h"

// C linkage keeps the exported name unmangled, and default visibility exports it even if the
// module is built with hidden symbols.
#define HTSV_EXPORT extern "C" __attribute__((visibility("default")))

HTSV_EXPORT int32_t MakePrnFileEx(const PRNFILE_INFO* info);

HTSV_EXPORT int32_t MakePrnFileEx(const PRNFILE_INFO* info) {
    return joblayer::MakePrnFileEx(info, reinterpret_cast<const void*>(&MakePrnFileEx),
                                   familyE::kHalftoneE1Profile);
}
