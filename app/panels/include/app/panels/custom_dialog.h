#pragma once
// The base of the panels that tile the main window. A panel is a child widget of
// the main window; Enter and Esc never end it. Tab and Shift+Tab move the focus
// inside the panel until they would wrap from its last tab stop to its first (or
// back); then the panel leaves itself by sending WM_PANEL_FOCUS with its focus
// number, and the main window passes the focus along the ring of its view.

#include <QDialog>
#include <functional>
#include <vector>

#include "common/types.h"

// Focus numbers of the panels.
enum PanelFocusNumber : int {
    kFocusMenu = 0,
    kFocusList = 1,
    kFocusSetting = 2,
    kFocusWizardView = 3,
    kFocusFooter = 4,
    kFocusManual = 5,
    kFocusManage = 6,
    kFocusFileInfo = 7,
    kFocusCenter = 8,
};

class CCustomDialog : public QDialog {
    Q_OBJECT
public:
    CCustomDialog(int templateId, QWidget* parent, int focusNumber);

    // Takes the keyboard focus on the first focusable control (forward) or the
    // last one; false when the panel cannot take it.
    virtual Bool16 TakeFocus(Bool16 forward);

    int TemplateId() const { return templateId_; }
    int FocusNumber() const { return focusNumber_; }

    // Panels have no OK or Cancel: Enter and Esc do nothing.
    void accept() override {}
    void reject() override {}

protected:
    // Gathers tabList: the panel's tab stops in tab order. Called once the
    // controls exist; a panel without a tab list leaves Tab to Qt.
    void CollectTabList();
    bool focusNextPrevChild(bool next) override;
    // Runs change, which enables and disables controls. When it disabled the
    // control that had the focus, that control loses the default-button look and
    // the focus goes to the next enabled tab stop of the panel (wrapping round),
    // which gets the look when it is a button; with none the panel is left forward.
    void UpdateKeepingFocus(const std::function<void()>& change);
    // The default-button look on exactly the focused one of the panel's push buttons.
    void MarkFocusedButtonDefault();

    std::vector<QWidget*> tabList;
    // 1 while Tab moves the focus inside the panel.
    int16_t tabPassThrough = 0;

private:
    bool holdingFocus_ = false;
    int PositionInTabList(const QWidget* widget) const;
    int NextTabStop(int from, bool forward) const;

    int templateId_;
    int focusNumber_;
};
