#pragma once
// Wakes the printer before a job or a maintenance command: reads its state
// through the engine plug-in and, when it sleeps, asks the operator, sends the
// wake-up request and waits up to 25 + 65 seconds (on the platform clock) for
// another state, showing a box with a progress bar.

#include <QDialog>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/types.h"

class CCalibApp;
class CXbapiCntrl;
class QLabel;
class QProgressBar;

// What the wake-up reads of the application, taken before its worker starts.
struct WakeupTarget {
    CXbapiCntrl* engine = nullptr;
    std::string driverName;
    std::string printerName;
    std::string title;
};

class CWakeupWaitDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 308;
    static constexpr int kProgressId = 1220;
    static constexpr int kMessageId = 1221;
    static constexpr int kProgressTimer = 0;
    // Results of the wait.
    static constexpr int kAwake = 0;
    static constexpr int kNoAnswer = 1;
    // The object identifier of the wake-up request (BER, without tag and length): the maker's
    // enterprise arc of the SNMP settings, then 1.1.3.1.32.4.1.2.1.
    static std::vector<uint8_t> WakeupOid();

    CWakeupWaitDlg(CCalibApp& app, WakeupTarget target);
    ~CWakeupWaitDlg() override;

    // False (state -1) when the state cannot be read.
    Bool16 ReadPrinterState(int* state) const;
    void SendWakeupRequest() const;
    void StartWorker();
    // The worker's body: the wait for another state than "not ready".
    void PollPrinter();
    // The worker has ended with a result; the box ends with it.
    void OnWaitEnded(int result);
    void OnTimer(int timer);

    // The box ends only through its worker: Enter, Esc and closing do nothing.
    void accept() override {}
    void reject() override {}
    int ProgressPosition() const;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    CCalibApp& app_;
    WakeupTarget target_;
    std::thread worker;
    QLabel* message;
    QProgressBar* progress;
    int progressTimerId_ = 0;
    bool started_ = false;
};

class CPrinterWakeup {
public:
    // Results of Run.
    static constexpr int kWokenUp = 0;
    static constexpr int kAlreadyAwake = 1;
    static constexpr int kDeclined = 2;
    static constexpr int kCancelled = 4;
    static constexpr int kUnreadable = 5;
    static constexpr int kNoAnswer = 6;
    static constexpr int kOther = 8;

    CPrinterWakeup(CCalibApp& app, QWidget* owner);
    ~CPrinterWakeup();

    int Run(Bool16 alreadyConfirmed);
    Bool16 ConfirmWakeup(Bool16 alreadyConfirmed);
    int WaitForWakeup(Bool16 alreadyConfirmed);

private:
    CCalibApp& app_;
    std::unique_ptr<CWakeupWaitDlg> dialog;
    QWidget* owner;
};
