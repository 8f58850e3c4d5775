// The printer's maintenance: a worker thread talks to the engine while the GUI
// thread runs the wait box; the worker finishes the box and leaves its result.

#include <QString>
#include <functional>
#include <memory>

#include "app/core/calib_app.h"
#include "app/panels/gui_thread.h"
#include "app/panels/wait_dlg.h"
#include "common/prn_engine.h"
#include "platform/clock.h"
#include "platform/ui/message_box.h"
#include "workflow/printer/printer_checks.h"
#include "workflow/state/check_history.h"

namespace ui = platform::ui;

namespace workflow {
namespace {

// What the printer answers about its maintenance: the ends of the nozzle check
// and of the cleaning (the ink change ends as the cleaning does).
struct PrinterResults {
    int32_t finished, failed, cancelled, timedOut;
};
// The same number differs by operation: 4 is a cancelled nozzle check but a timed-out cleaning,
// and 3 is the nozzle question but a cancelled cleaning.
constexpr PrinterResults kNozzleResults{1, 2, 4, 5};
constexpr PrinterResults kCleaningResults{1, 2, 3, 4};
constexpr int32_t kNozzleQuestion = 3;

// Whether the printer's result ends the poll loop; g takes the worker result
// it stands for (a finished printer leaves g as it is).
bool EndsPolling(int32_t result, const PrinterResults& ends, int32_t& g) {
    // Since g is untouched here, a cancel noted earlier still counts when the printer finishes
    // anyway. Codes outside the four return false, and polling goes on.
    if (result == ends.finished) return true;
    if (result == ends.failed) g = kWorkerFailed;
    else if (result == ends.cancelled) g = kWorkerCancelled;
    else if (result == ends.timedOut) g = kWorkerTimedOut;
    else return false;
    return true;
}

// Ink codes of the ink-type change for the wanted black ink.
char InkCodeOf(int16_t wantedBlackInk) {
    return wantedBlackInk == 0 ? '1' : 'Q';
}

}  // namespace

// Called on the worker thread. The lambda writes answer by reference, so it must have run before
// this function returns.
int CPrinterChecks::AskNozzleQuestion() {
    int answer = ui::IDCANCEL;
    RunOnGuiThread(&gui_, [&] {
        answer = ui::MessageBox(waitBox, QString::fromStdString(app_.GetText(kTextNozzleQuestion)),
                                QString::fromStdString(app_.title), ui::MB_RETRYCANCEL | ui::MB_ICONWARNING);
    });
    return answer;
}

Bool16 CPrinterChecks::DoNozzleCheck() {
    return RunMaintenance(kMaintenanceNozzleCheck, 0);
}

Bool16 CPrinterChecks::DoHeadCleaning() {
    return RunMaintenance(kMaintenanceHeadCleaning, 0);
}

Bool16 CPrinterChecks::DoInkTypeChange(int16_t wantedBlackInk) {
    return RunMaintenance(kMaintenanceInkTypeChange, wantedBlackInk);
}

// Runs on the GUI thread and returns only when the worker has ended. The worker reports through
// workerResult, which is read after the join.
Bool16 CPrinterChecks::RunMaintenance(MaintenanceKind kind, int16_t wantedBlackInk) {
    if (!app_.IsPrinterInstalled(app_.currentPrinter.c_str())) {
        ShowError(kTextPrinterNotInstalled);
        app_.initOk = 0;
        window_.ClosePrinterGone();
        return kFalse;
    }
    workerResult = kWorkerFinished;
    const bool nozzleCheck = kind == kMaintenanceNozzleCheck;
    auto box = std::make_unique<CWaitDlg>(
        app_, QString::fromStdString(app_.GetText(nozzleCheck ? kTextWaitNozzleCheck : kTextWaitCleaning)),
        nozzleCheck ? 0 : kCleaningTimeoutMs, window_.Owner());
    // Set before the thread starts, because the worker reads waitBox as its first step.
    waitBox = box.get();
    // The thread takes ownership of the record; MaintenanceThreadProc copies and deletes it.
    auto* record = new ThreadRecord{this, kind, wantedBlackInk};
    workerThread = std::thread([record] { MaintenanceThreadProc(record); });
    box->exec();
    // The worker holds a raw pointer to the box, so it must have ended before waitBox is cleared
    // and the box destroyed.
    workerThread.join();
    waitBox = nullptr;
    box.reset();

    switch (workerResult) {
        case kWorkerFinished:
            ShowInformation(nozzleCheck ? kTextNozzleCheckFinished : kTextCleaningFinished);
            // An ink change also restarts the interval of the head cleaning. For the other two
            // kinds the callers store the date themselves.
            if (kind == kMaintenanceInkTypeChange) StoreCheckDate(kCheckHeadCleaning);
            return kTrue;
        case kWorkerCancelled:
        case kWorkerTimedOut:
            ShowError(kTextMaintenanceStopped);
            return kFalse;
        // No message here: low ink and start errors were shown in BeginWorker, and a stop the
        // printer accepted needs none.
        case kWorkerStopped:
            if (nozzleCheck) window_.FocusManagePanel();
            return kFalse;
        default:
            ShowError(nozzleCheck ? app_.GetAutoCLErrMsg(app_.currentModel) : kTextMaintenanceFailed);
            return kFalse;
    }
}

uint32_t MaintenanceThreadProc(CPrinterChecks::ThreadRecord* record) {
    const CPrinterChecks::ThreadRecord work = *record;
    delete record;
    switch (work.kind) {
        case kMaintenanceNozzleCheck:
            work.window->RunNozzleCheck();
            break;
        case kMaintenanceHeadCleaning:
            work.window->RunHeadCleaning();
            break;
        case kMaintenanceInkTypeChange:
            work.window->RunInkTypeChange(work.blackInk);
            break;
        default:
            break;
    }
    return 0;
}

void CPrinterChecks::FinishWorker(CWaitDlg* box, int32_t result) {
    // The result is stored before the box is finished, as Finish lets the waiting GUI thread go
    // on.
    workerResult = result;
    if (box != nullptr) box->Finish();
}

// Checks the engine and box, then readiness, the channel, the ink and the start, in that order. On
// true the channel stays open, and the caller must close it and call FinishWorker. On false both
// are already dealt with, and the caller just returns.
bool CPrinterChecks::BeginWorker(CWaitDlg* box, uint16_t openFlag, const std::function<int32_t()>& lowInkText,
                                 const std::function<int32_t()>& start) {
    if (Engine() == nullptr || box == nullptr) {
        ShowPrinterError(kEngineMemory);
    } else if (CheckPrinterReady() && OpenCurrentChannel(openFlag)) {
        int32_t code = 0;
        if (const int32_t text = lowInkText(); text != 0) {
            ShowError(text);
        } else if (code = start(); code != 0) {
            ShowPrinterError(code);
        } else {
            return true;
        }
        // Reached only with an open channel, after low ink or a failed start.
        Engine()->CloseChannel();
    }
    FinishWorker(box, kWorkerStopped);
    return false;
}

int32_t CPrinterChecks::LowInkText(bool inkLow, uint8_t type13Limit) {
    // Low ink is reported first; the type 13 limit is asked about only when the ink is sufficient.
    if (inkLow) return kTextInkLow;
    return Engine()->IsType13Low(type13Limit) != 0 ? kTextType13Low : 0;
}

void CPrinterChecks::RunNozzleCheck() {
    CWaitDlg* box = waitBox;
    uint8_t inkLimit = 0;
    uint8_t type13Limit = 0;
    app_.GetNozzleCheckInkLimits(app_.currentModel, inkLimit, type13Limit);
    int32_t out = 0;
    // The lambdas use Engine() only after BeginWorker has found it non-null, which is also why the
    // engine reference is taken below this call.
    if (!BeginWorker(
            box, 0, [&] { return LowInkText(Engine()->IsInkLow(inkLimit) != 0, type13Limit); },
            [&] { return Engine()->StartNozzleCheck(0, 1, &out); }))
        return;
    CXbapiCntrl& engine = *Engine();

    int32_t g = 0;
    bool notStopped = true;
    // The printer may refuse to stop. Only when it sets stopping does the box show it and
    // notStopped become false.
    const auto requestStop = [&] {
        int16_t stopping = 0;
        engine.CancelNozzleCheck(&stopping);
        if (stopping != 0) {
            box->ShowStopping();
            notStopped = false;
        }
    };
    for (;;) {
        // Once g is set the box is no longer asked, so its stop is requested once. Polling still
        // continues until the printer reports an end.
        if (g == 0) {
            if (const int16_t state = box->GetState(); state != 0) {
                g = state;
                requestStop();
            }
        }
        const int32_t result = engine.GetNozzleCheckResult();
        if (EndsPolling(result, kNozzleResults, g)) break;
        if (result == kNozzleQuestion) {
            if (AskNozzleQuestion() == ui::IDRETRY) {
                engine.RetryNozzleCheck();
            } else {
                // The operator's own stop: no further message, whatever the printer accepts.
                g = kWorkerCancelled;
                requestStop();
                // requestStop clears this only if the printer accepts; clearing it here as well
                // makes the final result kWorkerStopped either way.
                notStopped = false;
            }
        }
        platform::CurrentClock().Sleep(kMaintenancePollMs);
    }
    engine.CloseChannel();
    // With g at kWorkerCancelled, an accepted stop becomes kWorkerStopped and stays silent, while
    // a refused one remains cancelled and RunMaintenance shows kTextMaintenanceStopped.
    FinishWorker(box, g == kWorkerCancelled && !notStopped ? kWorkerStopped : g);
}

void CPrinterChecks::RunHeadCleaning() {
    RunCleaningWorker(true, 0);
}

void CPrinterChecks::RunInkTypeChange(int16_t wantedBlackInk) {
    RunCleaningWorker(false, wantedBlackInk);
}

// The head cleaning and the change of black ink share one worker: both run on
// the printer's cleaning worker and report through its result.
void CPrinterChecks::RunCleaningWorker(bool cleaning, int16_t wantedBlackInk) {
    CWaitDlg* box = waitBox;
    int16_t code = 0;
    // Only a cleaning opens the channel with the model's code; an ink change opens it with 0.
    if (cleaning) app_.GetModelCode(app_.currentModel, code);
    uint8_t inkLimit = 0;
    uint8_t type13Limit = 0;
    app_.GetHeadCleaningInkLimits(app_.currentModel, inkLimit, type13Limit);
    const char inkCode = InkCodeOf(wantedBlackInk);
    int32_t out = 0;
    const auto lowInk = [&] {
        // An ink change asks about the ink for the wanted black, passing inkCode, instead of the
        // general ink level.
        const bool low = cleaning ? Engine()->IsInkLow(inkLimit) != 0
                                  : Engine()->CheckInkForInkTypeChange(inkLimit, inkCode) != 0;
        return LowInkText(low, type13Limit);
    };
    const auto start = [&] {
        return cleaning ? Engine()->StartHeadCleaning(0, 0, 1, &out) : Engine()->StartInkTypeChange(0, inkCode);
    };
    if (!BeginWorker(box, static_cast<uint16_t>(code), lowInk, start)) return;
    CXbapiCntrl& engine = *Engine();

    int32_t g = 0;
    for (;;) {
        // As in the nozzle check, the cancel is sent once and the loop waits for the printer's own
        // end, so the channel is not closed under a running cleaning.
        if (g == 0) {
            if (const int16_t state = box->GetState(); state != 0) {
                g = state;
                engine.CancelHeadCleaning();
            }
        }
        if (EndsPolling(engine.GetHeadCleaningResult(), kCleaningResults, g)) break;
        platform::CurrentClock().Sleep(kMaintenancePollMs);
    }
    // The channel is closed before the box finishes, so the GUI thread resumes with it already
    // released.
    engine.CloseChannel();
    FinishWorker(box, g);
}

}  // namespace workflow
