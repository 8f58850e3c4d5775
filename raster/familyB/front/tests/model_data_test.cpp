// The bundled ten-ink models: every media, mode and black ink a model file offers has a print-mode row
// of the lookup-table engine, and every media and paper source a print-header row, in its plug-in's
// settings.

#include <gtest/gtest.h>

#include "family_a_job.h"
#include "joblayer/print_settings.h"
#include "plugin/result_codes.h"

namespace familyB {
namespace {

TEST(FamilyBModelDataTest, PrintSettingsAcceptEveryChoiceOfEachModel) {
    const std::pair<const char*, const char*> models[] = {
        {"ORVEX Lumino 10000.ini", "HalftoneB1"},
        {"ORVEX Lumino 10200.ini", "HalftoneB2"},
        {"ORVEX Lumino 10400.ini", "HalftoneB3"},
    };
    for (const auto& [model, plugIn] : models) {
        SCOPED_TRACE(model);
        const std::string settings = std::string(PLUGIN_HTSV_DIR) + "/" + plugIn + "/Resources/PrintSettings.ini";
        std::vector<joblayer::PrintModeRow> modes;
        std::vector<joblayer::PrintHeaderRow> headers;
        ASSERT_EQ(joblayer::LoadPrintModes(settings, joblayer::kPrintModeLayout13, &modes), kRasterOk);
        ASSERT_EQ(joblayer::LoadPrintHeaders(settings, &headers), kRasterOk);
        const front_test::ModelChoices choices =
            front_test::ReadModelChoices(std::filesystem::path(MODEL_FOLDER) / model);
        ASSERT_FALSE(choices.modes.empty());
        for (const front_test::ModelChoice& choice : choices.modes) {
            PRNFILE_INFO info{};
            info.mediaId = choice.mediaId;
            info.hResolution = choice.hRes;
            info.vResolution = choice.vRes;
            for (int32_t black : {0, 1}) {
                info.blackInk = black;
                joblayer::PrintModeRow row{};
                EXPECT_EQ(joblayer::FindPrintMode(modes, info, &row), kRasterOk)
                    << choice.mediaId << " " << choice.hRes << "x" << choice.vRes << " black " << black;
                EXPECT_NE(row.colourEngine, 7);
            }
            for (int32_t paper : choices.paperCodes) {
                info.paperCode = paper;
                joblayer::PrintHeaderRow header{};
                EXPECT_EQ(joblayer::FindPrintHeader(headers, info, &header), kRasterOk) << paper;
            }
        }
    }
}

}  // namespace
}  // namespace familyB
