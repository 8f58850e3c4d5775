#pragma once
// The answers of the test engine plug-in, chosen by a test, and what the plug-in
// was asked. A test that loads the plug-in itself (dlopen of the same file) reaches
// the same state through the export TestEngineControl, and keeping its own handle
// keeps the state across the program's loads and unloads. Initial values come from
// the environment:
//   TRESSELON_TEST_ENGINE_IFVER        interface version (default 576)
//   TRESSELON_TEST_ENGINE_DRV_INIT     result of CDrvCtrl::Initialize (default 1)
//   TRESSELON_TEST_ENGINE_XBAPI_INIT   result of an online CXbapiCntrl::Initialize (default 0)
//   TRESSELON_TEST_ENGINE_MODEL_CHECK  result of an online CheckPrinterModel (default 0)

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct TestEngineState {
    uint16_t interfaceVersion = 576;
    int32_t getDrvCtrlResult = 0;     // -1: the object "cannot be created"
    int32_t getXbapiCntrlResult = 0;  // likewise
    int16_t drvInitializeResult = 1;
    int32_t xbapiInitializeResult = 0;    // online only; offline always answers 0
    int32_t checkPrinterModelResult = 0;  // online only
    int16_t driverCode11 = 0;
    std::string serialNumber = "0000000000";
    // Media ids the driver allows per paper-source id; a missing source answers 0.
    std::map<uint16_t, std::vector<uint16_t>> mediaPerPaperSource;
    // Driver texts by (kind, id); kind 0 paper source, 1 media.
    std::map<std::pair<uint16_t, uint16_t>, std::string> itemStrings;

    // What the plug-in saw.
    std::string directoryAtLoad;     // the current directory when the library was loaded
    std::vector<std::string> calls;  // operation names in call order
    std::string initializedPrinter;  // CDrvCtrl::Initialize
    uint16_t offline = 0;            // CXbapiCntrl::Initialize
    uint16_t jobFraming = 0;
};

using TestEngineControlFn = TestEngineState* (*)();
