#pragma once
// What the pop-up dialogs share: the base font on the box and every child,
// controls at fixed client rectangles in pixels, the box centred over the main
// window, texts and fonts by id, and the application's white background under
// the box and its static texts.

#include <QRect>
#include <QString>
#include <initializer_list>
#include <string>

class CCalibApp;
class QDateTime;
class QWidget;

namespace popup {

// A client rectangle given as left, top, right, bottom.
inline QRect Rect(int left, int top, int right, int bottom) {
    return QRect(left, top, right - left, bottom - top);
}

QString Text(const CCalibApp& app, int textId);
// A text used as a format: each "%s" takes the next of up to two strings (a
// further one stays empty) and "%%" is "%"; nothing else is read from the text.
QString Filled(const CCalibApp& app, int textId, const std::string& first = {},
               const std::string& second = {});

// A date and time in the user's locale: its short date and its time with seconds.
QString LocaleDateTimeText(const QDateTime& when);

// The main window: the window marked as the running instance's; null when none.
QWidget* MainWindowWidget();

// The main window's frame rectangle: the window marked as the running
// instance's, else the dialog's parent window, else the primary screen.
QRect MainWindowRect(const QWidget* dialog);

// The base font, given to the dialog and every child.
void ApplyBaseFont(CCalibApp& app, QWidget* dialog);

// Sizes the box to a client of width x height and centres it over the main window.
void CentreOverMainWindow(QWidget* dialog, int width, int height);

// The dialog and its static texts are painted on the application's background.
void UseAppBackground(const CCalibApp& app, QWidget* dialog);

// What every pop-up does once its controls exist: the base font, the client size
// W x H centred over the main window, the application title as caption and the
// white background.
void InitPopup(CCalibApp& app, QWidget* dialog, int width, int height);

// A control with its id at a client rectangle.
template <typename T>
T* MakeControl(QWidget* dialog, int id, const QRect& rect);

// Gives controls the text and the font of the same id.
struct TextOf {
    int controlId;
    int textId;
};
void SetTextsAndFonts(CCalibApp& app, QWidget* dialog, std::initializer_list<TextOf> texts);

void SetControlIdOf(QWidget* control, int id);

template <typename T>
T* MakeControl(QWidget* dialog, int id, const QRect& rect) {
    T* control = new T(dialog);
    SetControlIdOf(control, id);
    control->setGeometry(rect);
    return control;
}

}  // namespace popup
