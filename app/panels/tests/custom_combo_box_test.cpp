#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QTest>

#include "app/panels/custom_combo_box.h"
#include "panel_test_support.h"

namespace {

// A combo box of three entries, the middle one greyed, in a window with another control.
struct ComboFixture {
    QWidget window;
    QLineEdit other{&window};
    CCustomComboBox combo{&window};
    ComboFixture() {
        combo.setGeometry(10, 40, 200, 24);
        combo.AddEntry("First", 1, 10);
        combo.AddEntry("Greyed", 0, 20);
        combo.AddEntry("Third", 1, 30);
        window.resize(300, 200);
        ShowActive(window);
        combo.setCurrentIndex(0);
        combo.setFocus();
    }
    // Opens the list and picks an entry by clicking it.
    void ClickEntry(int index) {
        combo.showPopup();
        QAbstractItemView* list = combo.view();
        const QPoint at = list->visualRect(list->model()->index(index, 0)).center();
        QTest::mouseMove(list->viewport(), at);
        QTest::mousePress(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, at);
    }
    // Opens the list with the keyboard, moves down by steps and takes the entry with Enter.
    void KeyToEntry(int steps) {
        QTest::keyClick(&combo, Qt::Key_F4);
        ASSERT_TRUE(combo.view()->isVisible());
        for (int i = 0; i < steps; ++i) QTest::keyClick(combo.view(), Qt::Key_Down);
        QTest::keyClick(combo.view(), Qt::Key_Return);
    }
};

class ShortDoubleClick {
public:
    // The list ignores a release that follows its opening within a double-click interval.
    ShortDoubleClick() : old_(QApplication::doubleClickInterval()) {
        QApplication::setDoubleClickInterval(0);
    }
    ~ShortDoubleClick() { QApplication::setDoubleClickInterval(old_); }

private:
    int old_;
};

TEST(CustomComboBox, GreyEntryChosenWithTheMouseIsRefused) {
    ShortDoubleClick quick;
    ComboFixture f;
    EXPECT_EQ(f.combo.savedSelection, 0);
    f.ClickEntry(1);
    EXPECT_FALSE(f.combo.view()->isVisible());
    EXPECT_EQ(f.combo.currentIndex(), 0);
    f.ClickEntry(2);
    EXPECT_EQ(f.combo.currentIndex(), 2);
    EXPECT_EQ(f.combo.savedSelection, 2);
    f.ClickEntry(1);
    EXPECT_EQ(f.combo.currentIndex(), 2);
}

TEST(CustomComboBox, GreyEntryChosenWithTheKeyboardIsRefused) {
    ComboFixture f;
    f.KeyToEntry(1);
    EXPECT_FALSE(f.combo.view()->isVisible());
    EXPECT_EQ(f.combo.currentIndex(), 0);
    f.KeyToEntry(2);
    EXPECT_EQ(f.combo.currentIndex(), 2);
    EXPECT_EQ(f.combo.lastKey, Qt::Key_F4);
}

TEST(CustomComboBox, WithoutAValidSelectionAGreyChoiceLeavesNone) {
    ShortDoubleClick quick;
    ComboFixture f;
    f.other.setFocus();
    EXPECT_EQ(f.combo.savedSelection, -1);  // lost the focus
    f.combo.setCurrentIndex(-1);
    f.combo.setFocus();
    EXPECT_EQ(f.combo.savedSelection, -1);
    f.ClickEntry(1);
    EXPECT_EQ(f.combo.currentIndex(), -1);
}

TEST(CustomComboBox, GreyEntriesAndDisabledBoxPaintInGrey) {
    ComboFixture f;
    const QPalette& system = QApplication::palette();
    EXPECT_EQ(f.combo.backColor, system.color(QPalette::Base));
    EXPECT_EQ(f.combo.IsEntryEnabled(1), 0);
    EXPECT_EQ(f.combo.IsEntryEnabled(-1), 0);
    f.combo.setEnabled(false);
    EXPECT_EQ(f.combo.backColor, system.color(QPalette::Button));
    EXPECT_EQ(f.combo.textColor, system.color(QPalette::Disabled, QPalette::WindowText));
    f.combo.setEnabled(true);
    EXPECT_EQ(f.combo.backColor, system.color(QPalette::Base));

    // The grey entry in the open list: its text is drawn in the grey text colour.
    f.combo.showPopup();
    QAbstractItemView* list = f.combo.view();
    const QRect entry = list->visualRect(list->model()->index(1, 0));
    const QImage picture = list->viewport()->grab(entry).toImage();
    const QColor grey = system.color(QPalette::Disabled, QPalette::WindowText);
    bool greyText = false;
    for (int y = 0; y < picture.height() && !greyText; ++y)
        for (int x = 0; x < picture.width() && !greyText; ++x) greyText = picture.pixelColor(x, y) == grey;
    EXPECT_TRUE(greyText);
    f.combo.hidePopup();
}

}  // namespace
