// The spooler against a private CUPS server.

#include <cups/cups.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/spooler.h"
#include "private_cupsd.h"
#include "raw_listener.h"
#include "temp_machine_root.h"

namespace platform::spooler {
namespace {

constexpr size_t kPiece = 0x100000;
constexpr std::string_view kTitle = "ORVEX Tresselon";

// The private server has one queue, Lumino, whose device is a socket the fixture listens on, so a
// job can be followed from the spooler call to the bytes that come out. A skip or a failed
// assertion in SetUp keeps the test body from running, so the tests use the queue without checking
// for it.
class SpoolerCupsTest : public test_support::TempMachineRootTest {
protected:
    void SetUp() override {
        if (!test_support::PrivateCupsd::Available())
            GTEST_SKIP() << "cupsd is not installed (scripts/setup.sh installs it); CUPS tests skipped";
        cupsd_.emplace();
        ASSERT_TRUE(cupsd_->running()) << cupsd_->ErrorLog();
        ASSERT_EQ(cupsd_->AddQueue("Lumino", listener_.port(), cupsd_->WritePpd("ORVEX Lumino 7100")), 0)
            << cupsd_->ErrorLog();
    }

    // Polls the job until it has left the queue.
    bool WaitUntilGone(const Printer& printer, int32_t jobId) {
        // The wait is bounded: 300 polls with 100 ms after each give about 30 seconds before
        // false. Only kInvalidParameter counts as gone; another result means another round.
        JobInfo job;
        for (int i = 0; i < 300; ++i) {
            if (GetJob(printer, jobId, job) == kInvalidParameter) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }

    // The job's name and state as CUPS keeps them.
    std::pair<std::string, ipp_jstate_t> CupsJob(int32_t jobId) {
        cups_job_t* jobs = nullptr;
        cupsSetServer(nullptr);
        // Asks for the jobs of all users and queues, finished ones included; a list of active jobs
        // alone would miss the completed and cancelled ones the tests look for. An error gives -1,
        // the loop then runs zero times, and the caller gets an empty title with the pending
        // state, which no test here expects.
        const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, nullptr, 0, CUPS_WHICHJOBS_ALL);
        std::pair<std::string, ipp_jstate_t> found{"", IPP_JSTATE_PENDING};
        for (int i = 0; i < count; ++i)
            if (jobs[i].id == jobId) found = {jobs[i].title, jobs[i].state};
        // The titles live in this array, so the match had to be copied into a std::string before
        // it is freed.
        cupsFreeJobs(count, jobs);
        return found;
    }

    // Declared before the server because members are destroyed in reverse order: the listener
    // outlives the server that prints to it.
    test_support::RawListener listener_;
    std::optional<test_support::PrivateCupsd> cupsd_;
};

TEST_F(SpoolerCupsTest, QueuesOfTheServerJoinTheMachineRootQueues) {
    ASSERT_EQ(AddPrinter({"Bundled", "ORVEX One", "/dev/null"}), kSuccess);
    const std::vector<PrinterInfo> printers = EnumPrinters();
    ASSERT_EQ(printers.size(), 2u);
    EXPECT_EQ(printers[0].printerName, "Bundled");
    EXPECT_EQ(printers[1].printerName, "Lumino");
    EXPECT_EQ(printers[1].driverName, "ORVEX Lumino 7100");

    Printer printer;
    ASSERT_EQ(OpenPrinter("lumino", printer), kSuccess);
    EXPECT_EQ(printer.backend(), Printer::Backend::kCups);
    std::string driver;
    ASSERT_EQ(GetPrinterDriverName(printer, driver), kSuccess);
    EXPECT_EQ(driver, "ORVEX Lumino 7100");
    PrinterInfo info;
    ASSERT_EQ(GetPrinterInfo(printer, info), kSuccess);
    EXPECT_EQ(info.portName, listener_.port());
    EXPECT_EQ(info.attributes, 0u);

    // A stopped queue, and one that refuses jobs, work offline.
    for (const char* command : {"cupsdisable", "cupsreject"}) {
        ASSERT_EQ(test_support::RunProgram({command, "Lumino"}), 0);
        ASSERT_EQ(GetPrinterInfo(printer, info), kSuccess);
        EXPECT_EQ(info.attributes, kPrinterAttributeWorkOffline) << command;
        // Undoes the command, so the second round starts from a working queue and cupsreject alone
        // has to set the attribute.
        ASSERT_EQ(test_support::RunProgram(
                      {command == std::string("cupsdisable") ? "cupsenable" : "cupsaccept", "Lumino"}),
                  0);
    }
    // The same name on the machine root hides the server's queue.
    ASSERT_EQ(AddPrinter({"LUMINO", "ORVEX Two", "/dev/null"}), kSuccess);
    // Bundled and LUMINO on the machine root make two; without the hiding, the server's Lumino
    // would be a third.
    ASSERT_EQ(EnumPrinters().size(), 2u);
    ASSERT_EQ(OpenPrinter("Lumino", printer), kSuccess);
    EXPECT_EQ(printer.backend(), Printer::Backend::kMachineRoot);
}

TEST_F(SpoolerCupsTest, SavedDefaultsAreTheQueueOptions) {
    ASSERT_EQ(test_support::RunProgram({"lpadmin", "-p", "Lumino", "-o", "snmp-port-default=16100"}), 0)
        << cupsd_->ErrorLog();
    Printer printer;
    ASSERT_EQ(OpenPrinter("Lumino", printer), kSuccess);
    PrinterOptions options;
    ASSERT_EQ(GetPrinterOptions(printer, options), kSuccess);
    // CUPS keeps a queue default under the option's name plus -default, and the spooler hands it
    // back under the bare name.
    EXPECT_EQ(FindPrinterOption(options, "snmp-port"), "16100");
}

TEST_F(SpoolerCupsTest, RawJobPassesThroughByteForByte) {
    std::string bytes(0x280000, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 7919) >> 5);
    Printer printer;
    ASSERT_EQ(OpenPrinter("Lumino", printer), kSuccess);
    int32_t jobId = 0;
    ASSERT_EQ(StartDocRaw(printer, kTitle, jobId), kSuccess);
    ASSERT_EQ(StartPage(printer), kSuccess);
    for (size_t offset = 0; offset < bytes.size(); offset += kPiece) {
        // The 2.5 MiB go out as 0x100000, 0x100000 and a last 0x80000 bytes.
        const size_t size = std::min(kPiece, bytes.size() - offset);
        size_t written = 0;
        ASSERT_EQ(WritePrinter(printer, bytes.data() + offset, size, written), kSuccess);
        ASSERT_EQ(written, size);
    }
    JobInfo job;
    ASSERT_EQ(GetJob(printer, jobId, job), kSuccess);  // still incoming: waiting
    EXPECT_EQ(job.documentName, kTitle);
    // Allows zero or the printing bit, since the server may or may not have started on the job;
    // another bit fails.
    EXPECT_EQ(job.status & ~kJobStatusPrinting, 0u);
    ASSERT_EQ(EndPage(printer), kSuccess);
    ASSERT_EQ(EndDoc(printer), kSuccess);

    const auto jobs = listener_.WaitForJobs(1);
    ASSERT_EQ(jobs.size(), 1u) << cupsd_->ErrorLog();
    EXPECT_TRUE(jobs[0].bytes == bytes);
    // Delivery runs on in the server after EndDoc, so the final state is read only once the job
    // has left the queue.
    EXPECT_TRUE(WaitUntilGone(printer, jobId));
    EXPECT_EQ(CupsJob(jobId), std::make_pair(std::string(kTitle), IPP_JSTATE_COMPLETED));
}

// A job the operator holds waits for the operator: the printer's port is free meanwhile.
TEST_F(SpoolerCupsTest, AHeldJobLeavesThePrinterFree) {
    Printer printer;
    ASSERT_EQ(OpenPrinter("Lumino", printer), kSuccess);
    cupsSetServer(nullptr);
    cups_option_t* options = nullptr;
    const int count = cupsAddOption("job-hold-until", "indefinite", 0, &options);
    const std::string title(kTitle);
    // Made with libcups itself to carry the hold option. A document of one byte, marked as the
    // last, completes the job, so the hold is what keeps it waiting.
    const int jobId = cupsCreateJob(CUPS_HTTP_DEFAULT, "Lumino", title.c_str(), count, options);
    cupsFreeOptions(count, options);
    ASSERT_GT(jobId, 0) << cupsLastErrorString();
    ASSERT_EQ(cupsStartDocument(CUPS_HTTP_DEFAULT, "Lumino", jobId, title.c_str(), CUPS_FORMAT_RAW, 1),
              HTTP_STATUS_CONTINUE);
    ASSERT_EQ(cupsWriteRequestData(CUPS_HTTP_DEFAULT, "x", 1), HTTP_STATUS_CONTINUE);
    ASSERT_EQ(cupsFinishDocument(CUPS_HTTP_DEFAULT, "Lumino"), IPP_STATUS_OK) << cupsLastErrorString();
    ASSERT_EQ(CupsJob(jobId).second, IPP_JSTATE_HELD);
    EXPECT_FALSE(HasActiveJobs(printer));
    ASSERT_EQ(CancelJob(printer, jobId), kSuccess);
}

TEST_F(SpoolerCupsTest, CancelDuringTheTransferDeletesTheJob) {
    const std::string piece(kPiece, 'x');
    Printer printer;
    ASSERT_EQ(OpenPrinter("Lumino", printer), kSuccess);
    int32_t jobId = 0;
    ASSERT_EQ(StartDoc(printer, kTitle, "", jobId), kSuccess);
    size_t written = 0;
    ASSERT_EQ(WritePrinter(printer, piece.data(), piece.size(), written), kSuccess);
    EXPECT_TRUE(HasActiveJobs(printer));
    ASSERT_EQ(CancelJob(printer, jobId), kSuccess);
    EXPECT_FALSE(HasActiveJobs(printer));
    // The handle still has its document open; this write and EndDoc both report the cancel instead
    // of success.
    EXPECT_EQ(WritePrinter(printer, piece.data(), piece.size(), written), kPrintCancelled);
    EXPECT_EQ(EndDoc(printer), kPrintCancelled);
    JobInfo job;
    EXPECT_EQ(GetJob(printer, jobId, job), kInvalidParameter);
    EXPECT_EQ(CupsJob(jobId).second, IPP_JSTATE_CANCELED);
    // A delivery that must not happen cannot be waited for, so the server gets half a second to
    // make one.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_TRUE(listener_.Jobs().empty());
}

}  // namespace
}  // namespace platform::spooler
