// The first generation's maintenance documents on the simulated printer: each is read whole, keeps the
// printer busy and then ready, and the sensor and pattern documents leave in record 26 the verdicts of
// the printer's nozzles, which a fault can clog and cleanings clear; a paper problem in SetPaper.

#include <gtest/gtest.h>

#include "devices/printer_sim/bidi.h"
#include "devices/printer_sim/control.h"
#include "devices/printer_sim/printer_sim.h"
#include "maintenance_documents.h"
#include "temp_folder.h"

namespace printer_sim_test {
namespace {

using namespace devices::printer_sim;

class FirstGenerationTest : public ::testing::Test {
protected:
    void Control(const std::vector<std::string>& args) {
        std::string out;
        ASSERT_EQ(RunControl(state_.path(), args, out), 0) << out;
    }
    ParsedJob Print(const Bytes& document) {
        uint32_t job = 0;
        ParsedJob parsed;
        EXPECT_EQ(sim_.PrintJob({"Lumino 4000", "Calibration SetPaper", ""}, document.data(), document.size(),
                                job, &parsed),
                  0);
        EXPECT_EQ(parsed.log.error, "");
        return parsed;
    }
    std::map<int, Bytes> Status() {
        std::vector<uint8_t> reply;
        EXPECT_EQ(session_.Handle(kOpStatus, {}, reply), 0);
        return StatusRecords(reply);
    }
    // The status values of reads until the printer is ready, and record 26 of that ready read (-1 when
    // the status has none).
    std::pair<Bytes, int> UntilReady() {
        Bytes values;
        for (int read = 0; read < 20; ++read) {
            const std::map<int, Bytes> records = Status();
            values.push_back(records.at(1).at(0));
            if (values.back() == 4) {
                const auto verdict = records.find(26);
                return {values, verdict == records.end() ? -1 : verdict->second.at(0)};
            }
        }
        return {values, -1};
    }
    // Prints a document and answers record 26 at the ready read after it, which must follow busy reads.
    int VerdictAfter(const Bytes& document) {
        Print(document);
        const auto [values, verdict] = UntilReady();
        EXPECT_GE(values.size(), 2u) << "no busy read before ready";
        return verdict;
    }

    platform::test_support::TempFolder state_{"first_generation"};
    PrinterSim sim_{state_.path()};
    BidiSession session_{state_.path()};
};

TEST_F(FirstGenerationTest, EachDocumentIsReadWholeAfterItsPreamble) {
    const struct {
        Bytes document;
        std::vector<std::string> commands;
    } cases[] = {
        {SetPaperDocument(1), {"JS", "SN", "PP", "MI", "DP", "US", "US", "US", "JE"}},
        {InkMarkSensorCheckDocument(), {"JS", "DD", "JE"}},
        {PrintVersionDocument(), {"JS", "VI", "JE"}},
        {ColorNozzleCheckDocument(2), {"JS", "NC", "NC", "JE"}},
        {HeadCleaningDocument(0), {"JS", "CH", "JE"}},
        {AutoNozzleCheckFinishDocument(), {"JS", "NC", "JE"}},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(Bytes(c.document.begin(), c.document.begin() + 27), Preamble());
        const ParsedJob parsed = Print(c.document);
        std::vector<std::string> names;
        for (const RemoteCommand& command : parsed.log.commands) names.push_back(command.name);
        EXPECT_EQ(names, c.commands);
        UntilReady();
    }
}

TEST_F(FirstGenerationTest, VerdictsFollowTheNozzlesAcrossCheckCleaningAndCheck) {
    Control({"clog", "2", "1"});
    EXPECT_EQ(UntilReady(), std::make_pair(Bytes{4}, 0));  // no verdict before a document reads one
    EXPECT_EQ(VerdictAfter(SetPaperDocument(1)), 0);
    EXPECT_EQ(VerdictAfter(InkMarkSensorCheckDocument()), 1);
    EXPECT_EQ(VerdictAfter(PrintVersionDocument()), 1);
    EXPECT_EQ(VerdictAfter(ColorNozzleCheckDocument(1)), 5);
    EXPECT_EQ(VerdictAfter(ColorNozzleCheckDocument(2)), 6);

    Print(HeadCleaningDocument(0));
    EXPECT_EQ(UntilReady().first, (Bytes{7, 7, 4}));
    EXPECT_EQ(VerdictAfter(ColorNozzleCheckDocument(1)), 5);
    EXPECT_EQ(VerdictAfter(ColorNozzleCheckDocument(2)), 5);
    EXPECT_EQ(VerdictAfter(AutoNozzleCheckFinishDocument()), 5);
}

TEST_F(FirstGenerationTest, CloggedNozzlesPassAfterAsManyCleaningsOfAnyKind) {
    Control({"clog", "1", "3"});
    for (int cycle = 1; cycle <= 3; ++cycle) {
        EXPECT_EQ(VerdictAfter(ColorNozzleCheckDocument(1)), 6) << cycle;
        EXPECT_EQ(VerdictAfter(ColorNozzleCheckDocument(2)), 5) << cycle;
        // The channel's cleaning packet clears a cycle as the cleaning document does.
        std::vector<uint8_t> reply;
        if (cycle == 2)
            ASSERT_EQ(session_.Handle(kOpWrite, Concat({kExitRemote, CleaningPacket(0)}), reply), 0);
        else
            Print(HeadCleaningDocument(0));
        UntilReady();
    }
    EXPECT_EQ(VerdictAfter(ColorNozzleCheckDocument(1)), 5);
}

TEST_F(FirstGenerationTest, SensorFailureAndAMissingRecord26) {
    Control({"sensor-failure"});
    EXPECT_EQ(VerdictAfter(InkMarkSensorCheckDocument()), 2);
    Control({"set", "record-26=0"});
    EXPECT_EQ(VerdictAfter(ColorNozzleCheckDocument(1)), -1);
    Control({"clear-faults"});
    EXPECT_EQ(VerdictAfter(InkMarkSensorCheckDocument()), 1);
}

TEST_F(FirstGenerationTest, PaperProblemInSetPaperShowsError6WhileItLastsAndOnce) {
    Control({"paper-problem", "2"});
    EXPECT_EQ(UntilReady().first, Bytes{4});  // armed for SetPaper only
    Print(SetPaperDocument(1));
    for (int read = 0; read < 2; ++read) {
        const std::map<int, Bytes> records = Status();
        EXPECT_EQ(records.at(1), Bytes{0});
        EXPECT_EQ(records.at(2), Bytes{6});
    }
    // Then the document goes on: busy, ready; the next SetPaper meets no problem.
    EXPECT_EQ(UntilReady().first, (Bytes{2, 4}));
    Print(SetPaperDocument(1));
    EXPECT_EQ(UntilReady().first, (Bytes{2, 4}));

    // A problem that lasts until the operator mends it.
    Control({"paper-problem", "1000"});
    Print(SetPaperDocument(1));
    EXPECT_EQ(Status().at(2), Bytes{6});
    Control({"clear-faults"});
    EXPECT_EQ(UntilReady().first, (Bytes{2, 4}));

    // Or until the plug-in cancels inside the printer over its control channel.
    Control({"paper-problem", "1000"});
    Print(SetPaperDocument(1));
    EXPECT_EQ(Status().at(2), Bytes{6});
    std::vector<uint8_t> reply;
    ASSERT_EQ(session_.Handle(kOpWrite, Remote("rs", {1}), reply), 0);
    EXPECT_EQ(UntilReady().first, Bytes{4});
}

}  // namespace
}  // namespace printer_sim_test
