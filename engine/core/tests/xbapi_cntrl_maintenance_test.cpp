// Nozzle check and head cleaning: the start, the worker, the monitors against scripted printer
// states, the spooler wait and the host's polls. Every pause runs on a test clock, so the 900-s
// limits pass without sleeping.

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "xbapi_cntrl_fixture.h"

namespace {

using Bytes = FakeXbapi::Bytes;

class EngineMaintenance : public EngineControlTest {
protected:
    // Polls like the host until the operation has ended.
    static int32_t NozzleCheckResult(TestCntrl& control) {
        int32_t result = 0;
        while ((result = control.GetNozzleCheckResult()) == 0) {
        }
        return result;
    }
    static int32_t CleaningResult(TestCntrl& control) {
        int32_t result = 0;
        while ((result = control.GetHeadCleaningResult()) == 0) {
        }
        return result;
    }

    platform::TestClock clock_;
    platform::ScopedClock scoped_{clock_};
};

TEST_F(EngineMaintenance, WorkerCodesBecomeTheHostsResults) {
    const struct {
        int32_t monitorCode;
        int32_t nozzleCheck;
        int32_t cleaning;
    } cases[] = {
        {15, 1, 2}, {23, 2, 1}, {22, 4, 3}, {5, 5, 4}, {3, 2, 2}, {7, 2, 2},
        {16, 2, 0},  // the running state of the nozzle check ends as a failure
        {17, 0, 2},  // the running state of the cleaning likewise
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.monitorCode);
        TestCntrl control(fake_);
        ASSERT_EQ(control.Open(), 0);
        control.monitorCode = [&] { return c.monitorCode; };
        if (c.nozzleCheck != 0) {
            ASSERT_EQ(control.StartNozzleCheck(0, 1, nullptr), 0);
            EXPECT_EQ(NozzleCheckResult(control), c.nozzleCheck);
            EXPECT_EQ(control.GetNozzleCheckResult(), c.nozzleCheck);  // a late poll keeps it
        }
        if (c.cleaning != 0) {
            ASSERT_EQ(control.StartHeadCleaning(0, 0, 1, nullptr), 0);
            EXPECT_EQ(CleaningResult(control), c.cleaning);
        }
    }
}

TEST_F(EngineMaintenance, OfflineRunsFinishAfterFiveSecondsUnlessCancelled) {
    TestCntrl control(fake_);
    ASSERT_EQ(control.Open(1), 0);
    uint32_t start = clock_.TickCount();
    ASSERT_EQ(control.StartNozzleCheck(0, 1, nullptr), 0);
    EXPECT_EQ(NozzleCheckResult(control), 1);
    EXPECT_GE(clock_.TickCount() - start, 5000u);
    start = clock_.TickCount();
    ASSERT_EQ(control.StartHeadCleaning(0, 0, 1, nullptr), 0);
    EXPECT_EQ(CleaningResult(control), 1);
    EXPECT_GE(clock_.TickCount() - start, 5000u);

    // Cancelled while the worker is held before its job.
    std::promise<void> gate;
    std::shared_future<void> open = gate.get_future().share();
    control.beforeJob = [open] { open.wait(); };
    ASSERT_EQ(control.StartNozzleCheck(0, 1, nullptr), 0);
    EXPECT_EQ(control.StartNozzleCheck(0, 1, nullptr), 7);  // a worker runs
    EXPECT_EQ(control.GetNozzleCheckResult(), 0);
    int16_t accepted = -1;
    EXPECT_EQ(control.CancelNozzleCheck(&accepted), 0);
    EXPECT_EQ(accepted, 0);
    gate.set_value();
    EXPECT_EQ(NozzleCheckResult(control), 4);
    EXPECT_EQ(fake_.sent.size(), 0u);
}

TEST_F(EngineMaintenance, ASecondStartBeforeThePollCollectedTheWorkerIsRefused) {
    TestCntrl control(fake_);
    ASSERT_EQ(control.Open(), 0);
    std::atomic<bool> ended{false};
    control.monitorCode = [&] {
        ended = true;
        return 15;
    };
    ASSERT_EQ(control.StartNozzleCheck(0, 1, nullptr), 0);
    while (!ended) {
    }
    EXPECT_EQ(control.StartHeadCleaning(0, 0, 1, nullptr), 7);
    EXPECT_EQ(NozzleCheckResult(control), 1);
    EXPECT_EQ(control.StartHeadCleaning(0, 0, 1, nullptr), 0);
    EXPECT_EQ(CleaningResult(control), 2);  // 15 is not the cleaning's end

    // With the ready check: a busy printer is refused, an unreadable one gives the read's code.
    fake_.status = StatusAnswer(2);
    EXPECT_EQ(control.StartNozzleCheck(1, 1, nullptr), 4);
    fake_.status = {};
    EXPECT_EQ(control.StartNozzleCheck(1, 1, nullptr), 3);
}

// The monitors on the host's thread, against a script of printer states.
TEST_F(EngineMaintenance, MonitorsFollowThePrinterThroughTheOperation) {
    const Bytes ready = StatusAnswer(4), busy = StatusAnswer(2), cleaning = StatusAnswer(7);
    const struct {
        const char* name;
        bool nozzleCheck;
        std::vector<Bytes> script;  // the last reply stays
        int32_t code;
        uint32_t atLeastMs;
    } cases[] = {
        {"busy then three ready", true, {ready, busy, ready, ready, ready}, 15, 0},
        {"two ready after busy, then paper out", true, {busy, ready, ready, ErrorAnswer(6)}, 15, 0},
        {"paper out goes on", true, {ErrorAnswer(6), busy, ready, ErrorAnswer(21), ready, ready, ready}, 15, 0},
        {"never leaves ready", true, {ready}, 5, 900000},
        {"another error", true, {busy, ErrorAnswer(5)}, 7, 0},
        {"three failed reads", true, {busy, {}, {}, {}}, 3, 0},
        {"cleaning", false, {ready, cleaning, ready, busy, ready, ready, ready}, 23, 0},
        {"cleaning without status 7", false, {ready, busy}, 5, 900000},
        {"errors do not end a cleaning", false, {cleaning, ErrorAnswer(6), ready, ready, ready}, 23, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeXbapi fake;
        TestCntrl control(fake);
        ASSERT_EQ(control.Open(), 0);
        ASSERT_EQ(c.nozzleCheck ? control.SendNozzleCheckJob() : control.SendHeadCleaningJob(0), 0);
        fake.statusScript.assign(c.script.begin(), c.script.end());
        control.SetContinue(true);
        const uint32_t start = clock_.TickCount();
        EXPECT_EQ(c.nozzleCheck ? control.MonitorNozzleCheck() : control.MonitorHeadCleaning(), c.code);
        EXPECT_EQ(control.State(), c.code);
        EXPECT_GE(clock_.TickCount() - start, c.atLeastMs);
        EXPECT_LT(clock_.TickCount() - start, 910000u);
    }
}

TEST_F(EngineMaintenance, PaperOutKeepsTheNozzleCheckRunning) {
    TestCntrl control(fake_);
    ASSERT_EQ(control.Open(), 0);
    ASSERT_EQ(control.SendNozzleCheckJob(), 0);
    fake_.statusScript = {ErrorAnswer(6)};
    CStatusReply reply;
    ASSERT_EQ(control.GetStatusSized(&reply), 0);
    EXPECT_EQ(control.MapStatusToProgress(&reply, 16), 18);
    EXPECT_EQ(control.State(), 18);
    EXPECT_EQ(control.GetNozzleCheckResult(), 0);  // still running for the host

    // A cancel ends the monitor at its next look.
    control.SetContinue(false);
    fake_.statusScript = {StatusAnswer(2)};
    EXPECT_EQ(control.MonitorNozzleCheck(), 22);
}

TEST_F(EngineMaintenance, SpoolerWaitEndsAtOnceWhenTheJobHasLeft) {
    TestCntrl control(fake_);
    ASSERT_EQ(control.Open(), 0);
    ASSERT_EQ(control.SendHeadCleaningJob(2), 0);
    control.SetContinue(true);
    const uint32_t start = clock_.TickCount();
    EXPECT_EQ(control.WaitSpoolerJob(control.SpoolerJobId(), 1, 900000), 0);
    EXPECT_EQ(clock_.TickCount(), start);
    EXPECT_EQ(control.WaitSpoolerJob(0, 1, 900000), 7);

    // A job still in the queue (its document not ended) is watched until the time limit.
    platform::spooler::Printer printer;
    ASSERT_EQ(platform::spooler::OpenPrinter(kTestPrinter, printer), 0);
    int32_t job = 0;
    ASSERT_EQ(platform::spooler::StartDocRaw(printer, "Maintenance", job), 0);
    fake_.status = StatusAnswer(4);
    EXPECT_EQ(control.WaitSpoolerJob(job, 1, 10000), 5);
    EXPECT_EQ(control.State(), 5);
    control.SetContinue(false);
    EXPECT_EQ(control.WaitSpoolerJob(job, 1, 10000), 22);
    fake_.status = ErrorAnswer(6);
    EXPECT_EQ(control.WaitSpoolerJob(job, 0, 10000), 7);  // without the wait flag an error ends it
}

// A printer whose status never shows it busy after the job (a USB printer's port status has no busy
// state) was busy while the spooler passed the job on: the check ends once it has been back ready three
// times, not at its time limit. A printer ready throughout still runs to the time limit.
TEST_F(EngineMaintenance, ABusyPrinterDuringTheSpoolerWaitCountsForTheNozzleCheck) {
    for (const bool busyWhileQueued : {true, false}) {
        SCOPED_TRACE(busyWhileQueued ? "busy while queued" : "ready throughout");
        FakeXbapi fake;
        TestCntrl control(fake);
        ASSERT_EQ(control.Open(), 0);
        platform::spooler::Printer printer;
        ASSERT_EQ(platform::spooler::OpenPrinter(kTestPrinter, printer), 0);
        int32_t job = 0;
        ASSERT_EQ(platform::spooler::StartDocRaw(printer, "Maintenance", job), 0);
        control.SetSpoolerJob(job);
        fake.statusScript = {StatusAnswer(busyWhileQueued ? 2 : 4), StatusAnswer(4)};
        int reads = 0;
        control.afterStatusRead = [&] {
            if (++reads == 1) platform::spooler::EndDoc(printer);
        };
        control.SetContinue(true);
        const uint32_t start = clock_.TickCount();
        EXPECT_EQ(control.MonitorNozzleCheck(), busyWhileQueued ? 15 : 5);
        if (busyWhileQueued) {
            EXPECT_EQ(reads, 4) << "one read while queued, three ready ones after";
        }
        EXPECT_LT(clock_.TickCount() - start, busyWhileQueued ? 10000u : 910000u);
    }
}

// Destroying the object, or terminating it, while a worker runs stops the worker first.
TEST(EngineMaintenanceLifetime, DestructionAndTerminateWaitForTheWorker) {
    FakeXbapi fake;
    for (bool destroy : {true, false}) {
        SCOPED_TRACE(destroy ? "destroy" : "terminate");
        std::atomic<int32_t> monitorEnded{-1};
        std::promise<void> started;
        auto control = std::make_unique<TestCntrl>(fake);
        ASSERT_EQ(control->Open(1), 0);  // offline: the run takes 5 s of the real clock
        TestCntrl* raw = control.get();
        control->monitorCode = [raw, &monitorEnded, &started] {
            started.set_value();
            monitorEnded = raw->engine_cntrl::CXbapiCntrl::MonitorNozzleCheck();
            return monitorEnded.load();
        };
        ASSERT_EQ(control->StartNozzleCheck(0, 1, nullptr), 0);
        started.get_future().wait();
        if (destroy) {
            control.reset();
        } else {
            control->Terminate();
            EXPECT_EQ(control->GetNozzleCheckResult(), 4);
        }
        EXPECT_EQ(monitorEnded.load(), 22);
    }
}

}  // namespace
