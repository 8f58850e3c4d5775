#pragma once
// The engine-control object: the program's CXbapiCntrl over one command object. It checks the printer
// model, opens the channel, answers status and ink questions, reads the serial number and data records,
// and runs nozzle check, head cleaning and ink-type change on one worker thread per object.
//
// Printer generations derive from it and replace single operations; the command class and the status
// reply class they use come from the two creation points below. Every pause is platform::EnginePause
// and every time limit is measured on the process clock.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "common/prn_engine.h"
#include "engine_core/status_reply.h"
#include "engine_core/xbapi_command.h"

namespace engine_cntrl {

// States of a maintenance operation, shared by the worker and the host.
enum MaintenanceState : int32_t {
    kStateTimeLimit = 5,
    kStateFailure = 7,
    kStateNozzleCheckFinished = 15,
    kStateNozzleCheckRunning = 16,
    kStateCleaningRunning = 17,
    kStatePaperError = 18,  // error code 6 while the operation runs; it goes on
    kStateCancelled = 22,
    kStateCleaningFinished = 23,
    kStateOtherError = 24,  // error codes 9, 21, 23, 24, 26, 32 while it runs; it goes on
};

// The record the worker and the host share. Every access takes the system-wide semaphore
// "ANC Syncronized Semaphore" (and the object's own mutex, so that the fields stay guarded even when
// the semaphore cannot be had).
class CSyncState {
public:
    int32_t GetState() const;
    void SetState(int32_t state);
    int32_t GetResult() const;
    void SetResult(int32_t result);
    // Adds to the result word and returns the new value, in one access.
    int32_t AddResult(int32_t amount);
    bool IsContinue() const;
    void SetContinue(bool go);
    int32_t GetRetry() const;
    void SetRetry(int32_t retry);

private:
    template <typename Access>
    auto Locked(Access access) const;

    mutable std::mutex mutex_;
    uint16_t continue_ = 0;
    int32_t state_ = 0;
    int32_t result_ = 0;
    int32_t retry_ = 0;
};

class CXbapiCntrl;

// What the worker is handed.
struct WorkerBlock {
    CXbapiCntrl* owner = nullptr;
    uint8_t automaticCheck = 0;
    uint8_t retry = 0;
    uint8_t operationKind = 0;  // 1 nozzle check; 0 head cleaning or ink-type change
    uint8_t operationValue = 0;  // cleaning kind or ink character; 0 for the nozzle check
    CSyncState state;
};

class CXbapiCntrl : public ::CXbapiCntrl {
public:
    CXbapiCntrl();
    // Stops a running worker (continue flag cleared) and waits for it before anything is freed.
    ~CXbapiCntrl() override;
    CXbapiCntrl(const CXbapiCntrl&) = delete;
    CXbapiCntrl& operator=(const CXbapiCntrl&) = delete;

    int32_t Initialize(const char* driverName, const char* printerName, uint16_t offline,
                       uint16_t jobFraming) override;
    // Stops a running worker, then releases the communication library.
    void Terminate() override;
    int32_t CheckPrinterModel(const char* driverName, const char* printerName) override;
    int32_t OpenChannel(const char* printerName, const char* documentName, uint16_t packetWord) override;
    void CloseChannel() override;
    int32_t GetSnState(int32_t* state) override;
    int32_t GetExState(int32_t* state) override;

    int32_t StartNozzleCheck(uint16_t checkReady, int32_t unused, int32_t* output) override;
    int32_t WaitNozzleCheck() override;
    int32_t CancelNozzleCheck(int16_t* accepted) override;
    int32_t GetNozzleCheckResult() override;
    int32_t RetryNozzleCheck() override;
    int32_t StartHeadCleaning(uint16_t checkReady, uint8_t cleaningKind, int32_t unused,
                              int32_t* output) override;
    int32_t WaitHeadCleaning() override;
    int32_t CancelHeadCleaning() override;
    int32_t GetHeadCleaningResult() override;
    int32_t StartInkTypeChange(uint16_t checkReady, char inkCode) override;

    int32_t GetPrinterState() override;
    Bool16 IsStandardStatus() override;
    Bool16 IsStatusReady() override;
    Bool16 IsStatusSeven() override;
    Bool16 IsStatusError() override;
    Bool16 CheckInkForInkTypeChange(uint8_t threshold, char inkCode) override;
    Bool16 IsInkLow(uint8_t threshold) override;
    Bool16 IsType13Low(uint8_t threshold) override;
    Bool16 IsInkType1Active() override;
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
    int32_t MapStatusToProgress(CStatusReply* reply, int32_t runningState) override;
    int32_t WaitSpoolerJob(int32_t jobId, uint16_t waitFlag, uint32_t timeLimitMs) override;
    int32_t GetBusyState() override;
    int32_t WaitWhileBusy() override;

    // Clears the continue flag and waits until a running worker has ended; its exit code stays to be
    // collected by the next poll. Whoever deletes a generation object calls it first, so that the
    // worker never runs on a half-destroyed object.
    void StopWorker();

    // Creation points of the generation classes: the command object made by Initialize and the status
    // reply of every status and ink question.
    virtual std::unique_ptr<CXbapiCommand> CreateCommand();
    virtual std::unique_ptr<CStatusReply> CreateStatusReply();

protected:
    using WorkerRoutine = int32_t (*)(WorkerBlock& block);

    // The worker routines of this class.
    static int32_t NozzleCheckThread(WorkerBlock& block);
    static int32_t HeadCleaningThread(WorkerBlock& block);
    // Ends a worker: a code equal to the running state becomes 7; the code is stored as the state.
    static int32_t EndWorker(WorkerBlock& block, int32_t code, int32_t runningState);

    // The start steps shared by every maintenance operation: 0 started, 7, 4, 1 or a status-read code.
    int32_t StartOperation(uint16_t checkReady, uint8_t operationKind, uint8_t operationValue,
                           int32_t runningState, WorkerRoutine routine, uint8_t automaticCheck = 0);
    // Waits up to 1000 ms for the worker: runningState while it runs, else its exit code (7 when none).
    int32_t WaitWorker(int32_t runningState);
    // The host's poll: 1 running, 0 ended; sets `result` from the state through `mapState`.
    int32_t PollOperation(int32_t& result, int32_t (*mapState)(int32_t), int32_t runningState);

    // How a monitor judges the printer. The nozzle check counts the printer busy while it is not
    // ready; the other operations ask `isBusy`.
    struct MonitorRules {
        int32_t runningState = kStateNozzleCheckRunning;
        int32_t finishedState = kStateNozzleCheckFinished;
        bool nozzleCheck = true;
        bool (*isBusy)(const CStatusReply& reply) = nullptr;
        // One status read; null reads with GetStatusSized into a reply of CreateStatusReply.
        int32_t (*read)(CXbapiCntrl& owner, std::unique_ptr<CStatusReply>& reply) = nullptr;
    };
    int32_t RunMonitor(const MonitorRules& rules);

    // The status through GetStatusRetry into a fresh reply: null when it cannot be read. Remembers
    // which form the printer answered in.
    std::unique_ptr<CStatusReply> ReadReply();
    // An SN or EX query goes unanswered this long before it counts as not answered, when the printer
    // does not answer the private status form (its state came from the standard objects or could not
    // be read): the query is then asked once, not the usual number of times.
    static constexpr uint32_t kPrivateQueryLimitMs = 1000;

    CXbapiCommand* Command() const { return command_.get(); }
    bool IsOffline() const { return offline_ != 0; }
    bool JobFraming() const { return jobFraming_ != 0; }
    const char* PrinterName() const { return printerName_; }
    const char* DocumentName() const { return documentName_; }
    uint16_t PacketWord() const { return packetWord_; }
    // True while StopWorker waits: the object is going away, so a monitor that would otherwise wait for
    // the printer to come back before it honours a cancel ends at once.
    bool IsStopping() const { return stopping_; }
    WorkerBlock& Worker() { return worker_; }
    CSyncState& Sync() { return worker_.state; }
    int32_t& SpoolerJob() { return spoolerJob_; }
    // Whether the last WaitSpoolerJob read the printer busy while the job was queued: a printer whose
    // status has no busy state (a USB printer's port status) is busy only then, taking the job.
    bool SpoolerWaitSawBusy() const { return spoolerWaitSawBusy_; }
    int32_t& NozzleCheckResult() { return nozzleCheckResult_; }
    int32_t& CleaningResult() { return cleaningResult_; }

private:
    // The worker thread and how it ended.
    struct WorkerThread {
        std::thread thread;
        std::mutex mutex;
        std::condition_variable ended;
        bool done = false;
        int32_t exitCode = kStateFailure;
    };

    int32_t QueryState(int32_t* state, int32_t (CXbapiCommand::*query)(int32_t*));

    // The form of the last status read.
    enum class StatusForm { kNotRead, kPrivate, kStandard, kUnread };
    StatusForm LastStatusForm();
    StatusForm lastStatusForm_ = StatusForm::kNotRead;

    std::unique_ptr<CXbapiCommand> command_;
    char printerName_[CXbapiCommand::kNameRoom] = {};
    char documentName_[CXbapiCommand::kNameRoom] = {};
    uint16_t packetWord_ = 0;
    uint16_t offline_ = 0;
    int32_t nozzleCheckResult_ = 0;
    int32_t cleaningResult_ = 0;
    WorkerBlock worker_;
    std::unique_ptr<WorkerThread> thread_;
    // The exit code of the last worker a poll or wait collected.
    int32_t collectedExitCode_ = kStateFailure;
    std::atomic<bool> stopping_{false};
    int32_t spoolerJob_ = 0;
    // The last spooler wait read the printer busy (not ready, no error) while the job was queued.
    bool spoolerWaitSawBusy_ = false;
    uint16_t jobFraming_ = 0;
};

}  // namespace engine_cntrl
