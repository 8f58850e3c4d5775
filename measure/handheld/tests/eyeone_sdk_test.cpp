// The instrument binding and the generation probe against the simulated
// instrument's libraries, set up through their state file.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "devices/eyeone_sim/state.h"
#include "measure/handheld/eyeone_sdk.h"
#include "measure/handheld/i1pro2.h"
#include "temp_machine_root.h"

namespace {

using devices::eyeone_sim::UpdateState;
using platform::test_support::TempMachineRootTest;

// Each test writes instrument settings into the simulated instrument's state file and then checks
// what the binding's free functions or the generation probe report. The binding is shared by the
// whole process: LoadEyeOneSdk has to succeed before the other OXi1 calls have an instrument, and
// TearDown closes it even after a failed ASSERT, so no test inherits a loaded library. Settings
// can change while the library is loaded, and the tests use this to script one failure after
// another. Option looks at the instrument's side, to check what the binding really set there.
class EyeOneSdk : public TempMachineRootTest {
protected:
    void TearDown() override { OXi1_Close(); }
    static void Set(const std::string& key, const std::string& value) { ASSERT_TRUE(UpdateState({{key, value}})); }
    // The instrument's own view of an option, through the library the binding loaded.
    static std::string Option(const char* key) {
        platform::Module library;
        EXPECT_TRUE(library.Load(EYEONE_PATH));
        auto get = library.Function<const char* (*)(const char*)>("I1_GetOption");
        // The returned string is built from the library's pointer before the local module is
        // destroyed, so it doesn't depend on the library staying loaded.
        return get != nullptr ? get(key) : "";
    }
};

TEST_F(EyeOneSdk, OnlyTheExactDeviceTypeLoads) {
    struct Case {
        const char* type;
        uint8_t result;
    };
    // EyeOneX would pass a prefix comparison and eyeone one that ignores case; both must be
    // refused, as must an empty type.
    for (const Case& c : {Case{"EyeOne", kSdkLoaded}, Case{"EyeOneX", kSdkWrongDevice},
                          Case{"eyeone", kSdkWrongDevice}, Case{"", kSdkWrongDevice}}) {
        SCOPED_TRACE(c.type);
        Set("deviceType", c.type);
        EXPECT_EQ(LoadEyeOneSdk(EYEONE_PATH), c.result);
        EXPECT_EQ(EyeOneSdkLoaded(), c.result == kSdkLoaded);
        // Closed within the loop so that a refused type can't look loaded because of the case
        // before it.
        OXi1_Close();
    }
}

TEST_F(EyeOneSdk, MissingLibraryOrInstrumentOrEntryFailsToLoad) {
    EXPECT_EQ(LoadEyeOneSdk((root_ / "EyeOne.so").c_str()), kSdkNotLoaded);
    // A library without the twelve entries (the generation probe's library).
    EXPECT_EQ(LoadEyeOneSdk(I1PRO_PATH), kSdkNotLoaded);
    EXPECT_FALSE(EyeOneSdkLoaded());
    Set("connected", "0");
    EXPECT_EQ(LoadEyeOneSdk(EYEONE_PATH), kSdkNotLoaded);
    EXPECT_FALSE(EyeOneSdkLoaded());
}

TEST_F(EyeOneSdk, LoadingAndCalibratingLeaveSpotMode) {
    ASSERT_EQ(LoadEyeOneSdk(EYEONE_PATH), kSdkLoaded);
    EXPECT_EQ(Option("MeasurementMode"), "SingleReflectance");
    EXPECT_EQ(Option("ColorSpaceDescription.Type"), "CIELab");
    // Scan mode is set first so that the return to SingleReflectance can only come from
    // OXi1_Calibrate.
    EXPECT_EQ(OXi1_SetScanMethod(0), 0);
    EXPECT_EQ(Option("MeasurementMode"), "ScanningReflectance");
    EXPECT_EQ(OXi1_Calibrate(), 0);
    EXPECT_EQ(Option("MeasurementMode"), "SingleReflectance");
    Set("calibrate", "3");
    // The scripted 3 comes back as 1: the caller learns that calibration failed, not the
    // instrument's own code.
    EXPECT_EQ(OXi1_Calibrate(), 1);
}

TEST_F(EyeOneSdk, StripReadingKeepsTheExpectedCount) {
    struct Case {
        int samples;
        uint8_t result;
        int got;
    };
    ASSERT_EQ(LoadEyeOneSdk(EYEONE_PATH), kSdkLoaded);
    ASSERT_EQ(OXi1_SetScanMethod(0), 0);
    // With 20 expected, 23 samples are cut to 20 and succeed, while 17 fail with 1 but still
    // report the 17 that arrived.
    for (const Case& c : {Case{23, 0, 20}, Case{17, 1, 17}, Case{20, 0, 20}}) {
        SCOPED_TRACE(c.samples);
        Set("stripSamples", std::to_string(c.samples));
        // Prefilled with -1 so that untouched samples show: with 17 read, entries 0 to 16 turn
        // non-negative and 17 to 19 keep the -1.
        std::vector<float> buffer(20 * 3, -1.0f);
        std::vector<float*> samples;
        for (int i = 0; i < 20; ++i) samples.push_back(&buffer[static_cast<size_t>(i) * 3]);
        int got = -5;
        EXPECT_EQ(OXi1_LabScan(samples.data(), 20, &got), c.result);
        EXPECT_EQ(got, c.got);
        for (int i = 0; i < 20; ++i) EXPECT_EQ(buffer[static_cast<size_t>(i) * 3] >= 0, i < c.got) << i;
    }
}

TEST_F(EyeOneSdk, RefusedRecognitionOrTriggerKeepsTheCallersCount) {
    ASSERT_EQ(LoadEyeOneSdk(EYEONE_PATH), kSdkLoaded);
    float sample[3] = {};
    float* samples[1] = {sample};
    for (const char* script : {"recognitionFails", "triggerFails"}) {
        SCOPED_TRACE(script);
        // Both switches are reset first, so that the second pass fails through triggerFails alone.
        ASSERT_TRUE(UpdateState({{"recognitionFails", "0"}, {"triggerFails", "0"}}));
        Set(script, "1");
        int got = 7;
        EXPECT_EQ(OXi1_LabScan(samples, 1, &got), 1);
        EXPECT_EQ(got, 7);
    }
    // triggerFails is still 1 from the last pass, so the spot reading fails too and must leave the
    // caller's values alone.
    float spot[3] = {9, 9, 9};
    EXPECT_EQ(OXi1_LabSpot(spot), 1);
    EXPECT_EQ(spot[0], 9);
}

TEST_F(EyeOneSdk, PhysicalFilterNames) {
    ASSERT_EQ(LoadEyeOneSdk(EYEONE_PATH), kSdkLoaded);
    // The value 2x is unknown, not UVCut, so a leading digit is not enough for a match.
    for (const auto& [value, name] : std::vector<std::pair<const char*, const char*>>{
             {"2", "UVCut"}, {"1", "no"}, {"2x", "unknown"}, {"", "unknown"}}) {
        Set("physicalFilter", value);
        char info[kInfoSlots][kInfoSlotBytes];
        // Filled without a terminator, so the string comparisons hold only if the binding
        // terminates the slots itself.
        std::memset(info, 'x', sizeof info);
        EXPECT_EQ(OXi1_GetInfo(info), 0);
        EXPECT_STREQ(info[2], name) << value;
        EXPECT_STREQ(info[3], "D50");
    }
    // A long serial number is cut to its slot.
    Set("serialNumber", std::string(40, '7'));
    char info[kInfoSlots][kInfoSlotBytes];
    OXi1_GetInfo(info);
    EXPECT_EQ(std::strlen(info[1]), 31u);
}

TEST_F(EyeOneSdk, KeyStates) {
    ASSERT_TRUE(UpdateState({{"autoPress", "0"}}));
    ASSERT_EQ(LoadEyeOneSdk(EYEONE_PATH), kSdkLoaded);
    // A press before the first poll is kept for it.
    ASSERT_TRUE(devices::eyeone_sim::PressButton());
    // One press gives one kKeyMeasure; the poll uses it up and the next one reports kKeyWait.
    EXPECT_EQ(OXi1_KeyPressed(), kKeyMeasure);
    EXPECT_EQ(OXi1_KeyPressed(), kKeyWait);
    ASSERT_TRUE(devices::eyeone_sim::PressButton());
    EXPECT_EQ(OXi1_KeyPressed(), kKeyMeasure);
    EXPECT_EQ(OXi1_KeyPressed(), kKeyWait);
    float spot[3];
    ASSERT_EQ(OXi1_LabSpot(spot), 0);
    Set("keyError", "1");
    EXPECT_EQ(OXi1_KeyPressed(), kKeyInstrumentError);
}

TEST(I1Pro2, RevisionToGeneration) {
    for (const char* first : {"A", "B", "C", "D"}) EXPECT_EQ(CI1Pro2::RevisionToGeneration(first), 1) << first;
    // The whole text is compared, with its case: AB and a are generation 2 although A is 1. An
    // empty text counts as 2, but a null one as 1.
    for (const char* second : {"E", "a", "AB", ""}) EXPECT_EQ(CI1Pro2::RevisionToGeneration(second), 2) << second;
    EXPECT_EQ(CI1Pro2::RevisionToGeneration(nullptr), 1);
}

TEST_F(EyeOneSdk, GenerationFromTheInstrumentsRevision) {
    for (const auto& [revision, generation] :
         std::vector<std::pair<const char*, int>>{{"C", 1}, {"E", 2}, {"none", 1}}) {
        Set("revision", revision);
        CI1Pro2 probe;
        ASSERT_EQ(probe.Load(I1PRO_PATH), 0);
        EXPECT_EQ(probe.GetGeneration(), generation) << revision;
        probe.Unload();
    }
    // A probe whose library did not load still answers generation 1, so callers get a usable value
    // without checking Load.
    CI1Pro2 missing;
    EXPECT_EQ(missing.Load((root_ / "i1Pro.so").c_str()), 1);
    EXPECT_EQ(missing.GetGeneration(), 1);
}

}  // namespace
