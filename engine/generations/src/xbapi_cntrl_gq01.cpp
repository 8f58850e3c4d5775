// First generation's engine-control slots: the start of the automatic nozzle check, the host's polls
// with their own state tables, the channel reopened after a check, and the printer-state table.

#include "engine_generations/xbapi_cntrl_gq01.h"

#include "engine_core/printer_state.h"
#include "engine_generations/prn_file.h"
#include "engine_generations/status_reply_gq01.h"
#include "engine_generations/xbapi_command_gq01.h"
#include "platform/folders.h"

namespace engine_cntrl {
namespace {

// Turns the worker's state into the host's cleaning result: 0 going on, 1 finished, 2 failed, 3
// cancelled, 4 out of time. State 0 counts as going on, and a state not listed counts as failed.
int32_t CleaningResultGQ01(int32_t state) {
    switch (state) {
        case 0:
        case kStateCleaningRunning:
            return 0;
        case kStateTimeLimit:
            return 4;
        case kStateCancelled:
            return 3;
        case kStateCleaningFinished:
            return 1;
        default:
            return 2;
    }
}

// An address inside this library, to find the file it was loaded from.
void ModuleAnchor() {}

}  // namespace

std::unique_ptr<CXbapiCommand> CXbapiCntrlGQ01::CreateCommand() {
    return std::make_unique<CXbapiCommandGQ01>();
}

std::unique_ptr<CStatusReply> CXbapiCntrlGQ01::CreateStatusReply() {
    return std::make_unique<CStatusReplyGQ01>();
}

// Null when there is no command object or it belongs to another generation, so callers test it
// before use.
CXbapiCommandGQ01* CXbapiCntrlGQ01::CommandGQ01() const {
    return dynamic_cast<CXbapiCommandGQ01*>(Command());
}

std::string CXbapiCntrlGQ01::ModuleFolder() const {
    return platform::ModuleOf(reinterpret_cast<const void*>(&ModuleAnchor)).folder.string();
}

// The pattern folder is stored before StartOperation, because the worker started there reads it in
// SendNozzleCheckJob.
int32_t CXbapiCntrlGQ01::StartNozzleCheck(uint16_t checkReady, int32_t, int32_t*) {
    std::string folder = ModuleFolder();
    // An empty folder gets no slash, so the pattern path stays relative instead of starting at the
    // root.
    if (!folder.empty() && folder.back() != '/') folder += '/';
    patternFolder_ = folder + kPatternSubfolder + "/";
    return StartOperation(checkReady, 1, 0, kStateNozzleCheckRunning, &AutoNozzleCheckWorker, 1);
}

// After the worker has ended the channel is opened afresh, so that the host goes on with a channel
// that no receive of the check is still waiting on.
int32_t CXbapiCntrlGQ01::WaitNozzleCheck() {
    if (!Command()) return kEngineFailure;
    if (WaitWorker(kStateNozzleCheckRunning) == kStateNozzleCheckRunning) return kStateNozzleCheckRunning;
    Command()->CancelReceive();
    CloseChannel();
    // Copies are passed, so the arguments stay valid even if reopening rewrites the stored names.
    const std::string printer = PrinterName(), document = DocumentName();
    return OpenChannel(printer.c_str(), document.c_str(), PacketWord());
}

// Only lowers the flag; the worker ends by itself later. Monitors that use DocumentRule take the
// cancel once the printer is ready after having been busy. The answer is 1 even when no check is
// running, and accepted may be null.
int32_t CXbapiCntrlGQ01::CancelNozzleCheck(int16_t* accepted) {
    Sync().SetContinue(false);
    if (accepted != nullptr) *accepted = 1;
    return kEngineOk;
}

// Releases WaitForRetry. MapStatus sets the flag back to 0 on a paper error, so a retry given
// before the error does not count.
int32_t CXbapiCntrlGQ01::RetryNozzleCheck() {
    Sync().SetRetry(1);
    return kEngineOk;
}

// Returns 1 while the check goes on and 0 once it is over. The shared result holds 0 for going on,
// 1 for finished or cancelled, 2 for failed and 3 for a paper problem that waits for the operator.
int32_t CXbapiCntrlGQ01::PollNozzleCheck() {
    int32_t& result = NozzleCheckResult();
    if (!Command()) {
        result = 2;
        return 0;
    }
    CSyncState& sync = Sync();
    const int32_t state = sync.GetState();
    switch (state) {
        case 0:
        case kStateSensorAnswered:
        case kStatePatternPassed:
        case kStateNozzleCheckRunning:
        case kStateCleaningRunning:
            result = 0;
            return 1;
        case kStateNozzlesMissing:
            // RunAutoCheck counts cycles from 1 and adds one after each cleaning. Below kCycles a
            // cleaning and another print still follow, so missing nozzles are final only at the
            // last count.
            if (sync.GetResult() < kCycles) {
                result = 0;
                return 1;
            }
            result = 2;
            break;
        case kStatePaperError:
            if (sync.IsContinue()) {
                result = 3;  // the host asks for Retry or Cancel
                return 1;
            }
            result = 1;
            break;
        case kStateNozzleCheckFinished:
        case kStateCancelled:
            result = 1;
            break;
        default:
            result = 2;
    }
    // The final state can be stored before the worker has ended. Until it has, the poll still
    // answers 1, and only then is the channel reopened.
    const int32_t waited = WaitNozzleCheck();
    if (waited == kStateNozzleCheckRunning) return 1;
    if (waited == kStateFailure) result = 2;
    return 0;
}

int32_t CXbapiCntrlGQ01::GetNozzleCheckResult() {
    // While the poll answers 1 the stored result may already be a final 1 or 2, so only 3 is
    // passed on and anything else is reported as 0.
    if (PollNozzleCheck() == 1) return NozzleCheckResult() == 3 ? 3 : 0;
    return NozzleCheckResult();
}

int32_t CXbapiCntrlGQ01::PollHeadCleaning() {
    return PollOperation(CleaningResult(), &CleaningResultGQ01, kStateCleaningRunning);
}

// A standard cause wins over the status value. Otherwise status 4 gives 0, a busy status such as 7
// gives 2, and status 0 is split by its error: code 1 gives 2, code 6 gives 3, others 1.
int32_t CXbapiCntrlGQ01::GetPrinterState() {
    if (!Command()) return 1;
    const auto reply = ReadReply();
    if (!reply) return kPrinterStateUnreadable;
    if (const std::optional<int32_t> cause = engine_cntrl::StandardCauseState(reply.get())) return *cause;
    switch (reply->GetStatusValue()) {
        case 0:
            if (reply->IsErrorCode(1)) return 2;
            return reply->IsErrorCode6() ? 3 : 1;
        case 4:
            return 0;
        case 1:
        case 2:
        case 3:
        case 7:
            return 2;
        default:
            return 1;
    }
}

Bool16 CXbapiCntrlGQ01::IsType13Low(uint8_t) {
    return kFalse;
}

int32_t CXbapiCntrlGQ01::SendNozzleCheckJob() {
    return SendNozzleCheckJob(1);
}

int32_t CXbapiCntrlGQ01::SendNozzleCheckJob(uint16_t pattern) {
    CXbapiCommandGQ01* command = CommandGQ01();
    if (command == nullptr) return kEngineFailure;
    std::string path = patternFolder_;
    if (!path.empty() && path.back() != '/') path += '/';
    // Every pattern but 1 takes the second file; PrintColorNozzleCheck refuses values other than 1
    // and 2 unless offline. The job id goes to SpoolerJob(), where the monitor looks for the job
    // to wait for.
    path += pattern == 1 ? kPatternFileUp : kPatternFileDown;
    return command->PrintColorNozzleCheck(pattern, path.c_str(), 1, &SpoolerJob());
}

int32_t CXbapiCntrlGQ01::ReadStatus(CStatusReply& reply) {
    if (!Command()) return kEngineFailure;
    return Command()->GetStatusSized(&reply);
}

int32_t CXbapiCntrlGQ01::MapStatus(const CStatusReply& reply, int32_t runningState) {
    int32_t state = runningState;
    // Error code 6 is tested first, so a paper problem is reported as such even if the reply also
    // counts as an error state. Retry is cleared before the state is stored, so that WaitForRetry
    // needs a new answer.
    if (reply.IsErrorCode6()) {
        Sync().SetRetry(0);
        state = kStatePaperError;
    } else if (reply.IsErrorState()) {
        state = kStateFailure;
    } else if (reply.HasWarnings()) {
        state = kStateWarning;
    }
    Sync().SetState(state);
    return state;
}

// Used for the head cleaning: warnings and paper problems are not told apart here, and a reply
// that is no error state keeps the running state.
int32_t CXbapiCntrlGQ01::MapStatusErrorOnly(const CStatusReply& reply, int32_t runningState) {
    const int32_t state = reply.IsErrorState() ? kStateFailure : runningState;
    Sync().SetState(state);
    return state;
}

}  // namespace engine_cntrl
