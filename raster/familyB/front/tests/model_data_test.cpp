// The bundled ten-ink models: every media, mode and black ink a model file offers has a print-mode row,
// and every media and paper source a print-header row, in its plug-in's settings; the method-2 print
// modes (the text-configured engine) are all offered, and each media prints with one engine.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <tuple>

#include "family_a_job.h"
#include "joblayer/print_settings.h"
#include "plugin/result_codes.h"

namespace familyB {
namespace {

constexpr uint16_t kTextConfiguredEngine = 7;

TEST(FamilyBModelDataTest, ModelsOfferEveryPrintModeAndEachMediaPrintsWithOneEngine) {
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

        std::set<std::tuple<int32_t, int32_t, int32_t>> offered;
        std::map<int32_t, std::set<uint16_t>> enginesOfMedia;
        for (const front_test::ModelChoice& choice : choices.modes) {
            offered.insert({choice.mediaId, choice.hRes, choice.vRes});
            PRNFILE_INFO info{};
            info.mediaId = choice.mediaId;
            info.hResolution = choice.hRes;
            info.vResolution = choice.vRes;
            for (int32_t black : {0, 1}) {
                info.blackInk = black;
                joblayer::PrintModeRow row{};
                EXPECT_EQ(joblayer::FindPrintMode(modes, info, &row), kRasterOk)
                    << choice.mediaId << " " << choice.hRes << "x" << choice.vRes << " black " << black;
                enginesOfMedia[choice.mediaId].insert(row.colourEngine);
            }
            for (int32_t paper : choices.paperCodes) {
                info.paperCode = paper;
                joblayer::PrintHeaderRow header{};
                EXPECT_EQ(joblayer::FindPrintHeader(headers, info, &header), kRasterOk) << paper;
            }
        }
        // A media's chart is made for the inks its engine prints (method 2 leaves the ninth and tenth
        // blank), so no media mixes the engines.
        for (const auto& [media, engines] : enginesOfMedia) EXPECT_EQ(engines.size(), 1u) << "media " << media;

        int method2Rows = 0;
        for (const joblayer::PrintModeRow& row : modes) {
            if (row.colourEngine != kTextConfiguredEngine) continue;
            ++method2Rows;
            EXPECT_TRUE(offered.contains({row.mediaId, row.hRes, row.vRes}))
                << "method-2 mode not offered: media " << row.mediaId << " " << row.hRes << "x" << row.vRes;
        }
        EXPECT_GT(method2Rows, 0);
    }
}

}  // namespace
}  // namespace familyB
