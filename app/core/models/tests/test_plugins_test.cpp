// The stand-in plug-ins behave as the program expects engine and measuring
// plug-ins to behave, and answer what a test chooses.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "common/prn_engine.h"
#include "common/xcr_param.h"
#include "platform/module.h"
#include "scoped_env.h"
#include "test_engine_control.h"
#include "test_measure_control.h"

namespace {

using platform::Module;
using platform::test_support::ScopedEnv;

// The variable is set before the module loads. The inner block ends both the module and the
// setting, so the second load answers with the default version.
TEST(TestEnginePluginTest, AnswersTheChosenInterfaceVersion) {
    {
        ScopedEnv version("TRESSELON_TEST_ENGINE_IFVER", "575");
        Module module;
        ASSERT_TRUE(module.Load(TEST_ENGINE_PATH)) << module.LastError();
        EXPECT_EQ(module.Function<GetPrnEngIFVerFn>(kGetPrnEngIFVerName)(), 575);
    }
    Module module;
    ASSERT_TRUE(module.Load(TEST_ENGINE_PATH));
    EXPECT_EQ(module.Function<GetPrnEngIFVerFn>(kGetPrnEngIFVerName)(), kPrnEngInterfaceVersion);
}

TEST(TestEnginePluginTest, HandsOutOneObjectOfEachKind) {
    Module module;
    ASSERT_TRUE(module.Load(TEST_ENGINE_PATH));
    auto getDrv = module.Function<GetDrvCtrlFn>(kGetDrvCtrlName);
    auto getXbapi = module.Function<GetXbapiCntrlFn>(kGetXbapiCntrlName);
    // The state is reached through the loaded module, so the pointer may be used only while the
    // module stays loaded.
    TestEngineState* state = module.Function<TestEngineControlFn>("TestEngineControl")();
    ASSERT_TRUE(getDrv && getXbapi && state);

    CDrvCtrl* first = nullptr;
    CDrvCtrl* second = nullptr;
    ASSERT_EQ(getDrv(&first), 0);
    ASSERT_EQ(getDrv(&second), 0);
    EXPECT_EQ(first, second);
    CXbapiCntrl* engine = nullptr;
    ASSERT_EQ(getXbapi(&engine), 0);

    // A chosen failure must also leave the caller's pointer as it was, which is why the next one
    // starts as null.
    state->getXbapiCntrlResult = -1;
    CXbapiCntrl* untouched = nullptr;
    EXPECT_EQ(getXbapi(&untouched), -1);
    EXPECT_EQ(untouched, nullptr);
}

TEST(TestEnginePluginTest, DriverAndEngineObjectsAnswerAsChosen) {
    Module module;
    ASSERT_TRUE(module.Load(TEST_ENGINE_PATH));
    TestEngineState* state = module.Function<TestEngineControlFn>("TestEngineControl")();
    // The answers are keyed by number: media 11 and 15 for paper source 1, and a text for value 15
    // of item 1. Source 2 and item 2 get no entry, so the calls for them below return kFalse.
    state->mediaPerPaperSource[1] = {11, 15};
    state->itemStrings[{1, 15}] = "Glossy";
    state->xbapiInitializeResult = kEngineFailure;

    CDrvCtrl* driver = nullptr;
    ASSERT_EQ(module.Function<GetDrvCtrlFn>(kGetDrvCtrlName)(&driver), 0);
    ASSERT_EQ(driver->Initialize("Queue 1"), kTrue);
    uint16_t count = 0;
    uint16_t* values = nullptr;
    ASSERT_EQ(driver->GetItemValueList(1, &count, &values), kTrue);
    EXPECT_EQ(std::vector<uint16_t>(values, values + count), (std::vector<uint16_t>{11, 15}));
    EXPECT_EQ(driver->GetItemValueList(2, &count, &values), kFalse);
    uint16_t length = 0;
    char* text = nullptr;
    ASSERT_EQ(driver->GetItemString(1, 15, &length, &text), kTrue);
    EXPECT_STREQ(text, "Glossy");
    // The length counts the closing zero: six letters and one.
    EXPECT_EQ(length, 7);
    EXPECT_EQ(driver->GetItemString(2, 15, &length, &text), kFalse);

    CXbapiCntrl* engine = nullptr;
    ASSERT_EQ(module.Function<GetXbapiCntrlFn>(kGetXbapiCntrlName)(&engine), 0);
    // The third argument is the offline flag and the fourth the job framing. The chosen failure
    // applies to the first call, with offline 0, and the state then shows the values of the
    // second.
    EXPECT_EQ(engine->Initialize("ORVEX Test", "Queue 1", 0, 1), kEngineFailure);
    EXPECT_EQ(engine->Initialize("ORVEX Test", "Queue 1", 1, 1), kEngineOk);  // offline never fails
    EXPECT_EQ(state->offline, 1);
    EXPECT_EQ(state->jobFraming, 1);
    char serial[12] = {};
    EXPECT_EQ(engine->GetSerialNumber(serial, sizeof serial), kTrue);
    EXPECT_STREQ(serial, "0000000000");
}

// Each test drives the plug-in through its single entry function, passing the same parameter block
// to successive operations, as open, make chart, measure and close build on what the block and the
// device object hold.
class TestMeasurePluginTest : public ::testing::Test {
protected:
    // The state is set back to the defaults of its struct, so neither the environment nor an
    // earlier test decides the answers. A failed assertion here keeps the test body from running
    // with null pointers.
    void SetUp() override {
        ASSERT_TRUE(module_.Load(TEST_MEASURE_PATH)) << module_.LastError();
        entry_ = module_.Function<XCREntryFn>(kXcrEntryName);
        state_ = module_.Function<TestMeasureControlFn>("TestMeasureControl")();
        ASSERT_TRUE(entry_ && state_);
        *state_ = TestMeasureState{};
        block_.blockSize = kXcrBlockSize;
        std::strcpy(block_.printerModel, "ORVEX Test");
    }
    // The result comes back through the pointer. It starts at 12345, so an operation that writes
    // no result shows up as that number and not as the code of an earlier call.
    int32_t Call(uint32_t operation) {
        int32_t result = 12345;
        entry_(operation, &block_, &result);
        return result;
    }

    // Declared before the two pointers obtained from it, which are valid only while it is loaded.
    Module module_;
    XCREntryFn entry_ = nullptr;
    TestMeasureState* state_ = nullptr;
    XCR_PARAM block_{};
};

TEST_F(TestMeasurePluginTest, OpenMarksTheBlockAndCloseEndsTheDevice) {
    ASSERT_EQ(Call(kXcrOpen), kXcrSuccess);
    EXPECT_EQ(block_.magic, kXcrMagic);
    EXPECT_STREQ(block_.deviceName, "Test Meter");
    EXPECT_EQ(block_.deviceKind, 1);
    EXPECT_EQ(block_.blockSize, kXcrBlockSize);
    EXPECT_EQ(state_->deviceObjects, 1);
    EXPECT_EQ(Call(kXcrClose), kXcrSuccess);
    EXPECT_EQ(state_->deviceObjects, 0);
    EXPECT_EQ(Call(kXcrMakeChart), kXcrInvalidCall);  // no device object any more
    // Unlike making a chart, operation 6 succeeds without a device object.
    EXPECT_EQ(Call(6), kXcrSuccess);
}

// A refused open must leave the block unmarked, so magic stays 0. An empty model list serves every
// printer; once it names another model, "ORVEX Test" is refused although the block size is right
// again.
TEST_F(TestMeasurePluginTest, RefusesWrongBlockSizeAndModelsItDoesNotServe) {
    block_.blockSize = 559;
    EXPECT_EQ(Call(kXcrOpen), kXcrInvalidCall);
    EXPECT_EQ(block_.magic, 0u);
    block_.blockSize = kXcrBlockSize;
    state_->models = {"ORVEX Other"};
    EXPECT_EQ(Call(kXcrOpen), kXcrInvalidCall);
}

// Open writes its flags into the caller's entries, which must therefore outlive the call. An empty
// index matches nothing and stays 0.
TEST_F(TestMeasurePluginTest, FlagsTheHostMediaItSupports) {
    state_->indexes = {"000101"};
    HOST_MEDIA_ENTRY entries[3] = {{"000100", 0}, {"000101", 0}, {"", 0}};
    HOST_MEDIA_LIST list{3, entries};
    block_.hostMediaList = &list;
    ASSERT_EQ(Call(kXcrOpen), kXcrSuccess);
    EXPECT_EQ(entries[0].supported, 0);
    EXPECT_EQ(entries[1].supported, 1);
    EXPECT_EQ(entries[2].supported, 0);

    // The count still says 3, so a list without entries is refused.
    list.entries = nullptr;
    EXPECT_EQ(Call(kXcrOpen), kXcrInvalidCall);
}

// Follows the order a caller needs: making the chart reports the patch count and ink code, the
// caller sizes its arrays from them, and only then can measuring succeed.
TEST_F(TestMeasurePluginTest, MeasuresReadingsEqualToTargets) {
    ASSERT_EQ(Call(kXcrOpen), kXcrSuccess);
    ASSERT_EQ(Call(kXcrMakeChart), kXcrSuccess);
    ASSERT_EQ(block_.patchCount, 4);
    ASSERT_EQ(block_.inkCountCode, 1);
    EXPECT_EQ(Call(kXcrMeasure), kXcrInvalidCall);  // no result arrays
    // Ink code 1 means 4 channels, so 4 patches take 16 device values, and 12 numbers for three
    // colour values per patch.
    std::vector<int32_t> device(4 * 4);
    std::vector<double> targets(4 * 3), measured(4 * 3);
    block_.deviceValues = device.data();
    block_.targetValues = targets.data();
    block_.measuredValues = measured.data();
    ASSERT_EQ(Call(kXcrMeasure), kXcrSuccess);
    // Exact equality is expected because the default state has no dot gain and no measured offset.
    EXPECT_EQ(measured, targets);
    EXPECT_EQ(block_.filter, 1);
    EXPECT_EQ(Call(kXcrClose), kXcrSuccess);
}

}  // namespace
