// The profile in force: the engine's own until a family installs another.

#include "engine/cm_lut_profile.h"

CmLutProfile gCmLutProfile;

void CmLutInstallProfile(const CmLutProfile& profile) {
    gCmLutProfile = profile;
}
