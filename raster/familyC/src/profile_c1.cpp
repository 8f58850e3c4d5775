#include "profile_c1.h"

#include "create_prn_qirf.h"
#include "print_modes_c1.h"

namespace joblayer {

namespace {

bool Only220(uint16_t version) {
    return version == 0x220;
}

std::unique_ptr<CCreatePrn> MakeQirfWriter(const PRNFILE_INFO* info, const std::filesystem::path&) {
    return std::make_unique<CCreatePrnQirf>(info, 1);
}

// The family-C row's columns under the names of the settings-file layout: its colour value sits in
// colourTable, its bi-directional value in colourValue, its mode and sub-mode in colourEngine and
// halftoneMode.
constexpr ColumnToWord kCmWords[] = {{ColumnToWord::colourValue, 7}, {ColumnToWord::colourTable, 8}};
constexpr ColumnToWord kHalftoneWords[] = {
    {ColumnToWord::colourEngine, 0},
    {ColumnToWord::halftoneMode, 1},
    {ColumnToWord::bitsPerDot, 6},
};

}  // namespace

constexpr JobProfile kHalftoneC1Profile{
    .acceptsVersion = &Only220,
    .halftoneResources = {"", "Kez", 3, ".bin"},
    .settingsFile = "",
    .nozzlePatternFile = "",
    .modeSource = RowSource::compiled,
    .compiledModes = familyC::kPrintModes,
    .modeLayout = kPrintModeLayout13,
    .headerSource = RowSource::none,
    .extraJobChecks = true,
    .sizeRows = kSizeEstimateRows5,
    .input = {8, 8, kVesKChannelMoves, true},
    .cmWords = kCmWords,
    .halftoneWords = kHalftoneWords,
    .channelOrderCode = 9,
    .calibrationOption = 560,
    .printerDataOption = 514,
    .diskQueryFailed = -4,
    .link = kEightInkTopLayerLink,
    .makeWriter = &MakeQirfWriter,
    .matteBlackResources = nullptr,
    .modeKeyBiDirectional = true,
    .refuseShortCalibration = true,
};

}  // namespace joblayer
