/*
 * Moves keyboard focus along a row of buttons, keeps the default mark on the focused one, and
 * sends WM_PANEL_FOCUS when a disabled button has no earlier one to give its focus to.
 */
#include "app/panels/button_panel.h"

#include <QApplication>

#include "app/panels/panel_messages.h"

Bool16 CButtonPanel::TakeFocus(Bool16 forward) {
    const int count = static_cast<int>(buttons.size());
    for (int k = 0; k < count; ++k) {
        // Going backwards mirrors the index: with three buttons, k = 0 tries button 2, then 1,
        // then 0.
        QPushButton* button = buttons[forward ? k : count - 1 - k];
        if (button->isEnabled() && !button->isHidden()) {
            button->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            MarkDefaultButton();
            return kTrue;
        }
    }
    return kFalse;
}

void CButtonPanel::MarkDefaultButton() {
    const QWidget* focus = QApplication::focusWidget();
    for (QPushButton* button : buttons) button->setDefault(button == focus);
}

void CButtonPanel::MoveFocusOffDisabled() {
    const QWidget* focus = QApplication::focusWidget();
    int at = -1;
    for (size_t i = 0; i < buttons.size(); ++i) {
        if (buttons[i] == focus) at = static_cast<int>(i);
    }
    if (at < 0 || buttons[at]->isEnabled()) return;
    buttons[at]->setDefault(false);
    // Only earlier buttons are tried; for at = 2 that is 1, then 0, before the message is sent.
    for (int i = at - 1; i >= 0; --i) {
        if (buttons[i]->isEnabled() && !buttons[i]->isHidden()) {
            buttons[i]->setFocus(Qt::BacktabFocusReason);
            buttons[i]->setDefault(true);
            return;
        }
    }
    SendPanelMessage(this, WM_PANEL_FOCUS, static_cast<uintptr_t>(FocusNumber()), 1);
}
