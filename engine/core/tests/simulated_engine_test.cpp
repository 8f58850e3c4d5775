// The engine plug-in answers as the program expects of an engine plug-in: its
// driver-control object reads real driver settings, and its simulated
// engine-control object answers for a ready printer online and for an offline one.

#include <gtest/gtest.h>

#include <cstring>

#include "common/prn_engine.h"
#include "platform/module.h"
#include "temp_machine_root.h"

namespace {

class SimulatedEngine : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(module_.Load(ENGINE_PLUGIN_PATH)) << module_.LastError();
        getVersion_ = module_.Function<GetPrnEngIFVerFn>(kGetPrnEngIFVerName);
        getDriver_ = module_.Function<GetDrvCtrlFn>(kGetDrvCtrlName);
        getEngine_ = module_.Function<GetXbapiCntrlFn>(kGetXbapiCntrlName);
        ASSERT_TRUE(getVersion_ && getDriver_ && getEngine_);
    }

    platform::Module module_;
    GetPrnEngIFVerFn getVersion_ = nullptr;
    GetDrvCtrlFn getDriver_ = nullptr;
    GetXbapiCntrlFn getEngine_ = nullptr;
};

TEST_F(SimulatedEngine, HandsOutOneObjectOfEachKind) {
    EXPECT_EQ(getVersion_(), kPrnEngInterfaceVersion);  // before any getter
    CDrvCtrl* driver[2] = {};
    CXbapiCntrl* engine[2] = {};
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(getDriver_(&driver[i]), 0);
        ASSERT_EQ(getEngine_(&engine[i]), 0);
    }
    EXPECT_EQ(driver[0], driver[1]);
    EXPECT_EQ(engine[0], engine[1]);
    EXPECT_EQ(getDriver_(nullptr), -1);
}

// A queue whose driver settings cannot be read (here: no such queue) is refused, so
// that the program unloads the plug-in, and the queries answer 0.
TEST_F(SimulatedEngine, RefusesAPrinterWithoutDriverSettings) {
    const platform::test_support::FreshMachineRoot root;
    CDrvCtrl* driver = nullptr;
    ASSERT_EQ(getDriver_(&driver), 0);
    EXPECT_EQ(driver->Initialize(nullptr), kFalse);
    EXPECT_EQ(driver->Initialize("Queue"), kFalse);
    uint16_t length = 0;
    char* text = nullptr;
    EXPECT_EQ(driver->GetItemString(1, 15, &length, &text), kFalse);
    EXPECT_EQ(driver->IsDriverCode11(), kFalse);
    EXPECT_EQ(driver->Terminate(), kTrue);
}

TEST_F(SimulatedEngine, AnswersAsAReadyPrinterOnlineAndAsAnOfflineOne) {
    CXbapiCntrl* engine = nullptr;
    ASSERT_EQ(getEngine_(&engine), 0);
    int32_t state = -1;
    EXPECT_EQ(engine->GetSnState(&state), kEngineFailure);  // not initialised yet

    struct Case {
        uint16_t offline;
        int32_t sn, ex;
        char type32First;  // first byte of the data block after the call
    };
    for (const Case& c : {Case{0, 1, 0, '\0'}, Case{1, 2, 1, 'x'}}) {
        engine->Terminate();
        ASSERT_EQ(engine->Initialize("ORVEX Lumino 7100", "Queue", c.offline, 1), kEngineOk);
        EXPECT_EQ(engine->CheckPrinterModel("ORVEX Lumino 7100", "Queue"), kEngineOk);
        EXPECT_EQ(engine->GetSnState(&state), kEngineOk);
        EXPECT_EQ(state, c.sn);
        EXPECT_EQ(engine->GetExState(&state), kEngineOk);
        EXPECT_EQ(state, c.ex);
        char data[4] = {'x', 'x', 'x', 'x'};
        EXPECT_EQ(engine->GetType32Data(data, sizeof data, 1), kTrue);
        EXPECT_EQ(data[0], c.type32First);
        char serial[12] = {};
        EXPECT_EQ(engine->GetSerialNumber(serial, sizeof serial), kTrue);
        EXPECT_STREQ(serial, "0000000000");
        EXPECT_EQ(engine->GetPrinterState(), 0);
        EXPECT_EQ(engine->StartNozzleCheck(0, 0, nullptr), kEngineOk);
        EXPECT_EQ(engine->GetNozzleCheckResult(), 1);
    }
}

}  // namespace
