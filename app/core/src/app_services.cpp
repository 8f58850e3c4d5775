// Small services of the application object for the panels: temperatures, the
// precision gauge, the log append, formatting, the drop-down width of combo boxes,
// the child-window callbacks and the list sort callback.

#include <QAbstractItemView>
#include <QComboBox>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QPolygon>
#include <QScreen>
#include <QStyle>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/core/calib_app.h"
#include "common/files.h"

namespace {

// Formats in two passes: the first only measures, the second writes. Each vsnprintf call uses up
// its va_list, so the measuring pass works on a copy and leaves args fresh for the writing pass.
// An empty result and a formatting error (negative size) both give an empty string.
std::string VFormat(const char* format, va_list args) {
    va_list sizing;
    va_copy(sizing, args);
    const int size = std::vsnprintf(nullptr, 0, format, sizing);
    va_end(sizing);
    if (size <= 0) return {};
    // One byte more than the text, for the terminating zero that vsnprintf writes; the resize
    // below drops it again.
    std::string text(static_cast<size_t>(size) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, args);
    text.resize(static_cast<size_t>(size));
    return text;
}

// strcmp promises only the sign of its result, not its size, so it is reduced to -1, 0 or 1.
int Sign(int value) {
    return (value > 0) - (value < 0);
}

// The number in a calibration file name: the name without its folder and
// extension, less its three-letter prefix.
long FileNumberOf(const std::string& path) {
    // "data/ABC0012.x" becomes "data/ABC0012", then "ABC0012", then "0012", and gives 12.
    std::string name = path.substr(0, path.rfind('.'));
    const size_t slash = name.find_last_of("/\\");
    if (slash != std::string::npos) name.erase(0, slash + 1);
    name.erase(0, std::min<size_t>(3, name.size()));
    // Base 10 is given so that leading zeros do not switch to octal: "010" is 10. A rest that does
    // not start with a number, or is empty, gives 0.
    return std::strtol(name.c_str(), nullptr, 10);
}

}  // namespace

// The floating-point factors keep the fraction until the rounding; 25 gives 45.0 + 32.0 = 77.
int CCalibApp::CelsiusToFahrenheit(int16_t celsius) const {
    return static_cast<int>(RoundDecimal(celsius * 9.0 / 5.0 + 32.0, 0));
}

// The reverse conversion: 77 gives 45.0 * 5.0 / 9.0 = 25.
int FahrenheitToCelsius(int16_t fahrenheit) {
    return static_cast<int>(RoundDecimal((fahrenheit - 32.0) * 5.0 / 9.0, 0));
}

// Draws the marker triangle in the upper part and the coloured bar below it. Half a marker width
// is left free on both sides, so the marker fits even at the ends of the bar. The position is the
// marker's left edge, which puts its tip at position + half: 0 points to the bar's left end,
// barWidth to its right end.
Bool16 CCalibApp::MakePrecisionGauge(const QRect& bar, const QRect& marker, int position,
                                     QPixmap& bitmap) const {
    // Cleared first, so a caller that gets kFalse holds a null pixmap and not an earlier gauge.
    bitmap = QPixmap();
    const int markerWidth = marker.width();
    const int markerHeight = marker.height();
    const int half = static_cast<int>(RoundDecimal(markerWidth * 0.5, 0));
    const int barWidth = bar.width();
    const int barHeight = bar.height();
    QPixmap gauge(half + barWidth + half, markerHeight + barHeight);
    if (gauge.isNull()) return kFalse;
    gauge.fill(Qt::white);

    QPainter painter(&gauge);
    const int band = barWidth / 8;
    painter.fillRect(QRect(half, markerHeight, band, barHeight), QColor(255, 0, 0));
    painter.fillRect(QRect(half + band, markerHeight, band, barHeight), QColor(251, 255, 0));
    // Green takes what the two bands leave, including the remainder of the division by 8: a bar of
    // 83 has bands of 10 and 10 and a green part of 63.
    painter.fillRect(QRect(half + 2 * band, markerHeight, barWidth - 2 * band, barHeight), QColor(0, 255, 0));

    const QPolygon triangle(
        {QPoint(position, 0), QPoint(position + markerWidth, 0), QPoint(position + half, markerHeight - 1)});
    painter.setPen(Qt::black);
    painter.setBrush(Qt::black);
    painter.drawPolygon(triangle);
    // Painting has to end before the pixmap is handed over, so that the caller's copy shares
    // finished pixels.
    painter.end();
    bitmap = gauge;
    return kTrue;
}

void CCalibApp::AppendLog(const char* path, const char* format, ...) const {
    va_list args;
    va_start(args, format);
    const std::string text = VFormat(format, args);
    va_end(args);
    AppendToFile(path, text);
}

// The text is complete before it is assigned, so an argument may point into out itself.
void CCalibApp::Format(std::string& out, const char* format, ...) const {
    va_list args;
    va_start(args, format);
    out = VFormat(format, args);
    va_end(args);
}

// The list gets the width of its longest text plus scroll bar and frame, but at least that of the
// combo box. The screen edge is applied last and therefore wins over both.
void CCalibApp::FitComboDropWidth(QComboBox* combo) const {
    const QFontMetrics metrics(combo->font());
    int width = 0;
    for (int i = 0; i < combo->count(); ++i)
        width = std::max(width, metrics.horizontalAdvance(combo->itemText(i)));
    QStyle* style = combo->style();
    // The list shows a scroll bar when it cannot show every item at once.
    if (combo->count() > combo->maxVisibleItems()) width += style->pixelMetric(QStyle::PM_ScrollBarExtent);
    width += 2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth);
    width = std::max(width, combo->width());
    if (const QScreen* screen = combo->screen()) {
        const int left = combo->mapToGlobal(QPoint(0, 0)).x();
        // QRect::right() is the last column inside the rectangle, hence the + 1. On a screen from
        // 0 to 1919 the limit is 1920, and a list of 300 starting at 1700 is cut to 220.
        const int desktopRight = screen->geometry().right() + 1;
        if (left + width > desktopRight) width = desktopRight - left;
    }
    combo->view()->setMinimumWidth(width);
}

// A widget with a focus proxy is left out because its focus goes to the proxy, which is collected
// in its own right if it is visited.
bool CollectTabStopWindowsProc(QWidget* window, std::vector<QWidget*>* tabStops) {
    if ((window->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && window->focusProxy() == nullptr) {
        tabStops->push_back(window);
    }
    return true;
}

// A null font sets a default QFont, which makes the widget inherit its font again.
bool SetChildFontProc(QWidget* window, const QFont* font) {
    window->setFont(font != nullptr ? *font : QFont());
    window->update();
    return true;
}

// Compares bytes, not numbers or language rules: "10" comes before "9", and "Z" before "a".
int CompareListTexts(const CalibListView& list, int column, int row1, int row2) {
    return Sign(std::strcmp(list.CellText(row1, column).c_str(), list.CellText(row2, column).c_str()));
}

int CompareListImages(const CalibListView& list, int column, int row1, int row2) {
    const int first = list.CellImage(row1, column);
    const int second = list.CellImage(row2, column);
    if (first == second) return 0;
    return second < first ? 1 : -1;
}

// Compares as numbers, so 10 follows 9. Without an application object or a path lookup the rows
// count as equal. The result comes from comparisons, since a difference of two longs might not fit
// an int.
int CompareListFileNumbers(const CalibListView& list, int row1, int row2) {
    const CCalibApp* app = CCalibApp::Current();
    if (app == nullptr || !app->listEntryPath) return 0;
    const long first = FileNumberOf(app->listEntryPath(list.RowData(row1)));
    const long second = FileNumberOf(app->listEntryPath(list.RowData(row2)));
    if (first == second) return 0;
    return second < first ? 1 : -1;
}

// The sort hands over item data, not rows, so both rows are looked up first. A sort parameter of 0
// means the list panel, any other value the centre panel. Whatever cannot be resolved compares as
// equal.
int CompareListItems(intptr_t item1, intptr_t item2, intptr_t sortParameter) {
    const CCalibApp* app = CCalibApp::Current();
    if (app == nullptr) return 0;
    const bool listPanel = sortParameter == 0;
    const auto& source = listPanel ? app->listPanelSort : app->centerPanelSort;
    if (!source) return 0;
    const CalibListSort sort = source();
    if (sort.list == nullptr) return 0;
    const CalibListView& list = *sort.list;
    const int row1 = list.FindRowByData(item1);
    const int row2 = list.FindRowByData(item2);
    if (row1 < 0 || row2 < 0) return 0;
    // The sort column follows the direction; the tie-breakers always ascend.
    const int first = sort.order == 0 ? row1 : row2;
    // Swapping the rows reverses the comparison of the sort column. Any order other than 0 sorts
    // descending.
    const int second = sort.order == 0 ? row2 : row1;
    const auto texts = [&](int column) { return CompareListTexts(list, column, row1, row2); };
    const auto images = [&](int column) { return CompareListImages(list, column, row1, row2); };
    const auto numbers = [&] { return CompareListFileNumbers(list, row1, row2); };
    int result = 0;
    switch (sort.column) {
        case 0:
            if ((result = CompareListTexts(list, 0, first, second)) != 0) return result;
            if ((result = texts(1)) != 0) return result;
            // In columns 0 and 1 only the list panel goes on to the file numbers; the cases from 2
            // to 4 do so for both panels.
            return listPanel ? numbers() : 0;
        case 1:
            if ((result = CompareListTexts(list, 1, first, second)) != 0) return result;
            if ((result = texts(0)) != 0) return result;
            return listPanel ? numbers() : 0;
        case 2:
        case 3: {
            // The image column that is not sorted by serves as a later tie-breaker: sorting by 2
            // compares 2, 0, 1, 3 and then the file numbers.
            const int other = sort.column == 2 ? 3 : 2;
            if ((result = CompareListImages(list, sort.column, first, second)) != 0) return result;
            if ((result = texts(0)) != 0) return result;
            if ((result = texts(1)) != 0) return result;
            if ((result = images(other)) != 0) return result;
            return numbers();
        }
        case 4:
            if ((result = CompareListTexts(list, 4, first, second)) != 0) return result;
            if ((result = texts(0)) != 0) return result;
            if ((result = texts(1)) != 0) return result;
            return numbers();
        default:
            return 0;
    }
}
