#pragma once
// Result codes of every rasterizer plug-in's entry point: 0 or one of these. Only 0 and
// kRasterPrintedUncalibrated leave a print file.

#include <cerrno>

enum RasterResult : int {
    kRasterOk = 0,
    // The print file is complete, but the calibration file the job named is damaged or cut and
    // the chart is printed without it.
    kRasterPrintedUncalibrated = 1,
    kRasterNoVerticalResolution = -1,  // the chart TIFF has no tag 283
    kRasterDiskFull = -2,
    kRasterCannotOpen = -3,   // the print file cannot be created or appended to
    kRasterQueryFailed = -4,  // a disk or file query failed, or a file does not open
    kRasterReadError = -5,
    kRasterWriteError = -6,
    kRasterCloseError = -7,
    kRasterNoMemory = -9,
    kRasterInternal = -10,
    kRasterInvalid = -11,  // invalid job or unsupported combination
    kRasterMissing = -12,  // a required file is missing
};

// Whether a failed write's error number means that the volume (or the file size
// the process may write) is full.
inline bool IsDiskFullError(int error) {
    return error == ENOSPC || error == EFBIG || error == EDQUOT;
}

// The result of a write to the print file that came short, from its error number.
inline int WriteFailureResult(int error) {
    return IsDiskFullError(error) ? kRasterDiskFull : kRasterWriteError;
}
