#pragma once
// Status codes of the family-E halftone engine: 0 for success, positive codes of its own, and the
// unpacker's negative codes passed through unchanged.

#include <cstdint>

namespace familye {

enum FeStatus : int32_t {
    kFeOk = 0,
    kFeNoMemory = 1,          // allocation or lock failed
    kFeFreeFailed = 2,        // unlock or free failed
    kFeResourceMissing = 3,   // a resource file could not be read
    kFeNoOutPointer = 4,      // EngineOpen without an output pointer
    kFeBadVersion = 5,        // interface version not 1
    kFeBadParams = 6,         // bad parameters, ink set above 28, missing tone-adjustment input
    kFeNoBandHandle = 8,      // EngineBand without a handle or pipeline
    kFeBadBand = 11,          // bad band arguments
    kFeNoResetHandle = 12,    // EngineResetPage without a handle or pipeline
    kFeBadSelectTable = 13,   // selection-table syntax or dictionary error
    kFeBadTagData = 14,
    kFeBadDotTable = 15,
    kFeBadCorrection = 16,       // correction resource 991
    kFeBadCorrectionCurve = 17,  // correction-curve resource or index
    kFeNoMatch = 18,             // no selection row, or an ink table that does not fit the ink set
    kFeMissing = 19,             // missing object or argument
    kFeUnsupported = 20,
    kFeBadMatrix = 21,       // matrix format error or odd size
    kFeBadThresholds = 22,   // threshold-matrix version or header
    kFeBadOffsets = 23,      // screen-offset resource
    kFeBadScreenSet = 24,    // screen-set resource header
    kFeBadColourChannels = 25,
    kFePackedDamaged = -200,
    kFeBadPlanarTable = -300,
};

}  // namespace familye
