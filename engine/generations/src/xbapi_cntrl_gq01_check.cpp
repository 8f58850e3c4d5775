// First generation's automatic nozzle check: the worker that prints the maintenance documents one
// after the other, and the monitors that follow the printer through each of them.

#include <functional>
#include <optional>

#include "engine_generations/status_reply_gq01.h"
#include "engine_generations/xbapi_cntrl_gq01.h"
#include "engine_generations/xbapi_command_gq01.h"
#include "platform/clock.h"
#include "platform/spooler.h"
#include "platform/sync.h"

namespace engine_cntrl {
namespace {

namespace spooler = platform::spooler;

constexpr uint32_t kNoTimeLimit = UINT32_MAX;
constexpr uint32_t kCleaningLimitMs = 900000;
constexpr uint32_t kPatternOfflineMs = 2500;
constexpr uint32_t kCleaningOfflineMs = 5000;
// Offline runs and the wait for the operator's choice look at their flags this often.
constexpr uint32_t kLookMs = 100;
constexpr uint32_t kReadPauseMs = 500;
constexpr int kReadTries = 3;
constexpr int32_t kReadyStatus = 4;
constexpr int32_t kCleaningStatus = 7;

uint32_t ElapsedSince(uint32_t start) {
    return platform::CurrentClock().TickCount() - start;
}

// Whether the queue is set to work offline: then nothing of a job reaches the printer.
bool QueueWorksOffline(const char* printerName) {
    spooler::Printer printer;
    if (spooler::OpenPrinter(printerName, printer) != spooler::kSuccess) return false;
    spooler::PrinterInfo info;
    return spooler::GetPrinterInfo(printer, info) == spooler::kSuccess &&
           (info.attributes & spooler::kPrinterAttributeWorkOffline) != 0;
}

void CancelSpoolerJob(const char* printerName, int32_t jobId) {
    if (jobId == 0) return;
    spooler::Printer printer;
    if (spooler::OpenPrinter(printerName, printer) == spooler::kSuccess) spooler::CancelJob(printer, jobId);
}

}  // namespace

// What one poll of a monitor saw.
struct MonitorPoll {
    const CStatusReplyGQ01& reply;
    int32_t state;        // the mapped state, already stored
    bool ready;           // the reply shows the ready status
    bool readyAfterBusy;  // ready, after an earlier poll of this monitor showed another status
    uint32_t elapsedMs;   // since the monitor began
};

struct CXbapiCntrlGQ01::AutoMonitor {
    int32_t runningState = kStateNozzleCheckRunning;
    bool errorOnly = false;  // MapStatusErrorOnly instead of MapStatus
    // Offline: the answer, at once or (offlineRunMs > 0) after that long unless cancelled; a
    // non-zero offlineState is stored with it.
    int32_t offlineAnswer = 0;
    uint32_t offlineRunMs = 0;
    int32_t offlineState = 0;
    // The spooler wait: its limit, and whether a cancel seen there ends the monitor too.
    uint32_t spoolerLimitMs = kNoTimeLimit;
    bool spoolerCancelEnds = false;
    // The monitor's rule: an answer ends it, none polls again.
    std::function<std::optional<int32_t>(const MonitorPoll&)> rule;
};

int32_t CXbapiCntrlGQ01::RunAutoMonitor(const AutoMonitor& monitor) {
    CSyncState& sync = Sync();
    const uint32_t start = platform::CurrentClock().TickCount();
    if (IsOffline()) {
        if (monitor.offlineRunMs == 0) return monitor.offlineAnswer;
        while (sync.IsContinue()) {
            if (ElapsedSince(start) >= monitor.offlineRunMs) {
                if (monitor.offlineState != 0) sync.SetState(monitor.offlineState);
                return monitor.offlineAnswer;
            }
            platform::EnginePause(kLookMs);
        }
        sync.SetState(kStateCancelled);
        return kStateCancelled;
    }
    const int32_t waited = WaitSpoolerJob(SpoolerJob(), 1, monitor.spoolerLimitMs);
    if (waited != kEngineOk && (waited != kStateCancelled || monitor.spoolerCancelEnds)) {
        sync.SetState(waited);
        return waited;
    }

    // The spooler wait's reads are this monitor's first polls: a printer busy while the job was queued
    // showed another status than ready.
    bool otherSeen = SpoolerWaitSawBusy();
    int32_t answer = kStateFailure;
    for (;;) {
        CStatusReplyGQ01 reply;
        int32_t read = kEngineFailure;
        for (int i = 0; i < kReadTries && read != kEngineOk; ++i) {
            platform::EnginePause(kReadPauseMs);
            read = ReadStatus(reply);
        }
        if (read != kEngineOk) {
            answer = read;
            break;
        }
        if (IsStopping()) break;  // the object is going away: no waiting for the printer to come back
        const int32_t state = monitor.errorOnly ? MapStatusErrorOnly(reply, monitor.runningState)
                                                : MapStatus(reply, monitor.runningState);
        const bool ready = reply.GetStatusValue() == kReadyStatus;
        const MonitorPoll poll{reply, state, ready, ready && otherSeen, ElapsedSince(start)};
        if (!ready) otherSeen = true;
        if (const auto ended = monitor.rule(poll)) {
            answer = *ended;
            break;
        }
    }
    if (sync.IsContinue()) return answer;
    sync.SetState(kStateCancelled);
    return kStateCancelled;
}

namespace {

// The rule shared by the documents' monitors: a cancel is taken once the printer is back from the
// document, a failure, paper problem or warning ends the monitor at once.
std::optional<int32_t> DocumentRule(const MonitorPoll& poll, CSyncState& sync,
                                    const std::function<std::optional<int32_t>()>& backReady) {
    if (poll.state == kStateFailure || poll.state == kStatePaperError || poll.state == kStateWarning)
        return poll.state;
    if (!poll.readyAfterBusy) return std::nullopt;
    if (!sync.IsContinue()) return kStateCancelled;
    if (poll.state != kStateNozzleCheckRunning) return std::nullopt;
    return backReady();
}

}  // namespace

int32_t CXbapiCntrlGQ01::MonitorSetPaper() {
    CSyncState& sync = Sync();
    AutoMonitor monitor;
    monitor.rule = [&](const MonitorPoll& poll) -> std::optional<int32_t> {
        // A paper problem waits for the operator; only a cancel ends it.
        if (poll.state == kStatePaperError)
            return sync.IsContinue() ? std::nullopt : std::optional<int32_t>(kStatePaperError);
        return DocumentRule(poll, sync, [&]() -> std::optional<int32_t> {
            sync.SetState(kStateNozzleCheckRunning);
            return kEngineOk;
        });
    };
    return RunAutoMonitor(monitor);
}

int32_t CXbapiCntrlGQ01::MonitorSensorCheck() {
    return RunVerdictMonitor(
        kStateSensorAnswered, 0,
        {{1, kStateNozzleCheckRunning, kStateSensorAnswered}, {2, kStateSensorFailed, kStateSensorFailed}});
}

int32_t CXbapiCntrlGQ01::MonitorNozzleCheck() {
    return RunVerdictMonitor(kStatePatternPassed, kPatternOfflineMs,
                             {{6, kStateNozzleCheckRunning, kStateNozzlesMissing},
                              {5, kStateNozzleCheckRunning, kStatePatternPassed}});
}

// A document the sensor reads: once the printer is back, the first verdict of record 26 that matches
// sets its state and ends the monitor with its answer; without one the monitor polls on.
int32_t CXbapiCntrlGQ01::RunVerdictMonitor(int32_t offlineAnswer, uint32_t offlineRunMs,
                                           std::initializer_list<Verdict> verdicts) {
    CSyncState& sync = Sync();
    AutoMonitor monitor;
    monitor.offlineAnswer = offlineAnswer;
    monitor.offlineRunMs = offlineRunMs;
    monitor.rule = [&](const MonitorPoll& poll) {
        return DocumentRule(poll, sync, [&]() -> std::optional<int32_t> {
            for (const Verdict& verdict : verdicts) {
                if (!poll.reply.HasType26Value(verdict.value)) continue;
                sync.SetState(verdict.state);
                return verdict.answer;
            }
            return std::nullopt;
        });
    };
    return RunAutoMonitor(monitor);
}

int32_t CXbapiCntrlGQ01::MonitorDocumentEnd() {
    CSyncState& sync = Sync();
    AutoMonitor monitor;
    monitor.rule = [&](const MonitorPoll& poll) {
        return DocumentRule(poll, sync, [&]() -> std::optional<int32_t> {
            sync.SetState(kStateNozzleCheckRunning);
            return kEngineOk;
        });
    };
    return RunAutoMonitor(monitor);
}

int32_t CXbapiCntrlGQ01::MonitorAutoCleaning() {
    CSyncState& sync = Sync();
    bool cleaningSeen = false;
    AutoMonitor monitor;
    monitor.runningState = kStateCleaningRunning;
    monitor.offlineAnswer = kStateCleaningRunning;
    monitor.rule = [&](const MonitorPoll& poll) -> std::optional<int32_t> {
        if (poll.state == kStateFailure || poll.state == kStatePaperError || poll.state == kStateWarning)
            return poll.state;
        if (poll.reply.GetStatusValue() == kCleaningStatus) cleaningSeen = true;
        if (!poll.ready) return std::nullopt;
        if (!sync.IsContinue()) return kStateCancelled;
        if (poll.state != kStateCleaningRunning || !cleaningSeen) return std::nullopt;
        sync.SetState(kStateNozzleCheckRunning);
        return kEngineOk;
    };
    return RunAutoMonitor(monitor);
}

int32_t CXbapiCntrlGQ01::MonitorHeadCleaning() {
    CSyncState& sync = Sync();
    bool cleaningSeen = false;
    AutoMonitor monitor;
    monitor.runningState = kStateCleaningRunning;
    monitor.errorOnly = true;
    monitor.offlineAnswer = kStateCleaningFinished;
    monitor.offlineRunMs = kCleaningOfflineMs;
    monitor.offlineState = kStateCleaningFinished;
    monitor.spoolerLimitMs = kCleaningLimitMs;
    monitor.spoolerCancelEnds = true;
    monitor.rule = [&](const MonitorPoll& poll) -> std::optional<int32_t> {
        if (!sync.IsContinue()) return kStateCancelled;
        if (poll.state != kStateCleaningRunning) return poll.state;  // stored by the mapping
        if (poll.reply.GetStatusValue() == kCleaningStatus) cleaningSeen = true;
        int32_t ended = 0;
        if (poll.ready && cleaningSeen)
            ended = kStateCleaningFinished;
        else if (poll.elapsedMs > kCleaningLimitMs)
            ended = kStateTimeLimit;
        if (ended == 0) return std::nullopt;
        sync.SetState(ended);
        return ended;
    };
    return RunAutoMonitor(monitor);
}

// --- The worker ---

int32_t CXbapiCntrlGQ01::AutoNozzleCheckWorker(WorkerBlock& block) {
    return static_cast<CXbapiCntrlGQ01*>(block.owner)->RunAutoCheck(block);
}

int32_t CXbapiCntrlGQ01::RunAutoCheck(WorkerBlock& block) {
    CSyncState& sync = block.state;
    CXbapiCommandGQ01* command = CommandGQ01();
    if (command == nullptr) return EndAutoCheck(kEngineFailure);
    int32_t& job = SpoolerJob();

    // The paper value is the operation kind.
    paperSet_ = 0;
    int32_t code = command->PrintSetPaper(block.operationKind, 1, &job);
    if (code != kEngineOk) return EndAutoCheck(code);
    paperSet_ = 1;
    if ((code = MonitorSetPaper()) != kEngineOk) return EndAutoCheck(code);
    if ((code = WaitForRetry()) != kEngineOk) return EndAutoCheck(code);

    if ((code = command->PrintInkMarkSensorCheck(1, &job)) != kEngineOk) return EndAutoCheck(code);
    if ((code = MonitorSensorCheck()) != kStateSensorAnswered) return EndAutoCheck(code);
    if ((code = command->PrintVersion(1, &job)) != kEngineOk) return EndAutoCheck(code);
    if ((code = MonitorDocumentEnd()) != kEngineOk) return EndAutoCheck(code);

    if (block.automaticCheck == 1) {
        // Pattern 1, then pattern 2; missing nozzles are cleaned and both are printed again.
        sync.SetResult(1);
        uint16_t pattern = 1;
        while (sync.IsContinue() && sync.GetResult() <= kCycles) {
            if ((code = SendNozzleCheckJob(pattern)) != kEngineOk) return EndAutoCheck(code);
            code = MonitorNozzleCheck();
            if (code == kStatePatternPassed) {
                if (pattern == 2) break;
                pattern = 2;
                continue;
            }
            if (code != kStateNozzlesMissing) return EndAutoCheck(code);
            if (sync.GetResult() >= kCycles) return EndAutoCheck(kStateNozzlesMissing);
            sync.SetState(kStateCleaningRunning);
            // The cleaning kind is the operation value.
            if ((code = command->PrintHeadCleaning(block.operationValue, 1, &job)) != kEngineOk)
                return EndAutoCheck(code);
            if ((code = MonitorAutoCleaning()) != kEngineOk) return EndAutoCheck(code);
            sync.AddResult(1);
            pattern = 1;
        }
    }

    const bool finishSent = paperSet_ != 0;
    if ((code = SendFinish()) != kEngineOk) return EndAutoCheck(code);
    if (finishSent && (code = MonitorDocumentEnd()) != kEngineOk) return EndAutoCheck(code);
    sync.SetState(kStateNozzleCheckFinished);
    return kEngineOk;
}

int32_t CXbapiCntrlGQ01::SendFinish() {
    if (paperSet_ == 0) return kEngineOk;
    paperSet_ = 0;
    CXbapiCommandGQ01* command = CommandGQ01();
    return command != nullptr ? command->PrintAutoNozzleCheckFinish(1, &SpoolerJob()) : kEngineFailure;
}

// Ends the check with a code: a job stuck at a paper problem is dropped inside the printer, a job the
// printer cannot take is cancelled in the queue, and otherwise the paper set by the check is released.
int32_t CXbapiCntrlGQ01::EndAutoCheck(int32_t code) {
    CSyncState& sync = Sync();
    CXbapiCommandGQ01* command = CommandGQ01();
    if (sync.GetState() == kStatePaperError) {
        if (command != nullptr) command->CancelInPrinter(PrinterName());
    } else if (!IsOffline() && (QueueWorksOffline(PrinterName()) || IsStatusError())) {
        CancelSpoolerJob(PrinterName(), SpoolerJob());
    } else {
        const bool finishSent = paperSet_ != 0;
        // A finish document that was sent is followed until the printer is back, when cancelled.
        if (SendFinish() == kEngineOk && finishSent && code == kStateCancelled) MonitorDocumentEnd();
    }
    if (code == kStateNozzleCheckRunning) code = kStateFailure;
    sync.SetState(code);
    return code;
}

// The operator decides between Retry and Cancel; the flags are looked at with a pause between looks,
// so that the wait does not keep a processor busy for as long as that takes.
int32_t CXbapiCntrlGQ01::WaitForRetry() {
    if (IsOffline()) return kEngineOk;
    CSyncState& sync = Sync();
    for (;;) {
        if (sync.GetRetry() != 0) return kEngineOk;
        if (!sync.IsContinue()) {
            sync.SetState(kStateCancelled);
            return kStateCancelled;
        }
        platform::EnginePause(kLookMs);
    }
}

}  // namespace engine_cntrl
