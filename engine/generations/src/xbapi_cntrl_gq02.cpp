/*
 * Asks a printer for its state and its ink, and runs an ink-type change, with the command and
 * reply classes that the two Create methods supply. The ink questions read the status with retries
 * and answer kFalse when it stays unreadable. An ink-type change runs on a worker, which sends the
 * job and then polls the status until the monitor ends; SpoolerJob() receives the job number.
 * Methods that need a command object answer a fixed value when there is none.
 */
#include "engine_generations/xbapi_cntrl_gq02.h"

#include <new>

#include "engine_core/printer_state.h"
#include "engine_core/retry.h"
#include "platform/sync.h"

namespace {

constexpr int kReadTries = 3;
constexpr uint32_t kReadRetryPauseMs = 1000;

// The ink kind an ink character stands for: the black ink to change to, or 0 for none.
uint8_t InkKindOf(char inkCode) {
    // '1' gives kind 1 and 'Q' gives kind 11; the character 0 that IsInkLow passes falls through
    // to 0.
    if (inkCode == '1') return 1;
    if (inkCode == 'Q') return 11;
    return 0;
}

bool IsBusyCleaning(const CStatusReply& reply) {
    return reply.IsStatusThree() != 0 || reply.IsStatusSeven() != 0;
}

bool IsChangingInkType(const CStatusReply& reply) {
    // A reply of another class gives null here and counts as not changing.
    const auto* generation = dynamic_cast<const CStatusReplyGQ02*>(&reply);
    return generation != nullptr && generation->IsStatus13() != 0;
}

}  // namespace

CXbapiCntrlGQ02::MonitorRules CXbapiCntrlGQ02::CleaningRules(bool (*isBusy)(const CStatusReply& reply)) {
    MonitorRules rules;
    rules.runningState = engine_cntrl::kStateCleaningRunning;
    rules.finishedState = engine_cntrl::kStateCleaningFinished;
    rules.nozzleCheck = false;
    rules.isBusy = isBusy;
    return rules;
}

std::unique_ptr<CXbapiCommand> CXbapiCntrlGQ02::CreateCommand() {
    // Running out of memory gives a null pointer here, not an exception.
    return std::unique_ptr<CXbapiCommand>(new (std::nothrow) CXbapiCommandGQ02);
}

std::unique_ptr<CStatusReply> CXbapiCntrlGQ02::CreateStatusReply() {
    return std::unique_ptr<CStatusReply>(new (std::nothrow) CStatusReplyGQ02);
}

int32_t CXbapiCntrlGQ02::GetPrinterState() {
    if (Command() == nullptr) return 1;
    const auto reply = ReadReply();
    // With this option the statuses 13 and 15 count as busy, state 2, where the base control
    // reports 1.
    return engine_cntrl::PrinterStateOf(reply.get(), {.busyOn13And15 = true});
}

int32_t CXbapiCntrlGQ02::ReadStatus(CStatusReply& reply) {
    if (Command() == nullptr) return kEngineFailure;
    return Command()->GetStatusSized(&reply);
}

int32_t CXbapiCntrlGQ02::ReadStatusRetry(CStatusReply& reply) {
    return engine_cntrl::Retry(kReadTries, kReadRetryPauseMs, false, [&] { return ReadStatus(reply); });
}

// Takes ownership of the reply, whose class decides the ink rules: GQ06 hands in its own. A failed
// allocation or read also answers kFalse, so kFalse alone does not prove that there is enough ink.
Bool16 CXbapiCntrlGQ02::CheckInkWith(std::unique_ptr<CStatusReplyGQ02> reply, uint8_t threshold,
                                     char inkCode) {
    if (Command() == nullptr || !reply) return kFalse;
    if (ReadStatusRetry(*reply) != kEngineOk) return kFalse;
    return reply->CheckInkForInkTypeChange(threshold, InkKindOf(inkCode));
}

Bool16 CXbapiCntrlGQ02::CheckInkForInkTypeChange(uint8_t threshold, char inkCode) {
    return CheckInkWith(std::unique_ptr<CStatusReplyGQ02>(new (std::nothrow) CStatusReplyGQ02), threshold,
                        inkCode);
}

Bool16 CXbapiCntrlGQ02::IsInkLow(uint8_t threshold) {
    // This goes through the virtual check, so a subclass that overrides only that check changes
    // this answer too.
    return CheckInkForInkTypeChange(threshold, 0);
}

Bool16 CXbapiCntrlGQ02::IsInkType1Active() {
    if (Command() == nullptr) return kFalse;
    CStatusReplyGQ02 reply;
    if (ReadStatusRetry(reply) != kEngineOk) return kFalse;
    return reply.IsInkType1Present();
}

int32_t CXbapiCntrlGQ02::StartInkTypeChange(uint16_t checkReady, char inkCode) {
    // The ink character travels as the operation value, and InkTypeChangeThread turns it back into
    // a char.
    return StartOperation(checkReady, 0, static_cast<uint8_t>(inkCode), engine_cntrl::kStateCleaningRunning,
                          &InkTypeChangeThread);
}

int32_t CXbapiCntrlGQ02::InkTypeChangeThread(engine_cntrl::WorkerBlock& block) {
    // Only this class's start hands this routine out, so the owner is one of ours.
    auto& owner = static_cast<CXbapiCntrlGQ02&>(*block.owner);
    const int32_t sent = owner.SendInkTypeJob(static_cast<char>(block.operationValue));
    // A job that was not sent leaves nothing to monitor, so the worker ends with the code of the
    // send.
    if (sent != kEngineOk) return EndWorker(block, sent, engine_cntrl::kStateCleaningRunning);
    const int32_t monitored = owner.MonitorInkTypeChange();
    return EndWorker(block, monitored, engine_cntrl::kStateCleaningRunning);
}

int32_t CXbapiCntrlGQ02::SendInkTypeJob(char inkCode) {
    // The cast gives null for a missing command as well as for one of another class, so one test
    // covers both.
    auto* command = dynamic_cast<CXbapiCommandGQ02*>(Command());
    if (command == nullptr) return kEngineFailure;
    return command->SendInkType(0, static_cast<uint8_t>(inkCode), 1, &SpoolerJob());
}

int32_t CXbapiCntrlGQ02::MonitorInkTypeChange() {
    // Each look reads the sized status into a reply of CreateStatusReply, a CStatusReplyGQ02.
    return RunMonitor(CleaningRules(&IsChangingInkType));
}

int32_t CXbapiCntrlGQ02::MonitorHeadCleaning() {
    return RunMonitor(CleaningRules(&IsBusyCleaning));
}

int32_t CXbapiCntrlGQ02::SendShortNozzleCheckJob() {
    if (Command() == nullptr) return kEngineFailure;
    return Command()->PrintNozzleCheck(0, 1, &SpoolerJob(), 0);
}
