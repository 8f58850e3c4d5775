#pragma once
// What the button panels (footer, start menu, wizard view) share: the focus
// taken by the first or last enabled button, which then alone carries the
// default-button look, and the focus moved off a button that was just disabled.

#include <QPushButton>
#include <vector>

#include "app/panels/custom_dialog.h"

class CButtonPanel : public CCustomDialog {
    Q_OBJECT
public:
    using CCustomDialog::CCustomDialog;

    // The first (forward) or last enabled button of the panel's order takes the
    // focus; false when none is enabled.
    Bool16 TakeFocus(Bool16 forward) override;

protected:
    // The buttons in the panel's order.
    std::vector<QPushButton*> buttons;
    // Every button gets the default look when it has the focus, the plain one otherwise.
    void MarkDefaultButton();
    // When the focused button has just been disabled, the focus moves to the
    // previous enabled button; with none left the panel is left forward.
    void MoveFocusOffDisabled();
};
