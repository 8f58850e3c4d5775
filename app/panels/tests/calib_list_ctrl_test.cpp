/*
 * Tests CCalibListCtrl: how it shortens texts, sorts, passes on the focus, fits a column and
 * paints its cells. Most tests build a ListFixture, which is both the list's parent window and the
 * receiver of its panel messages, and which hands the sort settings to the compare function
 * through app. The drawing tests grab the widget and check single pixels, so their coordinates
 * depend on the column widths set in the fixture.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QTest>

#include "app/core/calib_app.h"
#include "app/panels/calib_list_ctrl.h"
#include "app/panels/custom_dialog.h"
#include "app/panels/panel_messages.h"
#include "panel_test_support.h"

namespace {

TEST(CalibListCtrl, FitTextKeepsWhatFitsAndShortensTheRest) {
    const QFontMetrics metrics(QApplication::font());
    const QString text = "Calibration 12";
    const int extent = metrics.horizontalAdvance(text);
    bool shortened = true;
    // The width must hold the text plus the margin of 10: extent + 10 is just enough, and extent +
    // 9 below is one pixel short.
    EXPECT_EQ(CCalibListCtrl::FitText(metrics, text, extent + 10, 10, &shortened), text);
    EXPECT_FALSE(shortened);
    // An empty text comes back unchanged even at width 0, without dots.
    EXPECT_EQ(CCalibListCtrl::FitText(metrics, "", 0, 10, &shortened), "");

    const QString cut = CCalibListCtrl::FitText(metrics, text, extent + 9, 10, &shortened);
    EXPECT_TRUE(shortened);
    EXPECT_TRUE(cut.endsWith("..."));
    // Without its three dots the result must be an unchanged beginning of the text.
    EXPECT_TRUE(text.startsWith(cut.chopped(3)));
    EXPECT_LE(metrics.horizontalAdvance(cut) + 10, extent + 9);
    // Nothing fits: one character stays.
    EXPECT_EQ(CCalibListCtrl::FitText(metrics, text, 1, 10), "C...");
}

TEST(CalibListCtrl, FitTextNeverSplitsACharacter) {
    const QFontMetrics metrics(QApplication::font());
    const QString pairs =
        QString::fromUtf8("\xF0\x9D\x90\x80\xF0\x9D\x90\x81\xF0\x9D\x90\x82\xF0\x9D\x90\x83");
    ASSERT_EQ(pairs.size(), 8);  // four characters of two UTF-16 units each
    // Every width tried is too small for the whole text, so the result always ends in dots and
    // chopped(3) removes nothing else. Even at width 0 one whole character, two units, must be
    // left.
    for (int width = 0; width < metrics.horizontalAdvance(pairs) + 10; ++width) {
        const QString cut = CCalibListCtrl::FitText(metrics, pairs, width, 10).chopped(3);
        ASSERT_GE(cut.size(), 2) << width;
        EXPECT_FALSE(cut.back().isHighSurrogate()) << width;
    }
}

// A list of five columns with four rows, in a window that answers the list's messages.
struct ListFixture : public QWidget, public PanelHost {
    // The list is a child of this window and also its member. Members are destroyed before the
    // QWidget base, so the list has left its parent by the time the parent deletes its children.
    CCalibListCtrl list{this};
    CCalibApp app;
    int sortColumn = 0;
    int16_t sortOrder = 0;
    std::vector<std::pair<uintptr_t, intptr_t>> focusMessages;

    ListFixture() {
        resize(460, 160);
        list.setGeometry(0, 0, 460, 160);
        list.SetupImageLists();
        // The columns start at x 0, 120, 200, 260 and 360 and end at 440, which leaves 20 pixels
        // of the window free on the right. The pixel checks below rely on these numbers.
        const int widths[] = {120, 80, 60, 100, 80};
        for (int c = 0; c < 5; ++c) {
            list.InsertColumn(c, QString("Col %1").arg(c), c == 4 ? CCalibListCtrl::kFormatRight : 0,
                              widths[c]);
        }
        // The texts go to columns 0, 1 and 4, and the two numbers between them are the pictures of
        // columns 2 and 3. The last value is the row's data, by which the tests recognise a row
        // after sorting.
        list.InsertRow(0, "Beta", "x", 1, 0, "m", 10);
        list.InsertRow(1, "Alpha", "y", 0, 3, "n", 11);
        list.InsertRow(2, "Beta", "x", 1, 0, "l", 12);
        list.InsertRow(3, "alpha", "x", 1, 5, "m", 13);
        list.SetItemText(1, 3, "two");
        app.listPanelSort = [this] { return CalibListSort{&list, sortColumn, sortOrder}; };
        // Higher entries get lower file numbers, so a tie settled by file name comes out against
        // the order of insertion: entry 12 is CAL88 and entry 10 is CAL90.
        app.listEntryPath = [](intptr_t entry) { return "/cal/CAL" + std::to_string(100 - entry) + ".clb"; };
    }
    intptr_t OnPanelMessage(unsigned message, uintptr_t wParam, intptr_t lParam) override {
        // Keeps the focus messages in order of arrival; others are answered with 0 and dropped.
        if (message == WM_PANEL_FOCUS) focusMessages.emplace_back(wParam, lParam);
        return 0;
    }
    std::vector<intptr_t> Order() const {
        std::vector<intptr_t> data;
        for (int row = 0; row < list.GetItemCount(); ++row) data.push_back(list.RowData(row));
        return data;
    }
    // The fields must be set before SortItems, because the listPanelSort callback hands out their
    // current values.
    void Sort(int column, int16_t order) {
        sortColumn = column;
        sortOrder = order;
        list.SortItems(CompareListItems, 0);
        list.SetSortMark(column, order);
    }
    QRect RowRect(int row) const { return list.visualRect(list.model()->index(row, 0)); }
};

// Upper case sorts before lower case, so column 0 runs Alpha, Beta, alpha. Order 1 reverses the
// column's values but not the ties: 12 stays ahead of 10 both ways. In column 1 row 13 ties with
// them on x and still comes after, despite its lower file number 87, because the other columns
// count first.
TEST(CalibListCtrl, SortsByEachColumnBothWaysWithItsMark) {
    ListFixture f;
    struct Case {
        int column;
        int16_t order;
        std::vector<intptr_t> expected;
    };
    // Rows 10 and 12 tie on the texts; their file numbers 90 and 88 put 12 first.
    for (const Case& c :
         {Case{0, 0, {11, 12, 10, 13}}, Case{0, 1, {13, 12, 10, 11}}, Case{1, 0, {12, 10, 13, 11}},
          Case{1, 1, {11, 12, 10, 13}}, Case{2, 0, {11, 12, 10, 13}}, Case{2, 1, {12, 10, 13, 11}},
          Case{3, 0, {12, 10, 11, 13}}, Case{3, 1, {13, 11, 12, 10}}, Case{4, 0, {12, 10, 13, 11}},
          Case{4, 1, {11, 10, 13, 12}}}) {
        f.Sort(c.column, c.order);
        EXPECT_EQ(f.Order(), c.expected) << "column " << c.column << " order " << c.order;
        for (int column = 0; column < 5; ++column) {
            // The sorted column shows header picture 1 for order 0 and 2 for order 1; the others
            // have none, which reads as -1.
            EXPECT_EQ(f.list.HeaderImage(column), column == c.column ? c.order + 1 : -1);
        }
    }
}

TEST(CalibListCtrl, TabLeavesTheListWithTheListPanelsNumber) {
    ListFixture f;
    ShowActive(f);
    f.list.setFocus();
    QTest::keyClick(&f.list, Qt::Key_Tab);
    QTest::keyClick(&f.list, Qt::Key_Tab, Qt::ShiftModifier);
    using Message = std::pair<uintptr_t, intptr_t>;
    // The second value gives the direction: 1 for Tab and 0 for Shift+Tab.
    EXPECT_EQ(f.focusMessages, (std::vector<Message>{{kFocusList, 1}, {kFocusList, 0}}));
}

TEST(CalibListCtrl, DividerDoubleClickFitsColumn0ToItsWidestTextPlusMargin) {
    ListFixture f;
    const QFontMetrics metrics(f.list.font());
    int widest = 0;
    for (const char* text : {"Alpha", "alpha", "Beta"})
        widest = std::max(widest, metrics.horizontalAdvance(text));
    ASSERT_EQ(f.list.AutoColumnWidth(0), widest);
    QHeaderView* header = f.list.header();
    ShowActive(f);
    // The section is 120 pixels wide, so x 120 is the border between columns 0 and 1, where the
    // header takes the click as one on the divider.
    QTest::mouseDClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionSize(0), 5));
    EXPECT_EQ(header->sectionSize(0), f.list.AutoColumnWidth(0) + 10);

    // An empty list has no row to measure: the automatic width plus the margin.
    f.list.DeleteAllItems();
    f.list.OnColumn0DividerDoubleClick();
    EXPECT_EQ(header->sectionSize(0), 10);
}

bool HasColour(const QImage& image, const QRect& area, const QColor& colour) {
    // QRect's bottom() and right() are the last pixels inside, hence the inclusive loops. One
    // pixel of exactly this colour is enough.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixelColor(x, y) == colour) return true;
    return false;
}

TEST(CalibListCtrl, DrawsAlternatingRowsPicturesAndTheSortMark) {
    ListFixture f;
    // Descending by column 0 puts the entries in the order 13, 12, 10, 11. Row 1 is then entry 12,
    // with picture 1 in column 2 and 0 in column 3, and row 3 is entry 11, with 0 and 3.
    f.Sort(0, 1);
    ShowActive(f);
    const QImage whole = f.list.grab().toImage();
    ASSERT_TRUE(whole.save(QString::fromStdString(::testing::TempDir() + "calib_list.png")));

    // RowRect gives viewport coordinates, so the viewport is grabbed here and not the whole list,
    // which includes the header.
    const QImage rows = f.list.viewport()->grab().toImage();
    const QColor even = QApplication::palette().color(QPalette::Base);
    const QColor odd(230, 240, 255);
    // Backgrounds at the right edge of column 1, where no text reaches.
    for (int row = 0; row < 4; ++row) {
        const QRect r = f.RowRect(row);
        EXPECT_EQ(rows.pixelColor(195, r.center().y()), row % 2 == 0 ? even : odd) << row;
        EXPECT_EQ(rows.pixelColor(455, r.center().y()), row % 2 == 0 ? even : odd)
            << row;  // beyond the columns
    }
    // After the sort row 1 has picture 0 in a 100-pixel column 3, centred at 260 + 5 + 13, and
    // row 3 has picture 3.
    const QRect row3 = f.RowRect(3);
    ASSERT_EQ(f.list.RowData(3), 11);
    const QRect row1 = f.RowRect(1);
    ASSERT_EQ(f.list.CellImage(1, 3), 0);
    // The picture starts at x 278: a pixel 4 inside it is grey, and the one just before it at 277
    // is not.
    EXPECT_EQ(rows.pixelColor(278 + 4, row1.top() + 8), QColor(160, 160, 160));
    EXPECT_NE(rows.pixelColor(277, row1.top() + 8), QColor(160, 160, 160));
    // Picture 3 of row 3, and no check mark where column 2 holds picture 0.
    EXPECT_EQ(rows.pixelColor(278 + 4, row3.top() + 8), QColor(240, 150, 40));
    const QColor green(0, 128, 0);
    // This area is column 2, from x 200 to 259; the green belongs to the check mark.
    EXPECT_TRUE(HasColour(rows, QRect(200, row1.top(), 60, row1.height()), green));
    EXPECT_FALSE(HasColour(rows, QRect(200, row3.top(), 60, row3.height()), green));
    // The descending mark in the header of column 0.
    const QImage header = f.list.header()->viewport()->grab().toImage();
    // The mark sits 6 pixels left of the section's right edge; its triangle's middle is 4 pixels in.
    const auto markPixel = [&](int sectionRight) {
        // For column 0, whose last pixel is 119, this looks at x 109; for column 1, with 199, at x
        // 189.
        return header.pixelColor(sectionRight - 6 - 8 + 4, (header.height() - 16) / 2 + 8);
    };
    EXPECT_EQ(markPixel(119), QColor(96, 96, 96));
    EXPECT_NE(markPixel(199), QColor(96, 96, 96));
    f.Sort(1, 0);
    const QImage resorted = f.list.header()->viewport()->grab().toImage();
    // The lambda reads the picture taken before the new sort, so the position is worked out again
    // on the fresh one.
    EXPECT_EQ(resorted.pixelColor(199 - 6 - 8 + 4, (header.height() - 16) / 2 + 8), QColor(96, 96, 96));

    // A disabled list draws every row on the button face.
    f.list.SetEnabledColors(kFalse);
    const QImage disabled = f.list.viewport()->grab().toImage();
    const QColor face = QApplication::palette().color(QPalette::Button);
    for (int row = 0; row < 4; ++row) EXPECT_EQ(disabled.pixelColor(195, f.RowRect(row).center().y()), face);
}

TEST(CalibListCtrl, NarrowColumn3DrawsOnlyThePictureStartAndSelectedRowsAreHighlighted) {
    ListFixture f;
    // With 40 pixels the column ends at x 299, and a margin of 5 on both sides leaves 265 to 294
    // for the picture. Pixel 296 therefore lies outside it, while 266 and 285 lie within.
    f.list.header()->resizeSection(3, 40);
    f.list.SelectRow(0);
    ShowActive(f);
    const QImage rows = f.list.viewport()->grab().toImage();
    const QRect row0 = f.RowRect(0);
    // Column 3 starts at 260: its content at 265 shows the first 30 pixels of picture 0.
    EXPECT_EQ(rows.pixelColor(266, row0.top() + 8).red(), rows.pixelColor(285, row0.top() + 8).red());
    EXPECT_NE(rows.pixelColor(266, row0.top() + 8), rows.pixelColor(296, row0.top() + 8));
    const QColor highlight = QApplication::palette().color(QPalette::Highlight);
    // Row 0 would have the plain base colour if it were not selected, so the highlight must
    // replace the row background.
    EXPECT_EQ(rows.pixelColor(195, row0.center().y()), highlight);
    EXPECT_EQ(f.list.GetSelectedRow(), 0);
}

}  // namespace
