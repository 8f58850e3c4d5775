// The one export of a family-B plug-in; the build names its profile (FAMILYB_PROFILE).

#include <cstdint>

#include "familyB/front/profiles.h"
#include "joblayer/htsv.h"

#define HTSV_EXPORT extern "C" __attribute__((visibility("default")))

HTSV_EXPORT int32_t MakePrnFileEx(const PRNFILE_INFO* info);

HTSV_EXPORT int32_t MakePrnFileEx(const PRNFILE_INFO* info) {
    static const bool installed = (familyB::InstallFrontEnd(), true);
    (void)installed;
    return joblayer::MakePrnFileEx(info, reinterpret_cast<const void*>(&MakePrnFileEx), familyB::FAMILYB_PROFILE);
}
