#pragma once
// A plug-in profile: everything in which the newer plug-ins differ, so that one job driver serves
// them all. Each deliverable holds one constexpr profile; later plug-ins add profiles and writers.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <vector>

#include "common/prnfile_info.h"
#include "engine/halftone_library.h"
#include "joblayer/data_input.h"
#include "joblayer/oxht_link.h"
#include "joblayer/print_settings.h"
#include "plugin/plugin_shell.h"
#include "plugin/result_codes.h"

namespace joblayer {

class CCreatePrn;

// Where the print-mode and print-header rows come from.
enum class RowSource : uint8_t { settingsFile, compiled, none };

// A print-mode column that fills a word of one of the engine's parameter records.
struct ColumnToWord {
    enum Column : uint8_t {
        colourTable,
        colourValue,
        colourEngine,
        halftoneMode,
        halftoneValue,
        bitsPerDot,
    } column;
    uint8_t word;
};

// The words most plug-ins fill from their print-mode rows: the colour value, table and engine kind of
// CmParam, and the halftone mode, value and bits per dot of HalftoneParam.
inline constexpr ColumnToWord kPrintModeCmWords[] = {
    {ColumnToWord::colourValue, 7},
    {ColumnToWord::colourTable, 8},
    {ColumnToWord::colourEngine, 10},
};
inline constexpr ColumnToWord kPrintModeHalftoneWords[] = {
    {ColumnToWord::halftoneMode, 0},
    {ColumnToWord::halftoneValue, 1},
    {ColumnToWord::bitsPerDot, 6},
};

// How the line input is made: samples per chart pixel, output channels and the channel moves of the
// first modifier, and whether an even x expansion is halved and left to the engine's doubling or the
// whole x expansion is left to the engine (the input then repeats no pixel across).
struct InputRecipe {
    uint16_t samplesPerPixel;
    int outChannels;
    std::span<const ChannelMove> channelMoves;
    bool halveEvenExpansion;
    bool engineExpandsX = false;
};

// A plug-in's print modes of the text-configured colour engine (colour engine 7): their numbered
// engine resources, which are a set of their own, and the operator adjustments handed with the colour
// record (neutral ones: the tables' own base gamma, everything else 0).
struct TextConfiguredEngine {
    plugin::ResourceName resources;
    CmAdjustParam adjust;
};

using WriterFactory = std::unique_ptr<CCreatePrn> (*)(const PRNFILE_INFO* info,
                                                      const std::filesystem::path& nozzlePattern);

// A plug-in that applies a calibration file itself: the modifier for a chart line of `width` pixels
// from the file's contents (first in the modifier chain), or a result code thrown.
using CalibrationModifierFactory = std::unique_ptr<CDataModify> (*)(const std::vector<uint8_t>& file, int width);

struct JobProfile {
    plugin::VersionRule acceptsVersion;
    plugin::ResourceName halftoneResources;  // the numbered engine resources
    const char* settingsFile;                // in the resource folder
    const char* nozzlePatternFile;           // in the resource folder
    RowSource modeSource;
    std::span<const PrintModeRow> compiledModes;
    PrintModeLayout modeLayout;
    RowSource headerSource;
    bool extraJobChecks;  // expansion not 0 and h_conversion 0, 1, 3 or 7 (not -1)
    std::span<const plugin::SizeEstimateRow> sizeRows;
    InputRecipe input;
    std::span<const ColumnToWord> cmWords;        // CmParam words from print-mode columns
    std::span<const ColumnToWord> halftoneWords;  // HalftoneParam words from print-mode columns
    int32_t channelOrderCode;                     // HalftoneParam words 2 and 3
    int32_t calibrationOption;                    // option code of a calibration file (flag 0x08)
    int32_t printerDataOption;                    // option code of a printer data block (flag 0x10)
    int diskQueryFailed;                          // result when the free space cannot be asked
    LinkProfile link;
    WriterFactory makeWriter;
    // The engine resources of a job with black ink 1, when they differ from halftoneResources.
    const plugin::ResourceName* matteBlackResources = nullptr;
    // The print-mode lookup also keys on the bi-directional column (5).
    bool modeKeyBiDirectional = false;
    // HalftoneParam word 3 when it differs from channelOrderCode (0: the same).
    int32_t inkSetCode = 0;
    // Byte 22 of a compiled row is not the job-flag selector (it names a mode of the plug-in's own).
    bool noModeSelector = false;
    // The gamma x 100 handed as colour option 1 ahead of any other option; 0 for none.
    int32_t gammaOption = 0;
    // Set when a calibration file (flag 0x08) is applied by the plug-in instead of the colour engine.
    CalibrationModifierFactory makeCalibrationModifier = nullptr;
    // A calibration file shorter than its size field (bytes 0-3), or a printer data block shorter than
    // its byte 1 + 2, is refused as unreadable instead of leaving the job uncalibrated.
    bool refuseShortCalibration = false;
    // Set when some print modes select the text-configured colour engine.
    const TextConfiguredEngine* textConfigured = nullptr;
};

}  // namespace joblayer
