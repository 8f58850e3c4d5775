/*
 * Turns message box flags into buttons and a default answer, and sends each box to the installed
 * service, or to the Qt one when the slot is null. DefaultAnswerOf indexes the list of ButtonsOf,
 * so the order of the ids there matters.
 */
#include "platform/ui/message_box.h"

#include <atomic>

#include "platform/ui/qt_message_box.h"
#include "ui_slots.h"

namespace platform::ui {

QList<int> ButtonsOf(unsigned flags) {
    switch (flags & MB_TYPEMASK) {
        case MB_OKCANCEL:
            return {IDOK, IDCANCEL};
        case MB_ABORTRETRYIGNORE:
            return {IDABORT, IDRETRY, IDIGNORE};
        case MB_YESNOCANCEL:
            return {IDYES, IDNO, IDCANCEL};
        case MB_YESNO:
            return {IDYES, IDNO};
        case MB_RETRYCANCEL:
            return {IDRETRY, IDCANCEL};
        // Also catches unknown types, so the list has at least one button and front() is valid.
        default:
            return {IDOK};
    }
}

int DefaultAnswerOf(unsigned flags) {
    const QList<int> buttons = ButtonsOf(flags);
    // MB_DEFBUTTON2 gives index 1. MB_DEFBUTTON3 gives 2, which is past the end for
    // MB_RETRYCANCEL, so IDRETRY is the answer.
    const qsizetype index = (flags & MB_DEFMASK) >> 8;
    return index < buttons.size() ? buttons[index] : buttons.front();
}

MessageBoxService& CurrentMessageBoxService() {
    static QtMessageBoxService qtService;
    MessageBoxService* service = InstalledMessageBoxSlot().load();
    return service != nullptr ? *service : qtService;
}

void SetMessageBoxService(MessageBoxService* service) {
    InstalledMessageBoxSlot().store(service);
}

int MessageBox(QWidget* owner, const QString& text, const QString& caption, unsigned flags) {
    return CurrentMessageBoxService().Show(owner, text, caption, flags);
}

}  // namespace platform::ui
