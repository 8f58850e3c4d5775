// Sequences sent as raw spooler jobs to a machine-root queue whose port is a folder, and to a queue of
// a private CUPS server.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/spooler.h"
#include "private_cupsd.h"
#include "raw_listener.h"
#include "temp_machine_root.h"
#include "xbapi_fake_library.h"

namespace {

namespace spooler = platform::spooler;
using Bytes = FakeXbapi::Bytes;

// Sets up a queue "Test Printer" whose port is a folder. A finished job can then be read back as a
// file, and a cancelled one shows as a file that is not there.
class XbapiCommandRawJob : public platform::test_support::TempMachineRootTest {
protected:
    XbapiCommandRawJob() {
        std::filesystem::create_directories(port_);
        // EXPECT rather than ASSERT, because gtest's fatal assertions return from the function and
        // cannot be used in a constructor.
        EXPECT_EQ(spooler::AddPrinter({"Test Printer", "ORVEX Test-7000", port_.string()}),
                  spooler::kSuccess);
    }
    // The replaced writer is not tied to a command object, so it would stay in force for the next
    // test. One of the writers below also holds a reference to a local variable of its test.
    ~XbapiCommandRawJob() override { SetRawJobWriterForTesting({}); }

    // Reads what the port received for a job; job 7 is looked up as job-000007.prn. A file that
    // does not exist gives empty bytes rather than an error.
    Bytes Delivered(int32_t jobId) const {
        char name[32];
        std::snprintf(name, sizeof name, "job-%06d.prn", static_cast<int>(jobId));
        std::ifstream file(port_ / name, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(file), {});
    }
    size_t JobFiles() const {
        return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(port_), {}));
    }
    // Whether the spooler still holds the job open.
    bool StillQueued(int32_t jobId) const {
        spooler::Printer printer;
        spooler::JobInfo job;
        return spooler::OpenPrinter("Test Printer", printer) == spooler::kSuccess &&
               spooler::GetJob(printer, jobId, job) == spooler::kSuccess;
    }

    // Can be built from root_ in its initializer because base class members are constructed first.
    const std::filesystem::path port_ = root_ / "port";
    FakeXbapi fake_;
};

TEST_F(XbapiCommandRawJob, SequencesGoToTheSpoolerWithTheKeptNames) {
    // Framing 1 is what puts the JS and JE commands into the cleaning expected below.
    WiredCommand command(fake_, 1);
    ASSERT_EQ(command.Open(), 0);
    int32_t job = 0;
    ASSERT_EQ(command.CleanHead(0, 2, 1, &job), 0);
    ASSERT_GT(job, 0);
    // 38 bytes: 2 to initialize, 13 to enter remote mode, 8 for JS, 6 for CH with the requested 2,
    // 5 for JE and 4 to leave.
    const Bytes cleaning = {0x1B, 0x40, 0x1B, 0x28, 0x52, 0x08, 0x00, 0x00, 'R',  'E',  'M',  'O', 'T',
                            'E',  '1',  'J',  'S',  0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 'C',  'H', 0x02,
                            0x00, 0x00, 0x02, 'J',  'E',  0x01, 0x00, 0x00, 0x1B, 0x00, 0x00, 0x00};
    EXPECT_EQ(Delivered(job), cleaning);
    EXPECT_FALSE(StillQueued(job));
    // The job's document name is the one handed to OpenChannel by Open(), so the command has to
    // keep it until a job is started.
    std::ifstream record(spooler::JobFolder() / (std::to_string(job) + ".job"));
    const std::string text(std::istreambuf_iterator<char>(record), {});
    EXPECT_NE(text.find("document=Maintenance\n"), std::string::npos);

    // Packet 48 in mode 1 and the two sequences that are always jobs.
    ASSERT_EQ(command.SendPacket48(0, 1, &job), 0);
    // Just the ten packet bytes: no JS or JE is added, although this command was built with
    // framing 1.
    EXPECT_EQ(Delivered(job), (Bytes{0x1B, 0x7C, 0x01, 0x05, 0x00, 0x00, 0x00, 0x48, 0xB7, 0x24}));
    ASSERT_EQ(command.SendPacket41(3), 0);
    ASSERT_EQ(command.SendSnB0Sequence(4), 0);
    // One file for each of the four calls above: the cleaning, packet 48, packet 41 and the SnB0
    // sequence.
    EXPECT_EQ(JobFiles(), 4u);
    EXPECT_TRUE(fake_.sent.empty());  // nothing went over the channel
}

TEST_F(XbapiCommandRawJob, AShortWriteIsCancelledAndNothingReachesThePrinter) {
    WiredCommand command(fake_);
    ASSERT_EQ(command.Open(), 0);
    // Passes on all but the last byte and returns the spooler's own result. The shortfall shows in
    // the written count, so the command has to compare that with the size it asked for.
    SetRawJobWriterForTesting([](spooler::Printer& printer, const void* data, size_t size, size_t& written) {
        return spooler::WritePrinter(printer, data, size - 1, written);
    });
    int32_t job = -1;
    EXPECT_EQ(command.CleanHead(0, 2, 1, &job), 7);
    // The id is handed out even though the call returns 7, unlike after a write that fails
    // outright, where the caller's value stays -1.
    ASSERT_GT(job, 0);
    EXPECT_FALSE(StillQueued(job));
    EXPECT_EQ(JobFiles(), 0u) << "the cleaning less its last byte never reaches the printer";
}

TEST_F(XbapiCommandRawJob, AFailedWriteKeepsNoJobIdAndLeavesNoOpenJob) {
    WiredCommand command(fake_);
    ASSERT_EQ(command.Open(), 0);
    int32_t started = 0;
    SetRawJobWriterForTesting([&started](spooler::Printer&, const void*, size_t, size_t& written) {
        written = 0;
        ++started;
        return static_cast<int32_t>(spooler::kWriteFault);
    });
    int32_t job = -1;
    EXPECT_EQ(command.PrintNozzleCheck(0, 1, &job, 1), 7);
    EXPECT_EQ(job, -1);
    // One attempt only: a failed write is not tried again.
    EXPECT_EQ(started, 1);
    spooler::Printer printer;
    ASSERT_EQ(spooler::OpenPrinter("Test Printer", printer), spooler::kSuccess);
    // The caller got no id to ask about, so the first few ids are probed to show that no job was
    // left behind.
    for (int32_t id = 1; id < 4; ++id) {
        spooler::JobInfo info;
        EXPECT_NE(spooler::GetJob(printer, id, info), spooler::kSuccess) << id;
    }
}

TEST_F(XbapiCommandRawJob, AnUnknownPrinterIsNotOpened) {
    WiredCommand command(fake_);
    // The fake library ignores the printer name, so opening the channel succeeds and the unknown
    // name first matters when the spooler is asked for the printer. The 4 below cannot mean a busy
    // printer, since the ready check is off (first argument 0).
    ASSERT_EQ(command.OpenChannel("No Such Printer", "Maintenance", 0), 0);
    int32_t job = -1;
    EXPECT_EQ(command.CleanHead(0, 2, 1, &job), 4);
    EXPECT_EQ(job, -1);
    EXPECT_EQ(JobFiles(), 0u);
}

// The same through CUPS: the job whose write took only part of the bytes is cancelled on the server
// (never finished), so the queue's printer receives nothing of it.
TEST_F(XbapiCommandRawJob, AShortWriteToACupsQueueIsCancelledOnTheServer) {
    if (!platform::test_support::PrivateCupsd::Available())
        GTEST_SKIP() << "cupsd is not installed (scripts/setup.sh installs it)";
    // Declared before the server so that it is destroyed after it, and its port is known when the
    // queue is added.
    platform::test_support::RawListener listener;
    platform::test_support::PrivateCupsd cupsd;
    ASSERT_TRUE(cupsd.running()) << cupsd.ErrorLog();
    ASSERT_EQ(cupsd.AddQueue("CupsPrinter", listener.port(), cupsd.WritePpd("ORVEX Test-7000")), 0)
        << cupsd.ErrorLog();
    WiredCommand command(fake_);
    ASSERT_EQ(command.OpenChannel("CupsPrinter", "Maintenance", 0), 0);
    SetRawJobWriterForTesting([](spooler::Printer& printer, const void* data, size_t size, size_t& written) {
        return spooler::WritePrinter(printer, data, size - 1, written);
    });
    int32_t job = -1;
    EXPECT_EQ(command.CleanHead(0, 2, 1, &job), 7);
    ASSERT_GT(job, 0);

    spooler::Printer printer;
    ASSERT_EQ(spooler::OpenPrinter("CupsPrinter", printer), spooler::kSuccess);
    spooler::JobInfo info;
    EXPECT_EQ(spooler::GetJob(printer, job, info), spooler::kInvalidParameter) << "the job has left the queue";
    // A whole job after it is the only one the printer receives.
    SetRawJobWriterForTesting({});
    int32_t next = -1;
    ASSERT_EQ(command.CleanHead(0, 2, 1, &next), 0);
    // Had the cancelled job been printed, it would have arrived ahead of this one and the first
    // entry would hold its 24 bytes.
    const auto received = listener.WaitForJobs(1);
    ASSERT_EQ(received.size(), 1u) << cupsd.ErrorLog();
    // The cleaning without job framing: 2 + 13 + 6 + 4 = 25 bytes.
    EXPECT_EQ(received[0].bytes.size(), 25u);
}

}  // namespace
