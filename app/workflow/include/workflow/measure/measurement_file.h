#pragma once
// The measurement text file of the service modes: the measured CIELAB values of a
// chart in a plain exchange format, lines ending in CR LF.

#include <cstdint>
#include <string>

#include "common/calib_file.h"
#include "common/types.h"

namespace workflow {

struct MeasurementFileInfo {
    int32_t patchCount;
    char deviceName[64];
    int16_t uvCut;  // 1 when the chart was measured with the ultraviolet-cut filter
};

// The description of an entry's chart: its patch count, device name and filter.
MeasurementFileInfo MeasurementInfoOf(const LIST_DATA& entry);

// The instrument row written for a device name: the first of the known rows that
// begins the name (letter case ignored); the name itself when none does.
std::string MeasurementInstrument(const char* deviceName);
// Patches per row of sample names: 22, or for a device named "DTP70" the patch
// count / 22 (at least 1).
int32_t MeasurementRowLength(const char* deviceName, int32_t patchCount);

// False, writing nothing, when the path is empty, the patch count not positive or
// the file cannot be opened.
Bool16 WriteMeasurementFile(const char* path, MeasurementFileInfo info, const double* measured);

}  // namespace workflow
