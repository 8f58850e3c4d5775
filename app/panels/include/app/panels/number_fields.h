#pragma once
// What the temperature and humidity fields of the settings panel and the centre
// dialog share: the filter of a typed temperature, the test of a plain decimal
// number and the up-down control beside each field.

#include <QPixmap>
#include <QRect>
#include <QString>
#include <functional>

class QEvent;
class QLineEdit;
class QWidget;

// A typed temperature cleaned up: only digits and one leading "-" stay, and "-0"
// becomes "0". refused: characters were taken out (the operator hears a beep).
struct FilteredTemperature {
    QString text;
    bool refused = false;
};
FilteredTemperature FilterTemperatureText(const QString& typed);
// Filters the temperature field as it is typed: a changed text is written back
// with the caret one place before where it was, a refused character beeps.
// Returns the text the field holds. Writing the text back signals the change.
QString FilterTemperatureField(QLineEdit* edit);

// True when text is its own value written as a plain decimal number: no blanks,
// no leading zeros, no sign other than a leading "-".
bool IsPlainNumber(const QString& text);

// An up-down control of two arrow buttons; step gets +1 or -1.
QWidget* MakeSpin(QWidget* panel, int id, const QRect& rect, const std::function<void(int)>& step);

// The unit sign beside a field in one of its looks: 0 normal, 1 disabled, 2 highlighted.
QPixmap UnitPicture(const QString& sign, int look);

// True (after a beep) for a key press that would type something other than a
// digit: a digits-only field refuses it.
bool RefuseNonDigitKey(const QEvent* event);

// Leaving a number field: "-" alone is cleared; any other text is limited to low
// to high (with a beep when it had to be) and written as a plain number.
void ClampFieldOnLeave(QLineEdit* edit, int low, int high);
// A step of the up-down control: an empty field (or "-" alone) shows emptyValue;
// otherwise the value moves by delta, limited to low to high with a beep.
void StepField(QLineEdit* edit, int delta, int emptyValue, int low, int high);
