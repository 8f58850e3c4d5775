/*
 * Shows the bottom button bar and turns its clicks into messages. Its state is a view and a mode:
 * the setters store them and call UpdateButtons, which shows, disables or hides the four buttons
 * that depend on the view. The manual, management and centre buttons send a message whose reply
 * becomes the new view, so the bar follows the receiver's answer. The document button turns view
 * and mode into a topic number.
 */
#include "app/panels/footer_dlg.h"

#include <QFrame>

#include "app/core/calib_app.h"
#include "app/panels/focus_ring.h"
#include "app/panels/panel_messages.h"
#include "app/panels/popup_layout.h"

namespace {

struct ButtonSpec {
    int id;
    int textId;
    QRect rect;
};

// The order matters: the constructor fills buttons in this order, and UpdateButtons takes entries
// 1 to 4 as menu, manual, management and centre.
const ButtonSpec kButtons[] = {
    {CFooterDlg::kExitId, 44, popup::Rect(17, 10, 117, 31)},
    {CFooterDlg::kMenuId, 85, popup::Rect(144, 10, 244, 31)},
    // The three view buttons are 18 pixels wider than the others: their names need it.
    {CFooterDlg::kManualId, 47, popup::Rect(339, 10, 457, 31)},
    {CFooterDlg::kManageId, 45, popup::Rect(471, 10, 589, 31)},
    {CFooterDlg::kCenterId, 86, popup::Rect(603, 10, 721, 31)},
    {CFooterDlg::kDocumentId, 48, popup::Rect(775, 10, 875, 31)},
};

// What a button does in a view: shown and enabled, shown but disabled, or hidden.
enum Look { kOn, kOff, kHidden };

// Menu, manual, management, centre by view (exit and document are always on).
void LooksOf(int view, Look looks[4]) {
    const Look menu[] = {kHidden, kHidden, kHidden, kHidden};
    const Look wizard[] = {kOn, kHidden, kHidden, kHidden};
    const Look manual[] = {kOn, kOff, kOn, kOn};
    const Look manage[] = {kOn, kOn, kOff, kOn};
    const Look center[] = {kOn, kOn, kOn, kOff};
    // The wizard row is the default, so a view without a row of its own, such as a wizard step,
    // shows only the menu button of the four.
    const Look* row = wizard;
    if (view == kViewStartMenu) row = menu;
    if (view == kViewManual) row = manual;
    if (view == kViewManage) row = manage;
    if (view == kViewCenter) row = center;
    for (int i = 0; i < 4; ++i) looks[i] = row[i];
}

}  // namespace

CFooterDlg::CFooterDlg(CCalibApp& app, int16_t initialView, QWidget* parent)
    : CButtonPanel(kTemplateId, parent, kFocusFooter), view(initialView) {
    auto* line = popup::MakeControl<QFrame>(this, kLineId, popup::Rect(7, 0, 886, 2));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    for (const ButtonSpec& spec : kButtons) {
        auto* button = popup::MakeControl<QPushButton>(this, spec.id, spec.rect);
        button->setAutoDefault(false);
        buttons.push_back(button);
        connect(button, &QPushButton::clicked, this, [this, id = spec.id] { OnButton(id); });
    }
    popup::ApplyBaseFont(app, this);
    for (const ButtonSpec& spec : kButtons) popup::SetTextsAndFonts(app, this, {{spec.id, spec.textId}});
    popup::UseAppBackground(app, this);
    CollectTabList();
    UpdateButtons();
}

void CFooterDlg::SetFirstStep() {
    // mode stays as it was; SetWizardView also starts at step 0 but stores a new mode.
    view = 0;
    UpdateButtons();
}

void CFooterDlg::SetStep(int16_t step) {
    view = step;
    UpdateButtons();
}

void CFooterDlg::SetWizardView(int16_t newMode) {
    mode = newMode;
    view = 0;
    UpdateButtons();
}

void CFooterDlg::SetMenuView() {
    view = kViewStartMenu;
    mode = 0;
    UpdateButtons();
}

void CFooterDlg::SetManualView(int16_t newMode) {
    view = kViewManual;
    mode = newMode;
    UpdateButtons();
}

void CFooterDlg::SetManageView(int16_t newMode) {
    view = kViewManage;
    mode = newMode;
    UpdateButtons();
}

void CFooterDlg::SetCenterView() {
    view = kViewCenter;
    mode = 0;
    UpdateButtons();
}

int CFooterDlg::ManualTopic(int16_t view, int16_t mode) {
    // Wizard steps 0 to 8: calibration topics 2 to 9, precision topics 10 to 15
    // (steps 1 and 2 share the calibration ones).
    static const int kCalibration[] = {2, 3, 4, 5, 6, 7, 8, 9, 9};
    static const int kPrecision[] = {10, 3, 4, 11, 12, 13, 14, 15, 15};
    if (view == kViewStartMenu) return 1;
    // Mode 1 picks the precision table: step 3 gives topic 11, against 5 in any other mode. Both
    // tables hold nine entries, so kViewLastWizardStep must not exceed 8.
    if (view >= 0 && view <= kViewLastWizardStep) return mode == 1 ? kPrecision[view] : kCalibration[view];
    if (view >= kViewManual && view <= kViewCenter) return 16 + (view - kViewManual);
    return 0;
}

void CFooterDlg::UpdateButtons() {
    Look looks[4];
    LooksOf(view, looks);
    for (int i = 0; i < 4; ++i) {
        QPushButton* button = buttons[1 + i];
        button->setVisible(looks[i] != kHidden);
        button->setEnabled(looks[i] == kOn);
    }
    // Comes last because the loop may just have disabled or hidden the button that has the focus.
    MoveFocusOffDisabled();
}

void CFooterDlg::OnButton(int id) {
    switch (id) {
        case kExitId:
            SendPanelMessage(this, WM_CLOSE, 0, 0);
            break;
        case kMenuId:
            // No reply is used here, so view stays as it is until one of the setters is called.
            SendPanelMessage(this, WM_SHOW_MENU_VIEW, 0, 0);
            break;
        case kManualId:
            // The current mode and view go out with the message; the reply then replaces view, and
            // the buttons are set from it.
            view = static_cast<int16_t>(SendPanelMessage(this, WM_SHOW_MANUAL_VIEW, SignedParam(mode), view));
            UpdateButtons();
            break;
        case kManageId:
            view = static_cast<int16_t>(SendPanelMessage(this, WM_SHOW_MANAGE_VIEW, SignedParam(view), 0));
            UpdateButtons();
            break;
        case kCenterId:
            view = static_cast<int16_t>(SendPanelMessage(this, WM_OPEN_CENTER, 0, 0));
            UpdateButtons();
            break;
        case kDocumentId:
            SendPanelMessage(this, WM_OPEN_MANUAL, static_cast<uintptr_t>(ManualTopic(view, mode)), 0);
            break;
        default:
            break;
    }
}
