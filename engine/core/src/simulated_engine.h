/*
 * Declares an engine-control object that answers from fixed values and a few fields, with no
 * device behind it. Initialize sets the fields that decide between online and offline answers. The
 * start methods record a maintenance result which the result getters hand back later, so no thread
 * or timer takes part. Some methods refuse until Initialize has run, while the others answer
 * without checking for it.
 */
#pragma once
// The simulated engine-control object of the engine plug-in: an idle, ready printer.

#include "common/prn_engine.h"

namespace simulated_engine {

// A printer that is always there and ready: the model matches, the SN and EX
// checks pass (offline they answer as an offline printer does), maintenance
// finishes at once and the status shows no fault.
class EngineControl final : public CXbapiCntrl {
public:
    int32_t Initialize(const char* driverName, const char* printerName, uint16_t offline,
                       uint16_t jobFraming) override;
    void Terminate() override;
    int32_t CheckPrinterModel(const char* driverName, const char* printerName) override;
    int32_t OpenChannel(const char* printerName, const char* documentName, uint16_t packetWord) override;
    void CloseChannel() override;
    // The state goes out through the pointer, which must not be null; the return value only tells
    // whether it was written.
    int32_t GetSnState(int32_t* state) override;
    int32_t GetExState(int32_t* state) override;
    int32_t StartNozzleCheck(uint16_t checkReady, int32_t unused, int32_t* output) override;
    int32_t WaitNozzleCheck() override;
    int32_t CancelNozzleCheck(int16_t* accepted) override;
    // Gives 0 until a nozzle check has been started and the finished code from then on; cancelling
    // does not set it back.
    int32_t GetNozzleCheckResult() override;
    int32_t RetryNozzleCheck() override;
    int32_t StartHeadCleaning(uint16_t checkReady, uint8_t cleaningKind, int32_t unused,
                              int32_t* output) override;
    int32_t WaitHeadCleaning() override;
    int32_t CancelHeadCleaning() override;
    int32_t GetHeadCleaningResult() override;
    int32_t StartInkTypeChange(uint16_t checkReady, char inkCode) override;
    int32_t GetPrinterState() override;
    Bool16 IsStatusReady() override;
    Bool16 IsStatusSeven() override;
    Bool16 IsStatusError() override;
    Bool16 CheckInkForInkTypeChange(uint8_t threshold, char inkCode) override;
    Bool16 IsInkLow(uint8_t threshold) override;
    Bool16 IsType13Low(uint8_t threshold) override;
    Bool16 IsInkType1Active() override;
    // size counts the terminator too, so a size of 5 gives four characters of the number and the
    // closing zero.
    Bool16 GetSerialNumber(char* out, uint8_t size) override;
    Bool16 GetType6Value(int16_t* out) override;
    Bool16 GetType44Length(double* out) override;
    Bool16 GetType45Values(int16_t* out) override;
    int32_t QueryAc(int16_t* value, uint16_t checkReady) override;
    Bool16 GetCombinedStatus(int16_t* type6, int16_t* inkType1, int16_t* type45) override;
    Bool16 GetType40Data(char* out, uint8_t size) override;
    Bool16 IsType40Bit3Set() override;
    int32_t SendNozzleCheckJob() override;
    int32_t SendHeadCleaningJob(uint8_t cleaningKind) override;
    int32_t MonitorNozzleCheck() override;
    int32_t MonitorHeadCleaning() override;
    // True does not prove that out was filled: in the offline case it is left as it was.
    Bool16 GetType32Data(char* out, uint8_t size, uint16_t withHeader) override;
    int32_t SendAlCommand(uint16_t checkReady, uint16_t rawJob, int32_t* jobId) override;
    Bool16 SnmpGet(const char* printerName, uint8_t* out, uint32_t outSize, const uint8_t* oid,
                   uint32_t oidLength, uint8_t pduType, uint32_t timeLimitMs) override;
    int32_t GetDeviceID(const char* printerName, char* out, uint32_t outSize) override;
    int32_t GetDeviceIDRetry(const char* printerName, char* out, uint32_t outSize) override;
    int32_t GetStatus(CStatusReply* reply) override;
    int32_t GetStatusSized(CStatusReply* reply) override;
    int32_t GetStatusRetry(CStatusReply* reply) override;
    int32_t GetStatusCode() override;
    int32_t PollNozzleCheck() override;
    int32_t PollHeadCleaning() override;
    // The reply is ignored and may be null; a runningState of 16 comes back as 16.
    int32_t MapStatusToProgress(CStatusReply* reply, int32_t runningState) override;
    int32_t WaitSpoolerJob(int32_t jobId, uint16_t waitFlag, uint32_t timeLimitMs) override;
    int32_t GetBusyState() override;
    int32_t WaitWhileBusy() override;

private:
    // While this is false, the methods that check it return kEngineFailure, or kFalse where they
    // return a Bool16.
    bool initialized_ = false;
    // Any nonzero offline argument of Initialize sets this; it changes the SN and EX states and
    // the type 32 data.
    bool offline_ = false;
    uint16_t jobFraming_ = 0;
    // Kept apart from the cleaning result, so starting one kind of maintenance does not make the
    // other look finished.
    int32_t nozzleCheckResult_ = 0;
    int32_t headCleaningResult_ = 0;
};

}  // namespace simulated_engine
