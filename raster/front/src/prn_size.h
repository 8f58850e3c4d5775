#pragma once
// The size estimate of a print file and the free-space check of its volume.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "common/prnfile_info.h"

// Estimates the print file's bytes from the chart TIFF's size and resolution, the
// job's resolution pair and its expansion and conversion factors, and gives the
// page size in inches. The estimate is
// kept in 64 bits so that a file of 4 GiB or more is not mistaken for a small one.
int EstimatePrnSize(const PRNFILE_INFO* info, uint64_t* bytes, float* heightInches, float* widthInches);
// The same estimate without the page size.
int EstimatePrnSize(const PRNFILE_INFO* info, uint64_t* bytes);

// kRasterDiskFull when the volume of the print file has fewer free bytes than needed.
int CheckDiskSpace(const char* path, uint64_t bytes);

// Replaces the free-space query of CheckDiskSpace (free bytes of the volume of a
// folder, none when the query fails); an empty function restores the real one.
void SetFreeSpaceQueryForTesting(std::function<std::optional<uint64_t>(const std::string& folder)> query);

