// The bundled models printed by HalftoneA2, HalftoneA3 and HalftoneA4: every media and mode a model file
// offers has a row in its plug-in's tables, with either black ink, and every paper source is a paper
// code its writer takes.

#include <gtest/gtest.h>

#include "command.h"
#include "family_a_job.h"
#include "family_a_models.h"
#include "result_codes.h"

namespace front_test {
namespace {

TEST(FamilyAModelData, EveryChoiceOfTheModelFileIsAccepted) {
    struct Model {
        const char* file;
        const FamilyAModel* model;
    };
    for (const Model& m : {Model{"ORVEX Lumino 2200.ini", &HalftoneA2Model()},
                           Model{"ORVEX Lumino 3800.ini", &HalftoneA3Model()},
                           Model{"ORVEX Lumino 3850.ini", &HalftoneA4Model()}}) {
        SCOPED_TRACE(m.file);
        const ModelChoices choices = ReadModelChoices(std::filesystem::path(MODEL_FOLDER) / m.file);
        ASSERT_FALSE(choices.modes.empty());
        for (const ModelChoice& choice : choices.modes) {
            for (int32_t paper : choices.paperCodes) {
                for (int32_t ink : {0, 1}) {
                    PRNFILE_INFO info = ValidJob("/in/chart.tif", "/out/Chart.prn");
                    info.mediaId = choice.mediaId;
                    info.hResolution = choice.hRes;
                    info.vResolution = choice.vRes;
                    info.paperCode = paper;
                    info.blackInk = ink;
                    CCommand command(*m.model);
                    EXPECT_EQ(command.MakeArgs(&info, "/r"), kRasterOk)
                        << choice.mediaId << " " << choice.hRes << "x" << choice.vRes << " paper " << paper;
                }
            }
        }
    }
}

}  // namespace
}  // namespace front_test
