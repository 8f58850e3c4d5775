/*
 * Checks the boxes that report a result or ask a question: their texts, sizes, visible buttons,
 * and which keys or clicks end them. A fixture supplies an application whose texts read "T" plus
 * their id, so an expected string shows which text id the box picked. Boxes are built directly,
 * and their controls are looked up by id. Where visibility or keys matter, the box runs modally
 * and the checks run from a timer inside its event loop, which must also end the box or exec()
 * would not return.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <cstring>

#include "app/panels/apply_dlg.h"
#include "app/panels/calib_file_error.h"
#include "app/panels/info_list.h"
#include "app/panels/information_dlg.h"
#include "app/panels/precision_dlg.h"
#include "common/calib_file.h"
#include "panel_test_support.h"
#include "platform/ui/control_id.h"

namespace ui = platform::ui;

namespace {

// Gives null when the widget found is not a T. The tests use the result without checking it, so T
// has to match the control's real class.
template <typename T>
T* Control(const QWidget& box, int id) {
    return qobject_cast<T*>(ui::FindControl(&box, id));
}

TEST(PrecisionDlg, MarkerSitsOverTheScoresBand) {
    struct Case {
        int score;
        uint16_t mode;
        int x;
    };
    // The cases sit on both sides of each step: 31 stays at 15 and 32 jumps to 46, 63 stays at 46
    // and 64 jumps to 81. From 84 the marker moves with the score, up to 248 for 255. In modes 3
    // and 5 a score of 255 goes back to 207, although 254 in mode 5 is at 247.
    for (const Case c : {Case{0, 0, 15}, Case{31, 0, 15}, Case{32, 0, 46}, Case{63, 0, 46}, Case{64, 0, 81},
                         Case{83, 0, 81}, Case{84, 0, 82}, Case{255, 0, 248}, Case{255, 5, 207},
                         Case{254, 5, 247}, Case{255, 3, 207}, Case{255, 7, 248}}) {
        EXPECT_EQ(GaugeMarkerPosition(c.score, c.mode), c.x) << c.score << " in mode " << c.mode;
    }
}

TEST(PrecisionDlg, VerdictAndGaugeFollowTheScore) {
    PopupFixture f({57, 94, 95, 8101, 8102});
    // 63 and 64 are the two sides of the verdict's limit, the same score at which the marker jumps
    // from 46 to 81.
    for (const auto& [score, verdict] : {std::pair{63, "T8102"}, std::pair{64, "T8101"}}) {
        CPrecisionDlg box(f.app, static_cast<uint16_t>(score));
        EXPECT_EQ(Control<QLabel>(box, CPrecisionDlg::kVerdictId)->text(), verdict);
        // Bitmap and label must have the same size, so that a marker position in the bitmap is
        // also one on the screen.
        EXPECT_EQ(box.GaugeBitmap().size(), QSize(264, 31));
        EXPECT_EQ(Control<QLabel>(box, CPrecisionDlg::kGaugeId)->size(), QSize(264, 31));
        EXPECT_EQ(box.size(), QSize(320, 156));
        EXPECT_EQ(box.windowTitle(), "Title");
        const int result = RunModal(box, [&] {
            // Esc must leave the box open; the click on OK is what ends exec() with Accepted.
            QTest::keyClick(&box, Qt::Key_Escape);
            EXPECT_TRUE(box.isVisible());
            QTest::mouseClick(Control<QPushButton>(box, CPrecisionDlg::kOkId), Qt::LeftButton);
        });
        EXPECT_EQ(result, QDialog::Accepted);
    }
}

// One row of the table: the kind passed to the box and what it should then show. A kind with
// cancel or right set has a second button, which decides whether Esc can end it.
struct InfoCase {
    int16_t kind;
    const char* message;
    bool ok, cancel, right;  // visible buttons
    const char* okText;
};

TEST(InformationDlg, KindsChooseTextsAndButtons) {
    PopupFixture f({53, 54, 56, 57, 107, 108, 503, 504, 4001, 4002, 4003, 4004, 4006});
    for (const InfoCase c :
         {InfoCase{0, "T4001", true, false, false, "T57"}, InfoCase{1, "T4006", true, true, false, "T57"},
          InfoCase{2, "T4002", true, true, false, "T57"}, InfoCase{3, "T4003", true, false, true, "T53"},
          InfoCase{4, "T4004", true, false, true, "T53"}}) {
        CInformationDlg box(f.app, c.kind);
        // The checks run while the box is up because isVisible() is false for a child of a window
        // that is not shown.
        const int result = RunModal(box, [&] {
            EXPECT_EQ(Control<QLabel>(box, CInformationDlg::kMessageId)->text(), c.message);
            auto* ok = Control<QPushButton>(box, CInformationDlg::kOkId);
            auto* cancel = Control<QPushButton>(box, CInformationDlg::kCancelId);
            auto* right = Control<QPushButton>(box, CInformationDlg::kRightId);
            EXPECT_EQ(ok->isVisible(), c.ok);
            EXPECT_EQ(cancel->isVisible(), c.cancel);
            EXPECT_EQ(right->isVisible(), c.right);
            EXPECT_EQ(ok->text(), c.okText);
            // Esc ends the box only while the second button is enabled.
            QTest::keyClick(&box, Qt::Key_Escape);
            // Kind 0 has no second button, so Esc leaves it open and this click on OK ends it. The
            // click also keeps a box that wrongly ignored Esc from blocking the test.
            if (box.isVisible()) QTest::mouseClick(c.right ? right : ok, Qt::LeftButton);
        });
        // Kinds 1 to 4 are ended by Esc and give the cancel result; kind 0 gives the OK result.
        const int expected =
            c.cancel || c.right ? CInformationDlg::kResultCancel : CInformationDlg::kResultOk;
        EXPECT_EQ(result, expected) << "kind " << c.kind;
    }
    CInformationDlg single(f.app, 0);
    EXPECT_EQ(RunModal(single,
                       [&] {
                           EXPECT_EQ(Control<QPushButton>(single, CInformationDlg::kOkId)->geometry(),
                                     QRect(130, 126, 88, 21));
                           QTest::keyClick(&single, Qt::Key_Return);
                       }),
              CInformationDlg::kResultOk);
}

TEST(InformationDlg, BlackInkQuestionNamesTheInkAndDefaultsToTheSecondButton) {
    PopupFixture f({56, 57, 107, 108, 503, 504});
    // The fixture can only write texts of the form "T<id>", so the one with directives is appended
    // by hand under its eight-digit key.
    testing_support::ProgramFolder::Append(f.folder.Settings() / "Localize.ini",
                                           "00000908=Change to %s? 100%% %d %s\n");
    // Ink 0 is named by text 503 and ink 1 by text 504. The box gets a pointer to the value, and
    // ink is declared before the box, so it outlives it.
    for (const int16_t ink : {int16_t{0}, int16_t{1}}) {
        CInformationDlg box(f.app, 5);
        box.SetBlackInk(&ink);
        const int result = RunModal(box, [&] {
            // The text's own directives are shown, never filled.
            EXPECT_EQ(Control<QLabel>(box, CInformationDlg::kMessageId)->text(),
                      QString("Change to %1? 100% %d %s").arg(ink ? "T504" : "T503"));
            EXPECT_EQ(Control<QPushButton>(box, CInformationDlg::kOkId)->text(), "T107");
            EXPECT_EQ(Control<QPushButton>(box, CInformationDlg::kCancelId)->text(), "T108");
            EXPECT_FALSE(Control<QPushButton>(box, CInformationDlg::kRightId)->isVisible());
            // Return goes to the widget that has the focus, as a real key press would. The cancel
            // result then proves that the second button was the one chosen.
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &box, Qt::Key_Return);
        });
        EXPECT_EQ(result, CInformationDlg::kResultCancel);
    }
}

TEST(CalibFileError, ShowsTheReasonAndTheFilesSettings) {
    PopupFixture f({29, 30, 55, 57, 59, 71, 503, 504, 708, 726, 727});
    // Zeroed first, so every field not set below is empty and the model stays unknown.
    LIST_DATA entry{};
    std::strcpy(entry.info.driverName, "Other Printer");
    std::strcpy(entry.info.serial, "SN0042");
    std::strcpy(entry.info.comment, "Glossy roll");
    entry.blackInk = 1;
    // Kinds 3 and 7 have reasons of their own; 2 and 9 share text 708.
    for (const auto& [kind, reason] :
         {std::pair<int16_t, const char*>{2, "T708"}, {3, "T726"}, {7, "T727"}, {9, "T708"}}) {
        CCalibFileError box(f.app, kind, &entry);
        EXPECT_EQ(Control<QLabel>(box, CCalibFileError::kReasonId)->text(), reason);
        const InfoList* list = box.FileList();
        EXPECT_EQ(list->Label(0), "T55");
        EXPECT_EQ(list->Value(0), "Other Printer");
        EXPECT_EQ(list->Value(1), "SN0042");
        EXPECT_EQ(list->Value(2), "T504");  // an unknown model: the entry's own black ink
        EXPECT_EQ(Control<QLabel>(box, CCalibFileError::kCommentId)->text(), "Glossy roll");
        // Three rows share the height inside the frame; the division drops any remainder.
        EXPECT_EQ(list->RowHeight(), list->contentsRect().height() / 3);
    }
}

TEST(ApplyDlg, ListsTheSettingsLabelsAndEndsOnlyWithOk) {
    PopupFixture f({30, 57, 8001, 8002, 8003, 8004, 8005, 8008});
    CApplyDlg box(f.app, 1, 0);  // no model is known: the values stay empty
    const InfoList* list = box.SettingsList();
    // The labels are in row order, which is not the order of their ids: 8008 and 30 come before
    // 8002. The row count of 6 in the loop and in the height check must follow this array.
    const char* labels[] = {"T8008", "T30", "T8002", "T8003", "T8004", "T8005"};
    for (int row = 0; row < 6; ++row) {
        EXPECT_EQ(list->Label(row), labels[row]);
        EXPECT_EQ(list->Value(row), "");
    }
    EXPECT_EQ(list->RowHeight(), list->contentsRect().height() / 6);
    EXPECT_EQ(Control<QLabel>(box, CApplyDlg::kHeadlineId)->text(), "T8001");
    EXPECT_EQ(box.size(), QSize(410, 218));
    const int result = RunModal(box, [&] {
        // Esc is tried first because the box must survive it for Return to end it with Accepted.
        QTest::keyClick(&box, Qt::Key_Escape);
        EXPECT_TRUE(box.isVisible());
        QTest::keyClick(&box, Qt::Key_Return);
    });
    EXPECT_EQ(result, QDialog::Accepted);
}

}  // namespace
