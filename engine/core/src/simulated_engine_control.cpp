/*
 * Implements the simulated engine control: each method returns at once, without any device or
 * network access. Initialize records the offline choice, and the state queries turn it into their
 * answers. Starting a nozzle check or a head cleaning only stores the finished code, which the
 * matching result getter then returns. Data the simulation does not have is refused with kFalse or
 * an error code, and the output buffer is then left untouched.
 */
#include <cstring>

#include "simulated_engine.h"

namespace simulated_engine {
namespace {

// SN and EX states of a ready printer, and the answers of an offline one.
constexpr int32_t kSnStateOnline = 1;
constexpr int32_t kSnStateOffline = 2;
// The two scales differ: online is 1 for SN but 0 for EX, so the constants cannot stand in for
// each other.
constexpr int32_t kExStateOnline = 0;
constexpr int32_t kExStateOffline = 1;
// Results of a finished nozzle check and head cleaning.
constexpr int32_t kMaintenanceFinished = 1;
// Printer status "ready" and the shared states of the running maintenance.
constexpr int32_t kStatusReady = 4;
// The Wait and Monitor methods return these codes unchanged; the end of the maintenance shows only
// in the result getters.
constexpr int32_t kNozzleCheckRunning = 16;
constexpr int32_t kHeadCleaningRunning = 17;
constexpr const char* kSerialNumber = "0000000000";

// Writes an answer through the caller's pointer. A null pointer gives kEngineMemory, which keeps
// it apart from the kEngineFailure of an object not yet initialized.
int32_t Answer(int32_t* state, int32_t value) {
    if (state == nullptr) return kEngineMemory;
    *state = value;
    return kEngineOk;
}

}  // namespace

// The names are not looked at, so null is accepted for both. A second call replaces the offline
// choice but keeps maintenance results already recorded.
int32_t EngineControl::Initialize(const char*, const char*, uint16_t offline, uint16_t jobFraming) {
    offline_ = offline != 0;
    jobFraming_ = jobFraming;
    initialized_ = true;
    return kEngineOk;
}

// Resets nothing: the offline choice and the recorded results outlast this call.
void EngineControl::Terminate() {}

// Whatever names are given, the model matches; only a missing Initialize makes this fail.
int32_t EngineControl::CheckPrinterModel(const char*, const char*) {
    return initialized_ ? kEngineOk : kEngineFailure;
}

int32_t EngineControl::OpenChannel(const char*, const char*, uint16_t) {
    return initialized_ ? kEngineOk : kEngineFailure;
}

void EngineControl::CloseChannel() {}

// The initialization check comes first, so a null pointer before Initialize gives kEngineFailure,
// not kEngineMemory.
int32_t EngineControl::GetSnState(int32_t* state) {
    if (!initialized_) return kEngineFailure;
    return Answer(state, offline_ ? kSnStateOffline : kSnStateOnline);
}

int32_t EngineControl::GetExState(int32_t* state) {
    if (!initialized_) return kEngineFailure;
    return Answer(state, offline_ ? kExStateOffline : kExStateOnline);
}

// Maintenance finishes at once: the first poll of its result sees the end.
int32_t EngineControl::StartNozzleCheck(uint16_t, int32_t, int32_t*) {
    if (!initialized_) return kEngineFailure;
    nozzleCheckResult_ = kMaintenanceFinished;
    return kEngineOk;
}

int32_t EngineControl::WaitNozzleCheck() {
    return kNozzleCheckRunning;
}

// Writes 0 to accepted, as a check that finished when it started leaves nothing to cancel. The
// pointer may be null.
int32_t EngineControl::CancelNozzleCheck(int16_t* accepted) {
    if (accepted != nullptr) *accepted = 0;
    return kEngineOk;
}

int32_t EngineControl::GetNozzleCheckResult() {
    return nozzleCheckResult_;
}

int32_t EngineControl::RetryNozzleCheck() {
    return kEngineOk;
}

// Ignores the cleaning kind and the ready flag, and never writes to the output pointer.
int32_t EngineControl::StartHeadCleaning(uint16_t, uint8_t, int32_t, int32_t*) {
    if (!initialized_) return kEngineFailure;
    headCleaningResult_ = kMaintenanceFinished;
    return kEngineOk;
}

int32_t EngineControl::WaitHeadCleaning() {
    return kHeadCleaningRunning;
}

int32_t EngineControl::CancelHeadCleaning() {
    return kEngineOk;
}

int32_t EngineControl::GetHeadCleaningResult() {
    return headCleaningResult_;
}

int32_t EngineControl::StartInkTypeChange(uint16_t, char) {
    return kEngineOk;
}

// Here ready is 0, while GetStatusCode reports ready as 4; the two return values must not be
// compared with each other.
int32_t EngineControl::GetPrinterState() {
    return 0;  // ready
}

Bool16 EngineControl::IsStatusReady() {
    return kTrue;
}

Bool16 EngineControl::IsStatusSeven() {
    return kFalse;
}

Bool16 EngineControl::IsStatusError() {
    return kFalse;
}

// The simulated printer's inks are full.
Bool16 EngineControl::CheckInkForInkTypeChange(uint8_t, char) {
    return kFalse;
}

Bool16 EngineControl::IsInkLow(uint8_t) {
    return kFalse;
}

Bool16 EngineControl::IsType13Low(uint8_t) {
    return kFalse;
}

Bool16 EngineControl::IsInkType1Active() {
    return kTrue;
}

// A buffer too small for the number gets a cut one and still returns kTrue: size 4 gives three
// characters and the terminator, while size 11 holds all ten.
Bool16 EngineControl::GetSerialNumber(char* out, uint8_t size) {
    if (!initialized_ || out == nullptr || size == 0) return kFalse;
    std::strncpy(out, kSerialNumber, size - 1u);
    // strncpy writes no terminator when the text fills the space it was given, so the last byte is
    // set here.
    out[size - 1] = '\0';
    return kTrue;
}

Bool16 EngineControl::GetType6Value(int16_t*) {
    return kFalse;
}

Bool16 EngineControl::GetType44Length(double*) {
    return kFalse;
}

Bool16 EngineControl::GetType45Values(int16_t*) {
    return kFalse;
}

// Answers 1 even before Initialize; only a null pointer makes it fail.
int32_t EngineControl::QueryAc(int16_t* value, uint16_t) {
    if (value == nullptr) return kEngineMemory;
    *value = 1;
    return kEngineOk;
}

Bool16 EngineControl::GetCombinedStatus(int16_t*, int16_t*, int16_t*) {
    return kFalse;
}

// Sets every bit of the block, which agrees with IsType40Bit3Set answering kTrue. The block is raw
// data of exactly size bytes, with no terminator.
Bool16 EngineControl::GetType40Data(char* out, uint8_t size) {
    if (out == nullptr || size == 0) return kFalse;
    std::memset(out, 0xFF, size);
    return kTrue;
}

Bool16 EngineControl::IsType40Bit3Set() {
    return kTrue;
}

int32_t EngineControl::SendNozzleCheckJob() {
    return kEngineOk;
}

int32_t EngineControl::SendHeadCleaningJob(uint8_t) {
    return kEngineOk;
}

int32_t EngineControl::MonitorNozzleCheck() {
    return kNozzleCheckRunning;
}

int32_t EngineControl::MonitorHeadCleaning() {
    return kHeadCleaningRunning;
}

// Offline nothing is written; online the printer's data block reads as zeros.
Bool16 EngineControl::GetType32Data(char* out, uint8_t size, uint16_t) {
    // This comes before the null check, so offline even a null buffer gives kTrue.
    if (offline_) return kTrue;
    if (out == nullptr) return kFalse;
    std::memset(out, 0, size);
    return kTrue;
}

// No job is made, so the id is 0; a caller that does not want it may pass null.
int32_t EngineControl::SendAlCommand(uint16_t, uint16_t, int32_t* jobId) {
    if (jobId != nullptr) *jobId = 0;
    return kEngineOk;
}

Bool16 EngineControl::SnmpGet(const char*, uint8_t*, uint32_t, const uint8_t*, uint32_t, uint8_t, uint32_t) {
    return kFalse;
}

// Reports no reply and leaves out untouched, so the caller must not read a device id from it.
int32_t EngineControl::GetDeviceID(const char*, char*, uint32_t) {
    return kEngineNoReply;
}

int32_t EngineControl::GetDeviceIDRetry(const char*, char*, uint32_t) {
    return kEngineNoReply;
}

// Status records belong to a real printer's replies; the simulated one has none.
int32_t EngineControl::GetStatus(CStatusReply*) {
    return kEngineFailure;
}

int32_t EngineControl::GetStatusSized(CStatusReply*) {
    return kEngineFailure;
}

int32_t EngineControl::GetStatusRetry(CStatusReply*) {
    return kEngineFailure;
}

int32_t EngineControl::GetStatusCode() {
    return kStatusReady;
}

int32_t EngineControl::PollNozzleCheck() {
    return kEngineOk;
}

int32_t EngineControl::PollHeadCleaning() {
    return kEngineOk;
}

int32_t EngineControl::MapStatusToProgress(CStatusReply*, int32_t runningState) {
    return runningState;
}

// Returns without waiting, whatever the job id and the time limit are.
int32_t EngineControl::WaitSpoolerJob(int32_t, uint16_t, uint32_t) {
    return kEngineOk;
}

int32_t EngineControl::GetBusyState() {
    return 0;
}

int32_t EngineControl::WaitWhileBusy() {
    return kEngineOk;
}

}  // namespace simulated_engine
