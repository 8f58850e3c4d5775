// The printer's bidirectional side in-process: device id, status block, query answers, reactions counted
// in status reads, faults, sleep and the command log, through BidiSession and the printer's state.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bidi_bytes.h"
#include "common/snmp_settings.h"
#include "devices/printer_sim/bidi.h"
#include "devices/printer_sim/control.h"
#include "devices/printer_sim/printer_model.h"
#include "devices/printer_sim/printer_sim.h"
#include "devices/printer_sim/printer_state.h"
#include "devices/printer_sim/snmp_agent.h"
#include "platform/atomic_file.h"
#include "devices/snmp.h"
#include "scoped_env.h"
#include "temp_folder.h"

namespace printer_sim_test {
namespace {

using namespace devices::printer_sim;

// A file that cannot be opened reads as empty text, so a missing job log shows up as a failed
// search in the test.
std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class BidiTest : public ::testing::Test {
protected:
    // Settings go through the control code, as a user's would, and stay in the state folder for
    // the rest of the test. The assertion leaves only this function, so the test itself runs on
    // after a refused setting.
    void Set(const std::string& setting) {
        std::string out;
        ASSERT_EQ(RunControl(state_.path(), {"set", setting}, out), 0) << out;
    }
    Bytes Call(uint8_t operation, const Bytes& payload = {}, int32_t expected = 0) {
        Bytes reply;
        EXPECT_EQ(session_.Handle(operation, payload, reply), expected);
        return reply;
    }
    // Writes the commands and reads what the printer answered.
    std::string Transact(const Bytes& commands) {
        Call(kOpWrite, commands);
        return Text(Call(kOpRead));
    }
    // Each call counts as one status read of the printer: it can use up a step of a reaction or
    // bring sleep nearer. Read once and keep the map when several records are compared.
    std::map<int, Bytes> Status() { return StatusRecords(Call(kOpStatus)); }
    int StatusValue() {
        const std::map<int, Bytes> records = Status();
        return records.count(1) ? records.at(1).at(0) : -1;
    }
    // Loads the state from the folder without a status read, so looking at it does not move the
    // printer on.
    PrinterState Stored() const {
        PrinterState state;
        EXPECT_EQ(PrinterStore(state_.path()).Load(state), 0);
        return state;
    }

    // The folder must be declared before the session, which takes its path when it is constructed
    // and is destroyed first.
    platform::test_support::TempFolder state_{"printer_state"};
    BidiSession session_{state_.path()};
};

TEST_F(BidiTest, AnswersNoPrinterWithoutAFolderAndRefusesUnknownOperations) {
    BidiSession nowhere{std::filesystem::path()};
    // The reply starts with a byte in it, to show that a refused operation clears what the caller
    // passed in.
    Bytes reply{1};
    EXPECT_EQ(nowhere.Handle(kOpDeviceId, {}, reply), kBidiNoPrinter);
    EXPECT_TRUE(reply.empty());
    Call('X', {}, kBidiBadRequest);
    EXPECT_TRUE(Call(kOpRead).empty());  // nothing to read before a query
}

TEST_F(BidiTest, DeviceIdNamesTheModelAfterTheMakerKeyUnlessAFaultSaysOtherwise) {
    EXPECT_EQ(Text(Call(kOpDeviceId)), "MFG:ORVEX;CMD:KOPRL2,BDC;MDL:Lumino 7100;CLS:PRINTER;");
    Set("model=Lumino 9900");
    EXPECT_EQ(Text(Call(kOpDeviceId)), "MFG:ORVEX;CMD:KOPRL2,BDC;MDL:Lumino 9900;CLS:PRINTER;");
    // This setting overrides only the model named in the id. It is still in force when mdl-first
    // moves the MDL key to the front below.
    Set("device-id-model=Strato 20");
    EXPECT_EQ(Text(Call(kOpDeviceId)), "MFG:ORVEX;CMD:KOPRL2,BDC;MDL:Strato 20;CLS:PRINTER;");
    Set("mdl-first=1");
    EXPECT_EQ(Text(Call(kOpDeviceId)), "MDL:Strato 20;MFG:ORVEX;CMD:KOPRL2,BDC;CLS:PRINTER;");
}

TEST_F(BidiTest, StatusBlockHoldsEveryRecordInOrder) {
    const Bytes answer = Call(kOpStatus);
    ASSERT_EQ(Text(answer).substr(0, 10), "@BDC ST2\r\n");
    EXPECT_LT(answer.size(), 256u);
    std::vector<int> order;
    // The walk starts at 12, after the ten characters of the text line and the two length bytes,
    // and moves by 2 plus the record's length. It reads the raw answer because the map used below
    // sorts by type and would hide the order.
    for (size_t at = 12; at + 2 <= answer.size(); at += 2 + answer[at + 1]) order.push_back(answer[at]);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 4, 13, 15, 19, 31, 32, 39, 40, 6, 44, 45, 26}));

    const std::map<int, Bytes> records = StatusRecords(answer);
    ASSERT_EQ(records.size(), 14u);
    EXPECT_EQ(records.at(1), Bytes{4});
    EXPECT_EQ(records.at(2), Bytes{0});
    EXPECT_EQ(Text(records.at(31)), "TS00000001");
    EXPECT_EQ(records.at(32).size(), 64u);  // the model's ColorIDNum
    EXPECT_EQ(records.at(39), Bytes{'1'});
    EXPECT_EQ(records.at(40).at(0) & 0x08, 0x08);
    EXPECT_EQ(records.at(6), (Bytes{3, 0}));
    // Low byte first: 0x16 * 256 + 0x80 = 5632 + 128 = 5760.
    EXPECT_EQ(records.at(44), (Bytes{0x80, 0x16}));  // 5760 = 16 inches
    EXPECT_EQ(records.at(45), (Bytes{1, 137}));
    EXPECT_EQ(records.at(19), Bytes{1});
    // Entry size 3, then kind, identifier, level of each of the eight inks; black (plane 3) is kind 1.
    const Bytes& inks = records.at(15);
    // Ink i takes three bytes from 1 + 3 * i, so black, ink 3, is at 10 to 12, and the level of
    // ink 1 is at 1 + 3 + 2 = 6.
    ASSERT_EQ(inks.size(), 1u + 8 * 3);
    EXPECT_EQ(inks[0], 3);
    EXPECT_EQ(Bytes(inks.begin() + 10, inks.begin() + 13), (Bytes{1, 3, 100}));

    Set("ink=100,90,80,70,60,50,40,0");
    Set("serial=AB12345678");
    Set("warnings=81,89");
    const std::map<int, Bytes> changed = Status();
    EXPECT_EQ(changed.at(15).back(), 0);
    EXPECT_EQ(changed.at(15)[6], 90);
    EXPECT_EQ(Text(changed.at(31)), "AB12345678");
    EXPECT_EQ(changed.at(4), (Bytes{81, 89}));
}

TEST_F(BidiTest, RecordThirtyTwoTakesItsLengthFromTheModelIniThenFromTheSetting) {
    const platform::test_support::TempFolder program("program");
    std::filesystem::create_directories(program.path() / "Resources");
    std::ofstream(program.path() / "Resources" / "ORVEX Lumino 7100.ini") << "[Function]\nColorIDNum=12\n";
    // The model's ini is looked up under this folder while the variable is set. The file is
    // already closed here, since the stream that wrote it was a temporary.
    const platform::test_support::ScopedEnv folder("TRESSELON_PROGRAM_DIR", program.path().string());
    EXPECT_EQ(Status().at(32).size(), 12u);
    // The setting wins over the 12 in the ini, which is still there.
    Set("color-id-count=20");
    EXPECT_EQ(Status().at(32).size(), 20u);
    Set("color-id-count=255");  // only what keeps the answer within its bound
    const Bytes answer = Call(kOpStatus);
    // Equality, and not just a bound, shows that the record is cut to exactly the room left.
    EXPECT_EQ(answer.size(), kMaxStatusAnswer);
}

TEST_F(BidiTest, QueriesAnswerWithTheirKeysAndTheStatesTheyWereGiven) {
    struct Case {
        Bytes query;
        std::string setting;
        std::string answer;
    };
    // The cases run in order on one printer and build on each other. The second sets SN to 04, so
    // the combined query near the end answers 0104, and the bytes 5a 01 02 stored from 00a0 answer
    // the next read, at 00a1, with 01 02.
    const Case cases[] = {
        {kSnQuery, "", "@BDC PS\r\nSN:0100;\r\n"},
        {kSnQuery, "sn=04", "@BDC PS\r\nSN:0104;\r\n"},
        {kExQuery, "", "@BDC PS\r\nEX:0000001C00;\r\n"},
        {kExQuery, "ex=1F", "@BDC PS\r\nEX:0000001C1F;\r\n"},
        {kAcQuery, "ac=12", "@BDC PS\r\nAC:12;\r\n"},
        {EeRead(0x00a0, 1), "ee=00a0:5a0102", "@BDC PS\r\nEE:00a05a;\r\n"},
        {EeRead(0x00a1, 2), "", "@BDC PS\r\nEE:00a10102;\r\n"},
        {Concat({kSnQuery, kAcQuery}), "ac=01", "@BDC PS\r\nSN:0104;\r\n@BDC PS\r\nAC:01;\r\n"},
        {Concat({kInit, kEnterRemote, Remote("VI", {0, 1}), kExitRemote}), "", ""},
    };
    for (const Case& c : cases) {
        if (!c.setting.empty()) Set(c.setting);
        EXPECT_EQ(Transact(c.query), c.answer) << c.setting;
    }
    // An answer is read once; a 64-byte EE read carries two hex characters per byte.
    EXPECT_TRUE(Call(kOpRead).empty());
    // The 16 characters are the text line of 9 and the key with its address, 7; then come 64 * 2 =
    // 128 hex characters, and 3 for the semicolon and the line end.
    const std::string block = Transact(EeRead(0x0100, 64));
    EXPECT_EQ(block.size(), 16u + 128 + 3);
    EXPECT_EQ(block.substr(0, 16), "@BDC PS\r\nEE:0100");
}

TEST_F(BidiTest, ReactionsAreCountedInStatusReads) {
    struct Case {
        const char* name;
        std::string setting;
        Bytes commands;
        std::vector<int> statuses;
    };
    const Bytes nozzleCheck = Concat({kInit, kInit, kEnterRemote, Remote("NC", {0, 1}), kExitRemote});
    // Settings carry over from case to case, so the order matters. Each list ends in 4, so the
    // printer is idle again before the next commands; without that, the rest of one reaction would
    // be counted in the next case.
    const Case cases[] = {
        {"nozzle check", "", nozzleCheck, {2, 4, 4, 4}},
        {"long nozzle check", "busy-reads=3", nozzleCheck, {2, 2, 2, 4, 4, 4}},
        {"cleaning packet", "", Concat({kExitRemote, CleaningPacket(0x10), kEnterRemote}), {7, 7, 4}},
        {"cleaning command", "cleaning-reads=1", Concat({kInit, kEnterRemote, Remote("CH", {0, 1}), kExitRemote}),
         {7, 4}},
        {"ink change", "", Concat({kInit, kEnterRemote, Remote("IK", {0, 'Q'}), kExitRemote}), {13, 13, 4}},
    };
    for (const Case& c : cases) {
        if (!c.setting.empty()) Set(c.setting);
        Call(kOpWrite, c.commands);
        std::vector<int> seen;
        // One status read is made for each expected value, so the length of the list decides how
        // far the reaction is followed.
        for (size_t i = 0; i < c.statuses.size(); ++i) seen.push_back(StatusValue());
        EXPECT_EQ(seen, c.statuses) << c.name;
    }
    // Two cleanings used two levels of every ink each; the ink change switched the black ink to kind 11.
    const std::map<int, Bytes> records = Status();
    // The level of the first ink is at index 3: 100 - 2 * 2 = 96. The kind of black is at index
    // 10.
    EXPECT_EQ(records.at(15)[3], 96);
    EXPECT_EQ(records.at(39), Bytes{'Q'});
    EXPECT_EQ(records.at(15)[10], 11);
}

// Whoever waits for a job's log reads the printer as the job left it: the log is published only after
// the printer has reacted to the job's commands.
TEST_F(BidiTest, AJobsLogAppearsOnceThePrinterHasReactedToIt) {
    PrinterSim printer(state_.path());
    std::vector<std::string> reactionsAtLog;
    // The hook runs during atomic writes and looks at the folder from inside them. A file whose
    // name starts with .000001.log. shows that the log of job 1 is being written, and the state
    // stored at that moment tells whether the reaction is already there.
    platform::SetAtomicWriteHookForTesting([&] {
        // The jobs folder may not exist yet at an earlier write; with an error code the loop then
        // has nothing to visit, where it would otherwise throw inside the printer's write.
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(state_.path() / "jobs", error)) {
            if (entry.path().filename().string().starts_with(".000001.log.")) {
                const PrinterState state = ParseState(ReadText(state_.path() / "printer-state"));
                reactionsAtLog.push_back(state.reaction == Reaction::kNozzleCheck ? "nozzle check" : "none");
            }
        }
    });
    const Bytes nozzleCheck = Concat({kInit, kInit, kEnterRemote, Remote("NC", {0, 1}), kExitRemote});
    uint32_t job = 0;
    const int printed = printer.PrintJob({}, nozzleCheck.data(), nozzleCheck.size(), job);
    // The hook is removed before the first assertion. It refers to local variables, so a test that
    // returned early with it in place would leave later writes calling into a dead frame.
    platform::SetAtomicWriteHookForTesting(nullptr);
    ASSERT_EQ(printed, 0);
    EXPECT_EQ(reactionsAtLog, std::vector<std::string>{"nozzle check"});
    // The job above was the only thing that happened to the printer, and the hook read the state
    // file directly, so this is the first status read and still finds the printer busy.
    EXPECT_EQ(StatusValue(), 2);
}

// A nozzle pattern the printer prints shows the nozzles clogged when it printed it; a job that prints
// none says nothing of them.
TEST_F(BidiTest, APrintedNozzlePatternShowsTheCloggedNozzles) {
    PrinterSim printer(state_.path());
    // The second parameter of NC tells the cases apart: with 1 or 0 a pattern is printed and
    // reported in the log, while with 4 none is reported.
    const Bytes ownPattern = Concat({kInit, kInit, kEnterRemote, Remote("NC", {0, 1}), kExitRemote});
    const Bytes dataPattern = Concat({kInit, kEnterRemote, Remote("NC", {0, 0}), kExitRemote});
    const Bytes finish = Concat({kInit, kEnterRemote, Remote("NC", {0, 4}), kExitRemote});
    const struct {
        const char* setting;
        Bytes job;
        const char* pattern;  // the job log's line, or nullptr for none
    } cases[] = {
        {"clog-1=0", ownPattern, "nozzle-pattern=complete\n"},
        {"clog-1=2", ownPattern, "nozzle-pattern=gaps in pattern 1\n"},
        {"clog-2=1", dataPattern, "nozzle-pattern=gaps in patterns 1 and 2\n"},
        {"clog-1=0", dataPattern, "nozzle-pattern=gaps in pattern 2\n"},
        {"clog-2=0", finish, nullptr},
        {"clog-1=1", SmallJob("cyan"), nullptr},
    };
    // The clogs stay set from row to row. In the third row pattern 1 is still clogged by the
    // second, hence gaps in both; the fourth clears pattern 1 and leaves pattern 2. In the last
    // row a nozzle is clogged, but the job prints no pattern, so the log must not mention it.
    for (const auto& c : cases) {
        Set(c.setting);
        uint32_t job = 0;
        ASSERT_EQ(printer.PrintJob({}, c.job.data(), c.job.size(), job), 0);
        const std::string log = ReadText(printer.JobLogPath(job));
        if (c.pattern != nullptr) {
            EXPECT_NE(log.find(c.pattern), std::string::npos) << c.setting << "\n" << log;
        } else {
            EXPECT_EQ(log.find("nozzle-pattern="), std::string::npos) << c.setting << "\n" << log;
        }
        // The loop needs no body: each status read is itself a step of the reaction, and 4 means
        // the printer is idle for the next job.
        while (StatusValue() != 4) {
        }
    }
}

TEST_F(BidiTest, RawJobsReactAsTheChannelDoesAndPrintingUsesInk) {
    PrinterSim printer(state_.path());
    uint32_t job = 0;
    // The same cleaning command as on the channel, here inside job framing. It must take the same
    // two status reads at 7 before the printer is idle.
    const Bytes cleaning = Concat({kInit, kEnterRemote, Remote("JS", {0, 0, 0, 0}), Remote("CH", {0, 2}),
                                   Remote("JE", {0}), kExitRemote});
    ASSERT_EQ(printer.PrintJob({}, cleaning.data(), cleaning.size(), job), 0);
    EXPECT_EQ(StatusValue(), 7);
    EXPECT_EQ(StatusValue(), 7);
    EXPECT_EQ(StatusValue(), 4);

    const Bytes print = SmallJob("cyan");
    ParsedJob parsed;
    ASSERT_EQ(printer.PrintJob({}, print.data(), print.size(), job, &parsed), 0);
    ASSERT_TRUE(parsed.printed);
    const PrinterState state = Stored();
    // Starting from 100, the cleaning takes 2 from every ink and the cyan job 1 more from cyan:
    // 100 - 2 - 1 = 97, against 98 for the next ink.
    EXPECT_EQ(state.inkLevels[0], 97);  // cyan: cleaning and printing
    EXPECT_EQ(state.inkLevels[1], 98);
}

TEST_F(BidiTest, FaultsShowInTheStatusAndSilenceTheChannel) {
    std::string out;
    ASSERT_EQ(RunControl(state_.path(), {"paper-out"}, out), 0);
    EXPECT_EQ(Status().at(1), Bytes{0});
    // Record 1 only says that there is an error; the code is in record 2, 6 for paper out. A new
    // error replaces the code, as the 4 below shows.
    EXPECT_EQ(Status().at(2), Bytes{6});
    ASSERT_EQ(RunControl(state_.path(), {"error", "4"}, out), 0);
    EXPECT_EQ(Status().at(2), Bytes{4});
    Set("no-answer=1");
    // All four operations are tried, because the silence has to cover writing as well as reading.
    // The error set before is still there, so clear-faults has to lift both for the status to be 4
    // again.
    for (uint8_t operation : {kOpDeviceId, kOpStatus, kOpWrite, kOpRead})
        EXPECT_TRUE(Call(operation, {}, kBidiNoAnswer).empty());
    ASSERT_EQ(RunControl(state_.path(), {"clear-faults"}, out), 0);
    EXPECT_EQ(StatusValue(), 4);
}

TEST_F(BidiTest, SleepsAfterIdleReadsAndWakesOnTheWakeUpObject) {
    Set("sleep-after=2");
    EXPECT_EQ(StatusValue(), 4);
    // Without a fresh count the third status read of this test would already answer 19. After the
    // query two more reads answer 4, and only the one after them finds the printer asleep.
    Transact(kSnQuery);  // a command starts the idle count again
    EXPECT_EQ(StatusValue(), 4);
    EXPECT_EQ(StatusValue(), 4);
    EXPECT_EQ(StatusValue(), 19);
    // Once the printer is asleep, a command on the channel does not wake it.
    Transact(kSnQuery);
    EXPECT_EQ(StatusValue(), 19);

    const snmp_settings::Settings settings = snmp_settings::Defaults();
    devices::snmp::Message request;
    request.community = settings.readCommunity;
    request.requestId = 7;
    request.bindings = {{*ber::EncodeDottedOid("1.3.6.1.4.1.4242.1.1.3.1.32.4.1.2.1"), {}}};
    const Bytes datagram = devices::snmp::Encode(request);
    // The agent gets only the folder, so the wake-up reaches the session through the stored state,
    // and the session must see it on its next read.
    ASSERT_TRUE(AnswerDatagram(state_.path(), datagram, settings));
    EXPECT_EQ(StatusValue(), 4);
}

TEST_F(BidiTest, CommandLogListsEveryDecodedCommandOfTheChannel) {
    // The three stray bytes between the two packets must leave no line in the log, although the
    // commands around them are decoded.
    Call(kOpWrite, Concat({EeRead(0x00a0, 1), {0x11, 0x1B, 'q'}, kExitRemote, CleaningPacket(3), kEnterRemote}));
    EXPECT_EQ(Text(Call(kOpRead)).substr(0, 16), "@BDC PS\r\nEE:00a0");
    std::string log;
    ASSERT_EQ(RunControl(state_.path(), {"log"}, log), 0);
    // The word is stored low byte first, so 34 12 is logged as 1234. The data stays in wire order:
    // A0 00 is the address 00a0, and 01 the count.
    EXPECT_EQ(log,
              "channel exit\n"
              "channel packet 7C class=01 word=0000 code=5B A4 AD data=A0 00 01\n"
              "channel REMOTE1\n"
              "channel exit\n"
              "channel packet 7C class=01 word=1234 code=84 7B 42 data=03\n"
              "channel REMOTE1\n");
}

TEST_F(BidiTest, ControlRefusesUnknownKeysAndBadValuesWithoutChangingAnything) {
    std::string out;
    // The serial comes before the faulty ink list in the same call, so the comparison with a
    // default state below also shows that nothing is applied when one setting of several is
    // refused.
    EXPECT_EQ(RunControl(state_.path(), {"set", "serial=X1", "ink=1,2"}, out), 2);
    EXPECT_EQ(RunControl(state_.path(), {"set", "colour=blue"}, out), 2);
    EXPECT_EQ(RunControl(state_.path(), {"error", "-3"}, out), 2);
    EXPECT_EQ(RunControl(state_.path(), {"frobnicate"}, out), 2);
    EXPECT_EQ(Stored(), PrinterState());
    ASSERT_EQ(RunControl(state_.path(), {"show"}, out), 0);
    EXPECT_NE(out.find("device-id=MFG:ORVEX;CMD:KOPRL2,BDC;MDL:Lumino 7100;CLS:PRINTER;\n"), std::string::npos);
    // The state file reads back as written.
    Set("ee=0010:ff00");
    Set("reaction=cleaning");
    const PrinterState state = Stored();
    EXPECT_EQ(ParseState(SerializeState(state)), state);
    EXPECT_EQ(state.ee.at(0x10), 0xFF);
}

}  // namespace
}  // namespace printer_sim_test
