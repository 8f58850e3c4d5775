// The one export of HalftoneD1 and HalftoneD2; the build names the profile.

#include <cstdint>

#include "familyD/front/profile_d.h"
#include "joblayer/htsv.h"

#define HTSV_EXPORT extern "C" __attribute__((visibility("default")))

HTSV_EXPORT int32_t MakePrnFileEx(const PRNFILE_INFO* info);

HTSV_EXPORT int32_t MakePrnFileEx(const PRNFILE_INFO* info) {
    familyD::InstallFrontEnd();
    return joblayer::MakePrnFileEx(info, reinterpret_cast<const void*>(&MakePrnFileEx), familyD::FAMILY_D_PROFILE);
}
