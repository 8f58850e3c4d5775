#pragma once
// Result codes of the rasterizer plug-in's entry points: 0 or one of these.

enum RasterResult : int {
    kRasterOk = 0,
    kRasterNoVerticalResolution = -1,  // the chart TIFF has no tag 283
    kRasterDiskFull = -2,
    kRasterCannotOpen = -3,  // the print file cannot be created or appended to
    kRasterReadError = -5,
    kRasterWriteError = -6,
    kRasterNoMemory = -9,
    kRasterInternal = -10,
    kRasterInvalid = -11,  // invalid job or unsupported combination
    kRasterMissing = -12,  // a required file is missing
};
