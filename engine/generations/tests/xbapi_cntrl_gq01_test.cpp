// The first generation's automatic nozzle check against scripted printer states: the documents it
// prints, the cleaning cycles, the paper problem with Retry and Cancel, the sensor verdict, and the
// host's polls. The documents go to a machine-root queue whose port is a folder; every pause runs on
// a test clock.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine_generations/xbapi_cntrl_gq01.h"
#include "engine_generations/xbapi_command_gq01.h"
#include "platform/clock.h"
#include "platform/spooler.h"
#include "xbapi_cntrl_fixture.h"

namespace {

namespace fs = std::filesystem;
using Bytes = FakeXbapi::Bytes;
using engine_cntrl::CXbapiCntrlGQ01;

// A script is a run of such replies, handed to the status reads in order. A printed document shows
// as busy and then ready, a cleaning as kCleaning and then ready.
const Bytes kBusy = StatusAnswer(2);
const Bytes kReady = StatusAnswer(4);
const Bytes kCleaning = StatusAnswer(7);
// Ready with the sensor's verdict in record 26.
Bytes Verdict(uint8_t value) {
    // Both records travel in one reply, so the read that finds the printer ready again also
    // carries the verdict. In these scripts 1 lets the sensor check pass and 2 ends the whole
    // check; for a pattern, 5 passes and 6 counts as missing nozzles.
    return StatusRecords({{1, {4}}, {26, {value}}});
}

// The check over the scripted library, with the pattern folder of the build and a hook on every
// status read of its monitors.
class TestGQ01 : public CXbapiCntrlGQ01 {
public:
    // Keeps a reference, so the fake has to be declared before the control and outlive it.
    explicit TestGQ01(FakeXbapi& fake) : fake_(fake) {}
    // The worker calls the overrides below, which use onRead, reads and fake_. Once this
    // destructor is done those members are gone and virtual calls reach the base class, so the
    // worker has to be stopped here and not in the base destructor.
    ~TestGQ01() override { StopWorker(); }

    // Connects the control to the scripted library. SendSensorCheck relies on the concrete type
    // made here for its static_cast.
    std::unique_ptr<CXbapiCommand> CreateCommand() override {
        return std::make_unique<WiredCommand<CXbapiCommandGQ01>>(fake_);
    }
    // The channel is opened only when Initialize returned 0; otherwise its code is passed on
    // unchanged.
    int32_t Open(uint16_t offline = 0) {
        const int32_t initialized = Initialize(kTestDriver, kTestPrinter, offline, 0);
        return initialized != 0 ? initialized : OpenChannel(kTestPrinter, "Maintenance", 0);
    }
    int32_t State() { return Sync().GetState(); }
    int32_t Cycles() { return Sync().GetResult(); }
    void SetContinue(bool go) { Sync().SetContinue(go); }
    using CXbapiCntrlGQ01::MonitorSensorCheck;
    // A document for a monitor to follow.
    int32_t SendSensorCheck() {
        return static_cast<CXbapiCommandGQ01*>(Command())->PrintInkMarkSensorCheck(1, &SpoolerJob());
    }

    // Called before each monitor read with the number of reads before it.
    std::function<void(int)> onRead;
    // Atomic because the worker counts here while the test thread polls the value. onRead has no
    // such protection, so it must be set before the worker starts.
    std::atomic<int> reads{0};

protected:
    // The class adds the pattern folder's own name to this path, hence the parent. The first test
    // checks that PatternFolder() comes out as INSTALLED_PATTERN_FOLDER plus a slash.
    std::string ModuleFolder() const override { return fs::path(INSTALLED_PATTERN_FOLDER).parent_path(); }
    int32_t ReadStatus(CStatusReply& reply) override {
        // The hook runs before the count and before the reply is taken. The first read calls
        // onRead(0); while a hook blocks in onRead(2), two replies have been handed out and reads
        // is still 2.
        if (onRead) onRead(reads);
        ++reads;
        return CXbapiCntrlGQ01::ReadStatus(reply);
    }

private:
    FakeXbapi& fake_;
};

class AutoNozzleCheck : public EngineControlTest {
protected:
    // Polls like the host until the check has ended.
    static int32_t Result(TestGQ01& control) {
        int32_t result = 0;
        // 0 means still running and 3 is the question to the operator, so both keep the loop
        // going. The script must therefore bring the check to an end.
        while ((result = control.GetNozzleCheckResult()) == 0 || result == 3) {
        }
        return result;
    }
    // The own names of the documents that reached the queue, in order.
    static std::vector<std::string> Documents() {
        // Keyed by job number, so that job 10 comes after job 9. Directory order is unspecified,
        // and text order would put 10 first.
        std::map<int, std::string> byJob;
        // Without this test directory_iterator would throw when nothing has been queued yet, as in
        // the offline check.
        if (!fs::exists(platform::spooler::JobFolder())) return {};
        for (const auto& entry : fs::directory_iterator(platform::spooler::JobFolder())) {
            if (entry.path().extension() != ".job") continue;
            std::ifstream file(entry.path());
            const std::string record(std::istreambuf_iterator<char>(file), {});
            // The leading newline ties the match to the start of a line; records without such a
            // line are passed over.
            const size_t at = record.find("\ndocument=Maintenance ");
            if (at == std::string::npos) continue;
            const size_t from = at + std::string("\ndocument=Maintenance ").size();
            // For 12.job the key is 12. A name on a last line without a newline works too: find
            // gives npos, and substr cuts the oversized count at the end of the record.
            byJob[std::stoi(entry.path().stem().string())] =
                record.substr(from, record.find('\n', from) - from);
        }
        std::vector<std::string> names;
        for (const auto& [job, name] : byJob) names.push_back(name);
        return names;
    }
    std::vector<Bytes> Delivered() const {
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(root_ / "port")) files.push_back(entry.path());
        // Sorted by path to be repeatable. This is text order, unlike the numeric order of
        // Documents().
        std::sort(files.begin(), files.end());
        std::vector<Bytes> out;
        for (const fs::path& path : files) {
            std::ifstream file(path, std::ios::binary);
            out.emplace_back(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        }
        return out;
    }
    // Busy, then ready with what the reply carries: one document as the printer goes through it.
    static std::vector<Bytes> Printed(const Bytes& backReady = kReady) { return {kBusy, backReady}; }
    // Joins the replies without a gap: Printed() followed by {kCleaning, kReady} gives busy,
    // ready, cleaning, ready. The grouping is for the reader; the fake gets one flat list.
    static std::vector<Bytes> Script(std::initializer_list<std::vector<Bytes>> documents) {
        std::vector<Bytes> out;
        for (const auto& document : documents) out.insert(out.end(), document.begin(), document.end());
        return out;
    }

    // Declared before scoped_, which refers to it: members are built in this order and destroyed
    // in reverse, so the clock outlives its scope. A control local to a test body is gone before
    // either.
    platform::TestClock clock_;
    platform::ScopedClock scoped_{clock_};
};

TEST_F(AutoNozzleCheck, MissingNozzlesAreCleanedAndBothPatternsPrintedAgain) {
    TestGQ01 control(fake_);
    ASSERT_EQ(control.Open(), 0);
    // The paper, the sensor check with verdict 1 and the version come first. In round one the
    // first pattern passes with 5 and the second fails with 6, so the head is cleaned. Round two
    // prints both patterns again, not just the failed one, and both pass. The last entry serves
    // the finish document.
    const auto script = Script({Printed(),
                                Printed(Verdict(1)),
                                Printed(),
                                Printed(Verdict(5)),
                                Printed(Verdict(6)),
                                {kCleaning, kReady},
                                Printed(Verdict(5)),
                                Printed(Verdict(5)),
                                Printed()});
    // The replies must be in place before StartNozzleCheck, whose worker reads them on its own
    // thread.
    fake_.statusScript.assign(script.begin(), script.end());
    ASSERT_EQ(control.StartNozzleCheck(0, 1, nullptr), 0);
    EXPECT_EQ(control.PatternFolder(), std::string(INSTALLED_PATTERN_FOLDER) + "/");
    EXPECT_EQ(Result(control), 1);
    EXPECT_EQ(control.State(), 15);
    // Counts the rounds of patterns, two here, and not the single cleaning between them.
    EXPECT_EQ(control.Cycles(), 2);
    EXPECT_EQ(Documents(),
              (std::vector<std::string>{"SetPaper", "InkMarkSensorCheck", "PrintVersion", "ColorNozzleCheck",
                                        "ColorNozzleCheck", "HeadCleaning", "ColorNozzleCheck",
                                        "ColorNozzleCheck", "AutoNozzleCheckFinish"}));
    // Every document starts with the preamble.
    const Bytes preamble = Cat({{0x00, 0x00, 0x00, 0x1B, 0x01}, Text("@KJL 1284.4\n@KJL     \n")});
    const auto delivered = Delivered();
    ASSERT_EQ(delivered.size(), 9u);
    for (const Bytes& document : delivered) {
        // The preamble is 5 bytes plus lines of 12 and 10, together 27. The length check keeps
        // begin() + 27 inside the document.
        ASSERT_GE(document.size(), preamble.size());
        EXPECT_EQ(Bytes(document.begin(), document.begin() + 27), preamble);
    }
    // The channel was opened afresh once the check had ended.
    EXPECT_EQ(fake_.calls.back(), "OpenChannel " + std::to_string(kLocalChannel));
}

TEST_F(AutoNozzleCheck, CheckEndsWithItsFinalStateAndTheHostsResult) {
    // The host gets 2 in each of these endings, so the state is what tells them apart. In the
    // first row the first pattern fails with 6 in three rounds: the second pattern is skipped each
    // time, two cleanings are made, and the third failure ends the check with 11 without another
    // cleaning. In the row of failed reads, an empty reply plays the unreadable status.
    const struct {
        const char* name;
        std::vector<Bytes> script;
        int32_t state;
        int32_t result;
        std::vector<std::string> documents;
    } cases[] = {
        {"three failing cycles",
         Script({Printed(),
                 Printed(Verdict(1)),
                 Printed(),
                 Printed(Verdict(6)),
                 {kCleaning, kReady},
                 Printed(Verdict(6)),
                 {kCleaning, kReady},
                 Printed(Verdict(6))}),
         11,
         2,
         {"SetPaper", "InkMarkSensorCheck", "PrintVersion", "ColorNozzleCheck", "HeadCleaning",
          "ColorNozzleCheck", "HeadCleaning", "ColorNozzleCheck", "AutoNozzleCheckFinish"}},
        {"sensor verdict 2",
         Script({Printed(), Printed(Verdict(2))}),
         9,
         2,
         {"SetPaper", "InkMarkSensorCheck", "AutoNozzleCheckFinish"}},
        {"warning",
         Script({Printed(), Printed(), {kBusy, StatusRecords({{1, {2}}, {4, {0x44}}})}}),
         21,
         2,
         {"SetPaper", "InkMarkSensorCheck", "AutoNozzleCheckFinish"}},
        {"three failed reads",
         Script({Printed(), {kBusy, {}, {}, {}}, {kReady}}),
         3,
         2,
         {"SetPaper", "InkMarkSensorCheck", "AutoNozzleCheckFinish"}},
        // A printer in its error state cannot take the finish document: the job is cancelled instead.
        {"printer failure",
         Script({Printed(), {kBusy, ErrorAnswer(5)}}),
         7,
         2,
         {"SetPaper", "InkMarkSensorCheck"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one queue folder, so earlier jobs are still in it. After the first case
        // 9 documents are there, and the second case compares from index 9 on.
        const size_t before = Documents().size();
        FakeXbapi fake;
        TestGQ01 control(fake);
        ASSERT_EQ(control.Open(), 0);
        fake.statusScript.assign(c.script.begin(), c.script.end());
        ASSERT_EQ(control.StartNozzleCheck(0, 1, nullptr), 0);
        EXPECT_EQ(Result(control), c.result);
        EXPECT_EQ(control.State(), c.state);
        const auto documents = Documents();
        EXPECT_EQ(std::vector<std::string>(documents.begin() + static_cast<long>(before), documents.end()),
                  c.documents);
    }
}

TEST_F(AutoNozzleCheck, PaperProblemWaitsForTheOperator) {
    for (bool retry : {true, false}) {
        SCOPED_TRACE(retry ? "retry" : "cancel");
        const size_t before = Documents().size();
        FakeXbapi fake;
        TestGQ01 control(fake);
        ASSERT_EQ(control.Open(), 0);
        // Reads 0 to 3 belong to SetPaper: busy, the paper problem twice, ready. The other five
        // documents are for Retry, which goes on with the sensor check and does not print SetPaper
        // again, so 1 + 5 = 6 documents are expected.
        const auto script = Script({{kBusy, ErrorAnswer(6), ErrorAnswer(6), kReady},
                                    Printed(Verdict(1)),
                                    Printed(),
                                    Printed(Verdict(5)),
                                    Printed(Verdict(5)),
                                    Printed()});
        fake.statusScript.assign(script.begin(), script.end());
        // The worker stops at the second paper-problem read until the test has looked.
        std::promise<void> reached, looked;
        std::shared_future<void> go = looked.get_future().share();
        control.onRead = [&](int before) {
            // Acting on a single read number keeps set_value to one call; a second call on the
            // same promise would throw.
            if (before != 2) return;
            reached.set_value();
            go.wait();
        };
        ASSERT_EQ(control.StartNozzleCheck(0, 1, nullptr), 0);
        reached.get_future().wait();
        // Busy and the first paper problem have been handled by now and the third read is held in
        // the hook, so one such reply is enough to reach 18.
        EXPECT_EQ(control.State(), 18);
        EXPECT_EQ(control.GetNozzleCheckResult(), 3);  // the host asks Retry or Cancel
        looked.set_value();

        // Back ready, the worker waits for the choice.
        while (control.reads < 4) {
        }
        // A minute on the test clock without another read or document shows that the worker
        // neither gives up nor polls the printer while the choice is open. The unsigned difference
        // stays right if the tick count wraps.
        const uint32_t backReady = clock_.TickCount();
        while (clock_.TickCount() - backReady < 60000) {
        }
        EXPECT_EQ(control.reads, 4);
        EXPECT_EQ(Documents().size(), before + 1);
        if (retry) {
            EXPECT_EQ(control.RetryNozzleCheck(), 0);
            EXPECT_EQ(Result(control), 1);
            EXPECT_EQ(control.State(), 15);
            EXPECT_EQ(Documents().size(), before + 6);
        } else {
            int16_t accepted = 0;
            EXPECT_EQ(control.CancelNozzleCheck(&accepted), 0);
            EXPECT_EQ(accepted, 1);
            // A cancelled check also gives the host 1; state 22 in place of 15 is what sets it
            // apart.
            EXPECT_EQ(Result(control), 1);
            EXPECT_EQ(control.State(), 22);
            EXPECT_EQ(Documents().size(), before + 2);  // the paper is released
        }
    }
}

TEST_F(AutoNozzleCheck, WithoutAVerdictTheMonitorsPollUntilCancelled) {
    for (bool sensor : {true, false}) {
        SCOPED_TRACE(sensor ? "sensor check" : "pattern");
        FakeXbapi fake;
        TestGQ01 control(fake);
        ASSERT_EQ(control.Open(), 0);
        // The monitors are called directly on the test thread, with no worker. They get a queued
        // document to follow, and the continue flag has to be set by hand below.
        ASSERT_EQ(control.SendSensorCheck(), 0);
        fake.statusScript = {kBusy, kReady};  // the last reply stays
        control.SetContinue(true);
        control.onRead = [&](int before) {
            // Clearing the flag in the hook of read 50, counted from 0, still lets that read
            // finish. That makes 51 reads before the monitor returns 22.
            if (before == 50) control.SetContinue(false);
        };
        EXPECT_EQ(sensor ? control.MonitorSensorCheck() : control.MonitorNozzleCheck(), 22);
        EXPECT_EQ(control.reads, 51);
        EXPECT_EQ(control.State(), 22);
    }
}

TEST_F(AutoNozzleCheck, GoingAwayEndsACheckWhosePrinterNeverGetsBusy) {
    // A cancel waits for the printer to come back from its document; a printer that stays idle never
    // does, so only the object going away may end the wait.
    FakeXbapi fake;
    // On the heap, so that the test can destroy it at a chosen moment while the worker is still
    // waiting.
    auto control = std::make_unique<TestGQ01>(fake);
    ASSERT_EQ(control->Open(), 0);
    fake.statusScript = {kReady};
    std::atomic<bool> polling{false};
    control->onRead = [&](int before) {
        // Five ready replies have gone by at this point, so the worker is in its wait and has not
        // taken an idle printer for a finished document.
        if (before >= 5) polling = true;
    };
    ASSERT_EQ(control->StartNozzleCheck(0, 1, nullptr), 0);
    while (!polling) std::this_thread::yield();
    control.reset();  // stops the worker and must return
    SUCCEED();
}

// The host-started cleaning runs the base worker with this generation's monitor and poll table.
TEST_F(AutoNozzleCheck, HostStartedCleaning) {
    // In the first row the opening ready does not count as cleaned: the cleaning state has to be
    // seen before ready ends the wait with 23. A printer that stays busy runs into a limit of
    // 900000 ms, 15 minutes on the test clock. An atLeastMs of 0 sets no lower bound.
    const struct {
        const char* name;
        std::vector<Bytes> script;
        int32_t state;
        int32_t result;
        uint32_t atLeastMs;
    } cases[] = {
        {"cleaned", {kReady, kCleaning, kReady}, 23, 1, 0},
        {"never cleaning", {kBusy}, 5, 4, 900000},
        {"printer failure", {kCleaning, ErrorAnswer(5)}, 7, 2, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeXbapi fake;
        TestGQ01 control(fake);
        ASSERT_EQ(control.Open(), 0);
        fake.statusScript.assign(c.script.begin(), c.script.end());
        const uint32_t start = clock_.TickCount();
        ASSERT_EQ(control.StartHeadCleaning(0, 1, 1, nullptr), 0);
        int32_t result = 0;
        while ((result = control.GetHeadCleaningResult()) == 0) {
        }
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(control.State(), c.state);
        EXPECT_GE(clock_.TickCount() - start, c.atLeastMs);
        // Checked for each row, so the timeout may overshoot its limit by less than ten seconds.
        EXPECT_LT(clock_.TickCount() - start, 910000u);
    }
}

TEST_F(AutoNozzleCheck, OfflineCheckFinishesAfterTheTwoPatternRuns) {
    TestGQ01 control(fake_);
    // Offline needs no status script and queues nothing, yet it ends with the result and state of
    // a passed check. What remains are pauses of 5 to 6 seconds on the test clock.
    ASSERT_EQ(control.Open(1), 0);
    const uint32_t start = clock_.TickCount();
    ASSERT_EQ(control.StartNozzleCheck(0, 1, nullptr), 0);
    EXPECT_EQ(Result(control), 1);
    EXPECT_EQ(control.State(), 15);
    EXPECT_GE(clock_.TickCount() - start, 5000u);
    EXPECT_LT(clock_.TickCount() - start, 6000u);
    EXPECT_TRUE(Documents().empty());
}

TEST_F(AutoNozzleCheck, PrinterStateTable) {
    TestGQ01 control(fake_);
    ASSERT_EQ(control.Open(), 0);
    // Status codes 1, 2, 3 and 7 share state 2, so a cleaning printer counts like a busy one.
    // Error 6, the paper problem of the Retry test, has state 3 to itself, while error 1 counts as
    // busy. An empty reply must not pass for a ready printer.
    const struct {
        Bytes status;
        int32_t state;
    } cases[] = {
        {kReady, 0},
        {StatusAnswer(1), 2},
        {StatusAnswer(2), 2},
        {StatusAnswer(3), 2},
        {StatusAnswer(7), 2},
        {StatusAnswer(5), 1},
        {StatusAnswer(6), 1},
        {StatusAnswer(8), 1},
        {StatusAnswer(13), 1},
        {ErrorAnswer(1), 2},
        {ErrorAnswer(6), 3},
        {ErrorAnswer(7), 1},
        {{}, kPrinterStateUnreadable},
    };
    for (const auto& c : cases) {
        // No worker is running, so the reply can be replaced between two calls.
        fake_.status = c.status;
        EXPECT_EQ(control.GetPrinterState(), c.state) << testing::PrintToString(c.status);
    }
    EXPECT_EQ(control.IsType13Low(100), 0);
}

}  // namespace
