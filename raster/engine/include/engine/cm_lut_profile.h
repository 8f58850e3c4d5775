#pragma once
// What a rasterizer family changes in the lookup-table colour engine. The default is the engine as
// it stands; a family's plug-in installs its own profile once, before its first job, and an engine
// keeps the profile in force when it is created.

#include <cstdint>

#include "engine/cm_calib.h"

struct CmLutProfile {
    // Header tables of a lower version are refused, 768 (0: every version the reader knows).
    int32_t minHeaderVersion = 0;
    // Colour tables of the fixed-header forms are refused (768).
    bool taggedTablesOnly = false;
    // A tagged table without "encd" is refused (768).
    bool encodingRequired = false;
    // An unlisted channel-order code reads 4-byte pixels at bytes 1-3.
    bool defaultPixelLayout = false;
    // The regrid spline also runs through (n - 3, 247) and (n, 255).
    bool regridEndKnots = true;
    // A header row that names an id-column resource (KVD-ID, bKVD-ID, an input LUT or the matrix
    // block) is refused; the level table then comes from cKVD-ID or mKVD-ID by the input.
    bool refuseIdColumns = false;
    // Most printer-calibration values the calibration stage holds (its level list).
    int32_t maxCalibrationValues = 128;
    // The calibration stage's ink sets: the count of ink ids written, -1 for a type outside the
    // table; null takes the engine's own table.
    int32_t (*calibrationInkSet)(int32_t* ids, int32_t room, int32_t type) = nullptr;
    // What the calibration stage answers for an ink-set type outside its table.
    int32_t unknownInkSetStatus = 768;
    // Colour tables with a fourth axis are refused (768): the grid is read along three axes only.
    bool threeAxisTablesOnly = false;
    // The calibration stage takes one curve for both amounts only when every level table carries two
    // amounts a level (and then for all of them), not for the two-amount tables beside one-amount ones.
    bool widenEveryTable = false;
    // One curve of a one-column curve resource serves both amounts of two-amount channel tables.
    bool widenChannelTables = true;
    // Index resources (991) of format 2 are read; without, only format 1 (else 768).
    bool calibrationIndexFormat2 = true;
    // Without a black curve, black takes the curve of ink 12 or else of ink 13; false: only when just
    // one of the two has a curve.
    bool blackFromEitherSubstitute = true;
    // An index naming no entry for the device leaves the job uncalibrated (else 768).
    bool missingDeviceUncalibrated = false;
    // Printer values shorter than their count byte promises fail the stage (512); else the job prints
    // uncalibrated.
    bool shortPrinterValuesFail = false;
    // What the level-table reader accepts of the channel-table form.
    CmTableRules levelTableRules{};
};

inline constexpr int32_t kCmCalMaxValues = 254;
inline constexpr CmLutProfile kCmLutProfileDefault{};

// The profile in force: the engine's own until a family installs another.
extern CmLutProfile gCmLutProfile;
void CmLutInstallProfile(const CmLutProfile& profile);
