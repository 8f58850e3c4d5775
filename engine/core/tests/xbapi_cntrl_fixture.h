#pragma once
// An engine-control object over the scripted library, status answers built from records, and a
// machine-root queue with a folder port for the raw maintenance jobs.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include "engine_core/xbapi_cntrl.h"
#include "platform/spooler.h"
#include "temp_machine_root.h"
#include "xbapi_fake_library.h"

inline constexpr const char* kTestDriver = "ORVEX Test-7000";
inline constexpr const char* kTestPrinter = "Test Printer";

// A status answer with the given records (type, data).
inline FakeXbapi::Bytes StatusRecords(std::initializer_list<std::pair<uint8_t, FakeXbapi::Bytes>> records) {
    FakeXbapi::Bytes block;
    for (const auto& [type, data] : records) {
        block.push_back(type);
        block.push_back(static_cast<uint8_t>(data.size()));
        block.insert(block.end(), data.begin(), data.end());
    }
    FakeXbapi::Bytes answer = Text("@BDC ST\r\n");
    answer.push_back(static_cast<uint8_t>(block.size()));
    answer.push_back(static_cast<uint8_t>(block.size() >> 8));
    answer.insert(answer.end(), block.begin(), block.end());
    return answer;
}

// The error state with an error code.
inline FakeXbapi::Bytes ErrorAnswer(uint8_t code) {
    return StatusRecords({{1, {0}}, {2, {code}}});
}

// The engine-control object with the fake library behind its command object; the hooks let a test
// hold the worker before its monitor or replace the monitor's code.
class TestCntrl : public engine_cntrl::CXbapiCntrl {
public:
    explicit TestCntrl(FakeXbapi& fake) : fake_(fake) {}
    ~TestCntrl() override { StopWorker(); }

    std::unique_ptr<CXbapiCommand> CreateCommand() override {
        if (!withCommand) return nullptr;
        return std::make_unique<WiredCommand<>>(fake_);
    }
    int32_t SendNozzleCheckJob() override {
        if (beforeJob) beforeJob();
        return engine_cntrl::CXbapiCntrl::SendNozzleCheckJob();
    }
    int32_t GetStatusSized(CStatusReply* reply) override {
        const int32_t read = engine_cntrl::CXbapiCntrl::GetStatusSized(reply);
        if (afterStatusRead) afterStatusRead();
        return read;
    }
    int32_t MonitorNozzleCheck() override {
        return monitorCode ? monitorCode() : engine_cntrl::CXbapiCntrl::MonitorNozzleCheck();
    }
    int32_t MonitorHeadCleaning() override {
        return monitorCode ? monitorCode() : engine_cntrl::CXbapiCntrl::MonitorHeadCleaning();
    }

    // Online on the test printer with its channel open.
    int32_t Open(uint16_t offline = 0) {
        const int32_t initialized = Initialize(kTestDriver, kTestPrinter, offline, 0);
        if (initialized != 0) return initialized;
        return OpenChannel(kTestPrinter, "Maintenance", 0);
    }
    int32_t State() { return Sync().GetState(); }
    int32_t SpoolerJobId() { return SpoolerJob(); }
    void SetSpoolerJob(int32_t job) { SpoolerJob() = job; }
    void SetContinue(bool go) { Sync().SetContinue(go); }

    bool withCommand = true;
    std::function<void()> beforeJob;
    std::function<void()> afterStatusRead;
    std::function<int32_t()> monitorCode;

private:
    FakeXbapi& fake_;
};

// A queue for the test printer whose port is a folder: raw jobs leave the queue as they end.
class EngineControlTest : public platform::test_support::TempMachineRootTest {
protected:
    EngineControlTest() {
        std::filesystem::create_directories(root_ / "port");
        EXPECT_EQ(platform::spooler::AddPrinter({kTestPrinter, kTestDriver, (root_ / "port").string()}),
                  platform::spooler::kSuccess);
    }

    FakeXbapi fake_;
};
