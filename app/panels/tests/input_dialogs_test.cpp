/*
 * Drives the comment, environment and file-name dialogs through their controls and checks what
 * each hands back. RunModal shows a box and runs the given steps while it is open; the steps must
 * end by closing it, and the result and public members are checked afterwards. PopupFixture
 * supplies the application, the texts, which appear as "T" and their number, and a record of the
 * message boxes shown. Beeps are counted, not judged by ear.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "app/panels/beep.h"
#include "app/panels/comment_dlg.h"
#include "app/panels/environment_dlg.h"
#include "app/panels/file_name_dlg.h"
#include "panel_test_support.h"
#include "platform/ui/control_id.h"

namespace ui = platform::ui;

namespace {

// Gives null when the control is not a T. The tests use the pointer unchecked, so the id and the
// class must fit together.
template <typename T>
T* Control(const QWidget& box, int id) {
    return qobject_cast<T*>(ui::FindControl(&box, id));
}

// Types text as key presses that carry it (any character, not only ASCII).
void Type(QWidget* widget, const QString& text) {
    // Only presses are sent, as a line edit inserts text on the press. Key code 0 leaves the text
    // as the only content of the event.
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
    }
}

// A widget gets the focus only in the active window. The drying-time checks rely on this, because
// the value is corrected when the focus leaves the edit.
void Focus(QWidget* widget) {
    QApplication::setActiveWindow(widget->window());
    widget->setFocus(Qt::TabFocusReason);
}

// Every text number that the expectations below name, such as 7005 for "T7005", has to be in this
// list.
const std::initializer_list<int> kDialogTexts = {51, 56, 57, 64, 65,  66,   67,
                                                 68, 69, 70, 71, 906, 7005, 11005};

TEST(CommentDlg, AfterACalibrationOnlyOkEndsIt) {
    PopupFixture f(kDialogTexts);
    CCommentDlg box(f.app, CCommentDlg::kAfterCalibration);
    box.comment = "old";
    const int result = RunModal(box, [&] {
        EXPECT_EQ(Control<QLabel>(box, CCommentDlg::kMessageId)->text(), "T7005");
        // Checked while the box is open, since a child of a hidden window never counts as visible
        // and the test would prove nothing.
        EXPECT_FALSE(Control<QPushButton>(box, CCommentDlg::kCancelId)->isVisible());
        EXPECT_EQ(Control<QPushButton>(box, CCommentDlg::kOkId)->geometry(), QRect(133, 118, 88, 21));
        QTest::keyClick(&box, Qt::Key_Escape);
        EXPECT_TRUE(box.isVisible());
        auto* edit = Control<QLineEdit>(box, CCommentDlg::kEditId);
        EXPECT_EQ(edit->text(), "old");
        // An emptied edit is accepted too, so OK replaces "old" by an empty comment.
        edit->clear();
        QTest::mouseClick(Control<QPushButton>(box, CCommentDlg::kOkId), Qt::LeftButton);
    });
    EXPECT_EQ(result, ui::IDOK);
    EXPECT_EQ(box.comment, "");
    EXPECT_EQ(box.windowTitle(), "Title");
    EXPECT_EQ(box.size(), QSize(355, 151));
}

TEST(CommentDlg, CommentTakesAtMost32BytesOfText) {
    PopupFixture f(kDialogTexts);
    CCommentDlg box(f.app, CCommentDlg::kEditing);
    RunModal(box, [&] {
        auto* edit = Control<QLineEdit>(box, CCommentDlg::kEditId);
        QTest::keyClicks(edit, QString(40, 'a'));
        EXPECT_EQ(edit->text(), QString(32, 'a'));
        edit->clear();
        // The limit counts UTF-8 bytes, not characters: 16 of these letters fill the 32 bytes, and
        // a seventeenth would make 34.
        Type(edit, QString(20, QChar(0xE9)));  // two bytes each
        EXPECT_EQ(edit->text(), QString(16, QChar(0xE9)));
        QTest::keyClick(&box, Qt::Key_Return);
    });
    EXPECT_EQ(box.comment, QString(16, QChar(0xE9)).toStdString());
}

// Escape and the Cancel button must behave alike here, unlike after a calibration, where Escape
// does nothing. The edit is changed first, so that a box which stored its text on cancelling would
// be caught.
TEST(CommentDlg, EditingCanBeCancelledAndKeepsTheComment) {
    PopupFixture f(kDialogTexts);
    for (const bool byEscape : {true, false}) {
        CCommentDlg box(f.app, CCommentDlg::kEditing);
        box.comment = "kept";
        const int result = RunModal(box, [&] {
            EXPECT_EQ(Control<QLabel>(box, CCommentDlg::kMessageId)->text(), "T11005");
            Control<QLineEdit>(box, CCommentDlg::kEditId)->setText("changed");
            if (byEscape) {
                QTest::keyClick(&box, Qt::Key_Escape);
            } else {
                QTest::mouseClick(Control<QPushButton>(box, CCommentDlg::kCancelId), Qt::LeftButton);
            }
        });
        EXPECT_EQ(result, ui::IDCANCEL);
        EXPECT_EQ(box.comment, "kept");
    }
}

TEST(EnvironmentDlg, DryingTimeIsKeptBetween10And120) {
    PopupFixture f(kDialogTexts);
    ScopedBeepCounter beeps;
    CEnvironmentDlg box(f.app);
    box.unit = 1;
    RunModal(box, [&] {
        auto* edit = Control<QLineEdit>(box, CEnvironmentDlg::kDryingEditId);
        auto* defaults = Control<QPushButton>(box, CEnvironmentDlg::kDefaultId);
        EXPECT_TRUE(Control<QRadioButton>(box, CEnvironmentDlg::kFahrenheitId)->isChecked());
        EXPECT_EQ(edit->text(), "30");
        Focus(edit);
        // An empty edit counts as too small and becomes 10 when the focus leaves it, with one
        // beep.
        edit->clear();
        Focus(defaults);
        EXPECT_EQ(edit->text(), "10");
        EXPECT_EQ(beeps.Count(), 1);
        Focus(edit);
        edit->clear();
        // The x is dropped and the fourth 9 no longer fits, which leaves 999. Neither refusal
        // beeps: the count goes from 1 to 2 only through the correction to 120.
        QTest::keyClicks(edit, "9x999");  // digits only, three at most
        EXPECT_EQ(edit->text(), "999");
        Focus(defaults);
        EXPECT_EQ(edit->text(), "120");
        EXPECT_EQ(beeps.Count(), 2);
        // A step beyond the limit leaves 120 and beeps; the step down to 119 is within the range
        // and stays silent.
        box.StepDryingTime(1);
        EXPECT_EQ(edit->text(), "120");
        EXPECT_EQ(beeps.Count(), 3);
        box.StepDryingTime(-1);
        EXPECT_EQ(edit->text(), "119");
        EXPECT_EQ(beeps.Count(), 3);
        QTest::mouseClick(defaults, Qt::LeftButton);
        EXPECT_EQ(edit->text(), "30");
        QTest::keyClick(&box, Qt::Key_Escape);
    });
    EXPECT_EQ(box.unit, 1);  // Cancel changes nothing
    EXPECT_EQ(box.dryingText, "30");
    // Values out of range are corrected with a beep alone, never with a message box.
    EXPECT_TRUE(f.boxes.Shown().empty());
}

TEST(EnvironmentDlg, OnlyTheOkButtonItselfTakesTheValues) {
    PopupFixture f(kDialogTexts);
    CEnvironmentDlg box(f.app);
    const int result = RunModal(box, [&] {
        EXPECT_EQ(box.windowTitle(), "T64");
        auto* edit = Control<QLineEdit>(box, CEnvironmentDlg::kDryingEditId);
        Focus(edit);
        edit->setText("45");
        // If Enter reached the OK button, the box would close here with the unit still unchanged.
        QTest::keyClick(edit, Qt::Key_Return);  // Enter in the edit does nothing
        EXPECT_TRUE(box.isVisible());
        auto* fahrenheit = Control<QRadioButton>(box, CEnvironmentDlg::kFahrenheitId);
        // The click is aimed at the round mark at the left, because a radio button ignores clicks
        // beside its mark and text, where the middle of a wide one may lie.
        QTest::mouseClick(fahrenheit, Qt::LeftButton, {}, QPoint(6, fahrenheit->height() / 2));
        QTest::mouseClick(Control<QPushButton>(box, CEnvironmentDlg::kOkId), Qt::LeftButton);
    });
    EXPECT_EQ(result, ui::IDOK);
    EXPECT_EQ(box.unit, 1);
    EXPECT_EQ(box.dryingText, "45");
    // Accepting the values brings up exactly one message box, text 906.
    const auto shown = f.boxes.Shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "T906");
    EXPECT_EQ(shown[0].caption, "Title");
}

TEST(FileNameDlg, TypedCharactersThatCannotBeInANameAreRemoved) {
    PopupFixture f(kDialogTexts);
    ScopedBeepCounter beeps;
    CFileNameDlg box(f.app);
    const int result = RunModal(box, [&] {
        auto* edit = Control<QLineEdit>(box, CFileNameDlg::kEditId);
        auto* ok = Control<QPushButton>(box, CFileNameDlg::kOkId);
        EXPECT_FALSE(ok->isEnabled());  // empty
        QTest::keyClicks(edit, "ab");
        // With the cursor between a and b, the test also sees that removing the colon puts it back
        // at 1 and not at the end.
        QTest::keyClick(edit, Qt::Key_Left);
        QTest::keyClicks(edit, ":");
        EXPECT_EQ(edit->text(), "ab");
        EXPECT_EQ(edit->cursorPosition(), 1);
        EXPECT_EQ(beeps.Count(), 1);
        edit->setText("  name  ");
        EXPECT_EQ(edit->text(), "  name  ");  // blanks stay in the edit
        EXPECT_EQ(beeps.Count(), 1);
        EXPECT_TRUE(ok->isEnabled());
        // Blanks at the ends do not count, so these are an empty name and two that begin with a
        // dot; " .x" is judged as ".x".
        for (const char* refused : {"   ", ".hidden", " .x"}) {
            edit->setText(refused);
            EXPECT_FALSE(ok->isEnabled()) << refused;
        }
        // The loop leaves a refused name behind and OK disabled, and a click on a disabled button
        // would not close the box. On OK the outer blanks go and the extension is added.
        edit->setText("  name  ");
        QTest::mouseClick(ok, Qt::LeftButton);
    });
    EXPECT_EQ(result, ui::IDOK);
    EXPECT_EQ(box.fileName, "name.clb");
}

// The comparison is case-sensitive, so "a.CLB" gets a second extension. Enter in the edit accepts
// the name here, unlike in the environment dialog.
TEST(FileNameDlg, ExtensionIsAddedUnlessTheNameEndsInIt) {
    PopupFixture f(kDialogTexts);
    for (const auto& [typed, accepted] :
         {std::pair{"abcd", "abcd.clb"}, std::pair{"a.clb", "a.clb"}, std::pair{"a.CLB", "a.CLB.clb"},
          std::pair{"name.clb", "name.clb"}}) {
        CFileNameDlg box(f.app);
        box.fileName = typed;
        const int result = RunModal(
            box, [&] { QTest::keyClick(Control<QLineEdit>(box, CFileNameDlg::kEditId), Qt::Key_Return); });
        EXPECT_EQ(result, ui::IDOK);
        EXPECT_EQ(box.fileName, accepted) << typed;
    }
}

TEST(FileNameDlg, ProposalCannotLeaveItsFolder) {
    PopupFixture f(kDialogTexts);
    ScopedBeepCounter beeps;
    CFileNameDlg box(f.app);
    // The serial number in the proposal comes from the printer.
    box.fileName = "P1_T78../../etc/x:y_20261216_1200.clb";
    box.maxLength = 40;
    const int result = RunModal(box, [&] {
        auto* edit = Control<QLineEdit>(box, CFileNameDlg::kEditId);
        EXPECT_EQ(edit->maxLength(), 40);
        // The three slashes and the colon are gone; the dots may stay, as without a separator they
        // are just part of a name. The remaining 33 characters fit into the 40 allowed.
        EXPECT_EQ(edit->text(), "P1_T78....etcxy_20261216_1200.clb");
        QTest::keyClick(&box, Qt::Key_Return);
    });
    EXPECT_EQ(result, ui::IDOK);
    EXPECT_EQ(box.fileName, "P1_T78....etcxy_20261216_1200.clb");
    // A proposal is cleaned silently; the beep is for characters the user types.
    EXPECT_EQ(beeps.Count(), 0);
}

TEST(FileNameDlg, CancelGivesIdCancel) {
    PopupFixture f(kDialogTexts);
    CFileNameDlg box(f.app);
    box.fileName = "kept";
    EXPECT_EQ(RunModal(box, [&] { QTest::keyClick(&box, Qt::Key_Escape); }), ui::IDCANCEL);
    // After Cancel the name does not even get the extension.
    EXPECT_EQ(box.fileName, "kept");
}

}  // namespace
