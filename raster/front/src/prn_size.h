#pragma once
// The size estimate of a print file, the free-space check of its volume, and the
// removal of a failed print file.

#include <cstdint>

#include "common/prnfile_info.h"

// Estimates the print file's bytes from the chart TIFF's size and resolution and
// the job's resolution pair, and gives the page size in inches. The estimate is
// kept in 64 bits so that a file of 4 GiB or more is not mistaken for a small one.
int EstimatePrnSize(const PRNFILE_INFO* info, uint64_t* bytes, float* heightInches, float* widthInches);

// kRasterDiskFull when the volume of the print file has fewer free bytes than needed.
int CheckDiskSpace(const char* path, uint64_t bytes);

// Deletes the file when it exists and can be opened for reading.
void DeletePrnFile(const char* path);
