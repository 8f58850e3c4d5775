#pragma once
// Second-generation engine control: its own command class, the black-ink-type change, ink questions
// that leave out the black ink not in use, and a printer that reports 13 and 15 while it works.

#include <cstdint>
#include <memory>

#include "engine_core/xbapi_cntrl.h"

class CXbapiCntrlGQ02 : public engine_cntrl::CXbapiCntrl {
public:
    // A running worker may be inside this class's operations: it is stopped before they go.
    ~CXbapiCntrlGQ02() override { StopWorker(); }

    // Creates a CXbapiCommandGQ02.
    std::unique_ptr<CXbapiCommand> CreateCommand() override;
    // A CStatusReplyGQ02, so that every ink-type question reads record 39.
    std::unique_ptr<CStatusReply> CreateStatusReply() override;

    // Starts the worker that sends the ink-type job and watches the change; polled through
    // GetHeadCleaningResult.
    int32_t StartInkTypeChange(uint16_t checkReady, char inkCode) override;
    // Status values 13 and 15 count as busy (2).
    int32_t GetPrinterState() override;
    Bool16 CheckInkForInkTypeChange(uint8_t threshold, char inkCode) override;
    // The ink check with ink character 0: the black ink not in use never counts.
    Bool16 IsInkLow(uint8_t threshold) override;
    Bool16 IsInkType1Active() override;
    // The printer is busy cleaning on status 3 as well as 7.
    int32_t MonitorHeadCleaning() override;

    // One sized status read into the reply: 0, 1 memory, 3 no answer, 7 no command object or channel.
    int32_t ReadStatus(CStatusReply& reply);
    // Up to three reads, a 1000-ms pause after each failed one; the last code.
    int32_t ReadStatusRetry(CStatusReply& reply);
    // ESC @, REMOTE1, IK with the ink character, exit, as a raw spooler job: 0, 7 or the sending's code.
    int32_t SendInkTypeJob(char inkCode);
    // The cleaning monitor with running state 17 and finish 23, where status 13 is the busy printer.
    int32_t MonitorInkTypeChange();

protected:
    static int32_t InkTypeChangeThread(engine_cntrl::WorkerBlock& block);

    // The ink-type question asked of the given reply (a CStatusReplyGQ02 or a later generation's).
    Bool16 CheckInkWith(std::unique_ptr<CStatusReplyGQ02> reply, uint8_t threshold, char inkCode);
    // The rules of a monitor that runs in the cleaning's states and ends busy with `isBusy`.
    static MonitorRules CleaningRules(bool (*isBusy)(const CStatusReply& reply));
    // The nozzle-check job without CR LF CR LF, version query and form feed.
    int32_t SendShortNozzleCheckJob();
};
