// The engine-control generations over the scripted library: which classes they create, the printer
// state each reports, their ink questions, the ink-type change and their maintenance jobs. Pauses run
// on a test clock.

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine_generations/xbapi_cntrl_gq02.h"
#include "engine_generations/xbapi_cntrl_gq03.h"
#include "engine_generations/xbapi_cntrl_gq04.h"
#include "engine_generations/xbapi_cntrl_gq05.h"
#include "engine_generations/xbapi_cntrl_gq06.h"
#include "engine_generations/xbapi_command_gq05.h"
#include "platform/clock.h"
#include "xbapi_cntrl_fixture.h"

namespace {

using Bytes = FakeXbapi::Bytes;
using Base = engine_cntrl::CXbapiCntrl;

// What a test reads back from any wired generation.
class Inspected {
public:
    virtual ~Inspected() = default;
    virtual int32_t SpoolerJobId() = 0;
};

// A generation whose command object talks to the scripted library; the worker is stopped before the
// generation's part of the object goes.
template <class Cntrl, class Command>
class Wired : public Cntrl, public Inspected {
public:
    // Only the reference is kept, so the fake has to outlive the control.
    explicit Wired(FakeXbapi& fake) : fake_(fake) {}
    ~Wired() override { this->StopWorker(); }

    // This alone is swapped for the scripted library; the reply class and the rules under test
    // stay those of Cntrl.
    std::unique_ptr<CXbapiCommand> CreateCommand() override {
        return std::make_unique<WiredCommand<Command>>(fake_);
    }
    // Lets a test run a monitor on its own thread, where no worker has been started.
    void SetContinue(bool go) { this->Sync().SetContinue(go); }
    int32_t SpoolerJobId() override { return this->SpoolerJob(); }

private:
    FakeXbapi& fake_;
};

using WiredGQ02 = Wired<CXbapiCntrlGQ02, CXbapiCommandGQ02>;
using WiredGQ03 = Wired<CXbapiCntrlGQ03, CXbapiCommandGQ02>;
using WiredGQ04 = Wired<CXbapiCntrlGQ04, CXbapiCommandGQ02>;
using WiredGQ05 = Wired<CXbapiCntrlGQ05, CXbapiCommandGQ05>;
using WiredGQ06 = Wired<CXbapiCntrlGQ06, CXbapiCommandGQ06>;

// Pairs a name for the trace with a function that builds the control, so that plain tables can
// list the classes.
struct Generation {
    const char* name;
    std::unique_ptr<Base> (*make)(FakeXbapi& fake);
};

template <class T>
std::unique_ptr<Base> Make(FakeXbapi& fake) {
    return std::make_unique<T>(fake);
}

// The 0 after the printer name opens the control online. The first step that fails gives the
// result, and the channel is not tried after a failed Initialize.
int32_t Open(Base& control, uint16_t jobFraming = 0) {
    const int32_t initialized = control.Initialize(kTestDriver, kTestPrinter, 0, jobFraming);
    if (initialized != 0) return initialized;
    return control.OpenChannel(kTestPrinter, "Maintenance", 0);
}

// Builds a remote command: the name, the length of the data low byte first, then the data.
// Remote("IK", {0x00, 'Q'}) gives I, K, 02 00, 00, Q.
Bytes Remote(std::string_view name, Bytes data) {
    Bytes out = Text(name);
    out.push_back(static_cast<uint8_t>(data.size()));
    out.push_back(static_cast<uint8_t>(data.size() >> 8));
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

const Bytes kInit = {0x1B, '@'};
// The length 08 00 covers the zero after it and the seven letters of REMOTE1.
const Bytes kEnterRemote = Cat({{0x1B, '(', 'R', 0x08, 0x00, 0x00}, Text("REMOTE1")});
const Bytes kExitRemote = {0x1B, 0x00, 0x00, 0x00};

// Puts the test clock in place for each test, so the long waits of the monitors pass without real
// time. Delivered reads a finished job back from the port folder.
class EngineGenerations : public EngineControlTest {
protected:
    Bytes Delivered(int32_t jobId) const {
        char name[32];
        std::snprintf(name, sizeof name, "job-%06d.prn", static_cast<int>(jobId));
        std::ifstream file(root_ / "port" / name, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(file), {});
    }

    // Declared before scoped_, which refers to it.
    platform::TestClock clock_;
    platform::ScopedClock scoped_{clock_};
};

TEST(EngineGenerationClasses, EachGenerationCreatesItsCommandAndReplyClasses) {
    // Compares the exact class. A dynamic_cast would also accept a subclass, and so miss a control
    // that creates the wrong one.
    const auto is = [](auto* object, auto* sample) {
        return object != nullptr && typeid(*object) == typeid(*sample);
    };
    CXbapiCommandGQ02 gq02Command;
    CXbapiCommandGQ05 gq05Command;
    CXbapiCommandGQ06 gq06Command;
    CStatusReplyGQ02 gq02Reply;
    CXbapiCntrlGQ02 gq02;
    CXbapiCntrlGQ03 gq03;
    CXbapiCntrlGQ04 gq04;
    CXbapiCntrlGQ05 gq05;
    CXbapiCntrlGQ06 gq06;
    EXPECT_TRUE(is(gq02.CreateCommand().get(), &gq02Command));
    EXPECT_TRUE(is(gq03.CreateCommand().get(), &gq02Command));
    EXPECT_TRUE(is(gq04.CreateCommand().get(), &gq02Command));
    EXPECT_TRUE(is(gq05.CreateCommand().get(), &gq05Command));
    EXPECT_TRUE(is(gq06.CreateCommand().get(), &gq06Command));
    // GQ06 is in this list too: its own reply class is used for the ink check alone, not for the
    // general status reads.
    for (Base* control : std::initializer_list<Base*>{&gq02, &gq03, &gq04, &gq05, &gq06})
        EXPECT_TRUE(is(control->CreateStatusReply().get(), &gq02Reply));
}

TEST_F(EngineGenerations, PrinterStateFollowsEachGenerationsTable) {
    // The first generation's column joins this table beside its class.
    const std::array<Generation, 6> generations = {{
        {"base", &Make<Wired<Base, CXbapiCommand>>},
        {"GQ02", &Make<WiredGQ02>},
        {"GQ04", &Make<WiredGQ04>},
        {"GQ06", &Make<WiredGQ06>},
        {"GQ03", &Make<WiredGQ03>},
        {"GQ05", &Make<WiredGQ05>},
    }};
    // The columns differ in two places. Statuses 13 and 15 are busy, 2, for GQ02, GQ04 and GQ06
    // but 1 for the rest, and status 19 is passed on as 19 by GQ05 alone.
    const struct {
        const char* name;
        Bytes status;
        std::array<int32_t, 6> state;  // in the order of the generations above
    } cases[] = {
        {"ready", StatusAnswer(4), {0, 0, 0, 0, 0, 0}},
        {"busy", StatusAnswer(2), {2, 2, 2, 2, 2, 2}},
        {"cleaning", StatusAnswer(7), {2, 2, 2, 2, 2, 2}},
        {"ink-type change", StatusAnswer(13), {1, 2, 2, 2, 1, 1}},
        {"status 15", StatusAnswer(15), {1, 2, 2, 2, 1, 1}},
        {"asleep", StatusAnswer(19), {1, 1, 1, 1, 1, 19}},
        {"status 9", StatusAnswer(9), {1, 1, 1, 1, 1, 1}},
        {"error 7", ErrorAnswer(7), {2, 2, 2, 2, 2, 2}},
        {"paper error", ErrorAnswer(6), {3, 3, 3, 3, 3, 3}},
        {"other error", ErrorAnswer(5), {1, 1, 1, 1, 1, 1}},
        {"no answer",
         {},
         {kPrinterStateUnreadable, kPrinterStateUnreadable, kPrinterStateUnreadable, kPrinterStateUnreadable,
          kPrinterStateUnreadable, kPrinterStateUnreadable}},
    };
    for (size_t g = 0; g < generations.size(); ++g) {
        SCOPED_TRACE(generations[g].name);
        // One control goes through all the cases, so an answer that depended on an earlier status
        // would show up.
        auto control = generations[g].make(fake_);
        ASSERT_EQ(Open(*control), 0);
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            fake_.status = c.status;
            EXPECT_EQ(control->GetPrinterState(), c.state[g]);
        }
    }
    // Without a command object no printer is asked.
    EXPECT_EQ(CXbapiCntrlGQ02().GetPrinterState(), 1);
    EXPECT_EQ(CXbapiCntrlGQ05().GetPrinterState(), 1);
}

// GQ06 goes by the warnings in record 4, while GQ02 and GQ04 go by the levels in record 15. In
// both ways the black ink that is not in use, or not the one to change to, must not raise the
// alarm. GQ03 makes no such exception.
TEST_F(EngineGenerations, InkQuestionsLeaveOutTheBlackInkNotInUse) {
    // Ink entries: entry size 3, then kind, identifier, level.
    const auto status = [](char blackInk, Bytes warnings, Bytes inks) {
        // Record 1 holds the ready status 4 and record 39 the black ink in use. Record 15 starts
        // with the entry size, so {11, 0, 5} is one ink of kind 11 with level 5, and an empty list
        // leaves the size byte alone.
        return StatusRecords({{1, {4}}, {4, warnings}, {15, Cat({{3}, inks})}, {39, {uint8_t(blackInk)}}});
    };
    const struct {
        const char* name;
        Generation generation;
        Bytes status;
        char inkCode;  // 0 asks IsInkLow, else the ink check of the change to this ink
        int expected;
    } cases[] = {
        {"GQ06 0x59 alone with ink 1 in use", {"GQ06", &Make<WiredGQ06>}, status('1', {0x59}, {}), 0, 0},
        {"GQ06 0x58 with ink 1 in use", {"GQ06", &Make<WiredGQ06>}, status('1', {0x58}, {}), 0, 1},
        {"GQ06 0x55 with ink 1 in use", {"GQ06", &Make<WiredGQ06>}, status('1', {0x55, 0x59}, {}), 0, 1},
        {"GQ06 0x58 alone with ink Q in use", {"GQ06", &Make<WiredGQ06>}, status('Q', {0x58}, {}), 0, 0},
        {"GQ06 changing to Q leaves out 0x58", {"GQ06", &Make<WiredGQ06>}, status('1', {0x58}, {}), 'Q', 0},
        {"GQ06 ignores the levels", {"GQ06", &Make<WiredGQ06>}, status('1', {}, {1, 0, 5}), 0, 0},
        {"GQ02 low ink of kind Q unused", {"GQ02", &Make<WiredGQ02>}, status('1', {0x58}, {11, 0, 5}), 0, 0},
        {"GQ02 low ink of kind 1 in use",
         {"GQ02", &Make<WiredGQ02>},
         status('1', {}, {11, 0, 90, 1, 1, 5}),
         0,
         1},
        {"GQ04 changing to 1 leaves out Q", {"GQ04", &Make<WiredGQ04>}, status('1', {}, {11, 0, 5}), '1', 0},
        {"GQ04 changing to Q leaves out 1", {"GQ04", &Make<WiredGQ04>}, status('Q', {}, {11, 0, 5}), 'Q', 1},
        {"GQ03 any low ink", {"GQ03", &Make<WiredGQ03>}, status('1', {}, {11, 0, 5}), 0, 1},
        {"GQ03 ignores the ink to change to",
         {"GQ03", &Make<WiredGQ03>},
         status('1', {}, {11, 0, 5}),
         '1',
         1},
        {"GQ06 no answer", {"GQ06", &Make<WiredGQ06>}, {}, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto control = c.generation.make(fake_);
        ASSERT_EQ(Open(*control), 0);
        fake_.status = c.status;
        // Level 5 is low against this threshold and level 90 is not. In the case with the inks 11,
        // 0, 90, 1, 1, 5 it is therefore the ink of kind 1 that gives the 1.
        const uint8_t threshold = 10;
        EXPECT_EQ(c.inkCode == 0 ? control->IsInkLow(threshold)
                                 : control->CheckInkForInkTypeChange(threshold, c.inkCode),
                  c.expected);
    }
}

// Record 39 decides for GQ02, and a status that cannot be read answers 0. GQ03 answers 1 without
// any record.
TEST_F(EngineGenerations, InkType1ComesFromRecord39AndIsAlwaysActiveInGQ03) {
    WiredGQ02 gq02(fake_);
    ASSERT_EQ(Open(gq02), 0);
    fake_.status = StatusRecords({{1, {4}}, {39, {'1'}}});
    EXPECT_EQ(gq02.IsInkType1Active(), 1);
    fake_.status = StatusRecords({{1, {4}}, {39, {'Q'}}});
    EXPECT_EQ(gq02.IsInkType1Active(), 0);
    fake_.status = {};
    EXPECT_EQ(gq02.IsInkType1Active(), 0);

    // The printer switched off: nothing answers, and nothing is asked.
    WiredGQ03 gq03(fake_);
    ASSERT_EQ(Open(gq03), 0);
    // Opening the control makes calls of its own; they are dropped so that the list shows only
    // what the question causes.
    fake_.calls.clear();
    EXPECT_EQ(gq03.IsInkType1Active(), 1);
    EXPECT_TRUE(fake_.calls.empty());
}

// Runs the whole change on the worker: status 13 shows that it is under way, and three ready polls
// in a row end it.
TEST_F(EngineGenerations, InkTypeChangeSendsItsJobAndFinishesAfterThreeReadyPolls) {
    WiredGQ02 control(fake_);
    ASSERT_EQ(Open(control), 0);
    // Set before the start, because the worker reads from this script as soon as it runs.
    fake_.statusScript = {StatusAnswer(13), StatusAnswer(4), StatusAnswer(4), StatusAnswer(4)};
    ASSERT_EQ(control.StartInkTypeChange(0, 'Q'), 0);
    int32_t result = 0;
    // 0 means that the worker is still busy; the loop asks until another result comes.
    while ((result = control.GetHeadCleaningResult()) == 0) {
    }
    EXPECT_EQ(result, 1);
    EXPECT_EQ(Delivered(control.SpoolerJobId()),
              Cat({kInit, kEnterRemote, Remote("IK", {0x00, 'Q'}), kExitRemote}));
}

// The monitors on the host's thread, against a script of printer states; the last reply stays.
TEST_F(EngineGenerations, SecondGenerationMonitorsKnowTheirBusyStates) {
    const Bytes ready = StatusAnswer(4);
    // Code 23 is a finished run, 5 the end of the time allowed and 3 a status that could not be
    // read three times. In the case with status 7 the change is never seen to begin, so ready
    // polls alone do not finish it and the monitor waits out its 900000 ms. Status 2 in the middle
    // throws away the two ready polls before it, and three new ones are needed.
    const struct {
        const char* name;
        bool inkTypeChange;
        std::vector<Bytes> script;
        int32_t code;
        uint32_t atLeastMs;
    } cases[] = {
        {"change: 13 then three ready", true, {ready, StatusAnswer(13), ready, ready, ready}, 23, 0},
        {"change: 7 is not the change", true, {ready, StatusAnswer(7), ready}, 5, 900000},
        {"change: a poll not ready starts the count again",
         true,
         {StatusAnswer(13), ready, ready, StatusAnswer(2), ready, ready, ready},
         23,
         0},
        {"change: three failed reads", true, {StatusAnswer(13), {}, {}, {}}, 3, 0},
        {"cleaning: status 3 is busy", false, {ready, StatusAnswer(3), ready, ready, ready}, 23, 0},
        {"cleaning: status 7 is busy", false, {StatusAnswer(7), ready, ready, ready}, 23, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new fake for each case, so no reply or call is left over from the one before.
        FakeXbapi fake;
        WiredGQ02 control(fake);
        ASSERT_EQ(Open(control), 0);
        ASSERT_EQ(c.inkTypeChange ? control.SendInkTypeJob('1') : control.SendHeadCleaningJob(0), 0);
        // Filled only after the job is sent, so that the script belongs to the monitor alone.
        fake.statusScript.assign(c.script.begin(), c.script.end());
        // StartOperation is not used here, so the test sets the flag itself before it calls the
        // monitor.
        control.SetContinue(true);
        const uint32_t start = clock_.TickCount();
        EXPECT_EQ(c.inkTypeChange ? control.MonitorInkTypeChange() : control.MonitorHeadCleaning(), c.code);
        EXPECT_GE(clock_.TickCount() - start, c.atLeastMs);
        // Leaves 10 seconds above the 900000 ms limit, so a monitor that overruns its time fails.
        EXPECT_LT(clock_.TickCount() - start, 910000u);
        EXPECT_TRUE(fake.statusScript.empty());  // it ended on the last scripted poll, not before
    }
}

// The three generations must send the same bytes, with and without job framing, though they are
// separate classes.
TEST_F(EngineGenerations, ShortNozzleCheckJobByteForByte) {
    const Generation generations[] = {
        {"GQ03", &Make<WiredGQ03>}, {"GQ04", &Make<WiredGQ04>}, {"GQ06", &Make<WiredGQ06>}};
    const Bytes nozzleCheck = Remote("NC", {0x00, 0x01});
    // A command without data still carries its length, so this is L, D, 00 00.
    const Bytes load = Remote("LD", {});
    for (const Generation& generation : generations) {
        SCOPED_TRACE(generation.name);
        // Framing adds JS ahead of the nozzle check in the same remote section, and a remote
        // section of its own for JE at the very end. Nothing else changes.
        for (uint16_t framing : {1, 0}) {
            SCOPED_TRACE(framing);
            auto control = generation.make(fake_);
            ASSERT_EQ(Open(*control, framing), 0);
            ASSERT_EQ(control->SendNozzleCheckJob(), 0);
            const Bytes framed = Cat({kInit, kInit, kEnterRemote, Remote("JS", {0, 0, 0, 0}), nozzleCheck,
                                      kExitRemote, kEnterRemote, load, kExitRemote, kInit, kInit,
                                      kEnterRemote, Remote("JE", {0}), kExitRemote});
            const Bytes plain = Cat({kInit, kInit, kEnterRemote, nozzleCheck, kExitRemote, kEnterRemote, load,
                                     kExitRemote, kInit, kInit});
            // Base does not know Inspected. The cast works sideways because the object behind the
            // pointer is a Wired, which derives from both.
            auto* wired = dynamic_cast<Inspected*>(control.get());
            ASSERT_NE(wired, nullptr);
            EXPECT_EQ(Delivered(wired->SpoolerJobId()), framing ? framed : plain);
        }
    }
}

// With raw job 0 the sequence goes over the control channel, not to the spooler, so it is looked
// up in what the fake was sent.
TEST_F(EngineGenerations, FifthGenerationSendsAlOverTheChannel) {
    WiredGQ05 control(fake_);
    ASSERT_EQ(Open(control), 0);
    int32_t job = -1;
    ASSERT_EQ(control.SendAlCommand(0, 0, &job), 0);
    // The channel opened last is the one that carried the command; it must have received one
    // single packet.
    const auto sent = fake_.SentOn(fake_.opened.back());
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0],
              Cat({kInit, kInit, kEnterRemote, Remote("AL", {0x00, 0x03, 0x00}), kExitRemote, kInit, kInit}));
    // 2 + 2 for the resets, 13 to enter remote mode, 7 for AL, 4 to leave and 2 + 2 for the last
    // resets make 32.
    EXPECT_EQ(sent[0].size(), 32u);
    // This control was never initialized and has no command object, so the cast in SendAlCommand
    // gives null and the answer is 7.
    EXPECT_EQ(CXbapiCntrlGQ05().SendAlCommand(0, 0, &job), 7);
}

}  // namespace
