// The link objects and the loading chain behind them, against test stand-ins of the driver-side
// information library and the SDK library.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "fixtures/qel_test_log.h"
#include "infosdk/qel_link.h"
#include "qel_chain_fixture.h"
#include "qel_link_internal.h"
#include "qel_loader.h"
#include "qel_sdk_binding.h"

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// Each test runs against its own set of placed libraries and reads back, in order, the lines those
// libraries logged. The SDK binding and both hooks are reached through free functions and not
// through the fixture, so they have to be reset around every test.
class QelChainTest : public ::testing::Test {
protected:
    void SetUp() override { qel_sdk::UnbindForTesting(); }
    // SetUp does not clear the hooks, so this is where they must go. The load-failure hook refers
    // to a test's local variables and must not be called once that test has ended. All of this
    // runs while machine_ still exists, because members are destroyed after TearDown.
    void TearDown() override {
        qel_sdk::UnbindForTesting();
        SetQelLoadFailureHookForTesting({});
        SetLinkInternalCreationHookForTesting({});
    }

    // Only the result code is kept; the printer type that is filled in is dropped. The name
    // reappears in the log, so the default gives lines such as "preset-specify Lumino 800".
    static int32_t Identify(CQelLink& link, const char* name = "Lumino") {
        QEL_PRINTERTYPE type{};
        return link.QEL_PrinterSpecifies(type, name);
    }
    // Tells which library is serving by the text it hands back, "OXSET32.so" or "QELSDK.so". Any
    // code other than kGetStringCode gives an empty string, so a refused call cannot pass for a
    // served one.
    static std::string Served(CQelLink& link) {
        char text[kQelTextBufferSize] = {};
        return link.QEL_GetString(text, kQelTextMedia, 1) == qel_test::kGetStringCode ? text : "";
    }

    qel_test::QelChainMachine machine_;
};

// Every operation past identification, with the code the test libraries answer to it.
struct Operation {
    const char* name;
    std::function<int32_t(CQelPresetLink&)> call;
    // Compared only when a library serves; the test without an implementation runs the same calls
    // and expects kQelNoMemory from each.
    int32_t servedCode;
};

std::vector<Operation> Operations() {
    // The buffers are static so that the lambdas can use them without capturing and still find
    // them after this function has returned. They are shared by all calls, so one operation may
    // see what an earlier one left there.
    static uint8_t data[kQelDataBufferSize];
    static char text[kQelTextBufferSize];
    static QEL_DATAINF item;
    static QEL_RANGEINF range;
    static QEL_PRINTINGINF info;
    static QEL_PRESETDATA preset;
    static DEVMODEA devMode;
    return {
        {"SetToDriver", [](CQelPresetLink& l) { return l.QEL_SetToDriver(); }, qel_test::kSetToDriverCode},
        {"GetDevMode",
         [](CQelPresetLink& l) {
             // Starts from the full structure size again on each call.
             int32_t size = sizeof devMode;
             return l.QEL_GetDevMode(&devMode, size);
         },
         qel_test::kGetDevModeCode},
        {"SetDevMode", [](CQelPresetLink& l) { return l.QEL_SetDevMode(&devMode); }, qel_test::kSetDevModeCode},
        {"GetPrintingInfo", [](CQelPresetLink& l) { return l.QEL_GetPrintingInfo(info); },
         qel_test::kGetPrintingInfoCode},
        {"PrintDialog",
         [](CQelPresetLink& l) {
             int answer = 0;
             return l.QEL_PrintDialog(answer);
         },
         qel_test::kPrintDialogCode},
        {"SetData", [](CQelPresetLink& l) { return l.QEL_SetData(data, item); }, qel_test::kSetDataCode},
        {"GetData", [](CQelPresetLink& l) { return l.QEL_GetData(data, item); }, qel_test::kGetDataCode},
        {"GetRange", [](CQelPresetLink& l) { return l.QEL_GetRange(range); }, qel_test::kGetRangeCode},
        {"GetString", [](CQelPresetLink& l) { return l.QEL_GetString(text, kQelTextMedia, 3); },
         qel_test::kGetStringCode},
        {"SelectPreset",
         [](CQelPresetLink& l) {
             int32_t value = 0;
             return l.QEL_SelectPreset(value, OXUTIL_FILESPEC{}, QEL_PRESETINF{});
         },
         qel_test::kSelectPresetCode},
        {"GetPresetOfIndex", [](CQelPresetLink& l) { return l.QEL_GetPresetOfIndex(preset, 0); },
         qel_test::kGetPresetOfIndexCode},
        {"GetPresetOfPresetID", [](CQelPresetLink& l) { return l.QEL_GetPresetOfPresetID(preset, 7); },
         qel_test::kGetPresetOfPresetIDCode},
        {"SetPresetOfIndex", [](CQelPresetLink& l) { return l.QEL_SetPresetOfIndex(1, 2); },
         qel_test::kSetPresetOfIndexCode},
        {"SetPresetOfPresetID", [](CQelPresetLink& l) { return l.QEL_SetPresetOfPresetID(1, 2); },
         qel_test::kSetPresetOfPresetIDCode},
    };
}

TEST_F(QelChainTest, DriverLibraryInTheDriverFolderServesAndTheOthersStayUntouched) {
    machine_.PlaceDriverLibrary("qel_test_driver_serves");
    machine_.PlaceSystemLibrary("qel_test_driver_serves");
    machine_.PlaceSdkLibrary("qel_test_sdk_serves");
    {
        // The inner scope destroys the link before the log is read, which is why the expected
        // lines end with dispose and unload.
        CQelPresetLink link(kQelEngineVersion);
        EXPECT_EQ(Identify(link), kQelSuccess);
        EXPECT_EQ(Served(link), "OXSET32.so");
    }
    // ElementsAre is exact, so the absence of any QELENTRY.so or QELSDK.so line shows that those
    // libraries were not even loaded.
    EXPECT_THAT(machine_.Log(), ElementsAre("OXSET32.so load", "OXSET32.so preset-create 800",
                                            "OXSET32.so preset-specify Lumino 800", "OXSET32.so dispose",
                                            "OXSET32.so unload"));
}

TEST_F(QelChainTest, EachClassIdentifiesWithItsOwnCallAndHandsItsVersion) {
    struct Case {
        bool preset;
        bool defaultVersion;
        bool throughSdk;
        std::vector<std::string> log;
    };
    // The number at the end of a line is the version handed over: 100 for a default-constructed
    // object, 800 for one made with kQelEngineVersion.
    const std::vector<Case> cases = {
        {false, true, false, {"OXSET32.so load", "OXSET32.so create 100", "OXSET32.so link-specify Lumino 100"}},
        {true, false, false,
         {"OXSET32.so load", "OXSET32.so preset-create 800", "OXSET32.so preset-specify Lumino 800"}},
        // The SDK is proven with a version-100 object first; link mode identifies through the base class of
        // the CQelPreset object it always makes.
        {false, true, true,
         {"QELSDK.so load", "QELSDK.so construct 100", "QELSDK.so destroy", "QELSDK.so construct 100",
          "QELSDK.so link-specify Lumino 100"}},
        {true, false, true,
         {"QELSDK.so load", "QELSDK.so construct 100", "QELSDK.so destroy", "QELSDK.so construct 800",
          "QELSDK.so preset-specify Lumino 800"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.preset ? "preset" : "link") + (c.throughSdk ? " through the SDK" : ""));
        qel_test::QelChainMachine machine;
        if (c.throughSdk) {
            machine.PlaceSdkLibrary("qel_test_sdk_serves");
        } else {
            machine.PlaceDriverLibrary("qel_test_driver_serves");
        }
        // Both classes are held and identified through the base class. The preset rows still
        // expect preset-specify, so the object that was made decides the call, not the type it is
        // reached through.
        std::unique_ptr<CQelLink> link;
        if (c.preset) {
            link = c.defaultVersion ? std::make_unique<CQelPresetLink>()
                                    : std::make_unique<CQelPresetLink>(kQelEngineVersion);
        } else {
            link = c.defaultVersion ? std::make_unique<CQelLink>() : std::make_unique<CQelLink>(kQelEngineVersion);
        }
        EXPECT_EQ(Identify(*link), kQelSuccess);
        // Read while the link is alive, so no closing destroy, dispose or unload line belongs in
        // the expected logs.
        EXPECT_THAT(machine.Log(), ElementsAreArray(c.log));
        // The link lets go of its module before the binding is dropped and before this pass's
        // machine goes. Without the unbinding, the next SDK row could start on a library already
        // bound and miss its load line.
        link.reset();
        qel_sdk::UnbindForTesting();
    }
}

TEST_F(QelChainTest, EveryOperationReachesTheServingLibrary) {
    // The SDK pass comes last, so TearDown is enough to drop its binding. With the order turned
    // round, or a further pass added, the loop would need its own unbinding.
    for (const bool throughSdk : {false, true}) {
        SCOPED_TRACE(throughSdk ? "SDK" : "driver-side library");
        qel_test::QelChainMachine machine;
        if (throughSdk) {
            machine.PlaceSdkLibrary("qel_test_sdk_serves");
        } else {
            machine.PlaceDriverLibrary("qel_test_driver_serves");
        }
        CQelPresetLink link(kQelEngineVersion);
        // Stops here on failure, since the operations below mean nothing without a module in
        // place.
        ASSERT_EQ(Identify(link), kQelSuccess);
        for (const Operation& operation : Operations()) {
            EXPECT_EQ(operation.call(link), operation.servedCode) << operation.name;
        }
        // Both libraries answer with the same codes, so only this text proves which of them was
        // reached.
        EXPECT_EQ(Served(link), throughSdk ? "QELSDK.so" : "OXSET32.so");
    }
}

TEST_F(QelChainTest, DriverLibraryThatDoesNotSupportThePrinterHandsOverToTheSdk) {
    machine_.PlaceDriverLibrary("qel_test_driver_unsupported");
    machine_.PlaceSdkLibrary("qel_test_sdk_serves");
    CQelPresetLink link(kQelEngineVersion);
    EXPECT_EQ(Identify(link), kQelSuccess);
    EXPECT_EQ(Served(link), "QELSDK.so");
    // The driver-side library is disposed of and unloaded before the SDK is loaded, so the two are
    // not held together. The link is still alive, so the log stops at the SDK's own
    // identification.
    EXPECT_THAT(machine_.Log(),
                ElementsAre("OXSET32.so load", "OXSET32.so preset-create 800", "OXSET32.so preset-specify Lumino 800",
                            "OXSET32.so dispose", "OXSET32.so unload", "QELSDK.so load", "QELSDK.so construct 100",
                            "QELSDK.so destroy", "QELSDK.so construct 800", "QELSDK.so preset-specify Lumino 800"));
}

TEST_F(QelChainTest, NeitherLibraryServingAnswers11WithNoModuleLeft) {
    // The SDK answering 11, lacking a function, or missing altogether.
    for (const char* sdk : {"qel_test_sdk_unsupported", "qel_test_sdk_no_constructor", ""}) {
        SCOPED_TRACE(sdk);
        qel_test::QelChainMachine machine;
        machine.PlaceDriverLibrary("qel_test_driver_unsupported");
        // The empty variant name places no SDK library at all.
        if (*sdk != '\0') machine.PlaceSdkLibrary(sdk);
        CQelPresetLink link(kQelEngineVersion);
        EXPECT_EQ(Identify(link), kQelNotSupported);
        char text[kQelTextBufferSize] = {};
        // With no module left, an operation answers kQelNoEntry, not the 11 that identification
        // gave.
        EXPECT_EQ(link.QEL_GetString(text, kQelTextMedia, 1), kQelNoEntry);

        const std::vector<std::string> log = machine.Log();
        // The link still exists here, so the one unload comes from the failed identification
        // itself and not from the destructor.
        EXPECT_EQ(std::count(log.begin(), log.end(), "OXSET32.so unload"), 1);
        // Each SDK object made, of whatever version, must have been destroyed again. The counts
        // also match, at zero each, when the SDK is missing.
        EXPECT_EQ(std::count_if(log.begin(), log.end(),
                                [](const std::string& line) { return line.starts_with("QELSDK.so construct"); }),
                  std::count(log.begin(), log.end(), "QELSDK.so destroy"));
        // Each pass places a different SDK variant, so the binding of the previous one must not
        // carry over.
        qel_sdk::UnbindForTesting();
    }
}

TEST_F(QelChainTest, DriverLibraryIsSearchedInTheDriverFolderThenTheSystemFolder) {
    struct Case {
        const char* driverFolder;  // variant placed as OXSET32.so, or none
        const char* systemFolder;  // variant placed as QELENTRY.so, or none
        int32_t result;
        std::vector<std::string> log;
    };
    // A library that loads but lacks an entry is unloaded before the search goes on. If it was the
    // last candidate the result is kQelMissingEntry, whereas finding no library at all gives
    // kQelLoadFailed.
    const std::vector<Case> cases = {
        {"qel_test_driver_serves", "qel_test_driver_serves", kQelSuccess, {"OXSET32.so load"}},
        // A library that lacks an entry is not used, even one that nothing calls.
        {"qel_test_driver_no_is_supported", "qel_test_driver_serves", kQelSuccess,
         {"OXSET32.so load", "OXSET32.so unload", "QELENTRY.so load"}},
        {"", "qel_test_driver_serves", kQelSuccess, {"QELENTRY.so load"}},
        {"", "qel_test_driver_no_is_supported", kQelMissingEntry, {"QELENTRY.so load", "QELENTRY.so unload"}},
        {"", "qel_test_driver_no_set_preset", kQelMissingEntry, {"QELENTRY.so load", "QELENTRY.so unload"}},
        {"", "", kQelLoadFailed, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.driverFolder) + " / " + c.systemFolder);
        qel_test::QelChainMachine machine;
        if (*c.driverFolder != '\0') machine.PlaceDriverLibrary(c.driverFolder);
        if (*c.systemFolder != '\0') machine.PlaceSystemLibrary(c.systemFolder);
        CQelLoader loader;
        EXPECT_EQ(loader.Load(), c.result);
        // The loader is still in scope, so an unload line can only come from Load rejecting a
        // library; a served case ends with its load line.
        EXPECT_THAT(machine.Log(), ElementsAreArray(c.log));
    }
}

TEST_F(QelChainTest, OutOfMemoryWhileLoadingEndsIdentificationWithoutTryingFurther) {
    machine_.PlaceDriverLibrary("qel_test_driver_serves");
    machine_.PlaceSystemLibrary("qel_test_driver_serves");
    machine_.PlaceSdkLibrary("qel_test_sdk_serves");
    struct Case {
        std::string error;  // what the system reports for the driver folder's library
        int32_t result;
        std::vector<std::string> log;
    };
    // The hook reports nothing but a text, so the two cases differ only in their wording. The text
    // of ENOMEM must end the search with an empty log, although the system folder's library and
    // the SDK would both have served.
    const std::vector<Case> cases = {
        {std::string("OXSET32.so: failed to map segment from shared object: ") + std::strerror(ENOMEM),
         kQelNoMemory,
         {}},
        // Any other failure goes on to the system folder's library.
        {"OXSET32.so: invalid ELF header", kQelSuccess,
         {"QELENTRY.so load", "QELENTRY.so preset-create 800", "QELENTRY.so preset-specify Lumino 800"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        // The machine is shared by both cases, so lines from the previous pass must go first.
        machine_.ClearLog();
        // Fails only the driver folder's library; nullopt lets every other load proceed. The hook
        // refers to the current case and is replaced on each pass.
        SetQelLoadFailureHookForTesting([&](const std::filesystem::path& path) -> std::optional<std::string> {
            if (path.filename() == "OXSET32.so") return c.error;
            return std::nullopt;
        });
        CQelPresetLink link(kQelEngineVersion);
        EXPECT_EQ(Identify(link), c.result);
        EXPECT_THAT(machine_.Log(), ElementsAreArray(c.log));
        if (c.result != kQelSuccess) {
            char text[kQelTextBufferSize] = {};
            EXPECT_EQ(link.QEL_GetString(text, kQelTextMedia, 1), kQelNoEntry);
        }
    }
}

TEST_F(QelChainTest, SamePrinterAgainIdentifiesAgainWithoutReloading) {
    struct Case {
        bool throughSdk;
        std::vector<const char*> names;
        std::vector<std::string> log;
    };
    // With an empty name, the second call destroys the version-800 object, proves the SDK again
    // with a version-100 one and makes a new 800. There is no second load line, because the
    // library stays bound. The double space in "preset-specify  800" is where the empty name
    // stands.
    const std::vector<Case> cases = {
        // A driver-side module in place also serves another name without reloading.
        {false,
         {"A", "A", "B"},
         {"OXSET32.so load", "OXSET32.so preset-create 800", "OXSET32.so preset-specify A 800",
          "OXSET32.so preset-specify A 800", "OXSET32.so preset-specify B 800"}},
        {true,
         {"A", "A"},
         {"QELSDK.so load", "QELSDK.so construct 100", "QELSDK.so destroy", "QELSDK.so construct 800",
          "QELSDK.so preset-specify A 800", "QELSDK.so preset-specify A 800"}},
        // An empty name always goes through module selection.
        {true,
         {"", ""},
         {"QELSDK.so load", "QELSDK.so construct 100", "QELSDK.so destroy", "QELSDK.so construct 800",
          "QELSDK.so preset-specify  800", "QELSDK.so destroy", "QELSDK.so construct 100", "QELSDK.so destroy",
          "QELSDK.so construct 800", "QELSDK.so preset-specify  800"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.throughSdk ? "SDK" : "driver-side library");
        qel_test::QelChainMachine machine;
        if (c.throughSdk) {
            machine.PlaceSdkLibrary("qel_test_sdk_serves");
        } else {
            machine.PlaceDriverLibrary("qel_test_driver_serves");
        }
        {
            CQelPresetLink link(kQelEngineVersion);
            for (const char* name : c.names) EXPECT_EQ(Identify(link, name), kQelSuccess) << name;
            EXPECT_THAT(machine.Log(), ElementsAreArray(c.log));
        }
        // Runs after the inner scope has destroyed the link, so no SDK object is left when the
        // binding goes.
        qel_sdk::UnbindForTesting();
    }
}

TEST_F(QelChainTest, SdkModuleInPlaceStartsAgainFromTheDriverLibraryForAnotherPrinter) {
    machine_.PlaceSdkLibrary("qel_test_sdk_serves");
    CQelLink link;
    EXPECT_EQ(Identify(link, "A"), kQelSuccess);
    // Placed only after the first identification, so it can serve "B" only if the search starts
    // again from the beginning. The SDK object is destroyed before that search. A driver-side
    // module, by contrast, is kept for a new name.
    machine_.PlaceDriverLibrary("qel_test_driver_serves");
    machine_.ClearLog();
    EXPECT_EQ(Identify(link, "B"), kQelSuccess);
    EXPECT_THAT(machine_.Log(), ElementsAre("QELSDK.so destroy", "OXSET32.so load", "OXSET32.so create 100",
                                            "OXSET32.so link-specify B 100"));
}

TEST_F(QelChainTest, ObjectWithoutImplementationAnswers4ToEveryOperation) {
    machine_.PlaceDriverLibrary("qel_test_driver_serves");
    const std::vector<std::function<void()>> failures = {
        [] { throw std::bad_alloc(); },
        [] { throw std::runtime_error("creation failed"); },
    };
    for (const auto& failure : failures) {
        // Both exceptions must stay inside the constructor: the link is still built, only without
        // an implementation, and memory failure and any other failure give the same answer.
        SetLinkInternalCreationHookForTesting(failure);
        CQelPresetLink link(kQelEngineVersion);
        // Copying an object that has no implementation must work too, and the copy answers in the
        // same way.
        CQelPresetLink copy(link);
        for (CQelPresetLink* object : {&link, &copy}) {
            EXPECT_EQ(Identify(*object), kQelNoMemory);
            for (const Operation& operation : Operations()) {
                EXPECT_EQ(operation.call(*object), kQelNoMemory) << operation.name;
            }
        }
    }
    // The library placed above would have served, so the empty log shows that no call got as far
    // as loading it.
    EXPECT_THAT(machine_.Log(), IsEmpty());
}

TEST_F(QelChainTest, CopiesShareOneImplementationReleasedOnce) {
    machine_.PlaceDriverLibrary("qel_test_driver_serves");
    {
        // Held by pointer so that it can be destroyed while the copies live on.
        auto original = std::make_unique<CQelPresetLink>(kQelEngineVersion);
        CQelPresetLink copy(*original);
        CQelPresetLink assigned;  // its own implementation goes when it takes the shared one
        assigned = copy;
        // Self-assignment must not release the shared implementation; the Served check on this
        // object below would then fail.
        CQelPresetLink& itself = assigned;
        assigned = itself;

        EXPECT_EQ(Identify(*original), kQelSuccess);
        EXPECT_EQ(Served(copy), "OXSET32.so");  // identification through one is seen by the others
        original.reset();
        EXPECT_EQ(Served(assigned), "OXSET32.so");
        // Destroying the original has released nothing, as two other objects still share the
        // implementation.
        EXPECT_THAT(machine_.Log(), Not(::testing::Contains(HasSubstr("dispose"))));
    }
    const std::vector<std::string> log = machine_.Log();
    // Counted after the last sharer is gone: three objects, but one dispose and one unload.
    EXPECT_EQ(std::count(log.begin(), log.end(), "OXSET32.so dispose"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "OXSET32.so unload"), 1);
}

TEST(QelLoaderWrapperTest, ModeIsLinkOrPreset) {
    CQelLinkInternal implementation(kQelDefaultVersion);
    EXPECT_EQ(implementation.SetMode(kQelPresetCall), kQelSuccess);
    // A refused mode leaves the earlier one in place, as GetMode shows next.
    EXPECT_EQ(implementation.SetMode(3), kQelBadMode);
    EXPECT_EQ(implementation.GetMode(), kQelPresetCall);
}

}  // namespace
