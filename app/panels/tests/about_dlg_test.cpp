/*
 * Tests CAboutDlg in its two forms: an about box, built with the main window's rectangle, and a
 * splash, built without one. Every test works on its own program folder, into which it writes the
 * texts and pictures it needs. Message boxes go to a recorder, so the tests can check what was
 * reported and for which owner.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

#include "app/core/calib_app.h"
#include "app/panels/about_dlg.h"
#include "platform/ui/control_id.h"
#include "platform/ui/recording_message_box.h"
#include "program_fixture.h"

namespace ui = platform::ui;
using testing_support::ProgramFolder;

namespace {

// Creates missing folders first, so it can also place a picture in a language folder. A failed
// ASSERT_TRUE leaves just this function, not the test that called it.
void WriteSplashPicture(const std::filesystem::path& file, QColor colour) {
    std::filesystem::create_directories(file.parent_path());
    QImage picture(200, 30, QImage::Format_RGB888);
    picture.fill(colour);
    ASSERT_TRUE(picture.save(QString::fromStdString(file.string()), "BMP"));
}

// The order of the members matters: app takes its path from folder, and installed refers to boxes.
// Destruction runs the other way round, so installed goes before the recorder it points to.
struct AboutFixture {
    ProgramFolder folder;
    CCalibApp app{AppEnvironment{.programFolder = folder.path()}};
    ui::RecordingMessageBoxService boxes;
    ui::ScopedMessageBoxService installed{boxes};
    AboutFixture() {
        app.languageFolder = folder.Language().string();
        app.title = "Title";
        ProgramFolder::Append(folder.Settings() / "Localize.ini",
                              "00000000=Copyright line\n00000001=Product\n00000039=Version 1.0\n");
        ProgramFolder::Write(folder.Settings() / "Font.ini", "FONT=DejaVu Sans\n00000000=8\n00000001=12,B\n");
        app.CreateBaseFont({});
    }
    QString LineText(const CAboutDlg& box, int id) {
        return qobject_cast<QLabel*>(ui::FindControl(&box, id))->text();
    }
};

TEST(AboutDlg, ShowsTheTwoLinesAtTheBottomOfThePicture) {
    AboutFixture f;
    CAboutDlg box(f.app, QRect(100, 100, 800, 600));
    // The title line joins two entries of Localize.ini, Product and Version 1.0, with a space.
    EXPECT_EQ(f.LineText(box, CAboutDlg::kTitleLineId), "Product Version 1.0");
    EXPECT_EQ(f.LineText(box, CAboutDlg::kFootLineId), "Copyright line");
    EXPECT_EQ(box.BackgroundRect(), QRect(0, 0, 480, 220));
    EXPECT_EQ(box.windowTitle(), "Title");
    const QWidget* foot = ui::FindControl(&box, CAboutDlg::kFootLineId);
    const QWidget* title = ui::FindControl(&box, CAboutDlg::kTitleLineId);
    EXPECT_LT(title->geometry().bottom(), foot->geometry().bottom());
    EXPECT_LE(foot->geometry().bottom(), box.height());
    // Centred on the main window.
    EXPECT_EQ(box.geometry().center().x(), QRect(100, 100, 800, 600).center().x());
    EXPECT_FALSE(box.HasOverlay());  // never the splash text picture
    EXPECT_TRUE(f.boxes.Shown().empty());
}

TEST(AboutDlg, AboutBoxClosesOnAnyKeyOrLeftClickSplashDoesNot) {
    AboutFixture f;
    WriteSplashPicture(f.folder.Settings() / "Splash_String.bmp", Qt::red);
    // The plus sign turns each lambda into a plain function pointer; without it the two would have
    // different types and could not share one list.
    for (auto input : {+[](QWidget* w) { QTest::keyClick(w, Qt::Key_A); },
                       +[](QWidget* w) { QTest::mouseClick(w, Qt::LeftButton); }}) {
        CAboutDlg about(f.app, QRect(0, 0, 800, 600));
        about.show();
        input(&about);
        EXPECT_FALSE(about.isVisible());
        EXPECT_EQ(about.result(), QDialog::Rejected);

        CAboutDlg splash(f.app);
        splash.show();
        input(&splash);
        // Escape closes an ordinary QDialog, so the splash has to hold out against it as well as
        // against the key or click before.
        QTest::keyClick(&splash, Qt::Key_Escape);
        EXPECT_TRUE(splash.isVisible());
    }
}

TEST(AboutDlg, SplashUsesTheEnglishPictureWhenTheLanguageHasNone) {
    AboutFixture f;
    testing_support::ScopedEnv german("LC_ALL", "de_DE.UTF-8");
    // The German folder has its text file but no picture yet, so the path must fall back to the
    // picture in the fixture's settings folder.
    ProgramFolder::Write(f.folder.Resources() / "German" / "Settings" / "Localize.ini", "");
    WriteSplashPicture(f.folder.Settings() / "Splash_String.bmp", Qt::red);
    CAboutDlg splash(f.app);
    EXPECT_EQ(splash.GetSplashImagePath(), (f.folder.Settings() / "Splash_String.bmp").string());
    EXPECT_TRUE(splash.HasOverlay());
    // The overlay takes its size from the 200 by 30 picture written above.
    EXPECT_EQ(splash.OverlayRect(), QRect(0, 124, 200, 30));

    WriteSplashPicture(f.folder.Resources() / "German" / "Settings" / "Splash_String.bmp", Qt::blue);
    // A new dialog finds the German picture although app is the same, so the choice is not fixed
    // when app is built.
    EXPECT_EQ(CAboutDlg(f.app).GetSplashImagePath(),
              (f.folder.Resources() / "German" / "Settings" / "Splash_String.bmp").string());
    EXPECT_TRUE(f.boxes.Shown().empty());
}

// The two failures are told apart: a missing file gives T700 without an owner, an unreadable one
// gives T702 owned by the splash. In both cases the dialog exists and merely lacks its overlay.
TEST(AboutDlg, MissingOrUnreadablePictureIsReportedAndTheSplashStillShows) {
    AboutFixture f;
    {
        CAboutDlg splash(f.app);
        EXPECT_FALSE(splash.HasOverlay());
    }
    ProgramFolder::Write(f.folder.Settings() / "Splash_String.bmp", "not a picture");
    CAboutDlg splash(f.app);
    EXPECT_FALSE(splash.HasOverlay());
    const auto shown = f.boxes.Shown();
    // Has to stop the test when it fails, since the lines below index both entries.
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].text, "T700");
    EXPECT_EQ(shown[0].owner, nullptr);
    EXPECT_EQ(shown[1].text, "T702");
    EXPECT_EQ(shown[1].owner, &splash);
}

}  // namespace
