/*
 * Checks how font ids become fonts: a spec such as "10, B U" is parsed into a size and style
 * letters, the size becomes a negative height, and the app keeps one font per distinct spec.
 * FontInstall writes the Font.ini that the app tests read, with rows chosen for equal specs and a
 * zero size. CreateBaseFont has to run before GetFont, because ids that cannot be used are
 * answered with the base font.
 */
#include <gtest/gtest.h>

#include "app/core/calib_app.h"
#include "program_fixture.h"

using testing_support::ProgramFolder;

namespace {

// The rows agree with rounding to whole pixels at the given dpi first and rounding up after
// scaling to 96: 10 pt at 120 dpi is 16.67, so 17, and 17 * 96 / 120 = 13.6 gives 14, while 10 pt
// at 96 dpi is 13.33, so 13.
TEST(Fonts, HeightIsThePixelHeightAt96DpiRoundedUp) {
    struct Case {
        int size, dpi, height;
    };
    for (const Case c :
         {Case{10, 96, -13}, Case{9, 96, -12}, Case{10, 120, -14}, Case{8, 144, -11}, Case{12, 72, -16}}) {
        EXPECT_EQ(FontHeightForPoints(c.size, c.dpi), c.height) << c.size << " pt at " << c.dpi;
    }
}

TEST(Fonts, SpecLettersAndSize) {
    const auto spec = ParseFontSpec("10, B U");
    ASSERT_TRUE(spec);
    EXPECT_EQ(spec->size, 10);
    EXPECT_TRUE(spec->bold);
    EXPECT_TRUE(spec->underline);
    EXPECT_FALSE(spec->italic);
    EXPECT_FALSE(ParseFontSpec(""));
    EXPECT_FALSE(ParseFontSpec("0,B"));
    EXPECT_FALSE(ParseFontSpec("B"));
    EXPECT_TRUE(ParseFontSpec(" 9 ")->size == 9);
}

struct FontInstall {
    ProgramFolder folder;
    CCalibApp app{AppEnvironment{.programFolder = folder.path()}};
    FontInstall() {
        app.languageFolder = folder.Language().string();
        // Id 99999999 holds the base font's size. Ids 1 and 2 differ only in spacing and letter
        // order, so they must resolve to the same font.
        ProgramFolder::Write(folder.Settings() / "Font.ini",
                             "FONT=DejaVu Sans\n99999999=9\n00000001=10, B U\n00000002=10,UB\n00000003=0,B\n"
                             "00000004=12,I\n");
    }
};

TEST(Fonts, ApplySpecSetsHeightWeightAndStyles) {
    FontInstall f;
    FontDescription font;
    font.face = "Kept";
    ASSERT_TRUE(f.app.ApplyFontSpec(font, 1, 96));
    EXPECT_EQ(font.height, -13);
    EXPECT_EQ(font.weight, 700);
    EXPECT_TRUE(font.underline);
    EXPECT_FALSE(font.italic);
    EXPECT_EQ(font.face, "Kept");
    FontDescription untouched = font;
    EXPECT_FALSE(f.app.ApplyFontSpec(untouched, 3, 96));  // size 0
    EXPECT_FALSE(f.app.ApplyFontSpec(untouched, 5, 96));  // no entry
    EXPECT_EQ(untouched.height, -13);
}

TEST(Fonts, EqualSpecsShareOneFontAndUnusableIdsGetTheBaseFont) {
    FontInstall f;
    f.app.CreateBaseFont(FontDescription{.face = "Fallback Face", .height = -20});
    EXPECT_EQ(f.app.baseFont.family(), "DejaVu Sans");
    EXPECT_EQ(f.app.baseFont.pixelSize(), -FontHeightForPoints(9, DisplayDpiY()));

    const QFont& first = f.app.GetFont(1);
    EXPECT_EQ(&first, &f.app.GetFont(2));
    EXPECT_TRUE(first.bold());
    EXPECT_TRUE(first.underline());
    EXPECT_FALSE(first.italic());
    EXPECT_EQ(first.family(), "DejaVu Sans");
    EXPECT_NE(&first, &f.app.GetFont(4));
    EXPECT_EQ(&f.app.GetFont(3), &f.app.baseFont);
    EXPECT_EQ(&f.app.GetFont(5), &f.app.baseFont);
    // Ids 1 and 2 share one entry and id 4 has the other; ids answered with the base font add
    // none.
    EXPECT_EQ(f.app.fontCache.size(), 2u);
}

TEST(Fonts, UnknownFaceTakesTheWholeFallback) {
    FontInstall f;
    ProgramFolder::Write(f.folder.Settings() / "Font.ini", "FONT=dejavu sans\n");  // letter case counts
    // Height -20 and weight 700 come back below as pixel size 20 and bold, so the fallback
    // supplies more than the face.
    f.app.CreateBaseFont(FontDescription{.face = "DejaVu Serif", .height = -20, .weight = 700});
    EXPECT_EQ(f.app.baseFont.family(), "DejaVu Serif");
    EXPECT_EQ(f.app.baseFont.pixelSize(), 20);
    EXPECT_TRUE(f.app.baseFont.bold());
}

}  // namespace
