// The grid's colour path and its painting.

#include <gtest/gtest.h>
#include <lcms2.h>

#include <QImage>

#include "measure/handheld/cell_ctrl.h"
#include "platform/ui/display_profile.h"
#include "temp_folder.h"

namespace {

using platform::test_support::TempFolder;

TEST(LabToIcm16, CodesOfTheColourPath) {
    struct Case {
        int channel;
        float value;
        uint16_t code;
    };
    // L* above 100 is clamped to the code of 100. The a* and b* channels are shifted: -128 gives 0
    // and 0 gives 32640. Channel 3 is no Lab channel and gives 0.
    for (const Case& c :
         {Case{0, 100.0f, 65026}, Case{0, 120.0f, 65026}, Case{0, 0.0f, 0}, Case{1, 0.0f, 32640},
          Case{2, 0.0f, 32640}, Case{1, -128.0f, 0}, Case{1, 127.0f, 65026}, Case{3, 50.0f, 0}}) {
        EXPECT_EQ(LabToIcm16(c.channel, c.value), c.code) << c.channel << " " << c.value;
    }
    // The high byte is the whole part and the low byte counts 256ths: 0xFF80 is 255 + 128/256 =
    // 255.5.
    EXPECT_FLOAT_EQ(Icm16ToFloat(0xFF80), 255.5f);
    EXPECT_FLOAT_EQ(Icm16ToFloat(0x0102), 1.0f + 2.0f / 256);
}

QColor Pixel(const QImage& image, int x, int y) {
    return image.pixelColor(x, y);
}

QPixmap Solid(Qt::GlobalColor colour) {
    QPixmap pixmap(16, 16);
    pixmap.fill(colour);
    return pixmap;
}

// Two cells of 40 x 40; the cursor frame lies on the left one.
class GridPainting : public testing::Test {
protected:
    void SetUp() override {
        // One row of two columns on 80 pixels: column 0 covers x 0 to 39 and column 1 covers 40 to
        // 79. The pixel positions in these tests depend on this.
        grid_.SetGridSize(1, 2);
        grid_.resize(80, 40);
        // Plain colours let a single pixel tell which icon was drawn: blue for a missing reading,
        // green for one out of tolerance.
        grid_.SetIcons(Solid(Qt::blue), Solid(Qt::green));
    }
    QImage Grab() { return grid_.grab().toImage(); }
    CCellCtrl grid_;
};

TEST_F(GridPainting, UnmeasuredCellShowsThePaleTargetInsideAGreyFrame) {
    grid_.SetCellColour(0, 1, MakeRgb(255, 0, 0), 0, 0);
    const QImage image = Grab();
    EXPECT_EQ(Pixel(image, 40, 0), QColor(220, 220, 220));
    EXPECT_EQ(Pixel(image, 41, 1), QColor(220, 220, 220));
    // The frame is two pixels wide, so the fill runs from 42 to 77. Full red is lightened to 204,
    // 128, 128, which sets a target apart from a measured colour.
    EXPECT_EQ(Pixel(image, 42, 2), QColor(204, 128, 128));
    EXPECT_EQ(Pixel(image, 60, 20), QColor(204, 128, 128));
    EXPECT_EQ(Pixel(image, 77, 37), QColor(204, 128, 128));
    EXPECT_EQ(Pixel(image, 78, 38), QColor(220, 220, 220));
}

TEST_F(GridPainting, MeasuredCellsByStatus) {
    struct Case {
        int16_t status;
        QColor fill;
        QColor centre;
    };
    // A missing reading is painted white and its stored colour ignored. Within tolerance there is
    // no icon, so the corner and the centre show the same colour.
    for (const Case& c : {Case{kCellNoReading, Qt::white, Qt::blue},
                          Case{kCellInTolerance, QColor(10, 20, 30), QColor(10, 20, 30)},
                          Case{kCellOutOfTolerance, QColor(10, 20, 30), Qt::green}}) {
        SCOPED_TRACE(c.status);
        grid_.SetCellColour(0, 1, MakeRgb(10, 20, 30), 1, c.status);
        const QImage image = Grab();
        // Near the corner, clear of the 16-pixel icon; the next check looks at the centre, where
        // the icon lies.
        EXPECT_EQ(Pixel(image, 43, 3), c.fill);
        EXPECT_EQ(Pixel(image, 60, 20), c.centre);
    }
}

TEST_F(GridPainting, CursorIsTwoNestedBlackOutlines) {
    grid_.SetCellColour(0, 0, MakeRgb(255, 255, 255), 1, kCellInTolerance);
    const QImage image = Grab();
    // The outer outline runs at 0 and 39, the inner one at 1 and 38. The fill starts at 2, and the
    // neighbour's grey frame at x 40 is not painted over.
    for (const auto& [x, y] :
         std::vector<std::pair<int, int>>{{0, 0}, {1, 1}, {39, 39}, {38, 38}, {39, 0}, {0, 39}})
        EXPECT_EQ(Pixel(image, x, y), QColor(Qt::black)) << x << "," << y;
    EXPECT_EQ(Pixel(image, 2, 2), QColor(Qt::white));
    EXPECT_EQ(Pixel(image, 40, 0), QColor(220, 220, 220));
}

TEST(GridColour, LabProfileToTheDisplay) {
    TempFolder folder;
    const std::string profile = (folder.path() / "lab.icm").string();
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    ASSERT_TRUE(cmsSaveProfileToFile(lab, profile.c_str()));
    cmsCloseProfile(lab);

    CCellCtrl grid;
    grid.SetLabProfile(profile);
    ASSERT_EQ(grid.SetupColorTransform(), 0);
    grid.SetGridSize(1, 1);
    grid.SetCell(0, 0, 100.0f, 0.0f, 0.0f, 1, kCellInTolerance);
    EXPECT_EQ(grid.CellAt(0, 0)->colour, MakeRgb(255, 255, 255));
    grid.SetCell(0, 0, 0.0f, 0.0f, 0.0f, 1, kCellInTolerance);
    EXPECT_EQ(grid.CellAt(0, 0)->colour, MakeRgb(0, 0, 0));
    // A cell without a reading is white whatever Lab values come with it.
    grid.SetCell(0, 0, 50.0f, 60.0f, 40.0f, 1, kCellNoReading);
    EXPECT_EQ(grid.CellAt(0, 0)->colour, kWhite);

    // No usable profile: the cells are grey.
    CCellCtrl withoutProfile;
    withoutProfile.SetLabProfile((folder.path() / "missing.icm").string());
    // A missing Lab profile is not reported as an error; only the grey cells show it.
    ASSERT_EQ(withoutProfile.SetupColorTransform(), 0);
    withoutProfile.SetGridSize(1, 1);
    withoutProfile.SetCell(0, 0, 50.0f, 60.0f, 40.0f, 1, kCellInTolerance);
    EXPECT_EQ(withoutProfile.CellAt(0, 0)->colour, kNoTransformGrey);
}

TEST(GridColour, TheDisplaysOwnProfileWhenTheDesktopSetOne) {
    TempFolder folder;
    const std::string labProfile = (folder.path() / "lab.icm").string();
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    ASSERT_TRUE(cmsSaveProfileToFile(lab, labProfile.c_str()));
    cmsCloseProfile(lab);
    // Builds a new grid on each call, so the display profile in force at that moment is the one
    // used.
    const auto midGrey = [&](int* setup) {
        CCellCtrl grid;
        grid.SetLabProfile(labProfile);
        *setup = grid.SetupColorTransform();
        grid.SetGridSize(1, 1);
        grid.SetCell(0, 0, 50.0f, 0.0f, 0.0f, 1, kCellInTolerance);
        return grid.CellAt(0, 0)->colour;
    };

    // A display of linear response with the sRGB primaries shows L* 50 darker than sRGB does.
    cmsToneCurve* linear = cmsBuildGamma(nullptr, 1.0);
    cmsToneCurve* curves[3] = {linear, linear, linear};
    cmsCIExyY white;
    // 6504 K is the D65 white of sRGB, so the display differs from sRGB in its tone curve alone.
    cmsWhitePointFromTemp(&white, 6504);
    const cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1}, {0.30, 0.60, 1}, {0.15, 0.06, 1}};
    cmsHPROFILE display = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsUInt32Number size = 0;
    // With a null buffer the call only reports the size needed; the second call writes the bytes.
    ASSERT_TRUE(cmsSaveProfileToMem(display, nullptr, &size));
    std::vector<uint8_t> bytes(size);
    ASSERT_TRUE(cmsSaveProfileToMem(display, bytes.data(), &size));
    cmsCloseProfile(display);
    // The three channels share one curve, so it is freed once.
    cmsFreeToneCurve(linear);

    int setup = -1;
    const uint32_t sRgb = midGrey(&setup);
    EXPECT_EQ(setup, 0);
    // L* 50 is a luminance of (66/116)^3, about 0.184. The sRGB curve encodes that as 119, while a
    // linear display needs 0.184 * 255, about 47.
    EXPECT_NEAR(RedOf(sRgb), 119, 1);
    platform::ui::SetDisplayIccProfileForTesting(bytes);
    const uint32_t linearGrey = midGrey(&setup);
    EXPECT_EQ(setup, 0);
    EXPECT_NEAR(RedOf(linearGrey), 47, 1);
    // A neutral Lab value has to stay neutral on the display.
    EXPECT_EQ(RedOf(linearGrey), BlueOf(linearGrey));

    // Bytes that are no profile: no transform, the cells grey.
    platform::ui::SetDisplayIccProfileForTesting(std::vector<uint8_t>{1, 2, 3});
    EXPECT_EQ(midGrey(&setup), kNoTransformGrey);
    EXPECT_EQ(setup, kDisplayProfileUnreadable);
    // Takes the override back, so that later tests do not inherit the unreadable profile.
    platform::ui::SetDisplayIccProfileForTesting(std::nullopt);
}

}  // namespace
