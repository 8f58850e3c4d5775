/*
 * Checks how the application object looks up texts, settings, printing times, manual pages and
 * dialog fonts in the ini files of a temporary installation. Each test builds a fresh Installed,
 * writes or appends the files that its case needs, then queries the app and compares the result.
 * The files change after the app is constructed, so the expected values depend on lookups that see
 * the later contents.
 */
#include <gtest/gtest.h>

#include <QGroupBox>
#include <QPushButton>

#include "app/core/calib_app.h"
#include "platform/ui/control_id.h"
#include "program_fixture.h"

using testing_support::ProgramFolder;

namespace {

// An application object on the fixture installation, its language chosen.
struct Installed {
    // Must stay declared before app: members are initialised in this order and app takes its path
    // from folder. Destruction runs in reverse, so the folder outlives the app.
    ProgramFolder folder;
    CCalibApp app{AppEnvironment{.programFolder = folder.path()}};
    Installed() { app.languageFolder = folder.Language().string(); }
};

TEST(Texts, LocalizeComesFirstThenConstantsWithLineBreaks) {
    Installed i;
    ProgramFolder::Append(i.folder.Settings() / "Localize.ini", "00000001=Local\n00000042=First\\nSecond\n");
    ProgramFolder::Append(i.folder.Resources() / "L_Const.ini", "00004010=\\u00b0C\n00000043=A\\nB\\nC\n");
    EXPECT_EQ(i.app.GetText(1), "Local");        // in both files
    EXPECT_EQ(i.app.GetText(4010), "\\u00b0C");  // only in L_Const.ini; "\u" is not a line break
    EXPECT_EQ(i.app.GetText(42), "First\nSecond");
    EXPECT_EQ(i.app.GetText(43), "A\nB\nC");
    EXPECT_EQ(i.app.GetText(999), "");
}

TEST(Texts, NothingIsReadWithoutALanguageFolder) {
    Installed i;
    i.app.languageFolder.clear();
    EXPECT_EQ(i.app.GetText(700), "");  // Localize.ini is out of reach; L_Const.ini has no 700
    EXPECT_EQ(i.app.GetText(1), "C1");
    std::string face;
    i.app.ReadIniValue(face, "font.INI", "FONT");
    EXPECT_EQ(face, "");
}

TEST(Texts, FileNamesChooseTheirFolder) {
    Installed i;
    // The same key gets a different value in each folder, so the value read back tells which file
    // was used.
    ProgramFolder::Write(i.folder.Settings() / "Settings.ini", "UNIT=settings\n");
    ProgramFolder::Write(i.folder.Resources() / "Settings.ini", "UNIT=resources\n");
    ProgramFolder::Write(i.folder.Resources() / "Operation.ini", "OPE=T\nNOTE=a\\nb\n");
    ProgramFolder::Write(i.folder.Settings() / "Operation.ini", "OPE=M\n");
    std::string value;
    i.app.GetSetting(value, "UNIT");
    EXPECT_EQ(value, "settings");
    i.app.GetOperationValue(value, "OPE");
    EXPECT_EQ(value, "T");
    i.app.GetOperationValue(value, "NOTE");
    EXPECT_EQ(value, "a\nb");
}

TEST(Texts, PrintingTimeBySheetSize) {
    Installed i;
    ProgramFolder::Write(i.folder.Resources() / "PrintingTime.ini",
                         "[A4]\n3x4=120\n5x6=none\n[A3]\n3x4=240\n");
    // Sizes 0 and 1 both read [A4], size 2 reads [A3]; 3x4 stands in both sections with different
    // times to tell them apart.
    EXPECT_EQ(i.app.GetPrintingTime(3, 4, 0), 120);
    EXPECT_EQ(i.app.GetPrintingTime(3, 4, 1), 120);
    EXPECT_EQ(i.app.GetPrintingTime(3, 4, 2), 240);
    EXPECT_EQ(i.app.GetPrintingTime(5, 6, 1), 0);  // not a number
    EXPECT_EQ(i.app.GetPrintingTime(7, 8, 2), 0);  // no entry
}

TEST(Texts, ManualPageFromTheLanguageThenEnglishAndNeverOutsideItsFolder) {
    Installed i;
    const auto german = i.folder.Resources() / "German";
    ProgramFolder::Write(german / "Settings" / "Localize.ini", "");
    ProgramFolder::Write(german / "Manual" / "own.pdf", "x");
    ProgramFolder::Write(i.folder.Language() / "Manual" / "english.pdf", "x");
    // From either language's Manual folder, ../../secret.pdf leads to this existing file, so the
    // empty path expected for page 5 cannot come from a missing file.
    ProgramFolder::Write(i.folder.Resources() / "secret.pdf", "x");
    ProgramFolder::Write(i.folder.Resources() / "Manual.ini",
                         "MANUAL_0102=own.pdf\nMANUAL_0103=english.pdf\nMANUAL_0104=missing.pdf\n"
                         "MANUAL_0105=../../secret.pdf\n");
    i.app.languageFolder = german.string();
    std::string path;
    // Chapter 1 and page 2 form the key MANUAL_0102, two digits for each number.
    i.app.GetManualPath(path, 1, 2);
    EXPECT_EQ(path, (german / "Manual" / "own.pdf").string());
    i.app.GetManualPath(path, 1, 3);
    EXPECT_EQ(path, (i.folder.Language() / "Manual" / "english.pdf").string());
    // path still holds the English page here, so the empty result also shows that a failed lookup
    // clears it.
    i.app.GetManualPath(path, 1, 4);
    EXPECT_EQ(path, "");
    i.app.GetManualPath(path, 1, 5);
    EXPECT_EQ(path, "");
}

}  // namespace

namespace {

TEST(Texts, DialogControlsGetTheirTextsAndFontsByTheirIds) {
    Installed i;
    ProgramFolder::Append(i.folder.Settings() / "Localize.ini", "00000057=OK\n00000056=Cancel\n");
    // Write replaces the whole file, so the two base font lines are repeated beside the entry for
    // 57.
    ProgramFolder::Write(i.folder.Settings() / "Font.ini", "FONT=DejaVu Sans\n99999999=9\n00000057=12,B\n");
    i.app.CreateBaseFont({});
    QWidget dialog;
    auto* ok = new QPushButton(&dialog);
    auto* group = new QGroupBox(&dialog);
    platform::ui::SetControlId(ok, 1);
    platform::ui::SetControlId(group, 2);
    // The arrays run in parallel: control 1 takes text and font 57, control 2 takes 56, which has
    // no font line and so ends up with the base font.
    const int controls[] = {1, 2, 3};  // 3 does not exist
    const int ids[] = {57, 56, 57};
    i.app.SetDlgItemTexts(&dialog, controls, ids, 3);
    i.app.SetDlgItemFonts(&dialog, controls, ids, 3);
    EXPECT_EQ(ok->text(), "OK");
    EXPECT_EQ(group->title(), "Cancel");
    EXPECT_TRUE(ok->font().bold());
    EXPECT_EQ(group->font(), i.app.baseFont);
}

}  // namespace
