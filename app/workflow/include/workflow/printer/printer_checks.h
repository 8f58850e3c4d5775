#pragma once
// The main window's talk with the printer through the engine-control object:
// model and readiness checks, the black ink, the two model-specific states, the
// serial number, the maintenance (nozzle check, head cleaning, change of black
// ink) on a worker thread behind the wait box, and the preparation before a
// chart is printed. Every operation checks the model, opens the channel, asks
// and closes the channel again; no channel stays open between operations.
//
// The worker thread never touches a widget itself: each box it shows is handed
// to the GUI thread with a blocking call while the GUI thread runs the wait box.

#include <QObject>
#include <QPointer>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

#include "common/types.h"

class CCalibApp;
class CWaitDlg;
class CXbapiCntrl;
class QWidget;

namespace workflow {

// Text ids of the printer checks and the maintenance.
inline constexpr int32_t kTextWaitNozzleCheck = 41;
inline constexpr int32_t kTextWaitCleaning = 42;
inline constexpr int32_t kTextSerialUnreadable = 703;
inline constexpr int32_t kTextPrinterNotReady = 704;
inline constexpr int32_t kTextMaintenanceStopped = 705;
inline constexpr int32_t kTextInkLow = 706;
inline constexpr int32_t kTextType13Low = 707;
inline constexpr int32_t kTextWrongBlackInk = 716;
inline constexpr int32_t kTextMaintenanceFailed = 728;
inline constexpr int32_t kTextPrinterBusy = 731;
inline constexpr int32_t kTextPrinterNotInstalled = 732;
inline constexpr int32_t kTextType40Failed = 738;
// The printer's state cannot be read; the operator may go on (OK) or stop (Cancel).
inline constexpr int32_t kTextStateUnreadable = 770;
// Faults whose cause the standard printer objects name.
inline constexpr int32_t kTextDoorOpen = 771;
inline constexpr int32_t kTextPaperJam = 772;
inline constexpr int32_t kTextPrinterOffline = 773;
inline constexpr int32_t kTextInkEmpty = 774;
inline constexpr int32_t kTextServiceRequested = 775;
inline constexpr int32_t kTextDeviceDown = 776;
// The queue stands for a class of printers, not one printer.
inline constexpr int32_t kTextQueueIsClass = 778;
inline constexpr int32_t kTextNozzleQuestion = 807;
inline constexpr int32_t kTextCleaningFinished = 4007;
inline constexpr int32_t kTextNozzleCheckFinished = 4008;

// The cleaning and ink-change wait boxes give up after this much clock time.
inline constexpr int32_t kCleaningTimeoutMs = 900000;
// Pause between two looks at the printer's maintenance result.
inline constexpr uint32_t kMaintenancePollMs = 2000;

// Maintenance kinds of the worker thread.
enum MaintenanceKind : int16_t {
    kMaintenanceNozzleCheck = 0,
    kMaintenanceHeadCleaning = 1,
    kMaintenanceInkTypeChange = 2,
};

// Worker results left in workerResult.
enum WorkerResult : int32_t {
    kWorkerFinished = 0,
    kWorkerCancelled = 1,
    kWorkerStopped = 2,  // an error was shown already, or the operator stopped a nozzle check
    kWorkerTimedOut = 3,
    kWorkerFailed = 4,
};

// Results of CheckPrinterSerial.
inline constexpr int16_t kSerialSamePrinter = 1;
inline constexpr int16_t kSerialPrinterChanged = 0;
inline constexpr int16_t kSerialUnreadable = -1;

// Information-box kinds of the preparation.
enum InformationKind : int16_t {
    kInfoReminder = 0,
    kInfoExState = 1,
    kInfoSnState = 2,
    kInfoCleaningProposal = 3,
    kInfoNozzleCheckProposal = 4,
    kInfoBlackInkChange = 5,
};

// Function bits of the model that select the preparation steps.
inline constexpr uint32_t kFunctionRemind = 0x01;
inline constexpr uint32_t kFunctionSnState = 0x02;
inline constexpr uint32_t kFunctionCleaning = 0x04;
inline constexpr uint32_t kFunctionNozzleCheck = 0x08;
inline constexpr uint32_t kFunctionExState = 0x10;
inline constexpr uint32_t kFunctionType40 = 0x20;

// What the printer checks need of the main window's other parts.
class PrinterCheckWindow {
public:
    virtual ~PrinterCheckWindow() = default;
    // Owner of the boxes and parent of the wait box; lives on the GUI thread.
    virtual QWidget* Owner() = 0;
    // The black ink the settings panel asks for (0 or 1).
    virtual int16_t WantedBlackInk() = 0;
    // The data of a newly seen serial number: the list is reloaded and the view
    // refreshed. otherPrinter: a serial replaced the current one (text 903);
    // otherwise the first serial of the run found data of its own (text 904).
    virtual void TakeNewSerial(bool otherPrinter) = 0;
    // The keyboard focus back to the management panel.
    virtual void FocusManagePanel() = 0;
    // The management panel shows the serial number and black ink of the printer.
    virtual void ShowPrinterInfo() = 0;
    // The printer is gone: initOk is cleared already; the window closes.
    virtual void ClosePrinterGone() = 0;
};

class CPrinterChecks {
public:
    // An information box of the preparation: IDOK (1) or IDCANCEL (2).
    using InformationBox = std::function<int(int16_t kind, int16_t blackInk)>;

    CPrinterChecks(CCalibApp& app, PrinterCheckWindow& window);
    ~CPrinterChecks();
    CPrinterChecks(const CPrinterChecks&) = delete;
    CPrinterChecks& operator=(const CPrinterChecks&) = delete;

    int32_t OpenPrinterChannel(const std::string& driverName, const std::string& printerName,
                               const std::string& documentName, uint16_t openFlag);
    Bool16 CheckPrinterReady();
    Bool16 CheckPrinterType40();
    Bool16 CheckExState(int16_t* passed);
    Bool16 CheckSnState(int16_t* passed);
    Bool16 CheckBlackInk(int16_t wantedBlackInk);
    Bool16 GetPrinterSerial(std::string& serial);
    int16_t CheckPrinterSerial();

    // Starters: a worker with the wait box.
    Bool16 DoNozzleCheck();
    Bool16 DoHeadCleaning();
    Bool16 DoInkTypeChange(int16_t wantedBlackInk);
    // Worker bodies.
    void RunNozzleCheck();
    void RunHeadCleaning();
    void RunInkTypeChange(int16_t wantedBlackInk);

    Bool16 PreparePrinter();
    // Management view commands (WM_USER+126, +127).
    void OnNozzleCheck();
    void OnHeadCleaning();

    // The periodic checks of the current printer (kinds 0, 3, 4).
    Bool16 IsCheckDue(int32_t kind) const;
    void StoreCheckDate(int32_t kind) const;

    // The thread record of a worker: whose window, which kind, which black ink.
    struct ThreadRecord {
        CPrinterChecks* window = nullptr;
        int16_t kind = 0;
        int16_t blackInk = 0;
    };

    // An engine code as a box, on the GUI thread whichever thread asks (as every box here). A failure
    // on a queue that is a class of printers says so instead of naming an internal error.
    void ShowPrinterError(int32_t code);

    // Empty: the program's CInformationDlg.
    InformationBox informationBox;

    // Read by the GUI thread after the wait box ended; written by the worker before it finishes the box.
    int32_t workerResult = kWorkerFinished;
    CWaitDlg* waitBox = nullptr;
    std::thread workerThread;
    // Whether the printer was woken (or found awake) in this wizard step or manual print.
    Bool16 printerAwake = kFalse;

    // The operator went on although the last readiness check could not read the printer.
    bool GoneOnUnread() const { return goneOnUnread_; }

private:
    friend uint32_t MaintenanceThreadProc(ThreadRecord* record);
    CXbapiCntrl* Engine() const;
    // The engine check and channel open of every operation; a failure is shown.
    bool OpenCurrentChannel(uint16_t openFlag);
    // The printer's state once it is no longer busy: polled behind a wait box (the running
    // maintenance's, else one of its own) until it has finished, Cancel is pressed or the box's
    // time-out passes; kChannelFailed when the channel could not be opened (already shown).
    static constexpr int32_t kChannelFailed = INT32_MIN;
    int32_t StateAfterBusy();
    int32_t PollWhileBusy(CWaitDlg* box);
    Bool16 RunMaintenance(MaintenanceKind kind, int16_t wantedBlackInk);
    void RunCleaningWorker(bool cleaning, int16_t wantedBlackInk);
    // The steps of a worker before the printer's maintenance runs: readiness,
    // channel, ink limits and the start. false when one failed (its box shown,
    // the channel closed and the wait box finished with result 2).
    bool BeginWorker(CWaitDlg* box, uint16_t openFlag, const std::function<int32_t()>& lowInkText,
                     const std::function<int32_t()>& start);
    int32_t LowInkText(bool inkLow, uint8_t type13Limit);
    void FinishWorker(CWaitDlg* box, int32_t result);
    // The wake-up inside the preparation: false (text 703 shown) when it failed.
    bool WakePrinter();
    // Repeats a state check with its information box until it passes or the operator cancels.
    bool RepeatUntilPassed(Bool16 (CPrinterChecks::*check)(int16_t*), int16_t kind);
    int RunInformationBox(int16_t kind, int16_t blackInk);

    // The state could not be read: the operator is told and chooses to go on (true) or stop. The
    // choice to go on holds for the current printer for the rest of the session: it is not asked again.
    bool AskGoOnUnread();
    // An SN or EX state query: its engine code and state, asked on a thread of its own.
    int32_t QueryPrivateState(int32_t (CXbapiCntrl::*query)(int32_t*), int32_t& state);
    // A private query went unanswered: true when that is the "cannot be read" of a printer that does
    // not speak the private form, which the operator's choice then covers; *passed becomes that choice.
    bool PrivateStateUnread(int32_t code, int16_t* passed);

    void ShowText(int32_t textId, unsigned flags);
    void ShowError(int32_t textId);
    void ShowInformation(int32_t textId);
    int AskNozzleQuestion();

    CCalibApp& app_;
    PrinterCheckWindow& window_;
    QObject gui_;  // created on the GUI thread: the target of the worker's blocking calls
    // The operator went on although the last readiness check could not read the printer: the serial
    // and black-ink checks that follow it cannot read it either and pass.
    bool goneOnUnread_ = false;
    // The printer for which the operator chose to go on unread in this session.
    std::string wentOnFor_;
};

// The worker thread's body: runs the worker of the record's kind and frees the record.
uint32_t MaintenanceThreadProc(CPrinterChecks::ThreadRecord* record);

}  // namespace workflow
