#pragma once
// Small services the panels share: rounding and temperature conversion, the
// child-window callbacks of the dialogs and the sort callback of the two
// calibration lists. The services that need the application object are members
// of CCalibApp.

#include <cstdint>
#include <string>
#include <vector>

#include "common/rounding.h"  // RoundDecimal, which the panels use beside these services

class QFont;
class QWidget;

int FahrenheitToCelsius(int16_t fahrenheit);

// Callbacks for walking a dialog's children; both always continue (true).
// Appends the child when it takes the focus by Tab.
bool CollectTabStopWindowsProc(QWidget* window, std::vector<QWidget*>* tabStops);
// Gives the child the font (the default font when none) and repaints it.
bool SetChildFontProc(QWidget* window, const QFont* font);

// What the sort callback reads of a calibration list: rows found by their item
// data, the texts and picture indexes of their cells.
class CalibListView {
public:
    virtual ~CalibListView() = default;
    // The row whose item data is data, -1 when there is none.
    virtual int FindRowByData(intptr_t data) const = 0;
    virtual intptr_t RowData(int row) const = 0;
    virtual std::string CellText(int row, int column) const = 0;
    // -1 when the cell has no picture.
    virtual int CellImage(int row, int column) const = 0;
};

// The list a sort runs over, with its sort column and order (0 ascending,
// non-zero descending).
struct CalibListSort {
    const CalibListView* list = nullptr;
    int column = 0;
    int16_t order = 0;
};

// The sort callback: sortParameter 0 sorts the list panel's list, any other
// value the centre dialog's. Negative, 0 or positive.
int CompareListItems(intptr_t item1, intptr_t item2, intptr_t sortParameter);
int CompareListTexts(const CalibListView& list, int column, int row1, int row2);
int CompareListImages(const CalibListView& list, int column, int row1, int row2);
// Compares the numbers in the calibration file names of the two rows' entries.
int CompareListFileNumbers(const CalibListView& list, int row1, int row2);
