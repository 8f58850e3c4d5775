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

// The method-2 print modes: the text-configured engine's resource set in HT2 under the plug-in's prefix,
// and neutral adjustments (the colour tables' base gamma of 2.20).
constexpr CmAdjustParam kNeutralAdjust{0, 0, 220, 0, 0, 0, 0, 0, 0};
constexpr joblayer::TextConfiguredEngine kB1Method2{{"HT2", "Nir", 3, ".bin"}, kNeutralAdjust};
constexpr joblayer::TextConfiguredEngine kB2Method2{{"HT2", "Vatu", 3, ".bin"}, kNeutralAdjust};
constexpr joblayer::TextConfiguredEngine kB3Method2{{"HT2", "NirV", 3, ".bin"}, kNeutralAdjust};

// The size estimate of the newer plug-ins and of the method-2 modes at 2880 x 720, which put down as
// many dots an inch as 1440 x 1440.
constexpr plugin::SizeEstimateRow kSizeRows[] = {
    {720, 720, 70},   {720, 1440, 70}, {1440, 720, 70}, {1440, 1440, 60},
    {2880, 1440, 40}, {2880, 720, 60}, {0, 0, 0},
};

// Everything but the versions, the resources and the writer.
constexpr JobProfile Profile(plugin::VersionRule versions, plugin::ResourceName resources,
                             const joblayer::TextConfiguredEngine* method2, joblayer::WriterFactory writer) {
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
        .sizeRows = kSizeRows,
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
        .textConfigured = method2,
    };
}

}  // namespace

constexpr JobProfile kHalftoneB1Profile = Profile(&FamilyBVersions, {"HT", "Nir", 3, ".bin"}, &kB1Method2, &MakeB1Writer);
constexpr JobProfile kHalftoneB2Profile = Profile(&Only220, {"HT", "Vatu", 3, ".bin"}, &kB2Method2, &MakeB2Writer);
constexpr JobProfile kHalftoneB3Profile = Profile(&Only220, {"HT", "NirV", 3, ".bin"}, &kB3Method2, &MakeB2Writer);

void InstallFrontEnd() {
    InstallLibrary();
}

}  // namespace familyB
