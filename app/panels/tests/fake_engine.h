/*
 * Lets a test play the printer behind the CXbapiCntrl interface and see what was asked of it. The
 * test sets the public answers, runs the code that calls the overrides, perhaps on another thread,
 * and then reads the counters and the stored request. One mutex guards the script and the hold,
 * and the condition variable joins a waiting GetPrinterState to Release.
 */
#pragma once
// A printer engine for tests of the wake-up: the state answers come from a
// script, and one answer can be held until the test releases it.

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "common/prn_engine.h"

class FakeEngine : public CXbapiCntrl {
public:
    // Answers of GetPrinterState in turn; the last one repeats.
    std::deque<int32_t> states{0};
    int32_t modelCheck = 0;
    int32_t openResult = 0;
    // When set, the next GetPrinterState waits until Release.
    bool holdNextState = false;

    // Atomic, so that a test can poll them while another thread is inside the engine. A held call
    // is already counted in stateReads.
    std::atomic<int> stateReads{0};
    std::atomic<int> wakeupRequests{0};
    std::vector<uint8_t> requestOid;
    std::string requestPrinter;
    std::atomic<bool> holding{false};

    // Works during a hold too, since the wait gives up the mutex. The list must not be empty,
    // because GetPrinterState takes its front.
    void SetStates(std::deque<int32_t> answers) {
        std::lock_guard lock(mutex_);
        states = std::move(answers);
    }
    // released_ is never set back, so after one Release any later hold passes straight through.
    void Release() {
        std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }

    int32_t CheckPrinterModel(const char*, const char*) override { return modelCheck; }
    int32_t OpenChannel(const char*, const char*, uint16_t) override { return openResult; }
    void CloseChannel() override {}
    int32_t GetPrinterState() override {
        std::unique_lock lock(mutex_);
        ++stateReads;
        // The flag is cleared before the wait, so only this call is held. Release needs the mutex,
        // which is given up only by the wait itself, so its notification cannot fall between
        // setting holding and waiting.
        if (holdNextState) {
            holdNextState = false;
            holding = true;
            changed_.wait(lock, [this] { return released_; });
            holding = false;
        }
        // Read after the hold, so a script set meanwhile decides the held answer. With {2, 1, 0}
        // the calls give 2, 1, 0, 0 and so on.
        const int32_t state = states.front();
        if (states.size() > 1) states.pop_front();
        return state;
    }
    // Answers 1 and leaves the buffer argument untouched. The name and OID are stored without the
    // mutex and after the count rises, so read them once the calling thread is done.
    Bool16 SnmpGet(const char* printerName, uint8_t*, uint32_t, const uint8_t* oid, uint32_t oidLength,
                   uint8_t, uint32_t) override {
        ++wakeupRequests;
        requestPrinter = printerName;
        requestOid.assign(oid, oid + oidLength);
        return 1;
    }

    // The remaining overrides write nothing through their pointer arguments, so a caller's output
    // variables keep their earlier values.
    int32_t Initialize(const char*, const char*, uint16_t, uint16_t) override { return 0; }
    void Terminate() override {}
    int32_t GetSnState(int32_t*) override { return 0; }
    int32_t GetExState(int32_t*) override { return 0; }
    int32_t StartNozzleCheck(uint16_t, int32_t, int32_t*) override { return 0; }
    int32_t WaitNozzleCheck() override { return 0; }
    int32_t CancelNozzleCheck(int16_t*) override { return 0; }
    int32_t GetNozzleCheckResult() override { return 0; }
    int32_t RetryNozzleCheck() override { return 0; }
    int32_t StartHeadCleaning(uint16_t, uint8_t, int32_t, int32_t*) override { return 0; }
    int32_t WaitHeadCleaning() override { return 0; }
    int32_t CancelHeadCleaning() override { return 0; }
    int32_t GetHeadCleaningResult() override { return 0; }
    int32_t StartInkTypeChange(uint16_t, char) override { return 0; }
    Bool16 IsStatusReady() override { return 0; }
    Bool16 IsStatusSeven() override { return 0; }
    Bool16 IsStatusError() override { return 0; }
    Bool16 CheckInkForInkTypeChange(uint8_t, char) override { return 0; }
    Bool16 IsInkLow(uint8_t) override { return 0; }
    Bool16 IsType13Low(uint8_t) override { return 0; }
    Bool16 IsInkType1Active() override { return 0; }
    Bool16 GetSerialNumber(char*, uint8_t) override { return 0; }
    Bool16 GetType6Value(int16_t*) override { return 0; }
    Bool16 GetType44Length(double*) override { return 0; }
    Bool16 GetType45Values(int16_t*) override { return 0; }
    int32_t QueryAc(int16_t*, uint16_t) override { return 0; }
    Bool16 GetCombinedStatus(int16_t*, int16_t*, int16_t*) override { return 0; }
    Bool16 GetType40Data(char*, uint8_t) override { return 0; }
    Bool16 IsType40Bit3Set() override { return 0; }
    int32_t SendNozzleCheckJob() override { return 0; }
    int32_t SendHeadCleaningJob(uint8_t) override { return 0; }
    int32_t MonitorNozzleCheck() override { return 0; }
    int32_t MonitorHeadCleaning() override { return 0; }
    Bool16 GetType32Data(char*, uint8_t, uint16_t) override { return 0; }
    int32_t SendAlCommand(uint16_t, uint16_t, int32_t*) override { return 0; }
    int32_t GetDeviceID(const char*, char*, uint32_t) override { return 0; }
    int32_t GetDeviceIDRetry(const char*, char*, uint32_t) override { return 0; }
    int32_t GetStatus(CStatusReply*) override { return 0; }
    int32_t GetStatusSized(CStatusReply*) override { return 0; }
    int32_t GetStatusRetry(CStatusReply*) override { return 0; }
    int32_t GetStatusCode() override { return 0; }
    int32_t PollNozzleCheck() override { return 0; }
    int32_t PollHeadCleaning() override { return 0; }
    int32_t MapStatusToProgress(CStatusReply*, int32_t) override { return 0; }
    int32_t WaitSpoolerJob(int32_t, uint16_t, uint32_t) override { return 0; }
    int32_t GetBusyState() override { return 0; }
    int32_t WaitWhileBusy() override { return 0; }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool released_ = false;
};
