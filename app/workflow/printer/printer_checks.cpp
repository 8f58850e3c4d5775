#include "workflow/printer/printer_checks.h"

#include <QEventLoop>
#include <QString>
#include <QThread>
#include <filesystem>
#include <system_error>
#include <thread>

#include "app/core/calib_app.h"
#include "app/panels/gui_thread.h"
#include "app/panels/wait_dlg.h"
#include "common/prn_engine.h"
#include "common/standard_status_record.h"
#include "platform/clock.h"
#include "platform/spooler.h"
#include "platform/ui/message_box.h"
#include "workflow/manage/reidentify_printer.h"
#include "workflow/state/check_history.h"
#include "workflow/state/data_folders.h"

namespace ui = platform::ui;

namespace workflow {
namespace {

constexpr int32_t kStateReady = 0;
constexpr int32_t kStateBusy = 2;
constexpr int32_t kStatePaperOut = 3;
constexpr int32_t kStateAsleep = 19;
constexpr int32_t kSnPassed = 1;
constexpr int32_t kExPassed = 0;
// The serial-number buffer the engine fills: ten characters and room to spare.
constexpr uint8_t kSerialBufferSize = 12;

// The text of each fault the standard printer objects name, by its state.
int32_t CauseText(int32_t state) {
    switch (state - kPrinterStateCauseBase) {
        case standard_status::kCauseDoorOpen:
            return kTextDoorOpen;
        case standard_status::kCauseJammed:
            return kTextPaperJam;
        case standard_status::kCauseOffline:
            return kTextPrinterOffline;
        case standard_status::kCauseInkEmpty:
            return kTextInkEmpty;
        case standard_status::kCauseServiceRequested:
            return kTextServiceRequested;
        case standard_status::kCauseDeviceDown:
            return kTextDeviceDown;
        default:
            return kTextPrinterNotReady;
    }
}

// Whether the queue stands for a class of printers (the spooler's implicit class of the queues that
// reach one printer model), which no channel can reach.
bool IsClassQueue(const std::string& printerName) {
    namespace spooler = platform::spooler;
    spooler::Printer printer;
    spooler::PrinterInfo info;
    return spooler::OpenPrinter(printerName, printer) == spooler::kSuccess &&
           spooler::GetPrinterInfo(printer, info) == spooler::kSuccess &&
           info.portName.starts_with("implicitclass://");
}

// Runs `work` on a thread of its own while the GUI thread keeps drawing the window (input waits), so
// that a printer slow to answer does not freeze it. Off the GUI thread it simply runs.
template <typename Work>
void RunBesideGuiThread(QObject* gui, Work&& work) {
    if (QThread::currentThread() != gui->thread()) {
        work();
        return;
    }
    QEventLoop loop;
    std::thread worker([&] {
        work();
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    worker.join();
}

}  // namespace

CPrinterChecks::CPrinterChecks(CCalibApp& app, PrinterCheckWindow& window) : app_(app), window_(window) {}

CPrinterChecks::~CPrinterChecks() {
    if (workerThread.joinable()) workerThread.join();
}

CXbapiCntrl* CPrinterChecks::Engine() const {
    return app_.engineControl;
}

void CPrinterChecks::ShowText(int32_t textId, unsigned flags) {
    RunOnGuiThread(&gui_, [&] {
        ui::MessageBox(window_.Owner(), QString::fromStdString(app_.GetText(textId)),
                       QString::fromStdString(app_.title), flags);
    });
}

void CPrinterChecks::ShowError(int32_t textId) {
    RunOnGuiThread(&gui_, [&] { app_.ShowError(textId, window_.Owner()); });
}

void CPrinterChecks::ShowInformation(int32_t textId) {
    ShowText(textId, ui::MB_OK | ui::MB_ICONINFORMATION);
}

void CPrinterChecks::ShowPrinterError(int32_t code) {
    if (code == kEngineFailure && IsClassQueue(app_.currentPrinter)) {
        ShowError(kTextQueueIsClass);
        return;
    }
    RunOnGuiThread(&gui_, [&] { app_.ShowPrinterError(code, window_.Owner()); });
}

int32_t CPrinterChecks::OpenPrinterChannel(const std::string& driverName, const std::string& printerName,
                                           const std::string& documentName, uint16_t openFlag) {
    CXbapiCntrl* engine = Engine();
    if (engine == nullptr) return kEngineMemory;
    // A printer that could not be read gives no model either: once the operator chose to go on, the
    // channel opens without it. Another model still stops the operation.
    const int32_t code = engine->CheckPrinterModel(driverName.c_str(), printerName.c_str());
    if (code != 0 && !(code == kEngineNoReply && goneOnUnread_)) return code;
    return engine->OpenChannel(printerName.c_str(), documentName.c_str(), openFlag);
}

bool CPrinterChecks::OpenCurrentChannel(uint16_t openFlag) {
    if (Engine() == nullptr) {
        ShowPrinterError(kEngineMemory);
        return false;
    }
    const int32_t code = OpenPrinterChannel(app_.currentDriver, app_.currentPrinter, app_.title, openFlag);
    if (code != 0) {
        ShowPrinterError(code);
        return false;
    }
    return true;
}

int32_t CPrinterChecks::PollWhileBusy(CWaitDlg* box) {
    // A box without a time-out of its own still gives up after the cleaning's.
    const uint32_t start = platform::CurrentClock().TickCount();
    int32_t state = kStateBusy;
    while (state == kStateBusy && box->GetState() == 0 &&
           platform::CurrentClock().TickCount() - start < static_cast<uint32_t>(kCleaningTimeoutMs)) {
        platform::CurrentClock().Sleep(kMaintenancePollMs);
        if (!OpenCurrentChannel(0)) return kChannelFailed;
        state = Engine()->GetPrinterState();
        Engine()->CloseChannel();
    }
    return state;
}

int32_t CPrinterChecks::StateAfterBusy() {
    // A maintenance worker waits behind its own box.
    if (waitBox != nullptr) return PollWhileBusy(waitBox);
    CWaitDlg box(app_, QString::fromStdString(app_.GetText(kTextWaitCleaning)), kCleaningTimeoutMs,
                 window_.Owner());
    int32_t state = kStateBusy;
    std::thread poller([&] {
        state = PollWhileBusy(&box);
        box.Finish();
    });
    box.exec();
    poller.join();
    return state;
}

Bool16 CPrinterChecks::CheckPrinterReady() {
    goneOnUnread_ = false;
    if (Engine() == nullptr) {
        ShowPrinterError(kEngineMemory);
        return kFalse;
    }
    // A printer that does not answer costs the engine its retries: they run beside the window.
    int32_t code = kEngineFailure;
    int32_t state = kPrinterStateUnreadable;
    RunBesideGuiThread(&gui_, [&] {
        code = OpenPrinterChannel(app_.currentDriver, app_.currentPrinter, app_.title, 0);
        if (code != 0) return;
        state = Engine()->GetPrinterState();
        Engine()->CloseChannel();
    });
    if (code == kEngineNoReply) return (goneOnUnread_ = AskGoOnUnread()) ? kTrue : kFalse;
    if (code != 0) {
        ShowPrinterError(code);
        return kFalse;
    }
    if (state >= kPrinterStateCauseBase) {
        ShowError(CauseText(state));
        return kFalse;
    }
    // A printer still finishing a cleaning or an ink change is waited for, not refused.
    if (state == kStateBusy && (state = StateAfterBusy()) == kChannelFailed) return kFalse;
    switch (state) {
        case kStateReady:
        case kStateAsleep:
            return kTrue;
        case kPrinterStateUnreadable:
            return (goneOnUnread_ = AskGoOnUnread()) ? kTrue : kFalse;
        case kStateBusy:
            ShowError(kTextPrinterBusy);
            return kFalse;
        case kStatePaperOut:
            ShowError(app_.GetPaperOutMsg(app_.currentModel));
            return kFalse;
        default:
            ShowError(kTextPrinterNotReady);
            return kFalse;
    }
}

bool CPrinterChecks::AskGoOnUnread() {
    if (!wentOnFor_.empty() && wentOnFor_ == app_.currentPrinter) return true;
    int answer = ui::IDCANCEL;
    RunOnGuiThread(&gui_, [&] {
        answer = ui::MessageBox(window_.Owner(), QString::fromStdString(app_.GetText(kTextStateUnreadable)),
                                QString::fromStdString(app_.title), ui::MB_OKCANCEL | ui::MB_ICONWARNING);
    });
    if (answer != ui::IDOK) return false;
    wentOnFor_ = app_.currentPrinter;
    return true;
}

int32_t CPrinterChecks::QueryPrivateState(int32_t (CXbapiCntrl::*query)(int32_t*), int32_t& state) {
    int32_t code = kEngineFailure;
    RunBesideGuiThread(&gui_, [&] { code = (Engine()->*query)(&state); });
    return code;
}

bool CPrinterChecks::PrivateStateUnread(int32_t code, int16_t* passed) {
    if (code != kEngineNoReply || !(goneOnUnread_ || Engine()->IsStandardStatus() != kFalse)) return false;
    *passed = goneOnUnread_ || AskGoOnUnread() ? kTrue : kFalse;
    return true;
}

Bool16 CPrinterChecks::CheckPrinterType40() {
    if (!OpenCurrentChannel(0)) return kFalse;
    const Bool16 set = Engine()->IsType40Bit3Set();
    Engine()->CloseChannel();
    return set != 0 ? kTrue : kFalse;
}

Bool16 CPrinterChecks::CheckExState(int16_t* passed) {
    if (!OpenCurrentChannel(0)) return kFalse;
    int32_t state = -1;
    const int32_t code = QueryPrivateState(&CXbapiCntrl::GetExState, state);
    Engine()->CloseChannel();
    if (!PrivateStateUnread(code, passed)) *passed = code == 0 && state == kExPassed ? kTrue : kFalse;
    return kTrue;
}

Bool16 CPrinterChecks::CheckSnState(int16_t* passed) {
    if (!OpenCurrentChannel(0)) return kFalse;
    int32_t state = -1;
    const int32_t code = QueryPrivateState(&CXbapiCntrl::GetSnState, state);
    Engine()->CloseChannel();
    if (!PrivateStateUnread(code, passed)) *passed = code == 0 && state == kSnPassed ? kTrue : kFalse;
    return kTrue;
}

Bool16 CPrinterChecks::CheckBlackInk(int16_t wantedBlackInk) {
    if (goneOnUnread_) return kTrue;
    if (!OpenCurrentChannel(0)) return kFalse;
    // Offline there is no printer whose ink could differ: the engine's fixed answer
    // would refuse every driver set to black ink 1. The standard printer objects do
    // not tell the black ink either.
    if (IsOfflineMode(app_.operationMode) || Engine()->IsStandardStatus() != kFalse) {
        Engine()->CloseChannel();
        return kTrue;
    }
    const Bool16 type1 = Engine()->IsInkType1Active();
    Engine()->CloseChannel();
    const bool matches = wantedBlackInk == 0 ? type1 != 0 : wantedBlackInk == 1 ? type1 == 0 : true;
    if (matches) return kTrue;
    if (!app_.HasBkInkChange(app_.currentModel)) ShowError(kTextWrongBlackInk);
    return kFalse;
}

Bool16 CPrinterChecks::GetPrinterSerial(std::string& serial) {
    if (!OpenCurrentChannel(0)) return kFalse;
    char buffer[kSerialBufferSize] = {};
    const Bool16 copied = Engine()->GetSerialNumber(buffer, sizeof buffer);
    // A printer read from the standard objects may well not give its serial there: it has the
    // measuring road's unknown serial, as one the operator went on with unread.
    const bool standard = copied == 0 && Engine()->IsStandardStatus() != kFalse;
    Engine()->CloseChannel();
    if (standard) {
        serial = kUnknownPrinterSerial;
        return kTrue;
    }
    if (copied == 0) {
        ShowError(kTextSerialUnreadable);
        return kFalse;
    }
    buffer[sizeof buffer - 1] = '\0';
    serial = buffer;
    return kTrue;
}

int16_t CPrinterChecks::CheckPrinterSerial() {
    // A printer the operator went on with unread has the serial the measuring road gives an unknown
    // one, so that its calibrations are not filed under another printer's serial.
    std::string reported = kUnknownPrinterSerial;
    if (!goneOnUnread_ && !GetPrinterSerial(reported)) return kSerialUnreadable;
    const std::string serial = NormalisePrinterSerial(reported);

    // The unknown serial is not recorded for the printer: the next read of its own replaces it.
    const bool unknown =
        serial == kUnknownPrinterSerial && (goneOnUnread_ || Engine()->IsStandardStatus() != kFalse);
    const auto takeSerial = [&] {
        app_.currentSerial = serial;
        if (!unknown) app_.StorePrinterSerial(app_.currentPrinter.c_str(), serial.c_str());
    };
    if (app_.currentSerial.empty()) {
        std::string commonData;
        app_.GetCommonDataDir(commonData);
        const auto folder = PrinterDataFolder(DataRootOf(commonData), app_.currentDriver, serial);
        std::error_code error;
        if (!folder || !std::filesystem::is_directory(*folder, error)) {
            takeSerial();
            return kSerialSamePrinter;
        }
        ShowInformation(kTextSerialHasCalibrations);
        takeSerial();
        window_.TakeNewSerial(false);
        return kSerialPrinterChanged;
    }
    if (QString::fromStdString(app_.currentSerial).compare(QString::fromStdString(serial), Qt::CaseInsensitive) ==
        0)
        return kSerialSamePrinter;
    ShowInformation(kTextOtherSerial);
    takeSerial();
    window_.TakeNewSerial(true);
    return kSerialPrinterChanged;
}

Bool16 CPrinterChecks::IsCheckDue(int32_t kind) const {
    std::string commonData;
    app_.GetCommonDataDir(commonData);
    PRNSTS_HISTORY history{};
    return workflow::IsCheckDue({DataRootOf(commonData), app_.currentDriver, app_.currentSerial, app_.operationMode},
                                kind, history);
}

void CPrinterChecks::StoreCheckDate(int32_t kind) const {
    std::string commonData;
    app_.GetCommonDataDir(commonData);
    PRNSTS_HISTORY history{};
    workflow::StoreCheckDate({DataRootOf(commonData), app_.currentDriver, app_.currentSerial, app_.operationMode},
                             kind, history);
}

}  // namespace workflow
