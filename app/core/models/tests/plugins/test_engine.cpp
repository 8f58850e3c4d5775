// An engine plug-in for tests: the three exports and the two objects, answering
// what the test chose (test_engine_control.h) and recording what it was asked.
// Offline, the engine-control object answers as an offline printer does.

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include <unistd.h>

#include "common/prn_engine.h"
#include "test_engine_control.h"

namespace {

// Gives an empty string when getcwd fails, for example when the path does not fit in the buffer.
std::string CurrentDirectory() {
    char buffer[4096];
    return getcwd(buffer, sizeof buffer) != nullptr ? std::string(buffer) : std::string();
}

// Taken while the library is being loaded.
const std::string directoryAtLoad = CurrentDirectory();

// Unset and empty variables both give the fallback. Text that is not a number gives 0 and not the
// fallback, because that is what atoi answers.
int32_t EnvOr(const char* name, int32_t fallback) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? std::atoi(value) : fallback;
}

// The one state behind both objects and all exports. The environment is read on the first call, so
// later changes to the variables have no effect until the library is loaded anew.
TestEngineState& State() {
    static TestEngineState state = [] {
        TestEngineState s;
        s.interfaceVersion = static_cast<uint16_t>(EnvOr("TRESSELON_TEST_ENGINE_IFVER", 576));
        s.drvInitializeResult = static_cast<int16_t>(EnvOr("TRESSELON_TEST_ENGINE_DRV_INIT", 1));
        s.xbapiInitializeResult = EnvOr("TRESSELON_TEST_ENGINE_XBAPI_INIT", 0);
        s.checkPrinterModelResult = EnvOr("TRESSELON_TEST_ENGINE_MODEL_CHECK", 0);
        // The global was filled in during loading, before an export could be called, so it holds
        // the directory of that moment even if the program has changed it since.
        s.directoryAtLoad = directoryAtLoad;
        return s;
    }();
    return state;
}

// Calls are noted on entry, before arguments are checked, so refused calls appear in the list too.
void Record(const char* call) {
    State().calls.emplace_back(call);
}

// The next answer of a queue; the last one repeats.
int32_t Next(std::deque<int32_t>& answers, int32_t fallback) {
    // The queue is changed in place: {3, 1} answers 3, 1, 1 and so on. Once filled it does not run
    // empty, so the fallback is for queues the test left empty.
    if (answers.empty()) return fallback;
    const int32_t answer = answers.front();
    if (answers.size() > 1) answers.pop_front();
    return answer;
}

// Driver object whose lookups work between a successful Initialize and Terminate. It lends out
// pointers into its own buffers, which the next call of the same lookup may move or overwrite.
class TestDrvCtrl final : public CDrvCtrl {
public:
    Bool16 Initialize(const char* printerName) override {
        Record("CDrvCtrl::Initialize");
        // A null name leaves open_ and the recorded printer as they were.
        if (printerName == nullptr) return kFalse;
        State().initializedPrinter = printerName;
        // Any nonzero result opens the object, while the caller gets the chosen number unchanged.
        open_ = State().drvInitializeResult != 0;
        return State().drvInitializeResult;
    }
    Bool16 Terminate() override {
        Record("CDrvCtrl::Terminate");
        open_ = false;
        // Clearing the buffers ends the use of every pointer lent out earlier.
        values_.clear();
        text_.clear();
        return kTrue;
    }
    Bool16 GetItemValueList(uint16_t paperSourceId, uint16_t* count, uint16_t** values) override {
        if (!open_ || count == nullptr || values == nullptr) return kFalse;
        const auto found = State().mediaPerPaperSource.find(paperSourceId);
        // A source missing from the map is a failure; a source with an empty list succeeds with a
        // count of 0.
        if (found == State().mediaPerPaperSource.end()) return kFalse;
        // Copied so that the lent pointer does not depend on the test's map, which may change
        // afterwards.
        values_ = found->second;
        *count = static_cast<uint16_t>(values_.size());
        *values = values_.data();
        return kTrue;
    }
    // The chosen value must be exactly 1; other nonzero values count as false.
    Bool16 IsDriverCode11() override { return open_ && State().driverCode11 == 1 ? kTrue : kFalse; }
    Bool16 GetItemString(uint16_t kind, uint16_t id, uint16_t* length, char** text) override {
        if (!open_ || kind > 1 || length == nullptr || text == nullptr) return kFalse;
        const auto found = State().itemStrings.find({kind, id});
        if (found == State().itemStrings.end()) return kFalse;
        text_.assign(found->second.begin(), found->second.end());
        // The terminating zero is part of the reported length, so a text of two characters gives
        // 3.
        text_.push_back('\0');
        *length = static_cast<uint16_t>(text_.size());
        *text = text_.data();
        return kTrue;
    }
    // The Qel and Dm variants refuse every request, so a program under test gets its answers from
    // the plain functions above.
    Bool16 InitQel() override { return kFalse; }
    Bool16 InitDm() override { return kFalse; }
    Bool16 GetItemValueListQel(uint16_t, uint16_t*, uint16_t**) override { return kFalse; }
    Bool16 GetItemValueListDm(uint16_t, uint16_t*, uint16_t**) override { return kFalse; }
    Bool16 IsDriverCode11Qel() override { return kFalse; }
    Bool16 IsDriverCode11Dm() override { return kFalse; }
    Bool16 GetItemStringQel(uint16_t, uint16_t, uint16_t*, char**) override { return kFalse; }
    Bool16 GetItemStringDm(uint16_t, uint16_t, uint16_t*, char**) override { return kFalse; }
    Bool16 QueryQelFunction(uint16_t) override { return kFalse; }
    Bool16 OpenDm(const char*) override { return kFalse; }
    Bool16 CloseDm() override { return kFalse; }

private:
    bool open_ = false;
    // Storage behind the pointer from GetItemValueList.
    std::vector<uint16_t> values_;
    // Storage behind the pointer from GetItemString, including its final zero.
    std::vector<char> text_;
};

// Maintenance operations finish at once: the first poll of a result sees the end.
class TestXbapiCntrl final : public CXbapiCntrl {
public:
    // Offline succeeds whatever result the test chose for online use. The mode is kept in the
    // object for the later calls.
    int32_t Initialize(const char*, const char*, uint16_t offline, uint16_t jobFraming) override {
        Record("CXbapiCntrl::Initialize");
        State().offline = offline;
        State().jobFraming = jobFraming;
        offline_ = offline != 0;
        return offline_ ? kEngineOk : State().xbapiInitializeResult;
    }
    // Records the call and nothing else; the offline mode stays until the next Initialize.
    void Terminate() override { Record("CXbapiCntrl::Terminate"); }
    int32_t CheckPrinterModel(const char*, const char*) override {
        Record("CXbapiCntrl::CheckPrinterModel");
        return offline_ ? kEngineOk : State().checkPrinterModelResult;
    }
    int32_t OpenChannel(const char*, const char*, uint16_t openFlag) override {
        Record("CXbapiCntrl::OpenChannel");
        // Noted before the result is known, so failed attempts to open are counted as well.
        State().openFlags.push_back(openFlag);
        return State().openChannelResult;
    }
    void CloseChannel() override { Record("CXbapiCntrl::CloseChannel"); }
    // Each call uses up one queued answer even when state is null. The fallbacks differ by mode,
    // and the returned code is shared with GetExState.
    int32_t GetSnState(int32_t* state) override {
        return Answer(state, Next(State().snStates, offline_ ? 2 : 1), State().snExResult);
    }
    int32_t GetExState(int32_t* state) override {
        return Answer(state, Next(State().exStates, offline_ ? 1 : 0), State().snExResult);
    }
    int32_t StartNozzleCheck(uint16_t, int32_t, int32_t*) override {
        Record("CXbapiCntrl::StartNozzleCheck");
        // Starting forgets an earlier cancel, so polls return to the running answers. This happens
        // even when the chosen start result is an error.
        nozzleCancelled_ = false;
        return State().startResult;
    }
    int32_t WaitNozzleCheck() override { return 15; }
    int32_t CancelNozzleCheck(int16_t* accepted) override {
        Record("CXbapiCntrl::CancelNozzleCheck");
        // The cancel takes effect for the polls regardless of the accepted flag reported to the
        // caller.
        nozzleCancelled_ = true;
        if (accepted != nullptr) *accepted = State().cancelAccepted;
        return kEngineOk;
    }
    int32_t GetNozzleCheckResult() override {
        TestEngineState& s = State();
        // With nozzleResults {2} and nozzleResultsAfterCancel {3, 1}, polls give 2 until the
        // cancel and then 3, 1, 1. With no answers for after the cancel, the running queue simply
        // goes on.
        if (nozzleCancelled_ && !s.nozzleResultsAfterCancel.empty()) return Next(s.nozzleResultsAfterCancel, 0);
        return Next(s.nozzleResults, 0);
    }
    // Leaves the cancel flag alone, unlike a new start.
    int32_t RetryNozzleCheck() override {
        Record("CXbapiCntrl::RetryNozzleCheck");
        return kEngineOk;
    }
    int32_t StartHeadCleaning(uint16_t, uint8_t, int32_t, int32_t*) override {
        Record("CXbapiCntrl::StartHeadCleaning");
        cleaningCancelled_ = false;
        return State().startResult;
    }
    int32_t WaitHeadCleaning() override { return 23; }
    int32_t CancelHeadCleaning() override {
        Record("CXbapiCntrl::CancelHeadCleaning");
        cleaningCancelled_ = true;
        return kEngineOk;
    }
    int32_t GetHeadCleaningResult() override {
        TestEngineState& s = State();
        // Same switch of queues as for the nozzle check, with a flag and queues of its own.
        if (cleaningCancelled_ && !s.cleaningResultsAfterCancel.empty())
            return Next(s.cleaningResultsAfterCancel, 0);
        return Next(s.cleaningResults, 0);
    }
    int32_t StartInkTypeChange(uint16_t, char inkCode) override {
        Record("CXbapiCntrl::StartInkTypeChange");
        State().inkChangeCode = inkCode;
        // The ink change shares the cancel flag with head cleaning, so a cancelled cleaning does
        // not affect polls of GetHeadCleaningResult after this start.
        cleaningCancelled_ = false;
        return State().startResult;
    }
    int32_t GetPrinterState() override { return Next(State().printerStates, 0); }
    Bool16 IsStatusReady() override { return kTrue; }
    Bool16 IsStatusSeven() override { return kFalse; }
    Bool16 IsStatusError() override { return kFalse; }
    Bool16 CheckInkForInkTypeChange(uint8_t threshold, char inkCode) override {
        State().inkChangeCode = inkCode;
        // Passing the question on records the threshold once and gives both functions the same
        // answer.
        return IsInkLow(threshold);
    }
    Bool16 IsInkLow(uint8_t threshold) override {
        State().inkThresholds.push_back(threshold);
        return State().inkLow;
    }
    Bool16 IsType13Low(uint8_t) override { return State().type13Low; }
    Bool16 IsInkType1Active() override { return State().inkType1Active; }
    Bool16 GetSerialNumber(char* out, uint8_t size) override {
        if (out == nullptr || size == 0 || State().serialReadable == 0) return kFalse;
        // Copies at most size - 1 characters: the default of ten digits needs a size of 11, and a
        // size of 5 gives "0000".
        std::strncpy(out, State().serialNumber.c_str(), size - 1u);
        out[size - 1] = '\0';
        return kTrue;
    }
    Bool16 GetType6Value(int16_t*) override { return kFalse; }
    Bool16 GetType44Length(double*) override { return kFalse; }
    Bool16 GetType45Values(int16_t*) override { return kFalse; }
    int32_t QueryAc(int16_t* value, uint16_t) override {
        if (value != nullptr) *value = 1;
        return kEngineOk;
    }
    Bool16 GetCombinedStatus(int16_t*, int16_t*, int16_t*) override { return kFalse; }
    Bool16 GetType40Data(char* out, uint8_t size) override {
        if (out == nullptr || size == 0) return kFalse;
        // Every byte is filled, so there is no terminating zero and the caller must go by size.
        std::memset(out, 0xFF, size);
        return kTrue;
    }
    Bool16 IsType40Bit3Set() override { return State().type40Bit3; }
    int32_t SendNozzleCheckJob() override { return kEngineOk; }
    int32_t SendHeadCleaningJob(uint8_t) override { return kEngineOk; }
    int32_t MonitorNozzleCheck() override { return 15; }
    int32_t MonitorHeadCleaning() override { return 23; }
    // Offline succeeds even without a buffer. The buffer is not written in either mode.
    Bool16 GetType32Data(char* out, uint8_t, uint16_t) override { return offline_ || out != nullptr; }
    int32_t SendAlCommand(uint16_t, uint16_t, int32_t*) override { return kEngineOk; }
    Bool16 SnmpGet(const char*, uint8_t*, uint32_t, const uint8_t*, uint32_t, uint8_t, uint32_t) override {
        return kFalse;
    }
    int32_t GetDeviceID(const char*, char*, uint32_t) override { return kEngineNoReply; }
    int32_t GetDeviceIDRetry(const char*, char*, uint32_t) override { return kEngineNoReply; }
    int32_t GetStatus(CStatusReply*) override { return kEngineFailure; }
    int32_t GetStatusSized(CStatusReply*) override { return kEngineFailure; }
    int32_t GetStatusRetry(CStatusReply*) override { return kEngineFailure; }
    int32_t GetStatusCode() override { return 4; }
    int32_t PollNozzleCheck() override { return 0; }
    int32_t PollHeadCleaning() override { return 0; }
    // Hands back the running state unchanged, so the status has no influence on progress.
    int32_t MapStatusToProgress(CStatusReply*, int32_t runningState) override { return runningState; }
    int32_t WaitSpoolerJob(int32_t, uint16_t, uint32_t) override { return kEngineOk; }
    int32_t GetBusyState() override { return 0; }
    int32_t WaitWhileBusy() override { return kEngineOk; }

private:
    // Writes the state even when the code is an error, so a test can give any pairing of the two.
    static int32_t Answer(int32_t* state, int32_t value, int32_t code) {
        if (state != nullptr) *state = value;
        return code;
    }
    bool offline_ = false;
    bool nozzleCancelled_ = false;
    bool cleaningCancelled_ = false;
};

// The plug-in's two objects, created on first use and deleted at unload.
std::unique_ptr<TestDrvCtrl> driverControl;
std::unique_ptr<TestXbapiCntrl> engineControl;

}  // namespace

extern "C" {

// Not recorded, so a version query leaves no entry in the call list.
uint16_t GetPrnEngIFVer() {
    return State().interfaceVersion;
}

// On failure the caller's pointer is left untouched. On success the object still belongs to the
// plug-in, and later calls give the same one.
int32_t GetDrvCtrl(CDrvCtrl** out) {
    Record("GetDrvCtrl");
    if (out == nullptr || State().getDrvCtrlResult != 0) return -1;
    // The nothrow form turns a lack of memory into a null pointer, so no exception leaves a
    // function with C linkage.
    if (!driverControl) driverControl.reset(new (std::nothrow) TestDrvCtrl);
    if (!driverControl) return -1;
    *out = driverControl.get();
    return 0;
}

// Works like GetDrvCtrl but with its own result, so a test can refuse one object and provide the
// other.
int32_t GetXbapiCntrl(CXbapiCntrl** out) {
    Record("GetXbapiCntrl");
    if (out == nullptr || State().getXbapiCntrlResult != 0) return -1;
    if (!engineControl) engineControl.reset(new (std::nothrow) TestXbapiCntrl);
    if (!engineControl) return -1;
    *out = engineControl.get();
    return 0;
}

// The pointer is valid as long as the library stays loaded; changes made through it count from the
// next call on.
TRESSELON_PLUGIN_EXPORT TestEngineState* TestEngineControl() {
    return &State();
}

}  // extern "C"
