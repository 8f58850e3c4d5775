#include "familyB/front/profiles.h"

#include <memory>

#include "familyB/front/create_prn_nira.h"
#include "familyB/library.h"

namespace familyB {

using joblayer::JobProfile;

const joblayer::ChannelMove kTenInkChannelMoves[10] = {
    {0, 0, false}, {4, 1, true}, {1, 2, false}, {5, 3, true}, {2, 4, false},
    {3, 5, false}, {6, 6, true}, {7, 7, true},  {8, 8, true}, {9, 9, true},
};

namespace {

bool FamilyBVersions(uint16_t version) {
    return version >= 0x210 && version <= 0x220;
}

bool Only220(uint16_t version) {
    return version == 0x220;
}

std::unique_ptr<joblayer::CCreatePrn> MakeB1Writer(const PRNFILE_INFO* info, const std::filesystem::path&) {
    return std::make_unique<CCreatePrnNira>(info, kNiraB1);
}

std::unique_ptr<joblayer::CCreatePrn> MakeB2Writer(const PRNFILE_INFO* info, const std::filesystem::path&) {
    return std::make_unique<CCreatePrnNira>(info, kNiraB2);
}

// Everything but the versions, the resources and the writer.
constexpr JobProfile Profile(plugin::VersionRule versions, plugin::ResourceName resources,
                             joblayer::WriterFactory writer) {
    return JobProfile{
        .acceptsVersion = versions,
        .halftoneResources = resources,
        .settingsFile = "PrintSettings.ini",
        .nozzlePatternFile = "",
        .modeSource = joblayer::RowSource::settingsFile,
        .compiledModes = {},
        .modeLayout = joblayer::kPrintModeLayout13,
        .headerSource = joblayer::RowSource::settingsFile,
        .extraJobChecks = false,
        .sizeRows = joblayer::kSizeEstimateRows5,
        // The engine repeats every dot across for the whole x expansion.
        .input = {10, 10, kTenInkChannelMoves, false, true},
        .cmWords = joblayer::kPrintModeCmWords,
        .halftoneWords = joblayer::kPrintModeHalftoneWords,
        .channelOrderCode = 10,
        .calibrationOption = 560,
        .printerDataOption = 514,
        .diskQueryFailed = -4,
        .link = joblayer::kTenInkTopLayerLink,
        .makeWriter = writer,
        .matteBlackResources = nullptr,
        .inkSetCode = 16,
    };
}

}  // namespace

constexpr JobProfile kHalftoneB1Profile = Profile(&FamilyBVersions, {"HT", "Nir", 3, ".bin"}, &MakeB1Writer);
constexpr JobProfile kHalftoneB2Profile = Profile(&Only220, {"HT", "Vatu", 3, ".bin"}, &MakeB2Writer);
constexpr JobProfile kHalftoneB3Profile = Profile(&Only220, {"HT", "NirV", 3, ".bin"}, &MakeB2Writer);

void InstallFrontEnd() {
    InstallLibrary();
}

}  // namespace familyB
