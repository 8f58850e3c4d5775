/*
 * Checks the settings reader on a small folder tree written for each test: localized texts, plain
 * and sectioned keys, font specifications and the marking of supported media. A bare file name is
 * looked up below the language or model folder, while a full path is used as it stands. The
 * fixture must write its files before the tests read them, and its folder outlives the settings
 * object because it is declared first.
 */
#include "measure/core/ini_ctrl.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "temp_folder.h"

namespace {

using platform::test_support::TempFolder;

struct SettingsFixture {
    TempFolder folder{"ini_ctrl"};
    CIniCtrl settings;
    SettingsFixture() {
        std::filesystem::create_directories(folder.path() / "English/Settings");
        std::filesystem::create_directories(folder.path() / "Model/000001");
        // The file holds a backslash followed by n, which GetLocalizedText turns into a real line
        // break.
        folder.Write("English/Settings/Localize.ini", "00000005=first\\nsecond\n");
        // An entry is a point size, a comma and style letters. Entries 1 and 2 differ only in
        // blanks and letter order; 3 lacks the comma and 4 has size 0.
        folder.Write(
            "English/Settings/Font.ini",
            "FONT=NoSuchFace\n00000001=9,BI\n00000002=9, I B\n00000003=9\n00000004=0,B\n99999999=10,\n");
        folder.Write("Model/PrinterModel.ini", "BackColor=1\n[Margin]\nTop=5\n");
        folder.Write("elsewhere.ini", "KEY=full path\n");
        settings.SetLanguageFolder((folder.path() / "English").string());
        settings.SetModelFolder((folder.path() / "Model").string());
    }
};

TEST(CIniCtrl, TextsSettingsAndFullPaths) {
    SettingsFixture f;
    EXPECT_EQ(f.settings.GetLocalizedText(5), "first\nsecond");
    EXPECT_EQ(f.settings.GetText("Localize.ini", 6), "");
    EXPECT_EQ(f.settings.ReadKey("PrinterModel.ini", "BackColor"), "1");
    EXPECT_EQ(f.settings.ReadSectionKey("PrinterModel.ini", "Margin", "Top"), "5");
    EXPECT_EQ(f.settings.ReadKey((f.folder.path() / "elsewhere.ini").string(), "KEY"), "full path");
    EXPECT_EQ(f.settings.ReadKey("Missing.ini", "KEY"), "");
}

TEST(CIniCtrl, FontSpecsAndSharedFonts) {
    SettingsFixture f;
    for (int dpi : {96, 120}) {
        f.settings.SetWindowDpi(dpi);
        FontDescription font;
        ASSERT_TRUE(f.settings.GetFontSpec(font, 1));
        // 9 points at 96 DPI are 9 * 96 / 72 = 12 pixels, and the window DPI does not change this
        // value.
        EXPECT_EQ(font.height, -12) << dpi;
        EXPECT_EQ(font.weight, 700);
        EXPECT_TRUE(font.italic);
        EXPECT_FALSE(font.underline);
    }
    FontDescription untouched;
    EXPECT_FALSE(f.settings.GetFontSpec(untouched, 3));  // no comma
    EXPECT_FALSE(f.settings.GetFontSpec(untouched, 4));  // size 0
    EXPECT_EQ(untouched.height, 0);

    FontDescription fallback;
    fallback.face = "Fallback";
    // The probe denies that any face is installed, so the face named in Font.ini gives way to the
    // fallback.
    f.settings.InitBaseFont(fallback, [](const std::string&) { return false; });
    // Entry 3 is invalid and yields the base font, sized for 120, the DPI that the loop left set.
    const FontDescription* base = f.settings.GetFont(3);
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(base->face, "Fallback");
    EXPECT_EQ(base->height, FontHeightForPoints(10, 120));
    // Equal specifications share one font object.
    EXPECT_EQ(f.settings.GetFont(1), f.settings.GetFont(2));
    EXPECT_NE(f.settings.GetFont(1), base);
}

TEST(CheckMediaFolders, MarksMediaWithAFolder) {
    SettingsFixture f;
    // The 9 proves that each entry is overwritten, with 1 or 0. The empty name and ".." would both
    // resolve to existing folders, yet they must not count as media.
    HOST_MEDIA_ENTRY entries[4] = {{"000001", 9}, {"", 9}, {"000002", 9}, {"..", 9}};
    HOST_MEDIA_LIST list{4, entries};
    EXPECT_EQ(CheckMediaFolders(&list, (f.folder.path() / "Model").string()), 0);
    EXPECT_EQ(entries[0].supported, 1);
    EXPECT_EQ(entries[1].supported, 0);
    EXPECT_EQ(entries[2].supported, 0);
    EXPECT_EQ(entries[3].supported, 0);
    HOST_MEDIA_LIST noEntries{1, nullptr};
    EXPECT_EQ(CheckMediaFolders(&noEntries, "x"), kXcrInvalidCall);
    EXPECT_EQ(CheckMediaFolders(&list, ""), kXcrInvalidCall);
}

}  // namespace
