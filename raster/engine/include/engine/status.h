#pragma once
// Status codes of the halftone library. Every library operation returns one of these; the colour
// engines add codes of their own.

#include <cstdint>

enum HtStatus : int32_t {
    kHtOk = 0,
    kHtUnknownMethod = 1,  // unknown method or engine, or an operation the method lacks
    kHtNoLineKernel = 2,   // method 0: no kernel for the resolution pair and dot-size mode
    kHtAllocFailed = 257,
    kHtLockFailed = 258,
    kHtUnlockFailed = 259,
    kHtFreeFailed = 260,
    kHtNoOwnHandle = 272,        // method 0: delete of an object without a record of its own
    kHtBadArgument = 512,        // bad argument, null pointer, mode, bits, ink count, band or call order
    kHtBadParamRecord = 513,     // method 0
    kHtNoColourTable = 514,      // method 0
    kHtReservedNotZero = 515,    // method 0: reserved argument of HalftoneNew
    kHtBandOutOfRange = 518,     // method 0
    kHtReservedBandArg = 522,    // method 0: first reserved band argument
    kHtBadData = 768,            // resource data of the wrong kind, version, size or content
    kHtBadLevelTableForm = 992,  // method 0: unknown version or sample width of a level table
    kHtBadLevelCount = 993,      // method 0: neither 256 nor 512 levels
    kHtBadSecondLevelTable = 994,
    kRcUndecodable = -200,     // a packed block cannot be decoded
    kRcBadPlanarTable = -300,  // a decoded table is not of the form its signature announces
};
