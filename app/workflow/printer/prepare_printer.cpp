// The preparation of the printer before a chart is printed, and the management
// view's maintenance commands.

#include "app/core/calib_app.h"
#include "app/panels/information_dlg.h"
#include "app/panels/printer_wakeup.h"
#include "workflow/printer/printer_checks.h"
#include "workflow/state/check_history.h"

namespace workflow {
namespace {

// The model's black-ink change values that decide how a wrong black ink is met.
constexpr int16_t kBkInkChangeAsk = 4;
constexpr int16_t kBkInkChangeNoCleaning = 3;
constexpr int kInformationOk = 1;
constexpr int kInformationCancel = 2;

}  // namespace

int CPrinterChecks::RunInformationBox(int16_t kind, int16_t blackInk) {
    if (informationBox) return informationBox(kind, blackInk);
    CInformationDlg box(app_, kind, window_.Owner());
    if (kind == kInfoBlackInkChange) box.SetBlackInk(&blackInk);
    return box.exec();
}

bool CPrinterChecks::WakePrinter() {
    // A printer the operator went on with unread cannot be read awake or asleep either.
    if (goneOnUnread_) return true;
    CPrinterWakeup wakeup(app_, window_.Owner());
    switch (wakeup.Run(printerAwake)) {
        case CPrinterWakeup::kAlreadyAwake:
            return true;
        case CPrinterWakeup::kWokenUp:
            printerAwake = kTrue;
            return true;
        default:
            ShowError(kTextSerialUnreadable);
            return false;
    }
}

bool CPrinterChecks::RepeatUntilPassed(Bool16 (CPrinterChecks::*check)(int16_t*), int16_t kind) {
    if (!WakePrinter()) return false;
    for (;;) {
        int16_t passed = kFalse;
        if (!(this->*check)(&passed)) return false;
        if (passed) return true;
        if (RunInformationBox(kind, 0) == kInformationCancel) return true;
    }
}

Bool16 CPrinterChecks::PreparePrinter() {
    const uint16_t model = app_.currentModel;
    const uint32_t bits = app_.functionBits;
    const int16_t wantedBlackInk = window_.WantedBlackInk();
    const int16_t bkInkChange = app_.GetBkInkChange(model);

    // A black ink that the model cannot change has been reported; printing with
    // it would make a chart of the wrong ink.
    const bool inkChangeNeeded = CheckBlackInk(wantedBlackInk) == kFalse;
    if (inkChangeNeeded && !app_.HasBkInkChange(model)) return kFalse;
    if (inkChangeNeeded && bkInkChange == kBkInkChangeAsk &&
        RunInformationBox(kInfoBlackInkChange, wantedBlackInk) == kInformationCancel)
        return kFalse;

    if ((bits & kFunctionType40) != 0 && !CheckPrinterType40()) {
        ShowError(kTextType40Failed);
        return kFalse;
    }
    if ((bits & kFunctionRemind) != 0 && IsCheckDue(kCheckReminder)) {
        RunInformationBox(kInfoReminder, 0);
        StoreCheckDate(kCheckReminder);
    }
    if ((bits & kFunctionExState) != 0 && !RepeatUntilPassed(&CPrinterChecks::CheckExState, kInfoExState))
        return kFalse;
    if ((bits & kFunctionSnState) != 0 && !RepeatUntilPassed(&CPrinterChecks::CheckSnState, kInfoSnState))
        return kFalse;

    bool cleaningAllowed = true;
    if (app_.IsBkInkChangeOne(model) && inkChangeNeeded) {
        if (!DoInkTypeChange(wantedBlackInk)) return kFalse;
        cleaningAllowed = false;
    }
    const bool cleaningSkipped =
        !cleaningAllowed ||
        (inkChangeNeeded && (bkInkChange == kBkInkChangeNoCleaning || bkInkChange == kBkInkChangeAsk));
    if ((bits & kFunctionCleaning) != 0 && !cleaningSkipped && IsCheckDue(kCheckHeadCleaning)) {
        // The date is stored whether the operator accepts or declines, so that
        // the proposal comes back only when it is due again.
        const bool accepted = RunInformationBox(kInfoCleaningProposal, 0) == kInformationOk;
        if (accepted && !(WakePrinter() && DoHeadCleaning())) return kFalse;
        StoreCheckDate(kCheckHeadCleaning);
    }
    if ((bits & kFunctionNozzleCheck) != 0 && IsCheckDue(kCheckNozzle)) {
        const bool accepted = RunInformationBox(kInfoNozzleCheckProposal, 0) == kInformationOk;
        if (accepted && !(WakePrinter() && DoNozzleCheck())) return kFalse;
        StoreCheckDate(kCheckNozzle);
    }
    return kTrue;
}

void CPrinterChecks::OnNozzleCheck() {
    if (CheckPrinterSerial() == kSerialUnreadable) return;
    window_.ShowPrinterInfo();
    if (DoNozzleCheck()) StoreCheckDate(kCheckNozzle);
}

void CPrinterChecks::OnHeadCleaning() {
    if (CheckPrinterSerial() == kSerialUnreadable) return;
    window_.ShowPrinterInfo();
    if (DoHeadCleaning()) StoreCheckDate(kCheckHeadCleaning);
}

}  // namespace workflow
