// The bundled model printed by HalftoneA5: every media, mode and black ink its model file offers has
// a print-mode row, and every media and paper source a print-header row, in the plug-in's settings.

#include <gtest/gtest.h>

#include "joblayer/ini_ctrl.h"
#include "joblayer/print_settings.h"
#include "plugin/result_codes.h"

namespace joblayer {
namespace {

// A missing key is recorded with EXPECT because ASSERT cannot be used in a function that returns a
// value; the test therefore runs on with whatever was split.
std::vector<int> Integers(const std::string& file, const std::string& section, const std::string& key) {
    CIniCtrl ini;
    std::string value;
    EXPECT_EQ(ini.GetValue(file, section, key, &value), kRasterOk);
    std::vector<int> numbers;
    CIniCtrl::SplitIntegers(value, &numbers);
    return numbers;
}

TEST(HalftoneA5ModelTest, PrintSettingsAcceptEveryChoiceOfTheModel) {
    const std::string model = MODEL_INI;
    std::vector<PrintModeRow> modes;
    std::vector<PrintHeaderRow> headers;
    ASSERT_EQ(LoadPrintModes(A5_RESOURCES "/PrintSettings.ini", kPrintModeLayout13, &modes), kRasterOk);
    ASSERT_EQ(LoadPrintHeaders(A5_RESOURCES "/PrintSettings.ini", &headers), kRasterOk);

    std::vector<int> paperCodes;
    const int sources = Integers(model, "PAPER SOURCE", "PaperSourceNum").at(0);
    // The paper code is the last number of a PaperSource entry, whatever the entry's length.
    for (int s = 1; s <= sources; ++s)
        paperCodes.push_back(Integers(model, "PAPER SOURCE", "PaperSource" + std::to_string(s)).back());
    const int media = Integers(model, "MEDIA TYPE", "MediaTypeNum").at(0);
    // Without any media the loops below would check nothing and the test would still pass.
    ASSERT_GT(media, 0);
    for (int m = 1; m <= media; ++m) {
        const std::string section = "Media" + std::to_string(m);
        // Fields not set below stay zero, the flags among them, so a search that compares the
        // selector looks for 0 or 255.
        PRNFILE_INFO info{};
        info.mediaId = Integers(model, section, "MediaID").at(0);
        const int modeCount = Integers(model, section, "ModeNum").at(0);
        for (int k = 1; k <= modeCount; ++k) {
            const std::vector<int> mode = Integers(model, section, "Mode" + std::to_string(k));
            // Numbers 1 and 2 of a mode entry are its resolutions; number 0 is not needed for the
            // search.
            info.hResolution = mode.at(1);
            info.vResolution = mode.at(2);
            // Each mode must be found with both inks, through a row of their own or a kAnyBlackInk
            // row.
            for (int black : {0, 1}) {
                info.blackInk = black;
                PrintModeRow row{};
                EXPECT_EQ(FindPrintMode(modes, info, &row), kRasterOk)
                    << info.mediaId << " " << info.hResolution << "x" << info.vResolution << " black "
                    << black;
                EXPECT_EQ(row.colourEngine, 0);  // the lookup-table engine
            }
        }
        // FindPrintHeader compares only media and paper code, so the resolutions and ink left over
        // from the mode loop do not matter.
        for (int code : paperCodes) {
            info.paperCode = code;
            PrintHeaderRow header{};
            EXPECT_EQ(FindPrintHeader(headers, info, &header), kRasterOk)
                << info.mediaId << " paper " << code;
        }
    }
}

}  // namespace
}  // namespace joblayer
