// The first generation's maintenance documents, written to a machine-root queue whose port is a folder.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "engine_generations/prn_file.h"
#include "engine_generations/xbapi_command_gq01.h"
#include "platform/spooler.h"
#include "temp_machine_root.h"
#include "xbapi_fake_library.h"

namespace {

namespace fs = std::filesystem;
namespace spooler = platform::spooler;
using Bytes = FakeXbapi::Bytes;

// A delivered document starts with these bytes, which the cases below leave out of their bodies.
const Bytes kPreamble = Cat({{0x00, 0x00, 0x00, 0x1B, 0x01}, Text("@KJL 1284.4\n@KJL     \n")});
const Bytes kInit = {0x1B, 0x40};
// The length word 08 00 counts the zero after it and the seven letters of REMOTE1.
const Bytes kRemote1 = {0x1B, 0x28, 0x52, 0x08, 0x00, 0x00, 'R', 'E', 'M', 'O', 'T', 'E', '1'};
const Bytes kExit = {0x1B, 0x00, 0x00, 0x00};
const Bytes kJobStart = {'J', 'S', 0x04, 0x00, 0x00, 0x00, 0x00, 0x00};
const Bytes kJobEnd = {'J', 'E', 0x01, 0x00, 0x00};
// The length 2 covers the zero and the value, so Nc(4) is N, C, 02 00, 00, 04.
Bytes Nc(uint8_t value) {
    return {'N', 'C', 0x02, 0x00, 0x00, value};
}
// This ends with remote mode still open, so a body can begin with remote commands and has to bring
// its own kExit. kEnd then enters remote mode once more for the job end.
const Bytes kStart = Cat({kInit, kInit, kRemote1, kJobStart});
const Bytes kEnd = Cat({kRemote1, kJobEnd, kExit});

// A file that cannot be opened reads as empty, without an error of its own; the comparison with
// the expected bytes then fails.
Bytes ReadFile(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(file), {});
}

// Gives each test a printer whose port is a folder, so that a finished job can be read back as a
// file and a cancelled one leaves none. The job records beside it tell the document name and how
// the job ended.
class MaintenanceDocuments : public platform::test_support::TempMachineRootTest {
protected:
    MaintenanceDocuments() {
        // The folder must exist even when no job is delivered, since DeliveredJobs walks it and
        // would throw on a missing one.
        fs::create_directories(port_);
        EXPECT_EQ(spooler::AddPrinter({"Test Printer", "ORVEX Test-1000", port_.string()}),
                  spooler::kSuccess);
        EXPECT_EQ(command_.Open(), 0);
    }
    // The raw job writer is set outside the fixture and would outlive it. Resetting it here also
    // covers a test that stops early at an ASSERT, whose lambda may refer to locals that are gone.
    ~MaintenanceDocuments() override { SetRawJobWriterForTesting({}); }

    Bytes Delivered(int32_t job) const {
        char name[32];
        // Job 7 is looked up as job-000007.prn.
        std::snprintf(name, sizeof name, "job-%06d.prn", static_cast<int>(job));
        return ReadFile(port_ / name);
    }
    size_t DeliveredJobs() const {
        return static_cast<size_t>(std::distance(fs::directory_iterator(port_), {}));
    }
    std::string JobRecord(int32_t job) const {
        const Bytes record = ReadFile(spooler::JobFolder() / (std::to_string(job) + ".job"));
        return std::string(record.begin(), record.end());
    }
    // An unknown job and a printer that does not open both answer false.
    bool StillQueued(int32_t job) const {
        spooler::Printer printer;
        spooler::JobInfo info;
        return spooler::OpenPrinter("Test Printer", printer) == spooler::kSuccess &&
               spooler::GetJob(printer, job, info) == spooler::kSuccess;
    }
    // A document that fails must leave the queue free: nothing of it delivered, its job cancelled.
    void ExpectCancelled(int32_t job) const {
        // The job number is handed out once the document has started, so a number above 0 shows
        // that the failure came later. The ASSERT leaves only this helper, not the test that
        // called it.
        ASSERT_GT(job, 0);
        EXPECT_FALSE(StillQueued(job));
        EXPECT_NE(JobRecord(job).find("state=cancelled\n"), std::string::npos) << JobRecord(job);
        EXPECT_EQ(DeliveredJobs(), 0u);
        EXPECT_FALSE(command_.HasOpenDocument());
    }

    // root_ belongs to the base class and is therefore ready before this member is set.
    const fs::path port_ = root_ / "port";
    const std::string patternUp_ = std::string(PATTERN_FOLDER) + "/" + kPatternFileUp;
    const std::string patternDown_ = std::string(PATTERN_FOLDER) + "/" + kPatternFileDown;
    // Declared before command_, which is built on it and has to be destroyed first.
    FakeXbapi fake_;
    WiredCommand<CXbapiCommandGQ01> command_{fake_};
};

TEST_F(MaintenanceDocuments, SinglePartDocumentsAreWrittenByteForByteUnderTheirNames) {
    using Print = std::function<int32_t(CXbapiCommandGQ01&, int32_t*)>;
    struct Case {
        const char* name;
        Print print;
        Bytes body;
    };
    // Each body holds what follows the preamble. The value 3 given to PrintHeadCleaning comes back
    // as the last byte of the CH command.
    const Case cases[] = {
        {"HeadCleaning", [](CXbapiCommandGQ01& c, int32_t* job) { return c.PrintHeadCleaning(3, 1, job); },
         Cat({kStart, {'C', 'H', 0x02, 0x00, 0x00, 0x03}, kExit, kEnd})},
        {"SetPaper", [](CXbapiCommandGQ01& c, int32_t* job) { return c.PrintSetPaper(1, 1, job); },
         Cat({kStart,
              {0x53, 0x4E, 0x01, 0x00, 0x00, 0x50, 0x50, 0x03, 0x00, 0x00, 0x01, 0xFF, 0x4D, 0x49, 0x04, 0x00,
               0x00, 0x01, 0x00, 0x01, 0x44, 0x50, 0x02, 0x00, 0x00, 0x00, 0x55, 0x53, 0x03, 0x00, 0x00, 0x00,
               0x00, 0x55, 0x53, 0x03, 0x00, 0x00, 0x01, 0x00, 0x55, 0x53, 0x03, 0x00, 0x00, 0x02, 0x01},
              kExit,
              {0x1B, 0x28, 0x47, 0x01, 0x00, 0x01, 0x1B, 0x28, 0x6D, 0x01, 0x00, 0x40},
              kInit,
              {0x1B, 0x33, 0x52, 0x0A, 0x1B, 0x32},
              kEnd})},
        {"InkMarkSensorCheck",
         [](CXbapiCommandGQ01& c, int32_t* job) { return c.PrintInkMarkSensorCheck(1, job); },
         Cat({kStart, {0x44, 0x44, 0x05, 0x00, 0x00, 0x30, 0x00, 0x00, 0x00}, kExit, kInit, kInit, kEnd})},
        {"PrintVersion", [](CXbapiCommandGQ01& c, int32_t* job) { return c.PrintVersion(1, job); },
         Cat({kStart, kExit, kRemote1, {0x56, 0x49, 0x02, 0x00, 0x00, 0x00}, kExit, kEnd})},
        {"AutoNozzleCheckFinish",
         [](CXbapiCommandGQ01& c, int32_t* job) { return c.PrintAutoNozzleCheckFinish(1, job); },
         Cat({kStart, Nc(4), kExit, {0x0C}, kInit, kInit, kEnd})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int32_t job = 0;
        ASSERT_EQ(c.print(command_, &job), 0);
        ASSERT_GT(job, 0);
        EXPECT_EQ(Delivered(job), Cat({kPreamble, c.body}));
        // A job that was delivered in full is also gone from the queue.
        EXPECT_FALSE(StillQueued(job));
        EXPECT_NE(JobRecord(job).find(std::string("document=Maintenance ") + c.name + "\n"),
                  std::string::npos);
    }
    EXPECT_TRUE(fake_.sent.empty());  // nothing went over the channel
}

// Pattern 1 goes with the up file and ends with NC value 5; pattern 2 goes with the down file and
// ends with 6. The file's bytes must arrive unchanged between the two command parts.
TEST_F(MaintenanceDocuments, ColorNozzleCheckCarriesThePatternFileBetweenItsParts) {
    for (uint16_t pattern : {1, 2}) {
        SCOPED_TRACE(pattern);
        const std::string& file = pattern == 1 ? patternUp_ : patternDown_;
        int32_t job = 0;
        ASSERT_EQ(command_.PrintColorNozzleCheck(pattern, file.c_str(), 1, &job), 0);
        const Bytes first = Cat({kPreamble, kStart, kExit, kRemote1, Nc(0), kExit});
        const Bytes last = Cat({kInit, kInit, kRemote1, Nc(pattern == 1 ? 5 : 6), kExit, kInit, kInit, kEnd});
        EXPECT_EQ(Delivered(job), Cat({first, ReadFile(file), last}));
        EXPECT_FALSE(StillQueued(job));
        EXPECT_NE(JobRecord(job).find("document=Maintenance ColorNozzleCheck\n"), std::string::npos);
    }
}

// The document is written in three parts, so a failure after the first one meets a job that is
// already open. Each failure must cancel that job, or the last step could not print again.
TEST_F(MaintenanceDocuments, ColorNozzleCheckFailingAfterItsFirstPartLeavesNoOpenJob) {
    int32_t job = 0;
    // The missing file gives 2, and the job number is set all the same because the first part was
    // already under way.
    EXPECT_EQ(command_.PrintColorNozzleCheck(1, (root_ / "missing.prn").c_str(), 1, &job), 2);
    ExpectCancelled(job);

    // A write that fails in the pattern part or in the last part.
    for (int failingWrite : {2, 3}) {
        SCOPED_TRACE(failingWrite);
        // Counted afresh for each round: write 1 is the first part, 2 the pattern and 3 the last
        // part.
        int writes = 0;
        SetRawJobWriterForTesting(
            [&](spooler::Printer& printer, const void* data, size_t size, size_t& written) {
                // One byte less than asked is written. WritePart accepts nothing but the full
                // count, so a short write is a failure even if the spooler reports success.
                if (++writes == failingWrite) return spooler::WritePrinter(printer, data, size - 1, written);
                return spooler::WritePrinter(printer, data, size, written);
            });
        job = 0;
        EXPECT_EQ(command_.PrintColorNozzleCheck(2, patternDown_.c_str(), 1, &job), 7);
        ExpectCancelled(job);
    }
    // The writer refers to a counter of the finished loop, so it has to go before the next
    // document is written.
    SetRawJobWriterForTesting({});

    // The queue takes the next document.
    ASSERT_EQ(command_.PrintVersion(1, &job), 0);
    // The one file is that of PrintVersion; the three failed documents left nothing behind.
    EXPECT_EQ(DeliveredJobs(), 1u);
}

TEST_F(MaintenanceDocuments, AFailedSinglePartWriteCancelsItsJob) {
    SetRawJobWriterForTesting([](spooler::Printer&, const void*, size_t, size_t& written) {
        // No byte gets through and the writer reports an error, so PrintSinglePart cancels the job
        // it has just started and passes on the 7 of WritePart.
        written = 0;
        return static_cast<int32_t>(spooler::kWriteFault);
    });
    int32_t job = 0;
    EXPECT_EQ(command_.PrintHeadCleaning(1, 1, &job), 7);
    ExpectCancelled(job);
}

TEST_F(MaintenanceDocuments, ADocumentThatCannotStartAnswersThreeAndWritesNothing) {
    // Opening the channel succeeds for an unknown printer; the missing queue shows only when the
    // document is to start.
    ASSERT_EQ(command_.OpenChannel("No Such Printer", "Maintenance", 0), 0);
    int32_t job = -1;
    EXPECT_EQ(command_.PrintColorNozzleCheck(1, patternUp_.c_str(), 1, &job), 3);
    EXPECT_EQ(command_.PrintSetPaper(1, 1, &job), 3);
    // StartDocument sets the job number only on success, so the caller's -1 stays.
    EXPECT_EQ(job, -1);
    EXPECT_FALSE(command_.HasOpenDocument());
    EXPECT_EQ(DeliveredJobs(), 0u);
}

TEST_F(MaintenanceDocuments, ANameTooLongForTheSpoolerLeavesTheDocumentUnnamed) {
    // With " HeadCleaning" the name has 260 characters, one more than the spooler's room holds.
    const std::string title(247, 'T');
    ASSERT_EQ(command_.OpenChannel("Test Printer", title.c_str(), 0), 0);
    int32_t job = 0;
    ASSERT_EQ(command_.PrintHeadCleaning(1, 1, &job), 0);
    EXPECT_NE(JobRecord(job).find("document=\n"), std::string::npos);
    // 247 + 9 = 256 characters, so the same title is kept in full here.
    ASSERT_EQ(command_.PrintSetPaper(1, 1, &job), 0);  // " SetPaper" is shorter and fits
    EXPECT_NE(JobRecord(job).find("document=" + title + " SetPaper\n"), std::string::npos);
}

TEST_F(MaintenanceDocuments, OfflineEveryDocumentAnswersAtOnceWithoutAJob) {
    CXbapiCommandGQ01 offline;
    // The 1 puts the command offline; it then answers 0 before it touches a file or the spooler.
    ASSERT_EQ(offline.Initialize("ORVEX Test-1000", "Test Printer", 1, 0), 0);
    int32_t job = -1;
    // Online a missing file gives 2. The 0 shows that the file is not even looked for.
    EXPECT_EQ(offline.PrintColorNozzleCheck(1, "missing.prn", 1, &job), 0);
    EXPECT_EQ(job, 0);
    job = -1;
    EXPECT_EQ(offline.PrintHeadCleaning(1, 1, &job), 0);
    EXPECT_EQ(job, 0);
    EXPECT_EQ(offline.PrintSetPaper(1, 1, &job), 0);
    EXPECT_EQ(offline.PrintInkMarkSensorCheck(1, &job), 0);
    EXPECT_EQ(offline.PrintVersion(1, &job), 0);
    EXPECT_EQ(offline.PrintAutoNozzleCheckFinish(1, &job), 0);
    EXPECT_EQ(offline.CancelInPrinter("Test Printer"), 0);
    EXPECT_EQ(DeliveredJobs(), 0u);
    // The folder may be absent or empty, as long as it holds no job record.
    EXPECT_FALSE(fs::exists(spooler::JobFolder()) && !fs::is_empty(spooler::JobFolder()));
}

}  // namespace
