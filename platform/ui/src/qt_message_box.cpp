/*
 * Shows a message box with Qt widgets and returns the id of the button that was pressed. Show runs
 * the box directly on the GUI thread; any other thread hands it over and blocks until it is
 * answered. The ids from ButtonsOf become Qt buttons on the way in and are matched against the
 * clicked button on the way out.
 */
#include "platform/ui/qt_message_box.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QThread>

namespace platform::ui {

namespace {

QMessageBox::StandardButton StandardButtonOf(int id) {
    switch (id) {
        case IDOK:
            return QMessageBox::Ok;
        case IDCANCEL:
            return QMessageBox::Cancel;
        case IDABORT:
            return QMessageBox::Abort;
        case IDRETRY:
            return QMessageBox::Retry;
        case IDIGNORE:
            return QMessageBox::Ignore;
        case IDYES:
            return QMessageBox::Yes;
        case IDNO:
            return QMessageBox::No;
        default:
            return QMessageBox::NoButton;
    }
}

QMessageBox::Icon IconOf(unsigned flags) {
    switch (flags & MB_ICONMASK) {
        case MB_ICONERROR:
            return QMessageBox::Critical;
        case MB_ICONQUESTION:
            return QMessageBox::Question;
        case MB_ICONWARNING:
            return QMessageBox::Warning;
        case MB_ICONINFORMATION:
            return QMessageBox::Information;
        default:
            return QMessageBox::NoIcon;
    }
}

int ShowOnGuiThread(QWidget* owner, const QString& text, const QString& caption, unsigned flags) {
    QMessageBox box(IconOf(flags), caption, text, QMessageBox::NoButton, owner);
    const QList<int> buttons = ButtonsOf(flags);
    for (int id : buttons) box.addButton(StandardButtonOf(id));
    box.setDefaultButton(StandardButtonOf(DefaultAnswerOf(flags)));
    // Escape answers Cancel where there is one, else the only button.
    if (buttons.contains(IDCANCEL)) {
        box.setEscapeButton(QMessageBox::Cancel);
    } else if (buttons.size() == 1) {
        box.setEscapeButton(StandardButtonOf(buttons.front()));
    }
    // Set before the box is shown, because changing window flags hides a visible window.
    if (flags & MB_TOPMOST) box.setWindowFlag(Qt::WindowStaysOnTopHint);
    if (owner == nullptr || (flags & MB_SETFOREGROUND)) {
        // Raising and activating need a visible window, so the box is shown ahead of exec, which
        // then waits on it.
        box.show();
        box.raise();
        box.activateWindow();
    }
    box.exec();
    for (int id : buttons) {
        if (box.clickedButton() == box.button(StandardButtonOf(id))) return id;
    }
    // Reached when the box ended without one of its buttons being clicked.
    return buttons.contains(IDCANCEL) ? IDCANCEL : buttons.front();
}

}  // namespace

int QtMessageBoxService::Show(QWidget* owner, const QString& text, const QString& caption, unsigned flags) {
    QCoreApplication* app = QCoreApplication::instance();
    // The GUI thread must take this branch: a blocking queued call to itself would deadlock.
    // Without an application there is no thread to hand the box to.
    if (app == nullptr || QThread::currentThread() == app->thread()) {
        return ShowOnGuiThread(owner, text, caption, flags);
    }
    // Widgets live on the GUI thread: a worker waits there for the answer.
    int answer = IDCANCEL;
    // The owner may be destroyed before the GUI thread gets to the call; the box is then shown
    // without one.
    QPointer<QWidget> guardedOwner(owner);
    // The lambda may capture locals by reference because this thread waits until it has run. The
    // GUI thread must be processing events and must not be waiting for this thread, or both hang.
    QMetaObject::invokeMethod(
        app, [&] { answer = ShowOnGuiThread(guardedOwner.data(), text, caption, flags); },
        Qt::BlockingQueuedConnection);
    return answer;
}

}  // namespace platform::ui
