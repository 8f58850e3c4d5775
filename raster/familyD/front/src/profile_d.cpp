/*
 * Describes the D1 and D2 halftone jobs to the shared job layer and installs their engine. Both
 * profiles come from one function and share the compiled mode table, size rows and column
 * mappings; they differ just in the writer factory. The job layer picks a mode row and calls that
 * factory, which builds a CCreatePrnBrn with the variant fixed at compile time.
 */
#include "familyD/front/profile_d.h"

#include <memory>

#include "familyD/front/calib_table.h"
#include "familyD/front/create_prn_brn.h"
#include "fd_engine/ht1_object.h"

namespace familyD {

using joblayer::ColumnToWord;
using joblayer::JobProfile;
using joblayer::PrintModeRow;

namespace {

// A row of the print-mode table by its varying columns; every row screens (halftone mode 3, second word
// 0, 9, two bits a dot, dot-size code 118) printed one way. The mode number rides in byte 22.
constexpr PrintModeRow Row(uint16_t media, uint16_t black, uint16_t colour, uint16_t hRes, uint16_t vRes,
                           uint8_t modeNumber) {
    // The 118 here is the dot-size code. Rows that pass 118 as their mode number hold the same
    // figure in a second column with another meaning.
    return PrintModeRow{media, black, colour, hRes, vRes, 0, 3, 0, 9, 2, 118, modeNumber, 0};
}

// The mode number follows the resolution: 1440 x 1440 uses 128 and 2880 x 1440 uses 160. At 1440 x
// 720 it is 118, except for media 29, which uses 115.
constexpr PrintModeRow kModes[] = {
    Row(15, 0, 144, 1440, 1440, 128), Row(15, 1, 144, 1440, 1440, 128), Row(15, 1, 144, 2880, 1440, 160),
    Row(16, 0, 107, 1440, 1440, 128), Row(16, 1, 107, 1440, 1440, 128), Row(16, 1, 107, 2880, 1440, 160),
    Row(11, 0, 142, 1440, 720, 118),  Row(11, 0, 142, 1440, 1440, 128), Row(11, 0, 142, 2880, 1440, 160),
    Row(25, 0, 145, 1440, 1440, 128), Row(25, 1, 145, 1440, 1440, 128), Row(25, 1, 145, 2880, 1440, 160),
    Row(29, 0, 130, 1440, 720, 115),  Row(29, 1, 130, 1440, 720, 115),  Row(38, 0, 158, 2880, 1440, 160),
    Row(39, 0, 153, 1440, 1440, 128), Row(39, 1, 153, 1440, 1440, 128), Row(39, 1, 153, 2880, 1440, 160),
    Row(5, 0, 176, 1440, 1440, 128),  Row(5, 1, 176, 1440, 1440, 128),  Row(5, 1, 176, 2880, 1440, 160),
    Row(22, 0, 144, 1440, 1440, 128), Row(22, 1, 144, 1440, 1440, 128), Row(22, 1, 144, 2880, 1440, 160),
    Row(12, 0, 142, 1440, 720, 118),  Row(12, 0, 142, 1440, 1440, 128), Row(12, 0, 142, 2880, 1440, 160),
    Row(13, 0, 142, 1440, 720, 118),  Row(13, 0, 142, 1440, 1440, 128), Row(13, 0, 142, 2880, 1440, 160),
    Row(43, 0, 142, 1440, 720, 118),  Row(43, 0, 142, 1440, 1440, 128), Row(43, 0, 142, 2880, 1440, 160),
};
// Catches a row lost or added by accident; change the count together with the table.
static_assert(std::size(kModes) == 33);

// The family-D row's columns under the names of the settings-file layout: its colour value sits in
// colourTable, its bi-directional value in colourValue, its halftone mode and second word in
// colourEngine and halftoneMode.
constexpr ColumnToWord kCmWords[] = {{ColumnToWord::colourValue, 7}, {ColumnToWord::colourTable, 8}};
// Each entry pairs a column with the index of the word that receives it, so bitsPerDot lands in
// word 6.
constexpr ColumnToWord kHalftoneWords[] = {
    {ColumnToWord::colourEngine, 0},
    {ColumnToWord::halftoneMode, 1},
    {ColumnToWord::bitsPerDot, 6},
};

constexpr plugin::SizeEstimateRow kSizeRows[] = {
    {720, 720, 70}, {1440, 720, 70}, {1440, 1440, 60}, {2880, 1440, 40}, {0, 0, 0},
};

// The engine's lines are whole groups of four pixels.
constexpr joblayer::LinkProfile kFamilyDLink{8, 9, 4, joblayer::LinkEngine::topLayer};

// The two sets differ in their folder alone. The profile uses this one as its normal halftone
// resources and names the matte set separately.
constexpr plugin::ResourceName kPhotoBlack{"HT/PK", "Brn", 3, ".bin"};
constexpr plugin::ResourceName kMatteBlack{"HT/MK", "Brn", 3, ".bin"};

// An exact match: a higher version is refused just like a lower one.
bool Only220(uint16_t version) {
    return version == 0x220;
}

// The variant is a template argument, so each instance is a plain function that fits the factory's
// pointer type and needs no stored state.
template <const BrnVariant& Variant>
std::unique_ptr<joblayer::CCreatePrn> MakeWriter(const PRNFILE_INFO* info, const std::filesystem::path& nozzlePattern) {
    // The writer wants the folder, not the pattern file: it looks for NozzlePattern.prn and the SV
    // folder there itself. The 1 turns on the remote blocks.
    return std::make_unique<CCreatePrnBrn>(info, nozzlePattern.parent_path(), 1, Variant);
}

// A setting changed here changes both profiles; what differs between D1 and D2 belongs in the
// BrnVariant.
constexpr JobProfile Profile(joblayer::WriterFactory writer) {
    return JobProfile{
        .acceptsVersion = &Only220,
        .halftoneResources = kPhotoBlack,
        .settingsFile = "",
        .nozzlePatternFile = "NozzlePattern.prn",
        .modeSource = joblayer::RowSource::compiled,
        .compiledModes = kModes,
        .modeLayout = joblayer::kPrintModeLayout13,
        .headerSource = joblayer::RowSource::none,
        .extraJobChecks = true,
        .sizeRows = kSizeRows,
        .input = {8, 8, joblayer::kVesKChannelMoves, true},
        .cmWords = kCmWords,
        .halftoneWords = kHalftoneWords,
        .channelOrderCode = 9,
        .calibrationOption = 0,
        .printerDataOption = 514,
        .diskQueryFailed = -4,
        .link = kFamilyDLink,
        .makeWriter = writer,
        .matteBlackResources = &kMatteBlack,
        .modeKeyBiDirectional = true,
        .inkSetCode = 0,
        .noModeSelector = true,
        .gammaOption = 220,
        .makeCalibrationModifier = &MakeCalibrationModifier,
    };
}

}  // namespace

const std::span<const PrintModeRow> kPrintModes = kModes;
constexpr JobProfile kHalftoneD1Profile = Profile(&MakeWriter<kBrnD1>);
constexpr JobProfile kHalftoneD2Profile = Profile(&MakeWriter<kBrnD2>);

void InstallFrontEnd() {
    // A local static is initialised once, even with several threads calling, so repeated calls do
    // not install the engine again. The comma expression supplies the bool whatever the install
    // call returns.
    static const bool installed = (familyd::InstallFamilyDEngine(), true);
    (void)installed;
}

}  // namespace familyD
