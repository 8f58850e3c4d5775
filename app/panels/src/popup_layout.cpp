/*
 * Shared set-up for dialogs and panels: position, fonts, background and texts looked up by number.
 * Controls are found by id among the dialog's children, so they must exist before these helpers
 * run. The base font goes on first and the texts with their own fonts after it; InitPopup covers
 * all but the texts.
 */
#include "app/panels/popup_layout.h"

#include <QApplication>
#include <QDateTime>
#include <QLabel>
#include <QLocale>
#include <QScreen>
#include <QWidget>

#include "app/core/calib_app.h"
#include "platform/ui/control_id.h"

namespace popup {

QString Text(const CCalibApp& app, int textId) {
    return QString::fromStdString(app.GetText(textId));
}

// The main window is recognised by carrying the kInstanceName property, not by its type; null
// means no such window exists.
QWidget* MainWindowWidget() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->property(kInstanceName).isValid()) return window;
    }
    return nullptr;
}

QRect MainWindowRect(const QWidget* dialog) {
    // A main window that centres itself must not use its own frame as reference, so it falls
    // through to its parent or the screen.
    if (const QWidget* main = MainWindowWidget(); main != nullptr && main != dialog)
        return main->frameGeometry();
    if (dialog != nullptr && dialog->parentWidget() != nullptr)
        return dialog->parentWidget()->window()->frameGeometry();
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

void ApplyBaseFont(CCalibApp& app, QWidget* dialog) {
    const QFont& base = app.GetFont(kBaseFontId);
    dialog->setFont(base);
    for (QWidget* child : dialog->findChildren<QWidget*>()) child->setFont(base);
}

void CentreOverMainWindow(QWidget* dialog, int width, int height) {
    dialog->setFixedSize(width, height);
    const QRect main = MainWindowRect(dialog);
    // With a main window of 1000 x 700 at (100, 50), a 320 x 156 dialog lands at (440, 322).
    dialog->move(main.left() + (main.width() - width) / 2, main.top() + (main.height() - height) / 2);
}

void UseAppBackground(const CCalibApp& app, QWidget* dialog) {
    QPalette palette = dialog->palette();
    palette.setColor(QPalette::Window,
                     app.backgroundColour.isValid() ? app.backgroundColour : QColor(Qt::white));
    dialog->setPalette(palette);
    dialog->setAutoFillBackground(true);
    // Labels leave their background unpainted so the dialog's colour shows through; labels added
    // later are not covered.
    for (QLabel* label : dialog->findChildren<QLabel*>()) label->setAutoFillBackground(false);
}

void InitPopup(CCalibApp& app, QWidget* dialog, int width, int height) {
    ApplyBaseFont(app, dialog);
    CentreOverMainWindow(dialog, width, height);
    dialog->setWindowTitle(QString::fromStdString(app.title));
    UseAppBackground(app, dialog);
}

void SetControlIdOf(QWidget* control, int id) {
    platform::ui::SetControlId(control, id);
}

// The text id selects both the wording and the font. Ids without a control are skipped silently.
void SetTextsAndFonts(CCalibApp& app, QWidget* dialog, std::initializer_list<TextOf> texts) {
    for (const TextOf& t : texts) {
        if (QWidget* control = platform::ui::FindControl(dialog, t.controlId)) {
            platform::ui::SetControlText(control, Text(app, t.textId));
            control->setFont(app.GetFont(t.textId));
        }
    }
}

// Handles just %s and %%; other percent signs, including one at the end, are copied. "%s: 5%% of
// %s" with A and B gives "A: 5% of B". Inserted arguments are not scanned again, so a percent sign
// in them is harmless.
QString Filled(const CCalibApp& app, int textId, const std::string& first, const std::string& second) {
    std::string format = app.GetText(textId);
    std::string out;
    const std::string* args[] = {&first, &second};
    int next = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == 's') {
            // A third %s has no argument and vanishes from the text.
            if (next < 2) out += *args[next++];
            ++i;
        } else if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == '%') {
            out += '%';
            ++i;
        } else {
            out += format[i];
        }
    }
    return QString::fromStdString(out);
}

QString LocaleDateTimeText(const QDateTime& when) {
    const QLocale locale = QLocale::system();
    // The long time format names the time zone; the program's texts do not.
    QString time = locale.timeFormat(QLocale::LongFormat);
    // Removing the letter from "HH:mm:ss t" leaves a blank at the end, which trimmed() takes off
    // below.
    time.remove(QLatin1Char('t'));
    return locale.toString(when.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
           locale.toString(when.time(), time.trimmed());
}

}  // namespace popup
