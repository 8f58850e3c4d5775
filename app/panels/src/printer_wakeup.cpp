/*
 * Wakes a sleeping printer and waits for it to answer. CPrinterWakeup::Run reads the state once,
 * goes on only if the printer sleeps, asks the user unless that was done already, and then runs
 * CWakeupWaitDlg modally. When first shown, the box sends one SNMP request and starts a worker
 * thread that waits and then polls the state, while a timer on the GUI thread moves the bar. The
 * worker touches no widgets: it posts its result to the GUI thread, where OnWaitEnded joins it and
 * closes the box.
 */
#include "app/panels/printer_wakeup.h"

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>
#include <cstring>
#include <iterator>

#include "app/core/calib_app.h"
#include "app/panels/gui_thread.h"
#include "app/panels/popup_layout.h"
#include "common/prn_engine.h"
#include "common/snmp_settings.h"
#include "platform/clock.h"
#include "platform/ui/control_id.h"
#include "platform/ui/message_box.h"

namespace ui = platform::ui;

namespace {

constexpr int kQuestionTitle = 13000;
constexpr int kQuestionText = 13001;
constexpr int kCaptionText = 13002;
constexpr int kMessageText = 13003;
constexpr int kStateNotReady = 1;
constexpr int kStateAsleep = 19;
constexpr int kStateUnread = -1;
constexpr int kLastAwakeState = 3;
// At one step per second, 90 steps cover the 25 s of the first wait plus the 65 s of polling;
// change the three together.
constexpr int kProgressSteps = 90;
constexpr uint32_t kFirstWaitMs = 25000;
constexpr uint32_t kPollPauseMs = 1000;
constexpr int64_t kPollLimitSeconds = 65;
constexpr uint32_t kEndPauseMs = 500;
constexpr int kTickMs = 1000;
constexpr uint32_t kAnswerSize = 50;
constexpr uint8_t kGetRequest = 0xA0;
constexpr uint32_t kRequestTimeLimitMs = 10000;

}  // namespace

std::vector<uint8_t> CWakeupWaitDlg::WakeupOid() {
    static constexpr uint8_t kBelowArc[] = {0x01, 0x01, 0x03, 0x01, 0x20, 0x04, 0x01, 0x02, 0x01};
    std::vector<uint8_t> oid = snmp_settings::Read().enterpriseArc;
    oid.insert(oid.end(), std::begin(kBelowArc), std::end(kBelowArc));
    return oid;
}

CWakeupWaitDlg::CWakeupWaitDlg(CCalibApp& app, WakeupTarget target)
    : QDialog(nullptr), app_(app), target_(std::move(target)) {
    message = new QLabel(this);
    progress = new QProgressBar(this);
    ui::SetControlId(message, kMessageId);
    ui::SetControlId(progress, kProgressId);
    message->setWordWrap(true);
    message->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    progress->setTextVisible(false);
    // The box keeps its template's layout: a message above the bar.
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(message, 1);
    layout->addWidget(progress);
    resize(280, 130);
}

CWakeupWaitDlg::~CWakeupWaitDlg() {
    // The box never goes before its worker.
    if (worker.joinable()) worker.join();
}

// On kFalse the state stays kStateUnread, and Run relies on that because it ignores the return
// value. The channel is opened and closed within the call, so none stays open between two polls.
Bool16 CWakeupWaitDlg::ReadPrinterState(int* state) const {
    *state = kStateUnread;
    CXbapiCntrl* engine = target_.engine;
    if (engine == nullptr) return kFalse;
    if (engine->CheckPrinterModel(target_.driverName.c_str(), target_.printerName.c_str()) != 0)
        return kFalse;
    if (engine->OpenChannel(target_.printerName.c_str(), target_.title.c_str(), 0) != 0) return kFalse;
    *state = engine->GetPrinterState();
    // A status that could not be read is the engine's "not ready or unknown", as the wake-up knows it.
    if (*state == kPrinterStateUnreadable) *state = kStateNotReady;
    engine->CloseChannel();
    return kTrue;
}

void CWakeupWaitDlg::SendWakeupRequest() const {
    if (target_.engine == nullptr) return;
    uint8_t answer[kAnswerSize] = {};
    // Only the printer's later state counts, not the request's result.
    const std::vector<uint8_t> oid = WakeupOid();
    target_.engine->SnmpGet(target_.printerName.c_str(), answer, kAnswerSize, oid.data(),
                            static_cast<uint32_t>(oid.size()), kGetRequest, kRequestTimeLimitMs);
}

void CWakeupWaitDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A dialog can get more than one show event. A second start would assign to a std::thread that
    // is still joinable, which ends the program.
    if (started_) return;
    started_ = true;
    message->setText(popup::Text(app_, kMessageText));
    setWindowTitle(popup::Text(app_, kCaptionText));
    progress->setRange(0, kProgressSteps);
    progress->setValue(0);
    // The request is sent before the worker starts, so the two do not use the engine at the same
    // time.
    SendWakeupRequest();
    StartWorker();
    progressTimerId_ = startTimer(kTickMs);
}

void CWakeupWaitDlg::StartWorker() {
    worker = std::thread([this] { PollPrinter(); });
}

void CWakeupWaitDlg::PollPrinter() {
    platform::Clock& clock = platform::CurrentClock();
    clock.Sleep(kFirstWaitMs);
    // Taken after the first wait, so the limit covers the polling alone. It is checked only
    // between reads: a slow read can overrun it.
    const int64_t start = clock.Now();
    int result = kNoAnswer;
    for (;;) {
        int state = kStateUnread;
        if (ReadPrinterState(&state) && state != kStateNotReady) {
            result = kAwake;
            break;
        }
        // Not ready yet, or not readable: pause before asking again.
        clock.Sleep(kPollPauseMs);
        const int64_t elapsed = clock.Now() - start;
        if (elapsed >= kPollLimitSeconds) break;
    }
    PostToGuiThread(this, [this, result] { OnWaitEnded(result); });
}

void CWakeupWaitDlg::OnWaitEnded(int result) {
    progress->setValue(kProgressSteps);
    platform::CurrentClock().Sleep(kEndPauseMs);
    // Posting the result was the worker's last act, so this join does not hold up the GUI thread
    // for long.
    if (worker.joinable()) worker.join();
    if (progressTimerId_ != 0) killTimer(progressTimerId_);
    progressTimerId_ = 0;
    done(result);
}

void CWakeupWaitDlg::timerEvent(QTimerEvent* event) {
    if (event->timerId() == progressTimerId_) OnTimer(kProgressTimer);
}

void CWakeupWaitDlg::OnTimer(int timer) {
    if (timer == kProgressTimer) progress->setValue(std::min(progress->value() + 1, kProgressSteps));
}

int CWakeupWaitDlg::ProgressPosition() const {
    return progress->value();
}

void CWakeupWaitDlg::closeEvent(QCloseEvent* event) {
    // A close request from the window frame is refused, so it cannot end the wait early.
    event->ignore();
}

CPrinterWakeup::CPrinterWakeup(CCalibApp& app, QWidget* ownerWindow) : app_(app), owner(ownerWindow) {}

CPrinterWakeup::~CPrinterWakeup() = default;

// The dialog is built first because it holds the target and reads the state, even if it is never
// shown. State 2 gives kAlreadyAwake, 19 leads to the question and the wait, -1 gives kUnreadable,
// and a state such as 7 stays kOther.
int CPrinterWakeup::Run(Bool16 alreadyConfirmed) {
    dialog = std::make_unique<CWakeupWaitDlg>(
        app_, WakeupTarget{app_.engineControl, app_.currentDriver, app_.currentPrinter, app_.title});
    int state = kStateUnread;
    dialog->ReadPrinterState(&state);
    int result = kOther;
    if (state == kStateUnread) {
        result = kUnreadable;
    } else if (state >= 0 && state <= kLastAwakeState) {
        result = kAlreadyAwake;
    } else if (state == kStateAsleep) {
        result = WaitForWakeup(alreadyConfirmed);
    }
    // The dialog's destructor joins a worker that is still running, so no thread outlives this
    // call.
    dialog.reset();
    return result;
}

Bool16 CPrinterWakeup::ConfirmWakeup(Bool16 alreadyConfirmed) {
    if (alreadyConfirmed) return kTrue;
    const int answer = ui::MessageBox(owner, popup::Text(app_, kQuestionText),
                                      popup::Text(app_, kQuestionTitle), ui::MB_YESNO);
    return answer == ui::IDNO ? kFalse : kTrue;
}

int CPrinterWakeup::WaitForWakeup(Bool16 alreadyConfirmed) {
    if (!ConfirmWakeup(alreadyConfirmed)) return kDeclined;
    switch (dialog->exec()) {
        case CWakeupWaitDlg::kAwake:
            return kWokenUp;
        case CWakeupWaitDlg::kNoAnswer:
            return kNoAnswer;
        case 2:
            return kCancelled;
        default:
            return kOther;
    }
}
