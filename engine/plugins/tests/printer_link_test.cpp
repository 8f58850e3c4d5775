// Every engine plug-in answers as the program expects: the interface version before anything else,
// one driver-control and one engine-control object, nothing deleted that was never made, and at
// unload a running worker stopped before the engine object goes, then the driver-control object.

#include <cxxabi.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <typeinfo>
#include <utility>

#include "common/prn_engine.h"
#include "platform/module.h"
#include "printer_link_probe.h"
#include "temp_machine_root.h"

namespace {

struct LoadedPlugin {
    explicit LoadedPlugin(const std::string& path) {
        loaded = module.Load(path);
        if (!loaded) return;
        getVersion = module.Function<GetPrnEngIFVerFn>(kGetPrnEngIFVerName);
        getDriver = module.Function<GetDrvCtrlFn>(kGetDrvCtrlName);
        getEngine = module.Function<GetXbapiCntrlFn>(kGetXbapiCntrlName);
    }
    bool Complete() const { return loaded && getVersion && getDriver && getEngine; }

    platform::Module module;
    bool loaded = false;
    GetPrnEngIFVerFn getVersion = nullptr;
    GetDrvCtrlFn getDriver = nullptr;
    GetXbapiCntrlFn getEngine = nullptr;
};

class PrinterLinkPlugin : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        ASSERT_TRUE(plugin_.Complete()) << GetParam() << ": " << plugin_.module.LastError();
    }

    platform::test_support::FreshMachineRoot root_;
    LoadedPlugin plugin_{std::string(PRINTER_PLUGIN_FOLDER "/") + GetParam() + ".so"};
};

TEST_P(PrinterLinkPlugin, HandsOutOneObjectOfEachKindAfterTheVersion) {
    EXPECT_EQ(plugin_.getVersion(), kPrnEngInterfaceVersion);
    CDrvCtrl* driver[2] = {};
    CXbapiCntrl* engine[2] = {};
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(plugin_.getDriver(&driver[i]), 0);
        ASSERT_EQ(plugin_.getEngine(&engine[i]), 0);
    }
    EXPECT_NE(driver[0], nullptr);
    EXPECT_NE(engine[0], nullptr);
    EXPECT_EQ(driver[0], driver[1]);
    EXPECT_EQ(engine[0], engine[1]);
    EXPECT_EQ(plugin_.getDriver(nullptr), -1);
    EXPECT_EQ(plugin_.getEngine(nullptr), -1);
}

// The worker of an offline nozzle check runs for seconds; unloading must stop it first, or it runs on
// freed memory and unloaded code (the sanitizers report that).
TEST_P(PrinterLinkPlugin, UnloadingDuringANozzleCheckWaitsForTheWorker) {
    CXbapiCntrl* engine = nullptr;
    ASSERT_EQ(plugin_.getEngine(&engine), 0);
    engine->Terminate();
    ASSERT_EQ(engine->Initialize("ORVEX Lumino 7100", "Queue", 1, 1), kEngineOk);
    ASSERT_EQ(engine->OpenChannel("Queue", "Tresselon", 0), kEngineOk);
    ASSERT_EQ(engine->StartNozzleCheck(0, 1, nullptr), kEngineOk);
    plugin_.module.Free();
}

// Each plug-in serves its printer generation: the engine class's name, as its run-time type tells it.
TEST(PrinterLinkGenerations, EachPlugInHandsOutTheClassOfItsGeneration) {
    const std::pair<const char*, const char*> expected[] = {
        {"PrinterLink00", "engine_cntrl::CXbapiCntrl"}, {"PrinterLink01", "engine_cntrl::CXbapiCntrlGQ01"},
        {"PrinterLink02", "CXbapiCntrlGQ02"},           {"PrinterLink03", "CXbapiCntrlGQ03"},
        {"PrinterLink04", "CXbapiCntrlGQ04"},           {"PrinterLink05", "CXbapiCntrlGQ05"},
        {"PrinterLink06", "CXbapiCntrlGQ06"},
    };
    platform::test_support::FreshMachineRoot root;
    for (const auto& [name, className] : expected) {
        LoadedPlugin plugin(std::string(PRINTER_PLUGIN_FOLDER "/") + name + ".so");
        ASSERT_TRUE(plugin.Complete()) << name;
        CXbapiCntrl* engine = nullptr;
        ASSERT_EQ(plugin.getEngine(&engine), 0);
        int status = 0;
        char* demangled = abi::__cxa_demangle(typeid(*engine).name(), nullptr, nullptr, &status);
        ASSERT_EQ(status, 0) << name;
        EXPECT_STREQ(demangled, className) << name;
        std::free(demangled);
    }
}

INSTANTIATE_TEST_SUITE_P(AllGenerations, PrinterLinkPlugin,
                         ::testing::Values("PrinterLink00", "PrinterLink01", "PrinterLink02", "PrinterLink03",
                                           "PrinterLink04", "PrinterLink05", "PrinterLink06"));

// The exports over objects that log their deletion, with allocations refused on request.
class PrinterLinkExports : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(plugin_.Complete()) << plugin_.module.LastError();
        auto setProbe = plugin_.module.Function<SetPrinterLinkProbeFn>(kSetPrinterLinkProbeName);
        ASSERT_NE(setProbe, nullptr);
        setProbe(&probe_);
    }

    PrinterLinkProbe probe_;
    LoadedPlugin plugin_{PRINTER_LINK_PROBE_PATH};
};

TEST_F(PrinterLinkExports, UnloadingWithoutAGetterCallDeletesNothing) {
    EXPECT_EQ(plugin_.getVersion(), kPrnEngInterfaceVersion);
    plugin_.module.Free();
    EXPECT_EQ(probe_.deleted, "");
}

TEST_F(PrinterLinkExports, AFailedAllocationIsTriedAgainByTheNextCall) {
    CDrvCtrl* driver = nullptr;
    CXbapiCntrl* engine = nullptr;
    probe_.refusedAllocations = 2;
    EXPECT_EQ(plugin_.getDriver(&driver), -1);
    EXPECT_EQ(plugin_.getEngine(&engine), -1);
    EXPECT_EQ(driver, nullptr);  // left unchanged
    EXPECT_EQ(engine, nullptr);
    ASSERT_EQ(plugin_.getDriver(&driver), 0);
    ASSERT_EQ(plugin_.getEngine(&engine), 0);
    EXPECT_NE(driver, nullptr);
    EXPECT_NE(engine, nullptr);
    plugin_.module.Free();
    EXPECT_EQ(probe_.deleted, "ED");
}

// The engine object goes first even when the driver-control object was made after it.
TEST_F(PrinterLinkExports, UnloadDeletesTheEngineObjectBeforeTheDriverControl) {
    CDrvCtrl* driver = nullptr;
    CXbapiCntrl* engine = nullptr;
    ASSERT_EQ(plugin_.getEngine(&engine), 0);
    ASSERT_EQ(plugin_.getDriver(&driver), 0);
    plugin_.module.Free();
    EXPECT_EQ(probe_.deleted, "ED");
}

}  // namespace
