/*
 * Checks which text the app shows for a result code from plug-ins, measuring, calculation,
 * precision scoring and the printer, and how the box is built. The app's Show functions send their
 * boxes to a recording service, where the tests read text, caption, owner and flags. Texts come
 * from the fixture's Localize.ini, where id 700 reads "T700", so an expected text names the id
 * directly. Installed must exist before a Show call, since it swaps in the recorder.
 */
#include <gtest/gtest.h>

#include <QWidget>
#include <functional>

#include "app/core/calib_app.h"
#include "platform/ui/recording_message_box.h"
#include "program_fixture.h"

namespace ui = platform::ui;
using testing_support::ProgramFolder;

namespace {

struct Installed {
    ProgramFolder folder;
    CCalibApp app{AppEnvironment{.programFolder = folder.path()}};
    ui::RecordingMessageBoxService boxes;
    // Declared after the recorder it refers to, so it is destroyed first and the recorder is never
    // left installed after its own end.
    ui::ScopedMessageBoxService installed{boxes};
    Installed() {
        app.languageFolder = folder.Language().string();
        app.title = "Title";
    }
};

TEST(MessageBoxes, ResultCodesMapToTexts) {
    using Show = std::function<void(const CCalibApp&, int)>;
    // The wrappers give functions with different parameters one signature, so a single table can
    // drive them. The measuring one passes detail 0, which adds no lines to the text.
    const Show plugIn = [](const CCalibApp& a, int c) { a.ShowPlugInError(c, nullptr); };
    const Show measure = [](const CCalibApp& a, int c) { a.ShowMeasureError(c, 0, nullptr); };
    const Show calculation = [](const CCalibApp& a, int c) { a.ShowCalculationError(c, nullptr); };
    const Show precision = [](const CCalibApp& a, int c) { a.ShowPrecisionError(c, nullptr); };
    const Show printer = [](const CCalibApp& a, int c) { a.ShowPrinterError(c, nullptr); };
    struct Case {
        const char* function;
        // A reference, so a row has to name one of the function objects above, which outlive the
        // table.
        const Show& show;
        int code;
        int textId;  // 0: no box
    };
    // The same code can mean different things per function: 0 is an error for a plug-in (718) but
    // shows no box for measuring, and 2 is text 702 for a calculation but 700 for the printer.
    // Code -1 is silent for both plug-ins and measuring. Rows such as 5, -99 and 7 pin the text
    // for codes outside the known ranges.
    const Case cases[] = {
        {"plug-in", plugIn, -12, 700},
        {"plug-in", plugIn, -11, 718},
        {"plug-in", plugIn, -10, 718},
        {"plug-in", plugIn, -9, 702},
        {"plug-in", plugIn, -8, 724},
        {"plug-in", plugIn, -7, 718},
        {"plug-in", plugIn, -6, 709},
        {"plug-in", plugIn, -5, 710},
        {"plug-in", plugIn, -4, 710},
        {"plug-in", plugIn, -3, 709},
        {"plug-in", plugIn, -2, 723},
        {"plug-in", plugIn, -1, 0},
        {"plug-in", plugIn, 0, 718},
        {"plug-in", plugIn, 5, 718},  //
        {"measure", measure, -18, 735},
        {"measure", measure, -17, 722},
        {"measure", measure, -16, 721},
        {"measure", measure, -15, 714},
        {"measure", measure, -14, 721},
        {"measure", measure, -13, 720},
        {"measure", measure, -12, 700},
        {"measure", measure, -11, 721},
        {"measure", measure, -10, 718},
        {"measure", measure, -9, 702},
        {"measure", measure, -8, 724},
        {"measure", measure, -7, 721},
        {"measure", measure, -6, 709},
        {"measure", measure, -5, 710},
        {"measure", measure, -4, 710},
        {"measure", measure, -3, 721},
        {"measure", measure, -2, 723},
        {"measure", measure, -1, 0},
        {"measure", measure, 0, 0},
        {"measure", measure, 100, 0},
        {"measure", measure, -99, 721},
        {"calculation", calculation, 2, 702},
        {"calculation", calculation, 3, 718},
        {"calculation", calculation, 0, 717},
        {"calculation", calculation, -1, 717},
        {"precision", precision, 1, 702},
        {"precision", precision, 0, 718},
        {"precision", precision, 2, 702},  // the scoring's out of memory
        {"precision", precision, 3, 718},
        {"printer", printer, 1, 702},
        {"printer", printer, 2, 700},
        {"printer", printer, 3, 703},
        {"printer", printer, 6, 703},
        {"printer", printer, 4, 704},
        {"printer", printer, 5, 704},
        {"printer", printer, 0, 718},
        {"printer", printer, 7, 718},
        {"printer", printer, -1, 718},
    };
    Installed i;
    for (const Case& c : cases) {
        // The recorder is shared by the rows, so without clearing it the count of one box would
        // fail from the second box on.
        i.boxes.Clear();
        c.show(i.app, c.code);
        const auto shown = i.boxes.Shown();
        if (c.textId == 0) {
            EXPECT_TRUE(shown.empty()) << c.function << " " << c.code;
            continue;
        }
        // Stops the whole test on a wrong count, because the next lines read the first box.
        ASSERT_EQ(shown.size(), 1u) << c.function << " " << c.code;
        EXPECT_EQ(shown[0].text, "T" + QString::number(c.textId)) << c.function << " " << c.code;
        EXPECT_EQ(shown[0].caption, "Title");
    }
}

// Bit n of the detail adds text 21000 + n. 0x801 has bits 0 and 11, and bit 11 is listed first;
// 0x40000C has bits 2, 3 and 22, listed in ascending order.
TEST(MessageBoxes, MeasureErrorListsTheDetailLinesLeadingDetailFirst) {
    Installed i;
    i.app.ShowMeasureError(-21, 0x801, nullptr);
    i.app.ShowMeasureError(-13, 0x40000C | (1u << 23), nullptr);  // bit 23 adds nothing
    i.app.ShowMeasureError(-1, 0x801, nullptr);                   // no box at all
    const auto shown = i.boxes.Shown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].text, "T721\n\n  T21011\n  T21000");
    EXPECT_EQ(shown[1].text, "T720\n\n  T21002\n  T21003\n  T21022");
}

TEST(MessageBoxes, OwnerlessBoxesComeToTheFrontAndText700HasAFallback) {
    Installed i;
    QWidget owner;
    // Without the text file a lookup finds nothing. Text 700 reports missing files, so it has a
    // built-in wording that does not depend on one.
    std::filesystem::remove(i.folder.Settings() / "Localize.ini");
    i.app.ShowError(700, &owner);
    // A box without an owner has no window to stay in front of, hence the additional foreground
    // flag in the last check.
    i.app.ShowError(709, nullptr);
    const auto shown = i.boxes.Shown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].text, "Required file cannot be found. Reinstall the program.");
    EXPECT_EQ(shown[0].owner, &owner);
    EXPECT_EQ(shown[0].flags, ui::MB_OK | ui::MB_ICONERROR);
    EXPECT_EQ(shown[1].text, "");  // other texts are shown empty
    EXPECT_EQ(shown[1].flags, ui::MB_OK | ui::MB_ICONERROR | ui::MB_SETFOREGROUND);
}

}  // namespace
