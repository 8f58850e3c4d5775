/*
 * Runs the Tab order of a panel that sits inside the main window and passes the focus on to the
 * host at either end. CollectTabList has to fill tabList first; while it is empty, Tab falls back
 * to Qt's own handling. Tab keys and UpdateKeepingFocus both look for the next usable stop with
 * NextTabStop, and send WM_PANEL_FOCUS up through SendPanelMessage when the panel has none to
 * offer.
 */
#include "app/panels/custom_dialog.h"

#include <QApplication>
#include <QPushButton>

#include "app/core/app_services.h"
#include "app/panels/panel_messages.h"

namespace {

bool CanTakeTabFocus(const QWidget* widget, const QWidget* panel) {
    // isVisibleTo asks whether the control would show if the panel did, so the answer holds while
    // the panel itself is hidden.
    return widget->isEnabled() && widget->isVisibleTo(panel);
}

}  // namespace

intptr_t SendPanelMessage(const QWidget* from, unsigned message, uintptr_t wParam, intptr_t lParam) {
    // The nearest ancestor that is a PanelHost answers, and the search stops there. Without one
    // the message is dropped and the result is 0.
    for (QWidget* parent = from->parentWidget(); parent != nullptr; parent = parent->parentWidget()) {
        if (auto* host = dynamic_cast<PanelHost*>(parent))
            return host->OnPanelMessage(message, wParam, lParam);
    }
    return 0;
}

CCustomDialog::CCustomDialog(int templateId, QWidget* parent, int focusNumber)
    : QDialog(parent), templateId_(templateId), focusNumber_(focusNumber) {
    // A panel is a child of the main window, not a window of its own.
    setWindowFlags(Qt::Widget);
}

Bool16 CCustomDialog::TakeFocus(Bool16 /*forward*/) {
    return kFalse;
}

void CCustomDialog::CollectTabList() {
    tabList.clear();
    // The focus chain is the tab order.
    for (QWidget* w = nextInFocusChain(); w != nullptr && w != this; w = w->nextInFocusChain()) {
        if (isAncestorOf(w)) CollectTabStopWindowsProc(w, &tabList);
    }
}

int CCustomDialog::PositionInTabList(const QWidget* widget) const {
    // A control made of several widgets counts as the tab stop that contains it.
    for (const QWidget* w = widget; w != nullptr && w != this; w = w->parentWidget()) {
        for (size_t i = 0; i < tabList.size(); ++i) {
            if (tabList[i] == w) return static_cast<int>(i);
        }
    }
    return -1;
}

int CCustomDialog::NextTabStop(int from, bool forward) const {
    const int count = static_cast<int>(tabList.size());
    for (int step = 1; step <= count; ++step) {
        int at = 0;
        if (from < 0) {
            at = forward ? step - 1 : count - step;
        } else {
            // Wraps round at both ends. With 4 stops, forward from 3 gives 0, and backward from 0
            // gives (-1 + 4) % 4 = 3. The last step comes back to the start, so the result can be
            // from itself.
            at = ((forward ? from + step : from - step) % count + count) % count;
        }
        if (CanTakeTabFocus(tabList[at], this)) return at;
    }
    return -1;
}

bool CCustomDialog::focusNextPrevChild(bool next) {
    // Qt moves the focus off a control being disabled; UpdateKeepingFocus does that itself.
    if (holdingFocus_) return true;
    if (tabList.empty()) return QDialog::focusNextPrevChild(next);
    tabPassThrough = 1;
    const int found = PositionInTabList(focusWidget());
    const int j = NextTabStop(found, next);
    // A focus outside the list counts as before the first stop (Tab) or after the last (Shift+Tab).
    const int i = found >= 0 ? found : (next ? -1 : 999);
    // A stop that is not further on in the direction of travel means the search wrapped. With 4
    // usable stops and the focus on 3, Tab finds 0; 3 < 0 fails, so the host gets the focus
    // request instead.
    if (j >= 0 && (next ? i < j : j < i)) {
        tabList[j]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }
    SendPanelMessage(this, WM_PANEL_FOCUS, static_cast<uintptr_t>(focusNumber_), next ? 1 : 0);
    tabPassThrough = 0;
    return true;
}

void CCustomDialog::UpdateKeepingFocus(const std::function<void()>& change) {
    QWidget* focused = QApplication::focusWidget();
    if (focused == nullptr || !isAncestorOf(focused)) focused = nullptr;
    // While this is set, focusNextPrevChild claims the move as done, so the focus stays put when
    // change disables the control. The change must not delete the focused control, which is looked
    // at again afterwards.
    holdingFocus_ = true;
    change();
    holdingFocus_ = false;
    if (focused == nullptr || focused->isEnabled()) return;
    if (auto* button = qobject_cast<QPushButton*>(focused)) button->setDefault(false);
    const int next = NextTabStop(PositionInTabList(focused), true);
    if (next < 0 || tabList[next] == focused) {
        SendPanelMessage(this, WM_PANEL_FOCUS, static_cast<uintptr_t>(focusNumber_), 1);
        return;
    }
    tabList[next]->setFocus(Qt::TabFocusReason);
    MarkFocusedButtonDefault();
}

void CCustomDialog::MarkFocusedButtonDefault() {
    const QWidget* focus = QApplication::focusWidget();
    // At most one button is the default. If the focus is on something else, none is.
    for (QPushButton* button : findChildren<QPushButton*>()) button->setDefault(button == focus);
}
