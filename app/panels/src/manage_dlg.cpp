/*
 * Runs the management panel: the printer choice, the buttons for the selected calibration entry
 * and the maintenance buttons. The printer in use is kept in app_, not in the panel; changing it
 * takes two steps, TakePrinter for name, driver and model, then BindPrinter to load what depends
 * on them. If binding fails, or the printer in use is gone, ClosingPath sends the message to
 * close. The entry buttons send messages, and where the reply is an entry state, SetEntryState
 * sets the buttons from it.
 */
#include "app/panels/manage_dlg.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <algorithm>
#include <cstring>

#include "app/core/calib_app.h"
#include "app/core/printer_discovery.h"
#include "app/panels/menu_dlg.h"
#include "app/panels/panel_messages.h"
#include "app/panels/panel_pictures.h"
#include "app/panels/popup_layout.h"
#include "app/panels/printer_dropped.h"
#include "app/panels/wait_cursor.h"
#include "common/strings.h"
#include "platform/ui/control_id.h"
#include "workflow/state/env_set.h"

namespace {

constexpr int kPrinterGoneText = 732;
constexpr int kUnsupportedDriverText = 711;
constexpr int kRequiredFileText = 700;
constexpr int kBlackInk0Text = 503;
constexpr int kBlackInk1Text = 504;

// Ignores case, as does the Qt::MatchFixedString search in DropPrinter.
bool SameName(const std::string& a, const std::string& b) {
    return StrICmp(a.c_str(), b.c_str()) == 0;
}

struct Placed {
    int id;
    QRect rect;
    int textId;  // 0: none
};

const Placed kLabels[] = {
    {1043, popup::Rect(10, 11, 336, 29), 10},   {1086, popup::Rect(10, 68, 191, 89), 29},
    {1088, popup::Rect(191, 68, 336, 89), 0},   {1085, popup::Rect(10, 100, 191, 121), 30},
    {1158, popup::Rect(191, 100, 336, 121), 0}, {1117, popup::Rect(10, 177, 336, 193), 60},
    {1100, popup::Rect(73, 384, 333, 402), 41}, {1103, popup::Rect(73, 410, 333, 470), 11000},
    {1101, popup::Rect(73, 470, 333, 488), 42}, {1104, popup::Rect(73, 495, 333, 555), 11001},
};
const Placed kSeparators[] = {{1150, popup::Rect(10, 165, 338, 167), 0},
                              {1155, popup::Rect(10, 370, 338, 372), 0},
                              {1153, popup::Rect(73, 404, 335, 406), 0},
                              {1154, popup::Rect(73, 489, 335, 491), 0}};
// Buttons in the focus order, which is also the tab order.
const Placed kButtons[] = {
    {CManageDlg::kPrinterInfoId, popup::Rect(191, 132, 336, 153), 33},
    {CManageDlg::kApplyId, popup::Rect(191, 205, 336, 226), 34},
    {CManageDlg::kDeleteId, popup::Rect(191, 238, 336, 259), 35},
    {CManageDlg::kImportId, popup::Rect(191, 271, 336, 292), 36},
    {CManageDlg::kExportId, popup::Rect(191, 304, 336, 325), 37},
    {CManageDlg::kCommentId, popup::Rect(191, 337, 336, 358), 38},
    {CManageDlg::kNozzleCheckId, popup::Rect(16, 394, 58, 435), 0},
    {CManageDlg::kHeadCleaningId, popup::Rect(16, 480, 58, 521), 0},
};

}  // namespace

CManageDlg::CManageDlg(CCalibApp& app, workflow::ENV_SET& environment, QWidget* parent)
    : CCustomDialog(kTemplateId, parent, kFocusManage), app_(app), environment_(environment) {
    for (const Placed& l : kLabels) {
        auto* label = popup::MakeControl<QLabel>(this, l.id, l.rect);
        label->setWordWrap(l.id == 1103 || l.id == 1104);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }
    for (const Placed& s : kSeparators) {
        auto* line = popup::MakeControl<QFrame>(this, s.id, s.rect);
        line->setFrameShape(QFrame::HLine);
        line->setFrameShadow(QFrame::Sunken);
    }
    // The closed list is one line high; the rectangle includes the drop-down part.
    printerCombo = popup::MakeControl<QComboBox>(this, kPrinterComboId, popup::Rect(10, 36, 336, 60));
    for (const Placed& b : kButtons) {
        auto* button = popup::MakeControl<QPushButton>(this, b.id, b.rect);
        button->setAutoDefault(false);
        if (b.id == kNozzleCheckId || b.id == kHeadCleaningId) {
            const int bitmap = b.id == kNozzleCheckId ? 188 : 189;
            button->setIcon(PanelBitmap(app_, bitmap, 32, 32));
            button->setIconSize(QSize(32, 32));
        }
        connect(button, &QPushButton::clicked, this, [this, id = b.id] { OnEntryButton(id); });
    }
    popup::ApplyBaseFont(app, this);
    for (const Placed& l : kLabels) {
        if (l.textId != 0) popup::SetTextsAndFonts(app, this, {{l.id, l.textId}});
    }
    for (const Placed& b : kButtons) {
        if (b.textId != 0) popup::SetTextsAndFonts(app, this, {{b.id, b.textId}});
    }
    popup::UseAppBackground(app, this);
    CollectTabList();
    // activated comes only from a choice by the user, so selecting an item in code does not switch
    // printers. currentIndexChanged comes in both cases and keeps the tooltip in step with the
    // shown name.
    connect(printerCombo, &QComboBox::activated, this, &CManageDlg::OnPrinterChanged);
    connect(printerCombo, &QComboBox::currentIndexChanged, this,
            [this] { printerCombo->setToolTip(printerCombo->currentText().left(kToolTipLength)); });
}

QPushButton* CManageDlg::Button(int id) const {
    // Gives null for a control that is not a push button; callers use the result unchecked, so
    // pass only ids from kButtons.
    return qobject_cast<QPushButton*>(platform::ui::FindControl(this, id));
}

void CManageDlg::ClosingPath(int textId) {
    // 0 means no message here, for failures that have already been shown, as BindPrinter does.
    if (textId != 0) app_.ShowError(textId, this);
    // Cleared before the message is sent, so that whoever handles WM_CLOSE finds it already at 0.
    app_.initOk = 0;
    SendPanelMessage(this, WM_CLOSE, 0, 0);
}

// Takes the printer out of both the app's list and the combo box, then selects the one in use
// again. The result is false if that one is not in the box, which the caller treats as a reason to
// close. name must not refer to an element of app_.printerNames, because erasing would change it
// midway.
bool CManageDlg::DropPrinter(const std::string& name) {
    std::vector<std::string>& names = app_.printerNames;
    std::erase_if(names, [&](const std::string& other) { return SameName(other, name); });
    const QSignalBlocker quiet(printerCombo);
    const int at = printerCombo->findText(QString::fromStdString(name), Qt::MatchFixedString);
    if (at >= 0) printerCombo->removeItem(at);
    const int current =
        printerCombo->findText(QString::fromStdString(app_.currentPrinter), Qt::MatchFixedString);
    if (current >= 0) printerCombo->setCurrentIndex(current);
    return current >= 0;
}

void CManageDlg::TakePrinter(const std::string& name) {
    app_.currentPrinter = name;
    // Driver and model are each looked up from the value before, so the order is fixed. Nothing is
    // loaded here; BindPrinter has to follow when the printer has changed.
    app_.currentDriver = GetPrinterDriverName(name.c_str());
    app_.currentModel = app_.GetModelIndex(app_.currentDriver.c_str());
}

bool CManageDlg::Initialise() {
    printerCombo->clear();
    for (const std::string& name : app_.printerNames) printerCombo->addItem(QString::fromStdString(name));
    // A printer already in use is only selected in the box, not bound again. Otherwise the first
    // in the list is taken and bound; an empty list counts as success.
    if (!app_.currentPrinter.empty()) {
        for (int i = 0; i < printerCombo->count(); ++i) {
            if (SameName(printerCombo->itemText(i).toStdString(), app_.currentPrinter)) {
                printerCombo->setCurrentIndex(i);
                break;
            }
        }
        return true;
    }
    if (printerCombo->count() == 0) return true;
    printerCombo->setCurrentIndex(0);
    TakePrinter(printerCombo->itemText(0).toStdString());
    if (BindPrinter() == kFalse) {
        ClosingPath(0);
        return false;
    }
    return true;
}

Bool16 CManageDlg::BindPrinter() {
    // The engine comes first, and a failure ends the method before any other printer data are
    // loaded. The error is shown here, which is why callers pass 0 to ClosingPath.
    if (app_.LoadPrinterEngine(app_.currentDriver.c_str(), app_.currentPrinter.c_str(), kTrue) == kFalse) {
        app_.ShowError(kRequiredFileText, this);
        return kFalse;
    }
    app_.currentBlackInk = static_cast<uint16_t>(app_.GetDriverBlackInk(app_.currentPrinter.c_str()));
    app_.LoadFunctionFlags(app_.currentModel);
    app_.LoadMediaInfo(app_.currentModel, app_.currentPrinter.c_str());
    app_.GetSerialByPrinter(app_.currentSerial, app_.currentPrinter.c_str());
    app_.LoadTemperatureRange(app_.currentModel);
    // Shows the serial number and ink stored above, so it must stay below those calls.
    ShowPrinterInfo();
    EnableMaintenanceGroup();
    return kTrue;
}

void CManageDlg::InitPrinterSelection() {
    if (printerCombo->count() == 0) return;
    printerCombo->setCurrentIndex(0);
    const workflow::SETTING_SELECTION& set = environment_.manualSelection;
    // The stored name may fill its array without a closing zero, so its length is limited to the
    // array's size.
    const std::string remembered(set.printerName, strnlen(set.printerName, sizeof set.printerName));
    if (!remembered.empty()) {
        for (int i = 0; i < printerCombo->count(); ++i) {
            if (SameName(printerCombo->itemText(i).toStdString(), remembered)) {
                printerCombo->setCurrentIndex(i);
                break;
            }
        }
    }
    // A copy, because TakePrinter overwrites currentPrinter before the comparison. If the name is
    // the same, the engine is not loaded again and the combo box gets the focus.
    const std::string before = app_.currentPrinter;
    TakePrinter(printerCombo->currentText().toStdString());
    EnableMaintenanceGroup();
    if (!SameName(before, app_.currentPrinter)) {
        if (BindPrinter() == kFalse) ClosingPath(0);
        return;
    }
    ShowPrinterInfo();
    printerCombo->setFocus(Qt::OtherFocusReason);
}

void CManageDlg::SelectCurrentPrinter() {
    for (int i = 0; i < printerCombo->count(); ++i) {
        if (SameName(printerCombo->itemText(i).toStdString(), app_.currentPrinter)) {
            printerCombo->setCurrentIndex(i);
            return;
        }
    }
}

void CManageDlg::ShowPrinterInfo() {
    platform::ui::SetControlText(platform::ui::FindControl(this, kSerialValueId),
                                 QString::fromStdString(app_.currentSerial));
    platform::ui::SetControlText(
        platform::ui::FindControl(this, kBlackInkValueId),
        popup::Text(app_, app_.currentBlackInk != 0 ? kBlackInk1Text : kBlackInk0Text));
}

void CManageDlg::EnableMaintenanceGroup() {
    const bool on = app_.GetAutoCleaningButton(app_.currentModel) != 0;
    // Qt takes the focus from a control that is disabled, hence the wrapper. Only the nozzle check
    // group depends on the model; head cleaning is enabled in either case.
    UpdateKeepingFocus([&] {
        for (int id : {kNozzleCheckId, 1100, 1153, 1103}) platform::ui::FindControl(this, id)->setEnabled(on);
        for (int id : {kHeadCleaningId, 1101, 1154, 1104})
            platform::ui::FindControl(this, id)->setEnabled(true);
    });
}

void CManageDlg::SetEntryState(int16_t state) {
    entryState = state;
    UpdateButtons();
}

void CManageDlg::UpdateButtons() {
    UpdateKeepingFocus([this] {
        // States 2 to 5 allow applying and exporting, 0 to 5 deleting and commenting. State 1
        // therefore enables only the latter two, and a negative state leaves just the import.
        const bool result = entryState >= 2 && entryState <= 5;
        const bool entry = entryState >= 0 && entryState <= 5;
        Button(kApplyId)->setEnabled(result);
        Button(kExportId)->setEnabled(result);
        Button(kDeleteId)->setEnabled(entry);
        Button(kCommentId)->setEnabled(entry);
        Button(kImportId)->setEnabled(true);
    });
    const bool fixedInk = app_.HasBkInkChange(app_.currentModel) == kFalse;
    for (int id : {kBlackInkLabelId, kBlackInkValueId})
        platform::ui::FindControl(this, id)->setVisible(fixedInk);
}

void CManageDlg::showEvent(QShowEvent* event) {
    CCustomDialog::showEvent(event);
    UpdateButtons();
}

std::vector<QWidget*> CManageDlg::FocusOrder() const {
    std::vector<QWidget*> order{printerCombo};
    for (const Placed& b : kButtons) order.push_back(Button(b.id));
    return order;
}

Bool16 CManageDlg::TakeFocus(Bool16 forward) {
    std::vector<QWidget*> order = FocusOrder();
    // Moving backward enters the panel at its last control, so the order is reversed.
    if (forward == kFalse) std::reverse(order.begin(), order.end());
    for (QWidget* control : order) {
        // isVisibleTo can hold while the panel itself is not yet shown, where isVisible would
        // refuse every control.
        if (control->isEnabled() && control->isVisibleTo(this)) {
            control->setFocus(forward != kFalse ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            MarkFocusedButtonDefault();
            return kTrue;
        }
    }
    return kFalse;
}

void CManageDlg::OnEntryButton(int id) {
    switch (id) {
        case kPrinterInfoId:
            OnPrinterInfo();
            return;
        case kApplyId:
            // The reply is taken as the entry state after the action, so the buttons are set from
            // it at once. Deleting and importing work the same way; the replies to exporting,
            // commenting and the maintenance messages are not used.
            SetEntryState(static_cast<int16_t>(SendPanelMessage(this, WM_TOGGLE_APPLY, 0, 0)));
            return;
        case kDeleteId:
            SetEntryState(static_cast<int16_t>(SendPanelMessage(this, WM_DELETE_ENTRY, 0, 0)));
            return;
        case kImportId:
            SetEntryState(static_cast<int16_t>(SendPanelMessage(this, WM_IMPORT_FILE, 0, 0)));
            return;
        case kExportId:
            SendPanelMessage(this, WM_EXPORT_FILE, 0, 0);
            return;
        case kCommentId:
            SendPanelMessage(this, WM_EDIT_COMMENT, 0, 0);
            return;
        case kNozzleCheckId:
            SendPanelMessage(this, WM_NOZZLE_CHECK, 0, 0);
            return;
        case kHeadCleaningId:
            SendPanelMessage(this, WM_HEAD_CLEANING, 0, 0);
            return;
        default:
            return;
    }
}

void CManageDlg::OnPrinterInfo() {
    WaitCursor wait;
    if (app_.IsPrinterInstalled(app_.currentPrinter.c_str()) == kFalse) {
        ClosingPath(kPrinterGoneText);
        return;
    }
    if (SendPanelMessage(this, WM_REIDENTIFY_PRINTER, 0, 0) != 0) ShowPrinterInfo();
}

void CManageDlg::OnPrinterChanged() {
    WaitCursor wait;
    const std::string name = printerCombo->currentText().toStdString();
    if (app_.IsPrinterInstalled(name.c_str()) == kFalse) {
        // Only the printer in use going away closes the program; another one leaves the list.
        if (SameName(name, app_.currentPrinter) || !DropPrinter(name)) {
            ClosingPath(kPrinterGoneText);
            return;
        }
        // DropPrinter has already put the printer in use back in the box, so the current printer
        // stays bound and nothing is reloaded.
        ShowPrinterDropped(app_, this, name);
        return;
    }
    // Checked before TakePrinter, so a driver that is not supported does not become the current
    // one.
    if (IsStatusMonitorDriver(GetPrinterDriverName(name.c_str()).c_str()) == kFalse) {
        ClosingPath(kUnsupportedDriverText);
        return;
    }
    // Choosing the same printer again does nothing, unless HasBkInkChange gives kFalse and the
    // driver now reports another black ink than the stored one; then everything is bound again.
    if (SameName(name, app_.currentPrinter) &&
        (app_.HasBkInkChange(app_.currentModel) != kFalse ||
         app_.GetDriverBlackInk(name.c_str()) == static_cast<int16_t>(app_.currentBlackInk)))
        return;
    TakePrinter(name);
    if (BindPrinter() == kFalse) {
        ClosingPath(0);
        return;
    }
    // Sent only after binding, when app_ holds the new printer's data; the entries are reloaded
    // before the change itself is announced.
    SendPanelMessage(this, WM_RELOAD_ENTRIES, 0, 0);
    SendPanelMessage(this, WM_PRINTER_CHANGED, 0, 0);
}
