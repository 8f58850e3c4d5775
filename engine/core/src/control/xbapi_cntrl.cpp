// The engine-control object's set-up, channel, model check, status and ink questions and data records.

#include "engine_core/xbapi_cntrl.h"

#include <strings.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <new>

#include "engine_core/printer_state.h"
#include "engine_core/retry.h"

namespace engine_cntrl {
namespace {

constexpr const char* kMakerName = "ORVEX";
constexpr size_t kMakerNameLength = 5;
constexpr uint32_t kDeviceIdRoom = 512;
constexpr uint32_t kRetryPauseMs = 1000;
constexpr int kReadTries = 3;
constexpr int kStateQueryTries = 15;
constexpr int kAcQueryTries = 5;
constexpr int kBusyChecks = 15;
constexpr uint8_t kType40ReadSize = 4;
constexpr uint8_t kType40Bit3 = 0x08;
// When this is the first of the type 45 bytes, callers are handed -1 in place of the second value.
constexpr char kType45Unset = 2;

// The outcomes of GetBusyState. Only kBusyBusy keeps WaitWhileBusy checking; either of the others
// ends the wait.
enum BusyState : int32_t { kBusyReady = 0, kBusyOther = 1, kBusyBusy = 2 };

// Copies at most kNameRoom - 1 characters into a cleared array, so the kept name always ends in a
// zero. A longer name is cut short and a null one is kept as empty text.
void KeepName(char (&kept)[CXbapiCommand::kNameRoom], const char* name) {
    std::memset(kept, 0, sizeof kept);
    if (name != nullptr) std::strncpy(kept, name, sizeof kept - 1);
}

}  // namespace

CXbapiCntrl::CXbapiCntrl() {
    worker_.owner = this;
    // No worker runs yet; this first use of the shared lock also opens it before anything that
    // holds the object is made.
    worker_.state.SetContinue(false);
}

CXbapiCntrl::~CXbapiCntrl() {
    // The worker holds a pointer back to this object, so it has to stop before the members are
    // destroyed.
    StopWorker();
}

std::unique_ptr<CXbapiCommand> CXbapiCntrl::CreateCommand() {
    // Running out of memory gives an empty pointer instead of an exception; Initialize turns that
    // into kEngineMemory.
    return std::unique_ptr<CXbapiCommand>(new (std::nothrow) CXbapiCommand);
}

std::unique_ptr<CStatusReply> CXbapiCntrl::CreateStatusReply() {
    return std::unique_ptr<CStatusReply>(new (std::nothrow) CStatusReply);
}

int32_t CXbapiCntrl::Initialize(const char* driverName, const char* printerName, uint16_t offline,
                                uint16_t jobFraming) {
    offline_ = offline;
    jobFraming_ = jobFraming;
    // A second Initialize keeps the command object it already has and only sets it up again with
    // the new values.
    if (!command_) command_ = CreateCommand();
    if (!command_) return kEngineMemory;
    return command_->Initialize(driverName, printerName, offline, jobFraming);
}

void CXbapiCntrl::Terminate() {
    // The worker uses the library: it is stopped before the library goes.
    StopWorker();
    if (command_) command_->ReleaseLibrary();
}

// Compares the model the printer reports with the driver's name, ignoring case. Offline there is
// no printer to ask, so the check passes. A failed read returns its own code and is thus told
// apart from kEngineOtherModel.
int32_t CXbapiCntrl::CheckPrinterModel(const char* driverName, const char* printerName) {
    if (!command_) return kEngineFailure;
    if (IsOffline()) return kEngineOk;
    std::array<char, kDeviceIdRoom> model{};
    const int32_t read = GetDeviceIDRetry(printerName, model.data(), kDeviceIdRoom);
    if (read != kEngineOk) return read;
    // Forces an end to the text, so the string functions below stop inside the array even if the
    // read filled it completely.
    model.back() = '\0';
    // Room for the longest result: 5 letters of maker name, a space, 511 characters of model and
    // the closing zero make 518, which is 512 + 5 + 1.
    std::array<char, kDeviceIdRoom + kMakerNameLength + 1> compared{};
    // The maker name is put in front only when the printer left it out: "X100" becomes "ORVEX
    // X100", while "Orvex X100" is compared as it stands.
    if (strncasecmp(model.data(), kMakerName, kMakerNameLength) != 0)
        std::snprintf(compared.data(), compared.size(), "%s %s", kMakerName, model.data());
    else
        std::snprintf(compared.data(), compared.size(), "%s", model.data());
    if (driverName == nullptr) return kEngineOtherModel;
    return strcasecmp(compared.data(), driverName) == 0 ? kEngineOk : kEngineOtherModel;
}

int32_t CXbapiCntrl::OpenChannel(const char* printerName, const char* documentName, uint16_t packetWord) {
    if (!command_) return kEngineFailure;
    KeepName(printerName_, printerName);
    KeepName(documentName_, documentName);
    packetWord_ = packetWord;
    return command_->OpenChannel(printerName, documentName, packetWord);
}

void CXbapiCntrl::CloseChannel() {
    if (command_) command_->CloseChannel();
}

// Shared body of GetSnState and GetExState, which differ only in the member function passed as
// query. Success means that the query was answered and that the printer was then seen ready, so a
// call can last through all the pauses of WaitWhileBusy.
int32_t CXbapiCntrl::QueryState(int32_t* state, int32_t (CXbapiCommand::*query)(int32_t*)) {
    if (!command_) return kEngineFailure;
    // Offline takes the private form without reading a status. Otherwise the form seen by the
    // latest read decides, and a first read is made if there has been none.
    const StatusForm form = IsOffline() ? StatusForm::kPrivate : LastStatusForm();
    if (form == StatusForm::kStandard || form == StatusForm::kUnread) {
        // A printer that did not answer the private status form will hardly answer a private query:
        // it is asked once, briefly, so that the host soon learns that the state cannot be read.
        command_->SetQueryTimeLimit(kPrivateQueryLimitMs);
        const int32_t queried = (command_.get()->*query)(state);
        // The usual limit is put back before the result is looked at, so a failed query can't
        // leave the short one in force for later queries.
        command_->SetQueryTimeLimit(CXbapiCommand::kQueryTimeLimitMs);
        return queried == kEngineOk ? WaitWhileBusy() : kEngineNoReply;
    }
    // Here the printer is known to use the private form, or the object is offline, so the query
    // gets up to 15 tries and its own error code is passed on.
    const int32_t queried =
        Retry(kStateQueryTries, kRetryPauseMs, true, [&] { return (command_.get()->*query)(state); });
    if (queried != kEngineOk) return queried;
    return WaitWhileBusy();
}

CXbapiCntrl::StatusForm CXbapiCntrl::LastStatusForm() {
    // Reads at most once per call. If ReadReply fails before it can ask the printer, the form
    // stays kNotRead and the next call tries again.
    if (lastStatusForm_ == StatusForm::kNotRead) ReadReply();
    return lastStatusForm_;
}

Bool16 CXbapiCntrl::IsStandardStatus() {
    if (IsOffline()) return kFalse;
    return LastStatusForm() == StatusForm::kStandard ? kTrue : kFalse;
}

int32_t CXbapiCntrl::GetSnState(int32_t* state) {
    return QueryState(state, &CXbapiCommand::QuerySnState);
}

int32_t CXbapiCntrl::GetExState(int32_t* state) {
    return QueryState(state, &CXbapiCommand::QueryExState);
}

int32_t CXbapiCntrl::QueryAc(int16_t* value, uint16_t checkReady) {
    if (!command_) return kEngineFailure;
    // Only the exact value 1 asks for the status check; with any other value the query goes out at
    // once.
    if (checkReady == 1) {
        const auto reply = CreateStatusReply();
        if (!reply) return kEngineMemory;
        const int32_t read = GetStatusRetry(reply.get());
        if (read != kEngineOk) return read;
        if (!reply->IsReady()) return kEngineBusy;
    }
    return Retry(kAcQueryTries, kRetryPauseMs, false, [&] { return command_->QueryAcValue(value); });
}

// Sorts the status more narrowly than PrinterStateOf: 6 and 7 are busy there but fall to
// kBusyOther here, and so end WaitWhileBusy at once.
int32_t CXbapiCntrl::GetBusyState() {
    if (!command_) return kBusyOther;
    const auto reply = ReadReply();
    // A status that cannot be read counts as status 0, the error state.
    const int32_t status = reply ? reply->GetStatusValue() : 0;
    switch (status) {
        case 2:
        case 3:
        case 11:
        case 12:
            return kBusyBusy;
        case 4:
            return kBusyReady;
        default:
            return kBusyOther;
    }
}

int32_t CXbapiCntrl::WaitWhileBusy() {
    // Starting as busy makes the loop run at least once. Each check comes after a pause, so a
    // printer that stays busy costs 15 pauses of 1000 ms, plus the reads, before kEngineNoReply. A
    // status that can't be read counts as kBusyOther and ends the wait early.
    int32_t busy = kBusyBusy;
    for (int check = 0; check < kBusyChecks && busy == kBusyBusy; ++check) {
        platform::EnginePause(kRetryPauseMs);
        busy = GetBusyState();
    }
    return busy == kBusyReady ? kEngineOk : kEngineNoReply;
}

int32_t CXbapiCntrl::GetPrinterState() {
    if (!command_) return 1;
    const auto reply = ReadReply();
    // An unread status is told apart from the error state, so that the program can say so.
    return PrinterStateOf(reply.get(), {});
}

// The one place where status questions get their reply. Each call asks the printer anew, with
// retries, and notes which form the answer had for LastStatusForm. The caller owns the reply; null
// means there is nothing to read from.
std::unique_ptr<CStatusReply> CXbapiCntrl::ReadReply() {
    if (!command_) return nullptr;
    auto reply = CreateStatusReply();
    if (!reply) return nullptr;
    if (GetStatusRetry(reply.get()) != kEngineOk) {
        lastStatusForm_ = StatusForm::kUnread;
        return nullptr;
    }
    // The presence of a standard cause decides the form, whatever its value: a record that says
    // "no cause" still counts as standard.
    lastStatusForm_ = reply->StandardCause() ? StatusForm::kStandard : StatusForm::kPrivate;
    return reply;
}

Bool16 CXbapiCntrl::IsStatusReady() {
    const auto reply = ReadReply();
    return reply ? reply->IsReady() : kFalse;
}

Bool16 CXbapiCntrl::IsStatusSeven() {
    const auto reply = ReadReply();
    return reply ? reply->IsStatusSeven() : kFalse;
}

Bool16 CXbapiCntrl::IsStatusError() {
    const auto reply = ReadReply();
    // An unread status counts as an error here, while IsStatusReady and IsStatusSeven answer
    // kFalse for it.
    return reply ? reply->IsErrorState() : kTrue;
}

int32_t CXbapiCntrl::GetStatusCode() {
    const auto reply = ReadReply();
    // Gives 0 for an unread status, the same number as the error state; GetPrinterState keeps the
    // two apart.
    return reply ? reply->GetStatusValue() : 0;
}

Bool16 CXbapiCntrl::CheckInkForInkTypeChange(uint8_t threshold, char /*inkCode*/) {
    return IsInkLow(threshold);
}

Bool16 CXbapiCntrl::IsInkLow(uint8_t threshold) {
    const auto reply = ReadReply();
    return reply ? reply->IsAnyInkLow(threshold) : kFalse;
}

Bool16 CXbapiCntrl::IsType13Low(uint8_t threshold) {
    const auto reply = ReadReply();
    return reply ? reply->IsType13Low(threshold) : kFalse;
}

Bool16 CXbapiCntrl::IsInkType1Active() {
    const auto reply = ReadReply();
    return reply ? reply->IsInkType1Present() : kFalse;
}

Bool16 CXbapiCntrl::GetSerialNumber(char* out, uint8_t size) {
    if (out == nullptr) return kFalse;
    const auto reply = ReadReply();
    return reply ? reply->GetSerialText(out, size) : kFalse;
}

Bool16 CXbapiCntrl::GetType6Value(int16_t* out) {
    const auto reply = ReadReply();
    return reply ? reply->GetType6Value(out) : kFalse;
}

Bool16 CXbapiCntrl::GetType44Length(double* out) {
    const auto reply = ReadReply();
    return reply ? reply->GetType44Value(out) : kFalse;
}

Bool16 CXbapiCntrl::GetType45Values(int16_t* out) {
    if (out == nullptr) return kFalse;
    const auto reply = ReadReply();
    char first = 0;
    int16_t second = 0;
    // On failure the caller's value is left untouched. With a first byte of 2 it becomes -1; with
    // a first byte of 0 and a second value of 30 it becomes 30.
    if (!reply || !reply->GetType45Bytes(&first, &second)) return kFalse;
    *out = first == kType45Unset ? -1 : second;
    return kTrue;
}

Bool16 CXbapiCntrl::GetCombinedStatus(int16_t* type6, int16_t* inkType1, int16_t* type45) {
    if (type6 == nullptr || inkType1 == nullptr || type45 == nullptr) return kFalse;
    // All three values come from one reply, so they describe the same moment; three separate
    // questions would each read the status again.
    const auto reply = ReadReply();
    if (!reply || !reply->GetType6Value(type6)) return kFalse;
    char first = 0;
    int16_t second = 0;
    if (!reply->GetType45Bytes(&first, &second)) return kFalse;
    *type45 = first == kType45Unset ? -1 : second;
    *inkType1 = reply->IsInkType1Present();
    return kTrue;
}

Bool16 CXbapiCntrl::GetType40Data(char* out, uint8_t size) {
    if (out == nullptr) return kFalse;
    const auto reply = ReadReply();
    return reply ? reply->GetType40Data(out, size) : kFalse;
}

Bool16 CXbapiCntrl::IsType40Bit3Set() {
    std::array<char, kType40ReadSize> record{};
    if (!GetType40Data(record.data(), kType40ReadSize)) return kFalse;
    // Only the first byte of the record counts: 0x0C has the bit set and gives kTrue, 0x07 does
    // not.
    return (static_cast<uint8_t>(record[0]) & kType40Bit3) != 0 ? kTrue : kFalse;
}

Bool16 CXbapiCntrl::GetType32Data(char* out, uint8_t size, uint16_t withHeader) {
    if (out == nullptr) return kFalse;
    const auto reply = ReadReply();
    return reply ? reply->GetType32Data(out, size, withHeader) : kFalse;
}

int32_t CXbapiCntrl::SendAlCommand(uint16_t, uint16_t, int32_t*) {
    return kEngineOk;
}

Bool16 CXbapiCntrl::SnmpGet(const char* printerName, uint8_t* out, uint32_t outSize, const uint8_t* oid,
                            uint32_t oidLength, uint8_t pduType, uint32_t timeLimitMs) {
    if (!command_ || printerName == nullptr || out == nullptr || outSize == 0 || oid == nullptr ||
        oidLength == 0)
        return kFalse;
    // The request returns a number that must be above zero; zero counts as failure just as a
    // negative one does.
    return command_->SnmpRequest(printerName, out, outSize, oid, oidLength, pduType, timeLimitMs) > 0
               ? kTrue
               : kFalse;
}

int32_t CXbapiCntrl::GetDeviceID(const char* printerName, char* out, uint32_t outSize) {
    return command_ ? command_->GetDeviceID(printerName, out, outSize) : kEngineFailure;
}

int32_t CXbapiCntrl::GetDeviceIDRetry(const char* printerName, char* out, uint32_t outSize) {
    if (!command_) return kEngineFailure;
    return Retry(kReadTries, kRetryPauseMs, false, [&] { return GetDeviceID(printerName, out, outSize); });
}

int32_t CXbapiCntrl::GetStatus(CStatusReply* reply) {
    return command_ ? command_->GetStatus(reply) : kEngineFailure;
}

int32_t CXbapiCntrl::GetStatusSized(CStatusReply* reply) {
    return command_ ? command_->GetStatusSized(reply) : kEngineFailure;
}

int32_t CXbapiCntrl::GetStatusRetry(CStatusReply* reply) {
    if (!command_) return kEngineFailure;
    return Retry(kReadTries, kRetryPauseMs, false, [&] { return GetStatus(reply); });
}

}  // namespace engine_cntrl
