#pragma once
// The job record the program hands to a rasterizer plug-in's MakePrnFileEx. Its
// bytes cross a library boundary unchanged, so the layout is fixed: 3172 bytes,
// little-endian, no padding.

#include <cstddef>
#include <cstdint>

inline constexpr int kPrnPathSize = 1024;
inline constexpr int kPrnProductNameSize = 41;

// Bits of PRNFILE_INFO::flags.
inline constexpr uint32_t kPrnFlagNozzlePattern = 0x01;  // nozzle pattern in the trailer
inline constexpr uint32_t kPrnFlagNoFormFeed = 0x02;     // no form feed at the end of the page
inline constexpr uint32_t kPrnFlagCalibFile = 0x08;      // calibPath names a calibration file
inline constexpr uint32_t kPrnFlagPrinterData = 0x10;    // calibPath names a printer data file
inline constexpr uint32_t kPrnFlagModeRow1 = 0x20;       // the print-mode row selector is 1

// Record versions: the current one, and the first that carries calibration flags.
inline constexpr uint16_t kPrnVersionCurrent = 0x220;
inline constexpr uint16_t kPrnVersionCalibFlags = 0x200;

struct PRNFILE_INFO {
    char inputPath[kPrnPathSize];    // chart TIFF
    char prnFilePath[kPrnPathSize];  // print file to write
    int32_t hResolution;             // dpi
    int32_t vResolution;             // dpi
    int32_t mediaId;                 // driver media id
    int32_t blackInk;                // 0 or 1
    uint32_t expand;                 // vertical resolution / 180
    int32_t hConversion;             // horizontal / vertical resolution - 1
    int32_t autoCut;                 // 0 or 1
    int32_t paperCode;               // its two low bytes are the paper path
    int32_t topMargin;               // whole millimetres
    int32_t leftMargin;              // whole millimetres
    int32_t biDirectional;           // 0 or 1
    uint32_t flags;                  // kPrnFlag...
    uint16_t version;                // kPrnVersionCurrent
    uint16_t reserved;               // 0
    int32_t mediaKey;                // the calibration index's media id
    char calibPath[kPrnPathSize];    // calibration or printer data file
    char productName[kPrnProductNameSize];
    uint8_t padding[3];
};

static_assert(sizeof(PRNFILE_INFO) == 3172);
static_assert(offsetof(PRNFILE_INFO, inputPath) == 0);
static_assert(offsetof(PRNFILE_INFO, prnFilePath) == 1024);
static_assert(offsetof(PRNFILE_INFO, hResolution) == 2048);
static_assert(offsetof(PRNFILE_INFO, vResolution) == 2052);
static_assert(offsetof(PRNFILE_INFO, mediaId) == 2056);
static_assert(offsetof(PRNFILE_INFO, blackInk) == 2060);
static_assert(offsetof(PRNFILE_INFO, expand) == 2064);
static_assert(offsetof(PRNFILE_INFO, hConversion) == 2068);
static_assert(offsetof(PRNFILE_INFO, autoCut) == 2072);
static_assert(offsetof(PRNFILE_INFO, paperCode) == 2076);
static_assert(offsetof(PRNFILE_INFO, topMargin) == 2080);
static_assert(offsetof(PRNFILE_INFO, leftMargin) == 2084);
static_assert(offsetof(PRNFILE_INFO, biDirectional) == 2088);
static_assert(offsetof(PRNFILE_INFO, flags) == 2092);
static_assert(offsetof(PRNFILE_INFO, version) == 2096);
static_assert(offsetof(PRNFILE_INFO, mediaKey) == 2100);
static_assert(offsetof(PRNFILE_INFO, calibPath) == 2104);
static_assert(offsetof(PRNFILE_INFO, productName) == 3128);
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the record is read in place as little-endian");
