// Nozzle check and head cleaning: the start, the worker, the monitors that watch the printer through
// the operation, the spooler job wait and the host's polls.

#include <cerrno>
#include <chrono>
#include <system_error>

#include "engine_core/xbapi_cntrl.h"
#include "platform/clock.h"
#include "platform/spooler.h"
#include "platform/sync.h"

namespace engine_cntrl {
namespace {

namespace spooler = platform::spooler;

// Fifteen minutes. The spooler wait applies it to itself, and the monitor applies it to the whole
// operation, spooler wait included.
constexpr uint32_t kOperationLimitMs = 900000;
constexpr uint32_t kOfflineRunMs = 5000;
// The offline run looks at its clock this often.
constexpr uint32_t kOfflineLookMs = 100;
constexpr uint32_t kMonitorReadPauseMs = 1000;
constexpr uint32_t kSpoolerReadPauseMs = 500;
constexpr uint32_t kWorkerWaitMs = 1000;
constexpr int kReadTries = 3;
constexpr int kReadyPollsToFinish = 3;
constexpr int kReadyPollsBeforeError = 2;

// Unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFF00 to 0x00000100 it
// gives 0x200, or 512 ms.
uint32_t ElapsedSince(uint32_t start) {
    return platform::CurrentClock().TickCount() - start;
}

// Results the host sees for a state.
int32_t NozzleCheckResultOf(int32_t state) {
    // 0 means still going on. The paper and other error states belong there because the monitor
    // keeps watching through them, while an unlisted state counts as failed.
    switch (state) {
        case 0:
        case 10:
        case kStateNozzleCheckRunning:
        case kStateCleaningRunning:
        case kStatePaperError:
        case kStateOtherError:
            return 0;
        case kStateNozzleCheckFinished:
            return 1;
        case kStateCancelled:
            return 4;
        case kStateTimeLimit:
            return 5;
        default:
            return 2;
    }
}

// The numbers differ from those of the nozzle check: cancelled is 3 here and 4 there, the time
// limit 4 here and 5 there. The two mappings cannot be swapped.
int32_t CleaningResultOf(int32_t state) {
    switch (state) {
        case 0:
        case kStateCleaningRunning:
        case kStatePaperError:
        case kStateOtherError:
            return 0;
        case kStateCleaningFinished:
            return 1;
        case kStateCancelled:
            return 3;
        case kStateTimeLimit:
            return 4;
        default:
            return 2;
    }
}

bool IsCleaningBusy(const CStatusReply& reply) {
    return reply.IsStatusSeven() != 0;
}

// Up to three status reads, each after an engine pause: 0 or the last read's code.
int32_t ReadWithPauses(CXbapiCntrl& owner, CStatusReply& reply, uint32_t pauseMs) {
    int32_t code = kEngineFailure;
    for (int i = 0; i < kReadTries; ++i) {
        // The pause comes before the first read too. It paces the loops in RunMonitor and
        // WaitSpoolerJob, which have no other pause of their own around these reads.
        platform::EnginePause(pauseMs);
        code = owner.GetStatusSized(&reply);
        if (code == kEngineOk) return code;
    }
    return code;
}

}  // namespace

// --- Start, worker and collection ---

int32_t CXbapiCntrl::StartOperation(uint16_t checkReady, uint8_t operationKind, uint8_t operationValue,
                                    int32_t runningState, WorkerRoutine routine, uint8_t automaticCheck) {
    // The thread object stays until WaitWorker collects it, so a new operation is refused even
    // after the old worker has ended, as long as nobody has fetched its result.
    if (!command_ || thread_) return kEngineFailure;
    if (checkReady == 1) {
        auto reply = CreateStatusReply();
        if (!reply) return kEngineMemory;
        const int32_t read = GetStatusRetry(reply.get());
        if (read != kEngineOk) return read;
        if (!reply->IsReady()) return kEngineBusy;
    }
    (operationKind == 1 ? nozzleCheckResult_ : cleaningResult_) = 0;
    // The block is filled before the thread exists, so the worker never sees a half-set one. The
    // running state also replaces the last operation's final state, which a poll would otherwise
    // report.
    worker_.owner = this;
    worker_.automaticCheck = automaticCheck;
    worker_.retry = 0;
    worker_.operationKind = operationKind;
    worker_.operationValue = operationValue;
    worker_.state.SetState(runningState);
    worker_.state.SetResult(0);
    // Takes back a cancel left over from an earlier operation; without it the new one would end as
    // cancelled.
    worker_.state.SetContinue(true);
    worker_.state.SetRetry(1);

    auto thread = std::make_unique<WorkerThread>();
    // The worker reports through this pointer because it may finish before thread_ is assigned
    // below. The object does not move when its unique_ptr does.
    WorkerThread* held = thread.get();
    try {
        thread->thread = std::thread([this, held, routine] {
            const int32_t code = routine(worker_);
            {
                // The exit code and the done flag change under the mutex that WaitWorker holds
                // while it tests them, so it cannot miss the end.
                const std::lock_guard<std::mutex> lock(held->mutex);
                held->exitCode = code;
                held->done = true;
            }
            held->ended.notify_all();
        });
    } catch (const std::system_error& error) {
        if (error.code() == std::errc::resource_unavailable_try_again) return kEngineBusy;
        if (error.code() == std::errc::invalid_argument) return kEngineMemory;
        return kEngineFailure;
    }
    // Only a thread that really started is kept. After a failed start thread_ stays empty and
    // another start is possible.
    thread_ = std::move(thread);
    return kEngineOk;
}

// WaitWorker answers the running state to say that the worker has not ended, so an exit code with
// that value would be misread. It is turned into a failure before it becomes the final state.
int32_t CXbapiCntrl::EndWorker(WorkerBlock& block, int32_t code, int32_t runningState) {
    if (code == runningState) code = kStateFailure;
    block.state.SetState(code);
    return code;
}

// Sends the job and then watches it. A failed send skips the monitor, and its code becomes both
// the state and the exit code.
int32_t CXbapiCntrl::NozzleCheckThread(WorkerBlock& block) {
    CXbapiCntrl& owner = *block.owner;
    const int32_t sent = owner.SendNozzleCheckJob();
    if (sent != kEngineOk) return EndWorker(block, sent, kStateNozzleCheckRunning);
    const int32_t monitored = owner.MonitorNozzleCheck();
    return EndWorker(block, monitored, kStateNozzleCheckRunning);
}

// Same course as the nozzle check; the operation value in the block carries the cleaning kind.
int32_t CXbapiCntrl::HeadCleaningThread(WorkerBlock& block) {
    CXbapiCntrl& owner = *block.owner;
    const int32_t sent = owner.SendHeadCleaningJob(block.operationValue);
    if (sent != kEngineOk) return EndWorker(block, sent, kStateCleaningRunning);
    const int32_t monitored = owner.MonitorHeadCleaning();
    return EndWorker(block, monitored, kStateCleaningRunning);
}

// A wait for our own thread, bounded in real time: the worker's pauses run on the process clock.
int32_t CXbapiCntrl::WaitWorker(int32_t runningState) {
    if (!command_) return kEngineFailure;
    // A worker already collected keeps answering its exit code, so that a late poll does not turn the
    // stored result into a failure.
    if (!thread_) return collectedExitCode_;
    {
        std::unique_lock<std::mutex> lock(thread_->mutex);
        // Waits at most a second for the worker to report its end. On time-out the caller gets the
        // running state and the thread is kept for the next call.
        if (!thread_->ended.wait_for(lock, std::chrono::milliseconds(kWorkerWaitMs),
                                     [&] { return thread_->done; }))
            return runningState;
    }
    // Joined after the lock is released, because the worker may still be in its last notify. Only
    // after the join may the object with the mutex and the condition be destroyed.
    if (thread_->thread.joinable()) thread_->thread.join();
    collectedExitCode_ = thread_->exitCode;
    thread_.reset();
    return collectedExitCode_;
}

// Asks the worker to stop and waits for it without a time limit. The joined thread object is kept,
// so WaitWorker can still collect the exit code; its joinable test allows for that.
void CXbapiCntrl::StopWorker() {
    if (!thread_ || !thread_->thread.joinable()) return;
    stopping_ = true;
    worker_.state.SetContinue(false);
    thread_->thread.join();
    stopping_ = false;
}

// Returns 1 while the operation goes on and 0 once it is over, with the host's result in the
// reference. Without a command object the result is 2, failed.
int32_t CXbapiCntrl::PollOperation(int32_t& result, int32_t (*mapState)(int32_t), int32_t runningState) {
    if (!command_) {
        result = 2;
        return 0;
    }
    const int32_t mapped = mapState(worker_.state.GetState());
    result = mapped;
    if (mapped == 0) return 1;
    // A final state can show up shortly before the thread has ended. If the thread is not done
    // within the wait, the poll still says 1 although the result is already set.
    const int32_t exitCode = WaitWorker(runningState);
    if (exitCode == runningState) return 1;
    // The exit code has the last word: a worker that ended in failure is reported as 2, whatever
    // state was read above.
    if (exitCode == kStateFailure) result = 2;
    return 0;
}

int32_t CXbapiCntrl::StartNozzleCheck(uint16_t checkReady, int32_t, int32_t*) {
    return StartOperation(checkReady, 1, 0, kStateNozzleCheckRunning, &NozzleCheckThread);
}

int32_t CXbapiCntrl::StartHeadCleaning(uint16_t checkReady, uint8_t cleaningKind, int32_t, int32_t*) {
    return StartOperation(checkReady, 0, cleaningKind, kStateCleaningRunning, &HeadCleaningThread);
}

int32_t CXbapiCntrl::StartInkTypeChange(uint16_t, char) {
    return kEngineOk;
}

int32_t CXbapiCntrl::WaitNozzleCheck() {
    return WaitWorker(kStateNozzleCheckRunning);
}

int32_t CXbapiCntrl::WaitHeadCleaning() {
    return WaitWorker(kStateCleaningRunning);
}

// Only clears the continue flag and does not wait. The worker notices at its next check and sets
// the cancelled state itself.
int32_t CXbapiCntrl::CancelNozzleCheck(int16_t* accepted) {
    worker_.state.SetContinue(false);
    if (accepted != nullptr) *accepted = 0;
    return kEngineOk;
}

int32_t CXbapiCntrl::CancelHeadCleaning() {
    worker_.state.SetContinue(false);
    return kEngineOk;
}

int32_t CXbapiCntrl::RetryNozzleCheck() {
    return kEngineOk;
}

int32_t CXbapiCntrl::PollNozzleCheck() {
    return PollOperation(nozzleCheckResult_, &NozzleCheckResultOf, kStateNozzleCheckRunning);
}

int32_t CXbapiCntrl::PollHeadCleaning() {
    return PollOperation(cleaningResult_, &CleaningResultOf, kStateCleaningRunning);
}

// The getter polls as well, so it can block for up to a second and can collect the worker. While
// the poll says 1 it gives 0, even if a final result is already stored.
int32_t CXbapiCntrl::GetNozzleCheckResult() {
    return PollNozzleCheck() == 1 ? 0 : nozzleCheckResult_;
}

int32_t CXbapiCntrl::GetHeadCleaningResult() {
    return PollHeadCleaning() == 1 ? 0 : cleaningResult_;
}

// --- Jobs ---

int32_t CXbapiCntrl::SendNozzleCheckJob() {
    if (!command_) return kEngineFailure;
    return command_->PrintNozzleCheck(0, 1, &spoolerJob_, 1);
}

int32_t CXbapiCntrl::SendHeadCleaningJob(uint8_t cleaningKind) {
    if (!command_) return kEngineFailure;
    return command_->CleanHeadPacket(0, cleaningKind, 1, &spoolerJob_);
}

// --- Monitors ---

int32_t CXbapiCntrl::MapStatusToProgress(CStatusReply* reply, int32_t runningState) {
    // A missing reply or one without an error counts as running, so a cleared error brings the
    // state back to running at the next read.
    int32_t state = runningState;
    if (reply != nullptr && reply->IsErrorState()) {
        int32_t code = 0;
        reply->GetErrorCode(&code);
        switch (code) {
            case 6:
                state = kStatePaperError;
                break;
            case 9:
            case 21:
            case 23:
            case 24:
            case 26:
            case 32:
                state = kStateOtherError;
                break;
            default:
                // Codes not listed above are final: RunMonitor stops at this state, while it keeps
                // reading through the paper and other error states.
                state = kStateFailure;
        }
    }
    worker_.state.SetState(state);
    return state;
}

int32_t CXbapiCntrl::RunMonitor(const MonitorRules& rules) {
    CSyncState& sync = worker_.state;
    // Taken before the spooler wait, so the time limit covers both phases. If the job needs 14
    // minutes to leave the queue, about one minute remains for the monitoring.
    const uint32_t start = platform::CurrentClock().TickCount();
    if (IsOffline()) {
        // No printer: the operation passes for finished after a while unless cancelled.
        while (sync.IsContinue()) {
            if (ElapsedSince(start) >= kOfflineRunMs) {
                sync.SetState(rules.finishedState);
                return rules.finishedState;
            }
            platform::EnginePause(kOfflineLookMs);
        }
        sync.SetState(kStateCancelled);
        return kStateCancelled;
    }
    // Printer states count towards the end only once the job has left the queue; before that,
    // ready could simply mean that nothing has arrived yet.
    const int32_t waited = WaitSpoolerJob(spoolerJob_, 1, kOperationLimitMs);
    if (waited != kEngineOk) {
        sync.SetState(waited);
        return waited;
    }

    // A printer that was busy while the spooler passed the job on has been busy with the operation.
    bool busySeen = rules.nozzleCheck && SpoolerWaitSawBusy();
    int readyCount = 0;
    int32_t code = rules.runningState;
    for (;;) {
        std::unique_ptr<CStatusReply> reply;
        int32_t read = kEngineOk;
        if (rules.read != nullptr) {
            // A reader given by the rules replaces the paced read. It must fill the reply whenever
            // it reports success, since the reply is used below without a test.
            read = rules.read(*this, reply);
        } else {
            reply = CreateStatusReply();
            read = reply ? ReadWithPauses(*this, *reply, kMonitorReadPauseMs) : kEngineMemory;
        }
        if (read != kEngineOk) {
            sync.SetState(read);
            return read;
        }
        const int32_t result = MapStatusToProgress(reply.get(), rules.runningState);
        const bool ready = reply->IsReady() != 0;
        // Tested after the status was mapped, because the mapping writes the state. The cancelled
        // state is set behind the loop and so replaces it.
        if (!sync.IsContinue()) {
            code = kStateCancelled;
            break;
        }
        if (result == rules.runningState) {
            // For a nozzle check, not ready is busy. Head cleaning has its own test, which leaves
            // a third case: neither busy nor ready.
            const bool busy = rules.nozzleCheck ? !ready : rules.isBusy(*reply);
            if (busy) {
                busySeen = true;
                readyCount = 0;
            } else if (busySeen) {
                if (ready) {
                    // Three ready polls in a row after a busy one mean finished. Busy, ready,
                    // ready, busy starts the count again, and ready polls before the first busy
                    // one do not count.
                    if (++readyCount == kReadyPollsToFinish) {
                        sync.SetState(rules.finishedState);
                        code = rules.finishedState;
                        break;
                    }
                } else {
                    // Reached by head cleaning only, when the printer is neither busy nor ready;
                    // this breaks the row of ready polls.
                    readyCount = 0;
                }
            }
        } else if (result == kStatePaperError || result == kStateOtherError) {
            if (rules.nozzleCheck) {
                // An error after busy and at least two ready polls no longer belongs to the nozzle
                // check, which passes for finished. An earlier error resets the count and the
                // watching goes on.
                if (busySeen && readyCount >= kReadyPollsBeforeError) {
                    sync.SetState(rules.finishedState);
                    code = rules.finishedState;
                    break;
                }
                readyCount = 0;
            }
        } else {
            code = result;  // already the state
            break;
        }
        // Looked at only after a full round, so an operation that finishes in that round is still
        // reported as finished.
        if (ElapsedSince(start) > kOperationLimitMs) {
            sync.SetState(kStateTimeLimit);
            code = kStateTimeLimit;
            break;
        }
    }
    // A cancel that arrives after the last test in the loop still wins here, even over a finished
    // or failed result.
    if (sync.IsContinue()) return code;
    sync.SetState(kStateCancelled);
    return kStateCancelled;
}

int32_t CXbapiCntrl::MonitorNozzleCheck() {
    // Runs on the default values of MonitorRules, so changing a default there changes the nozzle
    // check.
    return RunMonitor({});
}

int32_t CXbapiCntrl::MonitorHeadCleaning() {
    MonitorRules rules;
    rules.runningState = kStateCleaningRunning;
    rules.finishedState = kStateCleaningFinished;
    rules.nozzleCheck = false;
    // Needed because nozzleCheck is off: RunMonitor then calls this pointer without testing it.
    rules.isBusy = &IsCleaningBusy;
    return RunMonitor(rules);
}

// --- Spooler job wait ---

int32_t CXbapiCntrl::WaitSpoolerJob(int32_t jobId, uint16_t waitFlag, uint32_t timeLimitMs) {
    if (IsOffline()) return kEngineOk;
    // Job id 0 stands for no job. This return and the one for a printer that cannot be opened
    // leave the state alone; RunMonitor sets it from the code.
    if (jobId == 0) return kEngineFailure;
    const uint32_t start = platform::CurrentClock().TickCount();
    // Cleared for each wait, so that RunMonitor does not take a busy printer from an earlier job
    // for this one.
    spoolerWaitSawBusy_ = false;
    spooler::Printer printer;
    if (spooler::OpenPrinter(printerName_, printer) != spooler::kSuccess) return kEngineNoReply;

    int32_t code = kEngineOk;
    for (;;) {
        spooler::JobInfo job;
        const int32_t asked = spooler::GetJob(printer, jobId, job);
        if (asked == spooler::kInvalidParameter) break;  // the job has left the queue
        if (asked != spooler::kSuccess) {
            code = kEngineFailure;
            break;
        }
        const auto reply = CreateStatusReply();
        if (!reply) {
            code = kEngineMemory;
            break;
        }
        // Paces the loop with 500 ms before each read, and gives up on the job after three failed
        // reads.
        if (ReadWithPauses(*this, *reply, kSpoolerReadPauseMs) != kEngineOk) {
            code = kEngineFailure;
            break;
        }
        // With the wait flag set, as RunMonitor does, a printer error does not end the wait; the
        // user has until the time limit to clear it.
        if (!waitFlag && reply->IsErrorState()) {
            code = kEngineFailure;
            break;
        }
        if (!reply->IsReady() && !reply->IsErrorState()) spoolerWaitSawBusy_ = true;
        // A job status of 0 or one with the printing bit set is fine, whatever other bits come
        // with it. Other bits without the printing bit end the wait as failed.
        if (job.status != 0 && (job.status & spooler::kJobStatusPrinting) == 0) {
            code = kEngineFailure;
            break;
        }
        if (waitFlag && ElapsedSince(start) > timeLimitMs) {
            code = kEngineTimeout;
            break;
        }
        // Checked once per round after the reads, so a cancel takes effect with the delay of their
        // pauses.
        if (!worker_.state.IsContinue()) {
            code = kStateCancelled;
            break;
        }
    }
    // Success leaves the running state in place, because the operation itself goes on after the
    // job has left the queue.
    if (code != kEngineOk) worker_.state.SetState(code);
    return code;
}

}  // namespace engine_cntrl
