#pragma once
// First generation's engine-control object. Its nozzle check is automatic: the worker prints a fixed
// series of maintenance documents through the spooler, the printer's ink-mark sensor reads the printed
// nozzle pattern and reports its verdict in status record 26, and missing nozzles are cleaned and
// checked again, at most three cycles.
//
// States of the check besides those of the base: 9 the sensor check failed, 11 nozzles still missing
// after the allowed cleanings. The result word of the shared record counts the cycles. A paper problem
// (error code 6) clears the retry flag; the worker waits after the paper was set until the host either
// retries (RetryNozzleCheck) or cancels.
//
// Whoever deletes the object calls StopWorker() first.

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>

#include "engine_core/xbapi_cntrl.h"

class CXbapiCommandGQ01;
class CStatusReplyGQ01;

namespace engine_cntrl {

enum AutoCheckState : int32_t {
    kStateSensorAnswered = 8,  // monitor answer: the sensor check passed
    kStateSensorFailed = 9,
    kStatePatternPassed = 10,  // monitor answer: the pattern printed without missing nozzles
    kStateNozzlesMissing = 11,
    kStateWarning = 21,  // the printer lists a warning while the check runs
};

class CXbapiCntrlGQ01 : public CXbapiCntrl {
public:
    // The folder beside the plug-in that holds the nozzle-pattern files, and the plug-in's own name.
    static constexpr const char* kPatternSubfolder = "PrinterLink01";
    // Automatic cleanings and pattern cycles the check allows: the result word stops at this.
    static constexpr int32_t kCycles = 3;

    int32_t StartNozzleCheck(uint16_t checkReady, int32_t unused, int32_t* output) override;
    int32_t WaitNozzleCheck() override;
    int32_t CancelNozzleCheck(int16_t* accepted) override;
    int32_t GetNozzleCheckResult() override;
    int32_t RetryNozzleCheck() override;
    int32_t GetPrinterState() override;
    Bool16 IsType13Low(uint8_t threshold) override;
    // Pattern 1 (the slot's own call) or 2.
    int32_t SendNozzleCheckJob() override;
    int32_t SendNozzleCheckJob(uint16_t pattern);
    int32_t MonitorNozzleCheck() override;
    int32_t MonitorHeadCleaning() override;
    int32_t PollNozzleCheck() override;
    int32_t PollHeadCleaning() override;

    std::unique_ptr<CXbapiCommand> CreateCommand() override;
    std::unique_ptr<CStatusReply> CreateStatusReply() override;

    // The pattern folder filled by the last start, ending in "/".
    const std::string& PatternFolder() const { return patternFolder_; }

    // Error code 6: retry flag cleared, 18; the error state: 7; a warning: 21; else the running
    // state. Stored as the state.
    int32_t MapStatus(const CStatusReply& reply, int32_t runningState);
    // The error state: 7; else the running state. Stored as the state.
    int32_t MapStatusErrorOnly(const CStatusReply& reply, int32_t runningState);

protected:
    // The folder of the file that holds this code (the plug-in); tests point it elsewhere.
    virtual std::string ModuleFolder() const;
    // One status read through the command object: 0 or its code, 7 without a command object.
    virtual int32_t ReadStatus(CStatusReply& reply);

    // The monitors of the automatic check's documents: 0 (8 for the sensor check) when the printer
    // came back ready from the document, else the code that ends the check.
    int32_t MonitorSetPaper();
    int32_t MonitorSensorCheck();
    int32_t MonitorDocumentEnd();
    int32_t MonitorAutoCleaning();

private:
    struct AutoMonitor;
    int32_t RunAutoMonitor(const AutoMonitor& monitor);
    // A type-26 value, the state it sets and the monitor's answer.
    struct Verdict {
        uint32_t value;
        int32_t state;
        int32_t answer;
    };
    int32_t RunVerdictMonitor(int32_t offlineAnswer, uint32_t offlineRunMs,
                              std::initializer_list<Verdict> verdicts);

    static int32_t AutoNozzleCheckWorker(WorkerBlock& block);
    int32_t RunAutoCheck(WorkerBlock& block);
    int32_t EndAutoCheck(int32_t code);
    // Sends the AutoNozzleCheckFinish document when the paper was set: 0 or the document's code.
    int32_t SendFinish();
    // Waits until the host chose Retry (0) or cancelled (22).
    int32_t WaitForRetry();
    // The command object as this generation's class; null when there is none.
    CXbapiCommandGQ01* CommandGQ01() const;

    uint16_t paperSet_ = 0;
    std::string patternFolder_;
};

}  // namespace engine_cntrl
