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
#include <deque>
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

    // The printer behind the engine-control object (online and offline alike).
    // A queue of answers gives them in turn and repeats its last one.
    int32_t openChannelResult = 0;
    std::deque<int32_t> printerStates{0};  // GetPrinterState
    int32_t snExResult = 0;                // engine code of GetSnState and GetExState
    std::deque<int32_t> snStates;          // empty: 2 offline, 1 online
    std::deque<int32_t> exStates;          // empty: 1 offline, 0 online
    int16_t inkLow = 0;                    // IsInkLow and CheckInkForInkTypeChange
    int16_t type13Low = 0;
    int16_t inkType1Active = 1;
    int16_t type40Bit3 = 1;
    int16_t serialReadable = 1;
    // Maintenance: the results seen by the polls after the start, and after a
    // cancel request; empty after-cancel answers keep the running answers.
    int32_t startResult = 0;  // StartNozzleCheck, StartHeadCleaning, StartInkTypeChange
    std::deque<int32_t> nozzleResults{1};
    std::deque<int32_t> nozzleResultsAfterCancel;
    std::deque<int32_t> cleaningResults{1};
    std::deque<int32_t> cleaningResultsAfterCancel;
    int16_t cancelAccepted = 0;  // the accepted flag of CancelNozzleCheck

    // What the plug-in saw.
    std::string directoryAtLoad;     // the current directory when the library was loaded
    std::vector<std::string> calls;  // operation names in call order
    std::string initializedPrinter;  // CDrvCtrl::Initialize
    uint16_t offline = 0;            // CXbapiCntrl::Initialize
    uint16_t jobFraming = 0;
    std::vector<uint16_t> openFlags;  // OpenChannel, in call order
    std::vector<uint8_t> inkThresholds;  // IsInkLow and CheckInkForInkTypeChange
    char inkChangeCode = 0;              // StartInkTypeChange and CheckInkForInkTypeChange
};

using TestEngineControlFn = TestEngineState* (*)();
