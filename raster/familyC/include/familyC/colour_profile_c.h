#pragma once
// The family-C form of the lookup-table colour engine: its calibration stage reads index format 1
// only, takes one curve a dot-size amount, gives black a substitute curve only when just one of inks
// 12 and 13 has one, prints uncalibrated when the index names no entry for the device, and refuses
// printer values shorter than their count; its channel tables have forms 0 to 4 and channel codes up
// to 13 (14 and 15 stand for every ink without an entry).

#include "engine/cm_lut_profile.h"

namespace familyC {

inline constexpr CmLutProfile kCmLutProfileC{
    .widenChannelTables = false,
    .calibrationIndexFormat2 = false,
    .blackFromEitherSubstitute = false,
    .missingDeviceUncalibrated = true,
    .shortPrinterValuesFail = true,
    .levelTableRules = {.highestForm = 4, .highestChannelCode = 13},
};

}  // namespace familyC
