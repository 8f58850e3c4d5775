#pragma once
// The print-settings tables of PrintSettings.ini: [PrintMode] rows steer the colour, halftone and
// interleave engines per media, black ink and resolution; [PrintHeader] rows give the remote-mode
// job set-up per media and paper code. Also the print-file size estimate and the disk check.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "common/prnfile_info.h"
#include "plugin/plugin_shell.h"

namespace joblayer {

struct PrintModeRow {
    uint16_t mediaId;          // 0
    uint16_t blackInk;         // 1
    uint16_t colourTable;      // 2: CmParam word 8
    uint16_t hRes;             // 3
    uint16_t vRes;             // 4
    uint16_t colourValue;      // 5: CmParam word 7
    uint16_t colourEngine;     // 6: CmParam word 10 (7 = text-configured engine)
    uint16_t halftoneMode;     // 7: HalftoneParam word 0
    uint16_t halftoneValue;    // 8: HalftoneParam word 1
    uint16_t bitsPerDot;       // 9: HalftoneParam word 6
    uint16_t dotSize;          // 10: the column plus 100
    uint8_t selector;          // 11: 255 any job, else job flag 0x20 as 0 or 1
    uint8_t interleaveOption;  // 12: sent by family B's start, not read here
    uint8_t modeNumber = 0;    // 13, in rows of 14 integers: the raster-conversion mode number
    uint8_t spare = 0;
};
static_assert(sizeof(PrintModeRow) == 26);
// A compiled row's black ink that matches either ink.
inline constexpr uint16_t kAnyBlackInk = 0xFFFF;

struct PrintHeaderRow {
    uint16_t column[18];  // 0 media id, 1 paper code, 2-17 values of the remote-mode records
};
static_assert(sizeof(PrintHeaderRow) == 36);

// How a [PrintMode] row is laid out in the file: the integers a row must at least hold.
struct PrintModeLayout {
    int minIntegers;
};
inline constexpr PrintModeLayout kPrintModeLayout13{13};
inline constexpr PrintModeLayout kPrintModeLayout14{14};
inline constexpr int kPrintHeaderIntegers = 18;

// Load a section: 0; kRasterMissing (no file), kRasterInvalid (Num 0 or missing, a row missing, too
// short or without integers, a value too long), kRasterNoMemory, kRasterInternal. On failure the
// table is empty.
int LoadPrintModes(const std::string& settingsFile, PrintModeLayout layout, std::vector<PrintModeRow>* rows);
int LoadPrintHeaders(const std::string& settingsFile, std::vector<PrintHeaderRow>* rows);

// The first matching row; kRasterInvalid when none matches. With matchBiDirectional the row's column 5
// is a key too, compared with the job's bi-directional field.
int FindPrintMode(std::span<const PrintModeRow> rows, const PRNFILE_INFO& info, PrintModeRow* chosen,
                  bool matchBiDirectional = false, bool matchSelector = true);
int FindPrintHeader(std::span<const PrintHeaderRow> rows, const PRNFILE_INFO& info, PrintHeaderRow* chosen);

// The print file's size: the chart's page in dots at the job's resolution x 2 x the percent of the
// resolution pair's row. 0, kRasterInvalid, or the code of ReadTiffInfo (for a chart of the given
// samples per pixel).
int EstimatePrintFileSize(const PRNFILE_INFO* info, float hRes, float vRes,
                          std::span<const plugin::SizeEstimateRow> rows, uint64_t* size,
                          uint16_t samplesPerPixel = 8);

// The five rows of the newer plug-ins.
inline constexpr plugin::SizeEstimateRow kSizeEstimateRows5[] = {
    {720, 720, 70}, {720, 1440, 70}, {1440, 720, 70}, {1440, 1440, 60}, {2880, 1440, 40}, {0, 0, 0},
};

}  // namespace joblayer
