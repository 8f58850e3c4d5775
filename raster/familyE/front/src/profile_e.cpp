/*
 * Connects the shared job layer with the family-E engine and writer through one constant profile.
 * The small functions convert between the untyped engine pointer of the link and the engine's own
 * handle, and the link profile carries their addresses. The job layer therefore reaches engine and
 * writer through function pointers alone.
 */
#include "familyE/front/profile_e.h"

#include <memory>

#include "familyE/front/create_prn_brnt.h"
#include "fe_engine/engine.h"

namespace familyE {

namespace {

// The family-E engine's own top layer behind the link.
int32_t OpenEngine(void** engine, const EngineParams* params) {
    // The handle is passed on whatever the status, so it starts as null and not as an undefined
    // pointer.
    familye::EngineHandle* handle = nullptr;
    const int32_t status = familye::EngineOpen(&handle, familye::kEngineVersion, params);
    *engine = handle;
    return status;
}

int32_t Band(void* engine, const uint8_t* const* in, uint8_t* const* out, int32_t planePitch, int32_t pixels,
             int32_t lines, int32_t lineNumber) {
    // The four zeros fill parameters of EngineBand that the link's band call does not have.
    return familye::EngineBand(static_cast<familye::EngineHandle*>(engine), in, out, planePitch, 0, pixels, 0,
                               lines, lineNumber, 0, 0);
}

int32_t ResetPage(void* engine) {
    return familye::EngineResetPage(static_cast<familye::EngineHandle*>(engine));
}

void Close(void* engine) {
    familye::EngineClose(static_cast<familye::EngineHandle*>(engine));
}

constexpr joblayer::LinkEngineEntries kEngineEntries{OpenEngine, Band, ResetPage, Close};
// Eight planes; the engine's lines are whole groups of four pixels, as the library's rows need.
constexpr joblayer::LinkProfile kFamilyELink{8, 9, 4, joblayer::LinkEngine::topLayer, &kEngineEntries};

bool Only220(uint16_t version) {
    return version == 0x220;
}

std::unique_ptr<joblayer::CCreatePrn> MakeWriter(const PRNFILE_INFO* info,
                                                 const std::filesystem::path& nozzlePattern) {
    // The writer wants the resource folder, which is the folder of the pattern file:
    // Resources/NozzlePattern.prn gives Resources.
    return std::make_unique<CCreatePrnBrnt>(info, nozzlePattern.parent_path());
}

}  // namespace

// The extern declaration in profile_e.h gives this constant external linkage. Without that include
// a constexpr object would stay local to this source and the plug-in entry would not link.
constexpr joblayer::JobProfile kHalftoneE1Profile{
    .acceptsVersion = &Only220,
    .halftoneResources = {"HT", "Brnt", 3, ".bin"},
    .settingsFile = "PrintSettings.ini",
    .nozzlePatternFile = "NozzlePattern.prn",
    .modeSource = joblayer::RowSource::settingsFile,
    .compiledModes = {},
    .modeLayout = joblayer::kPrintModeLayout14,
    .headerSource = joblayer::RowSource::settingsFile,
    .extraJobChecks = true,
    .sizeRows = joblayer::kSizeEstimateRows5,
    .input = {8, 8, joblayer::kVesKChannelMoves, true},
    .cmWords = joblayer::kPrintModeCmWords,
    .halftoneWords = joblayer::kPrintModeHalftoneWords,
    .channelOrderCode = 9,
    .calibrationOption = 560,
    .printerDataOption = 514,
    .diskQueryFailed = -4,
    .link = kFamilyELink,
    .makeWriter = &MakeWriter,
    .gammaOption = 220,
};

}  // namespace familyE
