#pragma once
// The calibration file (".clb") and the calibration list entry built on its
// information block. The printer driver, the rasterizers and the panels read these
// files too, so the byte layout is fixed: little-endian, no padding.
//
//   offset 0    CALIB_LUT_HEADER (160 bytes; all zero while the entry has no result)
//   offset 160  CALIB_INFO (350 bytes)
//   offset 510  measured CIELAB values of every patch: three doubles L*, a*, b*
//   then        one table per channel: 256 unsigned 16-bit entries in 1/16 level (0..4080)
//
// Files of versions below 512 have a 192-byte information block and their data
// begins at byte 352.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/types.h"

inline constexpr uint16_t kCalibVersion = 512;     // written by this program
inline constexpr uint16_t kCalibVersionUtc = 272;  // from here on dates are stored in UTC
inline constexpr size_t kCalibHeaderSize = 160;
inline constexpr size_t kCalibInfoSize = 350;
inline constexpr size_t kCalibOldInfoSize = 192;                                   // versions below 512
inline constexpr size_t kCalibHeadSize = kCalibHeaderSize + kCalibInfoSize;        // 510: data start
inline constexpr size_t kCalibOldHeadSize = kCalibHeaderSize + kCalibOldInfoSize;  // 352
inline constexpr size_t kCalibTableEntries = 256;
inline constexpr size_t kCalibTableBytes = kCalibTableEntries * sizeof(uint16_t);  // 512
inline constexpr size_t kCalibPatchBytes = 3 * sizeof(double);                     // 24
inline constexpr int kCalibMaxTables = 16;
inline constexpr uint16_t kCalibMaxEntry = 4080;  // level 255 in 1/16 level

// Entry states (CALIB_INFO::state). States 3 to 5 are stored as 2 with the real
// state in extendedState.
enum CalibState : int16_t {
    kCalibStatePrinted = 0,
    kCalibStateDry = 1,
    kCalibStateCalibrated = 2,
    kCalibStatePrecisionPrinted = 3,
    kCalibStatePrecisionDry = 4,
    kCalibStatePrecisionScored = 5,
};

#pragma pack(push, 1)

// Year, month, day, hour, minute, second; all zero when not set.
struct CalibDateTime {
    uint16_t year;
    uint16_t month;
    uint16_t day;
    uint16_t hour;
    uint16_t minute;
    uint16_t second;
};

struct CALIB_TABLE_REF {
    uint32_t offset;  // file offset of the table
    uint32_t inkId;   // the model's ink code of the channel
};

struct CALIB_LUT_HEADER {
    uint32_t totalSize;  // 510 + patches x 24 + channels x 512
    uint32_t reserved0;
    uint32_t kind;  // 400
    uint32_t reserved1;
    uint32_t entries;  // 256
    uint32_t bits;     // 12
    uint32_t channelCount;
    uint32_t reserved2;
    CALIB_TABLE_REF tables[kCalibMaxTables];  // zero at and beyond the channel count
};

struct CALIB_INFO {
    uint16_t version;
    char driverName[34];
    char serial[12];
    int16_t state;
    int32_t applied;  // 1 when registered for the printer driver
    char deviceName[66];
    CalibDateTime printDate;
    CalibDateTime calibDate;
    int32_t calibIndexId;
    int16_t temperature;  // degrees Celsius
    int16_t humidity;     // percent
    char comment[34];     // at most 32 characters, zero-filled
    int16_t reserved;     // 0
    int32_t patchCount;
    int16_t filter;         // 1 none, 2 ultraviolet cut
    int16_t extendedState;  // the state when it is 3 or more
    uint16_t precisionScore;
    CalibDateTime precisionPrintDate;
    CalibDateTime precisionDate;
    uint8_t reserved2[128];
};

#pragma pack(pop)

// A calibration list entry, in memory only.
struct LIST_DATA {
    int16_t dirty;        // 1 when the file does not hold the entry's changes yet
    int16_t blackInk;     // 0 or 1
    char path[kMaxPath];  // calibration file; in the centre flow first the chosen folder
    CALIB_INFO info;
};

static_assert(sizeof(CalibDateTime) == 12);
static_assert(sizeof(CALIB_LUT_HEADER) == kCalibHeaderSize);
static_assert(offsetof(CALIB_LUT_HEADER, kind) == 8);
static_assert(offsetof(CALIB_LUT_HEADER, entries) == 16);
static_assert(offsetof(CALIB_LUT_HEADER, bits) == 20);
static_assert(offsetof(CALIB_LUT_HEADER, channelCount) == 24);
static_assert(offsetof(CALIB_LUT_HEADER, tables) == 32);
static_assert(sizeof(CALIB_INFO) == kCalibInfoSize);
static_assert(offsetof(CALIB_INFO, driverName) == 2);
static_assert(offsetof(CALIB_INFO, serial) == 36);
static_assert(offsetof(CALIB_INFO, state) == 48);
static_assert(offsetof(CALIB_INFO, applied) == 50);
static_assert(offsetof(CALIB_INFO, deviceName) == 54);
static_assert(offsetof(CALIB_INFO, printDate) == 120);
static_assert(offsetof(CALIB_INFO, calibDate) == 132);
static_assert(offsetof(CALIB_INFO, calibIndexId) == 144);
static_assert(offsetof(CALIB_INFO, temperature) == 148);
static_assert(offsetof(CALIB_INFO, humidity) == 150);
static_assert(offsetof(CALIB_INFO, comment) == 152);
static_assert(offsetof(CALIB_INFO, reserved) == 186);
static_assert(offsetof(CALIB_INFO, patchCount) == 188);
static_assert(offsetof(CALIB_INFO, filter) == 192);
static_assert(offsetof(CALIB_INFO, extendedState) == 194);
static_assert(offsetof(CALIB_INFO, precisionScore) == 196);
static_assert(offsetof(CALIB_INFO, precisionPrintDate) == 198);
static_assert(offsetof(CALIB_INFO, precisionDate) == 210);
static_assert(offsetof(CALIB_INFO, reserved2) == 222);
static_assert(sizeof(LIST_DATA) == 614);

// Size of a calibrated file.
inline constexpr uint32_t CalibFileSize(int32_t patchCount, int32_t channelCount) {
    return static_cast<uint32_t>(kCalibHeadSize + patchCount * kCalibPatchBytes +
                                 channelCount * kCalibTableBytes);
}

// The header of a calibrated file: sizes, table offsets and the first channelCount
// ink codes. channelCount is limited to 16.
CALIB_LUT_HEADER BuildCalibHeader(int32_t patchCount, int32_t channelCount, const int32_t* inkCodes);

// Little-endian encoding of the two records (the file's bytes).
void EncodeCalibHeader(const CALIB_LUT_HEADER& header, uint8_t out[kCalibHeaderSize]);
CALIB_LUT_HEADER DecodeCalibHeader(const uint8_t in[kCalibHeaderSize]);
void EncodeCalibInfo(const CALIB_INFO& info, uint8_t out[kCalibInfoSize]);
// Every fixed-size text field of the result ends in a zero byte, whatever the file held.
CALIB_INFO DecodeCalibInfo(const uint8_t in[kCalibInfoSize]);

// The bytes of a whole file. With a header: the header, the block, the block's
// patch count of measured values and the header's channel count (at most 16) of
// tables. Without one: the 510 bytes of an entry that has no result yet (a zero
// header and the block).
std::vector<uint8_t> EncodeCalibFile(const CALIB_LUT_HEADER* header, const CALIB_INFO& info,
                                     const double* measured, const uint16_t* tables);

// Converts the dates the block holds for its state: the print date always, the
// calibration date from state 2, the precision print date from 3, the precision
// date from 4.
void ConvertCalibDates(CALIB_INFO& info, void (*convert)(CalibDateTime&));

// What every reader does with a block read from a file: a block older than 512
// has no bytes 192 to 349; an extended state above 2 is the state; dates of
// version 272 and later are turned from UTC into local time.
void ApplyCalibReadingRules(CALIB_INFO& info);
// What the writer does with its copy before writing: dates to UTC (version 272 and
// later) and states 3 to 5 stored as 2 with the extended state.
void PrepareCalibInfoForWriting(CALIB_INFO& info);

// Conversions of a date-time between local time and UTC. UTC to local uses the
// time-zone rules of that date; local to UTC the current offset. A record that is
// not a valid date (for example all zero) is left as it is.
void UtcToLocalDateTime(CalibDateTime& dateTime);
void LocalToUtcDateTime(CalibDateTime& dateTime);
