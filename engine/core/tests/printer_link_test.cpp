// The engine plug-in answers as the program expects of an engine plug-in: one driver-control and one
// engine-control object, the driver settings read for real, the engine answering offline without a
// printer, and a running worker stopped when the plug-in is unloaded.

#include <gtest/gtest.h>

#include <cstring>

#include "common/prn_engine.h"
#include "platform/module.h"
#include "temp_machine_root.h"

namespace {

class PrinterLink06Plugin : public ::testing::Test {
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

TEST_F(PrinterLink06Plugin, HandsOutOneObjectOfEachKind) {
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
TEST_F(PrinterLink06Plugin, RefusesAPrinterWithoutDriverSettings) {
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

// Offline the engine answers without a printer; a maintenance run is stopped by a cancel.
TEST_F(PrinterLink06Plugin, AnswersOfflineWithoutAPrinter) {
    CXbapiCntrl* engine = nullptr;
    ASSERT_EQ(getEngine_(&engine), 0);
    EXPECT_EQ(engine->CheckPrinterModel("ORVEX Lumino 7100", "Queue"), kEngineFailure);  // not initialised
    engine->Terminate();
    ASSERT_EQ(engine->Initialize("ORVEX Lumino 7100", "Queue", 1, 1), kEngineOk);
    EXPECT_EQ(engine->CheckPrinterModel("ORVEX Lumino 7100", "Queue"), kEngineOk);
    ASSERT_EQ(engine->OpenChannel("Queue", "Tresselon", 0), kEngineOk);
    char data[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(engine->GetType32Data(data, sizeof data, 1), kTrue);
    EXPECT_EQ(data[0], 'x');
    char serial[12] = {};
    EXPECT_EQ(engine->GetSerialNumber(serial, sizeof serial), kTrue);
    EXPECT_STREQ(serial, "0000000000");
    EXPECT_EQ(engine->GetPrinterState(), 0);
    EXPECT_EQ(engine->StartNozzleCheck(0, 1, nullptr), kEngineOk);
    EXPECT_EQ(engine->StartHeadCleaning(0, 0, 1, nullptr), kEngineFailure);  // one worker at a time
    int16_t accepted = -1;
    EXPECT_EQ(engine->CancelNozzleCheck(&accepted), kEngineOk);
    int32_t result = 0;
    while ((result = engine->GetNozzleCheckResult()) == 0) {
    }
    EXPECT_EQ(result, 4);
    engine->CloseChannel();
    engine->Terminate();
}

// Unloading the plug-in while its worker runs stops the worker before the object and the code go;
// the sanitizers report a worker that outlives them.
TEST_F(PrinterLink06Plugin, UnloadingDuringANozzleCheckWaitsForTheWorker) {
    CXbapiCntrl* engine = nullptr;
    ASSERT_EQ(getEngine_(&engine), 0);
    ASSERT_EQ(engine->Initialize("ORVEX Lumino 7100", "Queue", 1, 1), kEngineOk);
    ASSERT_EQ(engine->StartNozzleCheck(0, 1, nullptr), kEngineOk);
    module_.Free();
}

}  // namespace
