/*
 * Checks the application object's small services and the free functions beside it: temperature and
 * time conversion, the gauge picture, logging, formatting, widget helpers and list sorting. Most
 * tests build their own application object and compare results with values worked out by hand. The
 * sorting tests share a fixture that joins a fake list to the application through callbacks, so
 * changing a sort setting in the fixture changes what the comparison sees on its next call.
 */
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QImage>
#include <QPixmap>
#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

#include "app/core/calib_app.h"
#include "common/calib_file.h"
#include "program_fixture.h"

using platform::test_support::ScopedTimeZone;
using testing_support::ProgramFolder;

namespace {

// The inexact cases tell rounding to nearest from cutting off the fraction, which would give 98
// for 98.6 and -17 for -17.8.
TEST(AppServices, TemperaturesConvertWithRounding) {
    CCalibApp app;
    EXPECT_EQ(app.CelsiusToFahrenheit(20), 68);
    EXPECT_EQ(app.CelsiusToFahrenheit(-20), -4);
    EXPECT_EQ(app.CelsiusToFahrenheit(37), 99);  // 98.6
    EXPECT_EQ(FahrenheitToCelsius(100), 38);     // 37.8
    EXPECT_EQ(FahrenheitToCelsius(32), 0);
    EXPECT_EQ(FahrenheitToCelsius(0), -18);  // -17.8
}

TEST(AppServices, GaugeHasThreeBandsUnderTheMarker) {
    CCalibApp app;
    QPixmap gauge;
    // The bar is 160 wide and the marker 16 square, at position 40. Half a marker, 8 pixels, is
    // added on both sides, so the picture is 176 wide and 16 + 15 = 31 high.
    ASSERT_TRUE(app.MakePrecisionGauge(QRect(0, 0, 160, 15), QRect(0, 0, 16, 16), 40, gauge));
    const QImage image = gauge.toImage();
    ASSERT_EQ(image.size(), QSize(8 + 160 + 8, 16 + 15));
    // Count each band's width along a row of the bar.
    std::map<QRgb, int> widths;
    // Row 20 lies below the 16 marker rows, so it crosses only the bar and its margins. The four
    // expected widths add up to 176, which leaves no room for another colour.
    for (int x = 0; x < image.width(); ++x) ++widths[image.pixel(x, 20)];
    EXPECT_EQ(widths[qRgb(255, 0, 0)], 20);
    EXPECT_EQ(widths[qRgb(251, 255, 0)], 20);
    EXPECT_EQ(widths[qRgb(0, 255, 0)], 120);
    EXPECT_EQ(widths[qRgb(255, 255, 255)], 16);
    EXPECT_EQ(image.pixel(8, 20), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(28, 20), qRgb(251, 255, 0));
    EXPECT_EQ(image.pixel(48, 20), qRgb(0, 255, 0));
    // The marker points down at position + half, above the bar.
    EXPECT_EQ(image.pixel(48, 0), qRgb(0, 0, 0));
    // The tip is centred at 40 + 8 = 48. Near it, at row 12, column 41 is already white because
    // the marker narrows downwards.
    EXPECT_EQ(image.pixel(48, 14), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(38, 0), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(40 + 17, 0), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(41, 12), qRgb(255, 255, 255));
}

// Summer time began on 2026-03-29 at 01:00 UTC and ended on 2026-10-25 at 01:00 UTC.
struct DateCase {
    CalibDateTime utc, local;
};
// Berlin is one hour ahead of UTC in winter and two in summer. The rows cover the last half minute
// before the spring change, the jump from 02:00 to 03:00, a summer date that crosses midnight, the
// autumn change, and a step into the next year.
const DateCase kBerlinDates[] = {{{2026, 3, 29, 0, 59, 30}, {2026, 3, 29, 1, 59, 30}},
                                 {{2026, 3, 29, 1, 0, 0}, {2026, 3, 29, 3, 0, 0}},
                                 {{2026, 7, 1, 22, 30, 0}, {2026, 7, 2, 0, 30, 0}},
                                 {{2026, 10, 25, 1, 0, 0}, {2026, 10, 25, 2, 0, 0}},
                                 {{2026, 12, 31, 23, 0, 0}, {2027, 1, 1, 0, 0, 0}}};

bool SameDate(const CalibDateTime& a, const CalibDateTime& b) {
    // Compares all bytes, so a field added to the structure is covered without a change here.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST(AppServices, UtcToLocalUsesTheRulesOfTheDate) {
    ScopedTimeZone berlin("Europe/Berlin");
    for (const DateCase& c : kBerlinDates) {
        CalibDateTime date = c.utc;
        UtcToLocalDateTime(date);
        EXPECT_TRUE(SameDate(date, c.local)) << c.utc.month << "/" << c.utc.day << " " << c.utc.hour;
    }
}

// Local to UTC uses the offset of the date, not today's, so every date comes
// back unchanged, including the hour that repeats when the clocks go back.
TEST(AppServices, LocalAndUtcRoundTripAcrossADaylightSavingChange) {
    ScopedTimeZone berlin("Europe/Berlin");
    for (const DateCase& c : kBerlinDates) {
        CalibDateTime date = c.utc;
        UtcToLocalDateTime(date);
        // On 25 October local 02:00 occurs twice, at 00:00 and at 01:00 UTC; the table expects the
        // later one back.
        LocalToUtcDateTime(date);
        EXPECT_TRUE(SameDate(date, c.utc)) << c.utc.month << "/" << c.utc.day << " " << c.utc.hour;
    }
}

TEST(AppServices, AppendLogAddsToTheEndAndSkipsUnopenableFiles) {
    ProgramFolder folder;
    CCalibApp app;
    const std::string log = (folder.path() / "run.log").string();
    app.AppendLog(log.c_str(), "%s=%d\n", "first", 1);
    // The second call must keep the first line, and its 5000 characters must arrive uncut.
    app.AppendLog(log.c_str(), "%s", std::string(5000, 'x').c_str());
    std::ifstream in(log, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "first=1\n" + std::string(5000, 'x'));
    app.AppendLog((folder.path() / "missing" / "run.log").string().c_str(), "%d", 1);  // no crash, no file
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "missing"));
}

TEST(AppServices, FormatHasNoLengthLimit) {
    CCalibApp app;
    // The old content must be replaced, not added to; the last call checks that an empty result
    // also clears the string.
    std::string out = "old";
    app.Format(out, "%s_%s%s", std::string(3000, 'a').c_str(), "b", "c");
    // Compared inside EXPECT_TRUE so that a failure prints the length rather than thousands of
    // characters.
    EXPECT_TRUE(out == std::string(3000, 'a') + "_bc") << out.size();
    app.Format(out, "%s", "");
    EXPECT_EQ(out, "");
}

TEST(AppServices, DropWidthIsTheWidestItemButNeverLessThanTheBox) {
    CCalibApp app;
    QComboBox combo;
    combo.resize(200, 24);
    combo.addItems({"a", "bb"});
    app.FitComboDropWidth(&combo);
    EXPECT_EQ(combo.view()->minimumWidth(), 200);

    const QString wide(60, QChar('W'));
    combo.addItem(wide);
    app.FitComboDropWidth(&combo);
    // Measured with the box's own font, so the limits hold whatever font the machine supplies.
    const int text = QFontMetrics(combo.font()).horizontalAdvance(wide);
    EXPECT_GT(combo.view()->minimumWidth(), text);
    EXPECT_LT(combo.view()->minimumWidth(), text + 40);
}

TEST(AppServices, CollectTabStopsTakesOnlyTabFocusWidgets) {
    QWidget dialog;
    QWidget tab(&dialog), click(&dialog);
    // StrongFocus includes focus by the Tab key, ClickFocus does not.
    tab.setFocusPolicy(Qt::StrongFocus);
    click.setFocusPolicy(Qt::ClickFocus);
    std::vector<QWidget*> stops;
    // The callback returns true for the skipped widget too; only the collected list tells the two
    // apart.
    for (QWidget* child : {&tab, &click}) EXPECT_TRUE(CollectTabStopWindowsProc(child, &stops));
    EXPECT_EQ(stops, std::vector<QWidget*>{&tab});
}

// A list of rows: item data, texts of columns 0, 1 and 4, pictures of columns 2 and 3.
struct FakeRow {
    intptr_t data;
    std::string text0, text1;
    int image2, image3;
    std::string text4;
};

class FakeList : public CalibListView {
public:
    std::vector<FakeRow> rows;
    // The comparison is given item data, not row numbers, so it needs this search; -1 stands for
    // data that no row holds.
    int FindRowByData(intptr_t data) const override {
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i].data == data) return static_cast<int>(i);
        return -1;
    }
    intptr_t RowData(int row) const override { return rows[row].data; }
    std::string CellText(int row, int column) const override {
        const FakeRow& r = rows[row];
        return column == 0 ? r.text0 : column == 1 ? r.text1 : column == 4 ? r.text4 : "";
    }
    int CellImage(int row, int column) const override {
        return column == 2 ? rows[row].image2 : column == 3 ? rows[row].image3 : -1;
    }
    // The item data in the order the callback sorts them.
    std::vector<intptr_t> Sorted(intptr_t sortParameter) const {
        std::vector<intptr_t> data;
        for (const FakeRow& r : rows) data.push_back(r.data);
        // A result below zero means "comes before". Items that compare equal keep their order in
        // rows.
        std::stable_sort(data.begin(), data.end(),
                         [&](intptr_t a, intptr_t b) { return CompareListItems(a, b, sortParameter) < 0; });
        return data;
    }
};

struct SortFixture {
    CCalibApp app;
    FakeList list;
    CalibListSort listSort{&list, 0, 0};
    CalibListSort centerSort{&list, 0, 0};
    SortFixture() {
        // The callbacks read the members through this at each call, so tests may change the sort
        // settings after construction. A copied fixture would still refer to the first one.
        app.listPanelSort = [this] { return listSort; };
        app.centerPanelSort = [this] { return centerSort; };
        // The item data serves as index into the paths, so it must be 0 to 3 here. The file
        // numbers are 12, 3, 100 and 7, and the third name has an extra dot after its number.
        app.listEntryPath = [](intptr_t entry) {
            static const char* paths[] = {"/cal/CAL00012.clb", "/cal/CAL00003.clb", "/cal/CAL00100.x.clb",
                                          "/cal/CAL00007.clb"};
            return std::string(paths[entry]);
        };
        list.rows = {{0, "B", "x", 1, 0, "m"},
                     {1, "A", "y", 0, 3, "n"},
                     {2, "B", "x", 1, 0, "l"},
                     {3, "a", "x", 1, 0, "m"}};
    }
};

// Order 0 is ascending and 1 descending, but ties stay ascending in both. In column 1, rows 0, 2
// and 3 share "x" and follow as "B", "B", "a" by column 0; file numbers alone would put row 3
// first. Capitals sort before small letters, so "a" comes after "B".
TEST(AppServices, ListSortsByEachColumnInBothDirections) {
    SortFixture f;
    struct Case {
        int column;
        int16_t order;
        std::vector<intptr_t> expected;
    };
    // Equal rows 0 and 2 fall back to their file numbers 12 and 100 (list panel).
    for (const Case& c : {Case{0, 0, {1, 0, 2, 3}}, Case{0, 1, {3, 0, 2, 1}}, Case{1, 0, {0, 2, 3, 1}},
                          Case{1, 1, {1, 0, 2, 3}}, Case{2, 0, {1, 0, 2, 3}}, Case{2, 1, {0, 2, 3, 1}},
                          Case{3, 0, {0, 2, 3, 1}}, Case{3, 1, {1, 0, 2, 3}}, Case{4, 0, {2, 0, 3, 1}},
                          Case{4, 1, {1, 0, 3, 2}}}) {
        f.listSort = {&f.list, c.column, c.order};
        EXPECT_EQ(f.list.Sorted(0), c.expected) << "column " << c.column << " order " << c.order;
    }
}

TEST(AppServices, CentreListLeavesEqualTextsEqualAndMissingRowsCompareEqual) {
    SortFixture f;
    f.centerSort = {&f.list, 0, 0};
    // A last argument of 1 picks the centre panel's settings, 0 the list panel's. Rows 0 and 2
    // both hold "B", and only the list panel goes on to the file numbers.
    EXPECT_EQ(CompareListItems(0, 2, 1), 0);
    EXPECT_EQ(CompareListItems(0, 2, 0), -1);  // file numbers 12 < 100
    EXPECT_EQ(CompareListItems(2, 0, 0), 1);
    // No row holds 99, so the pair counts as equal instead of being read from the list.
    EXPECT_EQ(CompareListItems(0, 99, 0), 0);
    // Column 5 is not a sortable column: even rows 0 and 1, which differ in text and file number,
    // compare equal.
    f.listSort = {&f.list, 5, 0};
    EXPECT_EQ(CompareListItems(0, 1, 0), 0);
}

}  // namespace
