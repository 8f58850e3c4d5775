// HalftoneA5: the first plug-in on the newer job layer, over the engine core, the lookup-table
// colour engine and method 1, writing through CCreatePrnVesK.

#include "profile_a5.h"

#include "joblayer/create_prn.h"
#include "kernel_groups.h"

namespace joblayer {

namespace {

bool Only220(uint16_t version) {
    return version == 0x220;
}

std::unique_ptr<CCreatePrn> MakeVesKWriter(const PRNFILE_INFO* info,
                                           const std::filesystem::path& nozzlePattern) {
    return std::make_unique<CCreatePrnVesK>(info, nozzlePattern, 1);
}

}  // namespace

constexpr JobProfile kHalftoneA5Profile{
    .acceptsVersion = &Only220,
    .halftoneResources = {"HT", "VesK", 3, ".bin"},
    .settingsFile = "PrintSettings.ini",
    .nozzlePatternFile = "NozzlePattern.prn",
    .modeSource = RowSource::settingsFile,
    .compiledModes = {},
    .modeLayout = kPrintModeLayout13,
    .headerSource = RowSource::settingsFile,
    .extraJobChecks = false,
    .sizeRows = kSizeEstimateRows5,
    .input = {8, 8, kVesKChannelMoves, true},
    .cmWords = kPrintModeCmWords,
    .halftoneWords = kPrintModeHalftoneWords,
    .channelOrderCode = 9,
    .calibrationOption = 560,
    .printerDataOption = 514,
    .diskQueryFailed = -4,
    .link = kVesKLink,
    .makeWriter = &MakeVesKWriter,
};

void InstallHalftoneA5Kernels() {
    // Its print modes are those of the family-A engine.
    InstallHalftoneKernels();
}

}  // namespace joblayer
