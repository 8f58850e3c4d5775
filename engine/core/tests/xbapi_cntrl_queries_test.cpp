// The engine-control object's model check, state queries, status questions and data records, over
// the scripted library; every pause and time limit runs on a test clock.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/clock.h"
#include "xbapi_cntrl_fixture.h"

namespace {

using Bytes = FakeXbapi::Bytes;

// These tests drive a control object over a scripted library: each one opens it, sets the device
// id, receives or status the fake will give, asks a question, then checks the returned code, the
// value written out and often the time used. The fixture holds the clock every pause runs on. The
// clock member is declared before the scope that installs it, so it outlives that scope when the
// fixture is destroyed. Elapsed times are exact because only the code's own pauses advance the
// test clock.
class EngineControlQueries : public EngineControlTest {
protected:
    platform::TestClock clock_;
    platform::ScopedClock scoped_{clock_};

    uint32_t Elapsed(uint32_t start) const { return clock_.TickCount() - start; }
};

// Open(1) passes the offline flag to Initialize. The queries then succeed with fixed values, and
// even a driver name that matches nothing passes the model check.
TEST_F(EngineControlQueries, OfflineAnswersAreFixedAndTouchNothing) {
    TestCntrl control(fake_);
    ASSERT_EQ(control.Open(1), 0);
    EXPECT_EQ(control.CheckPrinterModel("Any driver", kTestPrinter), 0);
    int32_t state = -1;
    EXPECT_EQ(control.GetSnState(&state), 0);
    EXPECT_EQ(state, 2);
    EXPECT_EQ(control.GetExState(&state), 0);
    EXPECT_EQ(state, 1);
    int16_t ac = -1;
    EXPECT_EQ(control.QueryAc(&ac, 1), 0);
    EXPECT_EQ(ac, 1);
    char serial[12] = {};
    // The record questions return 1 for success, while the state queries above return 0 for it.
    // Twelve bytes leave room for the ten digits and the terminator.
    EXPECT_EQ(control.GetSerialNumber(serial, sizeof serial), 1);
    EXPECT_STREQ(serial, "0000000000");
    EXPECT_EQ(control.IsType40Bit3Set(), 1);
    char data[8];
    // The fill shows that the offline call reports success yet leaves the caller's buffer as it
    // was, so a caller must not take 1 to mean that data arrived.
    std::memset(data, 'x', sizeof data);
    EXPECT_EQ(control.GetType32Data(data, sizeof data, 1), 1);
    EXPECT_EQ(std::string(data, sizeof data), std::string(sizeof data, 'x'));
    EXPECT_EQ(control.GetPrinterState(), 0);
    // WiredCommand set its table up before the control went offline; nothing was asked of it since.
    EXPECT_EQ(std::count(fake_.calls.begin(), fake_.calls.end(), "GetDeviceID"), 0);
    EXPECT_EQ(std::count(fake_.calls.begin(), fake_.calls.end(), "GetStatus"), 0);
    EXPECT_TRUE(fake_.sent.empty());
}

// The driver name is compared with the reported model, with the maker's name and a space put in
// front where the model lacks them. "Test-7000" becomes "ORVEX Test-7000" and matches, and "orvex
// test-7000" already does. "ORVEXTest-7000" has no space, so it matches neither as it stands nor
// with the name added, and gives the mismatch code 6.
TEST_F(EngineControlQueries, ModelCheckAddsTheMakersNameAndIgnoresCase) {
    const struct {
        const char* model;
        const char* driver;
        int32_t result;
    } cases[] = {
        {"Test-7000", "ORVEX Test-7000", 0},
        {"Test-7000", "orvex TEST-7000", 0},
        {"orvex test-7000", "ORVEX Test-7000", 0},
        {"ORVEXTest-7000", "ORVEX Test-7000", 6},
        {"Other-1", "ORVEX Test-7000", 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        FakeXbapi fake;
        fake.deviceId = std::string("MFG:ORVEX;CMD:KOPRL2,BDC;MDL:") + c.model + ";";
        TestCntrl control(fake);
        ASSERT_EQ(control.Open(), 0);
        EXPECT_EQ(control.CheckPrinterModel(c.driver, kTestPrinter), c.result);
    }

    // A device id without a model is read three times, a second apart, and ends with 3.
    FakeXbapi fake;
    fake.deviceId = "MFG:ORVEX;CMD:KOPRL2,BDC;";
    TestCntrl control(fake);
    ASSERT_EQ(control.Open(), 0);
    // Three reads have two pauses between them, hence 2000 ms and not 3000: no pause follows the
    // last read.
    const uint32_t start = clock_.TickCount();
    EXPECT_EQ(control.CheckPrinterModel(kTestDriver, kTestPrinter), 3);
    EXPECT_EQ(std::count(fake.calls.begin(), fake.calls.end(), "GetDeviceID"), 3);
    EXPECT_EQ(Elapsed(start), 2000u);
}

TEST_F(EngineControlQueries, StateQueriesRetryThenWaitWhileThePrinterIsBusy) {
    TestCntrl control(fake_);
    ASSERT_EQ(control.Open(), 0);
    // Answered on the 15th try, then busy at every one of the 15 checks.
    for (int i = 0; i < 14; ++i) fake_.receives.push_back(-9);
    // The answer comes on the last try allowed. The time adds up to a second for each of the 15
    // tries and each of the 15 busy checks, 30 s in all. The state is still written as 1 although
    // the call returns 3 for the printer that stayed busy, so the output can change on a failed
    // query.
    fake_.receives.push_back(Text("@BDC PS\r\nSN:0100"));
    fake_.status = StatusAnswer(2);
    int32_t state = -1;
    uint32_t start = clock_.TickCount();
    EXPECT_EQ(control.GetSnState(&state), 3);
    EXPECT_EQ(state, 1);
    EXPECT_EQ(Elapsed(start), 30000u);

    // Never answered: the 15th try's code, without busy checks.
    fake_.receives.clear();
    start = clock_.TickCount();
    EXPECT_NE(control.GetExState(&state), 0);
    EXPECT_EQ(Elapsed(start), 15000u);

    // Ready after one busy check.
    fake_.receives.push_back(Text("@BDC PS\r\nEX:0000001C00"));
    // Status 3 counts as busy at the first check and status 4 ends the wait at the second, so the
    // query returns 0 where the printer that stayed busy gave 3.
    fake_.statusScript = {StatusAnswer(3), StatusAnswer(4)};
    EXPECT_EQ(control.GetExState(&state), 0);
    EXPECT_EQ(state, 0);
}

// Status 4 alone gives 0. An error answer carries status 0 in record 1 and its code in record 2:
// codes 1 and 7 count as busy like statuses 2 and 7, code 6 has a result of its own, and code 5
// falls to the general 1. An answer that cannot be read stays apart from these.
TEST_F(EngineControlQueries, PrinterStateFollowsTheStatusTable) {
    const struct {
        const char* name;
        Bytes status;
        int32_t result;
    } cases[] = {
        {"ready", StatusAnswer(4), 0},
        {"status 9", StatusAnswer(9), 1},
        {"status 1", StatusAnswer(1), 1},
        {"busy 2", StatusAnswer(2), 2},
        {"cleaning 7", StatusAnswer(7), 2},
        {"status 13", StatusAnswer(13), 1},
        {"error 1", ErrorAnswer(1), 2},
        {"error 7", ErrorAnswer(7), 2},
        {"paper out", ErrorAnswer(6), 3},
        {"error 5", ErrorAnswer(5), 1},
        {"unreadable", {}, kPrinterStateUnreadable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeXbapi fake;
        fake.status = c.status;
        TestCntrl control(fake);
        ASSERT_EQ(control.Open(), 0);
        EXPECT_EQ(control.GetPrinterState(), c.result);
    }
}

// The fake has no status set here, so the reads fail. The defaults lean to the cautious side: not
// ready, but in error.
TEST_F(EngineControlQueries, QuestionsAnswerTheirDefaultWhenTheStatusCannotBeRead) {
    TestCntrl control(fake_);
    ASSERT_EQ(control.Open(), 0);
    const uint32_t start = clock_.TickCount();
    EXPECT_EQ(control.IsStatusReady(), 0);
    EXPECT_EQ(Elapsed(start), 2000u);  // three reads, a second apart
    EXPECT_EQ(control.IsStatusError(), 1);
    EXPECT_EQ(control.GetStatusCode(), 0);
    char serial[12] = {};
    EXPECT_EQ(control.GetSerialNumber(serial, sizeof serial), 0);
    char data[4] = {};
    EXPECT_EQ(control.GetType32Data(data, sizeof data, 1), 0);
    // A null buffer must give 0 and not be written to.
    EXPECT_EQ(control.GetType32Data(nullptr, 4, 1), 0);

    fake_.status = StatusAnswer(2);
    int16_t ac = -1;
    // The status can be read now but shows a busy printer, so the refusal is 4, the same code a
    // maintenance start gives for it.
    EXPECT_EQ(control.QueryAc(&ac, 1), 4);  // not ready
}

// One answer carries all the records, so each question has to find its own by type among the
// others.
TEST_F(EngineControlQueries, RecordQuestionsReadTheStatusBlock) {
    TestCntrl control(fake_);
    ASSERT_EQ(control.Open(), 0);
    fake_.status = StatusRecords({{1, {4}},
                                  {6, {0x34, 0x12}},
                                  {15, {3, 0, 1, 40, 0, 2, 5}},
                                  {31, {'S', 'N', '1', '2'}},
                                  {32, {0xAA, 0xBB}},
                                  {40, {0x08}},
                                  {45, {2, 9}}});
    EXPECT_EQ(control.IsStatusReady(), 1);
    // Only the 5 at the end of record 15 fits both answers: it lies under 10 but over 4. The 40 is
    // above both limits, and the remaining bytes are below both.
    EXPECT_EQ(control.IsInkLow(10), 1);
    EXPECT_EQ(control.IsInkLow(4), 0);
    char serial[12] = {};
    EXPECT_EQ(control.GetSerialNumber(serial, sizeof serial), 1);
    EXPECT_STREQ(serial, "SN12");
    char data[4] = {};
    ASSERT_EQ(control.GetType32Data(data, sizeof data, 1), 1);
    // The copy starts with the record's type and length, so two data bytes need a buffer of four.
    EXPECT_EQ(Bytes(data, data + 4), (Bytes{32, 2, 0xAA, 0xBB}));
    EXPECT_EQ(control.IsType40Bit3Set(), 1);
    int16_t type45 = 0;
    EXPECT_EQ(control.GetType45Values(&type45), 1);
    // A first byte of 2 yields -1 while the call still returns 1, so -1 is a value here and not a
    // failure.
    EXPECT_EQ(type45, -1);  // first byte 2
    int16_t type6 = 0, inkType1 = -1;
    EXPECT_EQ(control.GetCombinedStatus(&type6, &inkType1, &type45), 1);
    // Record 6 is read low byte first: 0x34, 0x12 becomes 0x1234.
    EXPECT_EQ(type6, 0x1234);

    // Record 40 longer than the four bytes read.
    fake_.status = StatusRecords({{1, {4}}, {40, {0x08, 0, 0, 0, 0}}});
    EXPECT_EQ(control.IsType40Bit3Set(), 0);
    fake_.status = StatusRecords({{1, {4}}, {40, {0xF7}}});
    EXPECT_EQ(control.IsType40Bit3Set(), 0);
}

TEST_F(EngineControlQueries, WithoutACommandObjectEveryOperationRefuses) {
    TestCntrl control(fake_);
    // The flag has to be cleared before Initialize, which reports the absent command object with
    // 1. The object stays usable afterwards, and the calls below must refuse without reaching
    // through a null command.
    control.withCommand = false;
    EXPECT_EQ(control.Initialize(kTestDriver, kTestPrinter, 0, 0), 1);
    EXPECT_EQ(control.CheckPrinterModel(kTestDriver, kTestPrinter), 7);
    EXPECT_EQ(control.OpenChannel(kTestPrinter, "Maintenance", 0), 7);
    int32_t state = 0;
    EXPECT_EQ(control.GetSnState(&state), 7);
    // The refusal depends on the kind of call: operations give 7, state questions give 1 and data
    // questions give 0.
    EXPECT_EQ(control.GetPrinterState(), 1);
    EXPECT_EQ(control.IsStatusError(), 1);
    EXPECT_EQ(control.GetBusyState(), 1);
    char data[4] = {};
    EXPECT_EQ(control.GetType32Data(data, sizeof data, 1), 0);
    EXPECT_EQ(control.StartNozzleCheck(0, 1, nullptr), 7);
    EXPECT_EQ(control.WaitNozzleCheck(), 7);
    EXPECT_EQ(control.PollNozzleCheck(), 0);
    // A host loop that polls until the result is nonzero must end even though no worker ever
    // started, so this is the failure result 2 and not 0.
    EXPECT_EQ(control.GetNozzleCheckResult(), 2);
    EXPECT_EQ(control.SendNozzleCheckJob(), 7);
    control.CloseChannel();
    control.Terminate();
}

}  // namespace
