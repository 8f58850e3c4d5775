#pragma once
// The file a job names beside its chart: the calibration file of the entry or the printer data
// block. Both come from outside the plug-in, so they are read only as far as their format reaches.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace plugin {

enum class JobDataKind {
    kCalibrationFile,  // read up to the bytes its size field (bytes 0-3) covers
    kPrinterData,      // read up to the largest block its count byte can announce
};

// The largest printer data block: three leading bytes and at most 255 values.
inline constexpr size_t kPrinterDataLargest = 3 + 255;

// Reads the job's file: 0 with the bytes (a cut calibration file as far as it goes; the reader of
// the bytes decides whether they are usable); kRasterMissing when the path is no regular file or a
// read fails; kRasterNoMemory.
int ReadJobDataFile(const char* path, JobDataKind kind, std::vector<uint8_t>* bytes);

}  // namespace plugin
