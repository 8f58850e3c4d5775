#pragma once
// The parameter block that the program hands to every call of a measuring plug-in's
// XCREntry, and the records it points to. The program allocates one zeroed block for
// a whole call sequence (operations 1 to 5); the plug-in answers in the same block.
// Field order and types are those of the block's contract; pointers and the owner
// window keep the native width, so byte offsets are not part of the contract here.
// The block size 560 written by the program and the magic written by the plug-in
// mark a compatible pair.

#include <cstdint>

#ifndef TRESSELON_PLUGIN_EXPORT
#define TRESSELON_PLUGIN_EXPORT __attribute__((visibility("default")))
#endif

// Written by the plug-in's open operation: the bytes 74 52 6D 51 in memory order.
inline constexpr uint32_t kXcrMagic = 0x516D5274;
// Written by the program into blockSize; a plug-in refuses any other value.
inline constexpr int16_t kXcrBlockSize = 560;
// Bytes 536 to 659 of the block are reserved and stay zero.
inline constexpr int kXcrReservedBytes = 124;

// XCREntry operations.
enum XcrOperation : uint32_t {
    kXcrOpen = 1,
    kXcrMakeChart = 2,
    kXcrMeasure = 3,
    kXcrGetResults = 4,
    kXcrClose = 5,
};

// Results of XCREntry (the int the plug-in writes).
enum XcrResult : int32_t {
    kXcrSuccess = 0,
    kXcrCancelled = -1,
    kXcrOutOfMemory = -9,
    kXcrInternal = -10,
    kXcrInvalidCall = -11,
    kXcrMissingFile = -12,
    kXcrNoInstrumentLibrary = -13,
    kXcrInstrumentError = -14,
    kXcrFileFormat = -15,
    kXcrSampleCount = -16,
    kXcrUnknownFilter = -17,
    kXcrChartMismatch = -18,
    kXcrCallAgain = 100,  // operation 3 only: the program calls it again at once
};

// One entry of the program's media list: a six-digit calibration index ("%06d",
// all zero when the base media has none) and the flag the plug-in sets to 1 when
// it supports that index.
struct HOST_MEDIA_ENTRY {
    char calibIndex[8];
    uint16_t supported;
};
static_assert(sizeof(HOST_MEDIA_ENTRY) == 10, "the entries are contiguous 10-byte records");

// The program's media list for the media query of plug-in discovery.
struct HOST_MEDIA_LIST {
    uint16_t count;
    HOST_MEDIA_ENTRY* entries;
};

// The record a plug-in hands to the program's error callback.
struct MEASURE_ERROR_INFO {
    void* owner;  // the owner window of the block
    int32_t errorCode;
    int32_t detail;
};

// The program's error callback: (1, record, answer) has the program show the
// error; it sets *answer to 0 when it has shown it, to 1 otherwise.
using XcrHostCallback = void (*)(int32_t code, MEASURE_ERROR_INFO* record, int32_t* answer);

// The chart-image record that the make-chart operation fills (declared with the
// chart rendering).
struct CHART_TIFF_INFO;

struct XCR_PARAM {
    uint32_t magic;            // kXcrMagic, written by the plug-in's open
    int16_t blockSize;         // kXcrBlockSize, written by the program
    char deviceName[64];       // plug-in, open
    char chartImagePath[256];  // plug-in, make chart: the chart canvas image
    int16_t deviceKind;        // plug-in, open: 1 instruments, 0 file import
    double logoX;              // plug-in, make chart: logo position in mm
    double logoY;
    double textLeft;  // plug-in, make chart: label rectangle in mm
    double textTop;
    double textRight;
    double textBottom;
    void* owner;                     // program: owner window of the plug-in's dialogs
    XcrHostCallback hostCallback;    // program
    char printerModel[64];           // program: the printer driver name
    char baseCalibIndex[7];          // program: "%06d" of the base media's index
    int32_t inkCountCode;            // plug-in, make chart
    int32_t patchCount;              // plug-in, make chart
    int32_t* deviceValues;           // program allocates, plug-in fills (measure)
    double* targetValues;            // patch count x (L*, a*, b*)
    double* measuredValues;          // patch count x (L*, a*, b*)
    int32_t errorDetail;             // program clears, plug-in sets detail bits
    int32_t printSize;               // plug-in, make chart
    CHART_TIFF_INFO* chartInfo;      // program: record to fill, or null
    int32_t blackInkFlag;            // program: 1 when the index uses black ink 1, else 0
    char calibIndex[8];              // program: "%06d" of the entry's index
    char printerSerial[12];          // program
    int32_t checkChartFlag;          // program: 1 for a precision-check chart
    int16_t filter;                  // plug-in, measure: 1 none, 2 UV cut
    int16_t backColor;               // plug-in, make chart
    HOST_MEDIA_LIST* hostMediaList;  // program, media query only
    int32_t topMargin;               // plug-in, make chart
    int32_t leftMargin;              // plug-in, make chart
    int32_t instrumentGeneration;    // plug-in, open: 1 or 2 (0 when not probed)
    uint8_t reserved[kXcrReservedBytes];
};

// The single export of every measuring plug-in. It sets *result to 0 first and
// then to the operation's result.
using XCREntryFn = void (*)(uint32_t operation, XCR_PARAM* param, int32_t* result);
inline constexpr const char* kXcrEntryName = "XCREntry";

extern "C" TRESSELON_PLUGIN_EXPORT void XCREntry(uint32_t operation, XCR_PARAM* param, int32_t* result);

// Device values per patch of an ink-count code reported by a measuring plug-in:
// 0 gives 3, 1 gives 4, 2 gives 6, 3 gives 7, 5 gives 10, any other value 8.
inline int32_t GetChannelCount(int32_t inkCountCode) {
    switch (inkCountCode) {
        case 0:
            return 3;
        case 1:
            return 4;
        case 2:
            return 6;
        case 3:
            return 7;
        case 5:
            return 10;
        default:
            return 8;
    }
}
