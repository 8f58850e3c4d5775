/*
 * Drives the spooler's machine-root queues through its public calls and checks the results on disk
 * and at the receiving end of each port. A queue is stored by AddPrinter, opened by name into a
 * Printer handle, and a job then runs from StartDoc through WritePrinter to EndDoc on that handle.
 * The job id links the handle to GetJob, CancelJob and the job record, so a second handle can act
 * on the same job. The last test needs no queue and checks device address resolution alone.
 */
#include "platform/spooler.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/atomic_file.h"
#include "raw_listener.h"
#include "temp_machine_root.h"

namespace platform::spooler {
namespace {

using test_support::TempMachineRootTest;

class SpoolerTest : public TempMachineRootTest {
protected:
    // Writes a queue file without going through AddPrinter, so a test can store text that
    // AddPrinter would not produce. Binary mode keeps CR LF as given, and the temporary stream
    // closes the file before the call returns.
    void WriteQueueFile(const std::string& fileName, const std::string& text) {
        std::filesystem::create_directories(QueueFolder());
        std::ofstream(QueueFolder() / fileName, std::ios::binary) << text;
    }
};

TEST_F(SpoolerTest, QueuesLiveUnderTheMachineRoot) {
    EXPECT_EQ(QueueFolder(), root_ / "spool" / "queues");
    EXPECT_TRUE(EnumPrinters().empty());  // no folder yet
}

TEST_F(SpoolerTest, EnumeratesQueuesInNameOrder) {
    // The order ignores case: by byte value Gamma ('G' is 0x47) would come before beta ('b' is
    // 0x62), but the list expected below is Alpha, beta, Gamma.
    ASSERT_EQ(AddPrinter({"beta", "ORVEX Two", "file:/tmp/b"}), kSuccess);
    ASSERT_EQ(AddPrinter({"Alpha", "ORVEX One", "socket:127.0.0.1:9100"}), kSuccess);
    WriteQueueFile("Gamma.queue", "printer=Gamma\r\ndriver=ORVEX Three\r\nport=x\r\n");
    WriteQueueFile("NoDriver.queue", "printer=NoDriver\nport=x\n");  // not a usable queue
    // Has a driver line but not the .queue extension, so the five files give three queues.
    WriteQueueFile("notes.txt", "driver=ORVEX Four\n");

    const std::vector<PrinterInfo> printers = EnumPrinters();
    ASSERT_EQ(printers.size(), 3u);
    EXPECT_EQ(printers[0].printerName, "Alpha");
    EXPECT_EQ(printers[0].driverName, "ORVEX One");
    EXPECT_EQ(printers[0].portName, "socket:127.0.0.1:9100");
    EXPECT_EQ(printers[1].printerName, "beta");
    EXPECT_EQ(printers[2].printerName, "Gamma");
    EXPECT_EQ(printers[2].driverName, "ORVEX Three");  // CR LF lines
}

TEST_F(SpoolerTest, OpensByNameWithoutRegardToCaseAndGivesTheDriver) {
    ASSERT_EQ(AddPrinter({"Queue A", "ORVEX One", "p"}), kSuccess);
    Printer printer;
    ASSERT_EQ(OpenPrinter("queue a", printer), kSuccess);
    EXPECT_TRUE(printer.IsOpen());
    std::string driver;
    ASSERT_EQ(GetPrinterDriverName(printer, driver), kSuccess);
    EXPECT_EQ(driver, "ORVEX One");
    EXPECT_EQ(printer.info().printerName, "Queue A");

    printer.Close();
    EXPECT_EQ(GetPrinterDriverName(printer, driver), kInvalidHandle);
    EXPECT_EQ(OpenPrinter("Queue B", printer), kInvalidPrinterName);
    EXPECT_FALSE(printer.IsOpen());
}

TEST_F(SpoolerTest, NamesThatCouldLeaveTheQueueFolderAreRefused) {
    // A queue file outside the folder that such a name would reach.
    std::filesystem::create_directories(QueueFolder());
    // This is where "../outside" plus the extension would lead. The file exists and names a
    // driver, so a refusal of that name cannot come from a missing or unusable file.
    std::ofstream(QueueFolder().parent_path() / "outside.queue") << "driver=ORVEX Evil\n";
    // The length limit is 220: 221 characters are refused here and 220 pass below. One or two dots
    // alone are refused, while dots at the start of a longer name are allowed.
    const std::string refused[] = {"../outside", "..", ".",         "a/b",
                                   "a\\b",       "",   "tab\tname", std::string(221, 'q')};
    for (const std::string& name : refused) {
        Printer printer;
        EXPECT_EQ(OpenPrinter(name, printer), kInvalidPrinterName) << name;
        EXPECT_EQ(AddPrinter({name, "ORVEX One", "p"}), kInvalidParameter) << name;
    }
    EXPECT_TRUE(IsValidPrinterName(std::string(220, 'q')));
    EXPECT_TRUE(IsValidPrinterName("..hidden but fine"));
    // Written out, the line break would start a second line, port=evil, in the queue file.
    EXPECT_EQ(AddPrinter({"Queue", "ORVEX One\nport=evil", "p"}), kInvalidParameter);
}

TEST_F(SpoolerTest, AddPrinterReplacesAQueueWhole) {
    ASSERT_EQ(AddPrinter({"Queue", "ORVEX One", "first"}), kSuccess);
    ASSERT_EQ(AddPrinter({"Queue", "ORVEX One", "second"}), kSuccess);
    const std::vector<PrinterInfo> printers = EnumPrinters();
    ASSERT_EQ(printers.size(), 1u);
    EXPECT_EQ(printers[0].portName, "second");
    // Files are counted on disk because EnumPrinters skips what is no queue file and would not
    // show a leftover.
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(QueueFolder()))
        files += entry.is_regular_file();
    EXPECT_EQ(files, 1u);  // no temporary file left behind
}

// A print file of 2.5 MiB sent as the print road sends it: pieces of at most 0x100000 bytes.
std::string PrintFile() {
    std::string bytes(0x280000, '\0');
    // The cast keeps the low eight bits: index 1 gives 7919 >> 5 = 247 (0xF7), index 2 gives 494,
    // kept as 0xEE. All 256 byte values turn up, zero and line breaks among them, so a transfer
    // that treated the data as text would show.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 7919) >> 5);
    return bytes;
}

constexpr size_t kPiece = 0x100000;
constexpr std::string_view kTitle = "ORVEX Tresselon";

TEST_F(SpoolerTest, QueueOptionsAreKeptBesideTheQueue) {
    ASSERT_EQ(AddPrinter({"Queue", "ORVEX One", "p"}), kSuccess);
    Printer printer;
    ASSERT_EQ(OpenPrinter("queue", printer), kSuccess);
    // Starts non-empty to prove that the call replaces the contents instead of adding to them.
    PrinterOptions options{{"stale", "x"}};
    ASSERT_EQ(GetPrinterOptions(printer, options), kSuccess);
    EXPECT_TRUE(options.empty());

    ASSERT_EQ(SetPrinterOptions("QUEUE", {{"snmp-port", "16100"}, {"media", "1,2=3"}}), kSuccess);
    ASSERT_EQ(GetPrinterOptions(printer, options), kSuccess);
    EXPECT_EQ(options, (PrinterOptions{{"snmp-port", "16100"}, {"media", "1,2=3"}}));
    EXPECT_EQ(FindPrinterOption(options, "media"), "1,2=3");
    EXPECT_EQ(FindPrinterOption(options, "none"), "");

    // Nothing that could add a key of its own is written.
    EXPECT_EQ(SetPrinterOptions("Queue", {{"a", "1\nsnmp-port=1"}}), kInvalidParameter);
    // Stored as a line, this would read back as key a with the value b=1.
    EXPECT_EQ(SetPrinterOptions("Queue", {{"a=b", "1"}}), kInvalidParameter);
    EXPECT_EQ(SetPrinterOptions("Missing", {{"a", "1"}}), kInvalidPrinterName);
    ASSERT_EQ(GetPrinterOptions(printer, options), kSuccess);
    EXPECT_EQ(options.size(), 2u);
}

TEST_F(SpoolerTest, DriverFileIsFoundOnlyWhenInstalled) {
    ASSERT_EQ(AddPrinter({"Queue", "ORVEX One", "p"}), kSuccess);
    ASSERT_EQ(AddPrinter({"Escape", "../../x", "p"}), kSuccess);
    Printer printer;
    ASSERT_EQ(OpenPrinter("Queue", printer), kSuccess);
    std::filesystem::path file = "stale";
    EXPECT_EQ(GetPrinterDriverFile(printer, file), kUnknownPrinterDriver);
    EXPECT_TRUE(file.empty());
    std::filesystem::create_directories(PrinterDriverDirectory() / "3");
    std::ofstream(PrinterDriverFile("ORVEX One")) << "*PPD-Adobe: \"4.3\"\n";
    // The handle was opened before the file was there: the lookup happens at the call, not at
    // OpenPrinter.
    ASSERT_EQ(GetPrinterDriverFile(printer, file), kSuccess);
    EXPECT_EQ(file, PrinterDriverDirectory() / "3" / "ORVEX One.ppd");
    ASSERT_EQ(OpenPrinter("Escape", printer), kSuccess);
    // AddPrinter took this driver name, so the refusal falls to the lookup: joined to the driver
    // folder, ../../x would climb out of it.
    EXPECT_EQ(GetPrinterDriverFile(printer, file), kUnknownPrinterDriver);
}

TEST_F(SpoolerTest, RawJobReachesEveryKindOfPortWhole) {
    test_support::RawListener unixListener(root_ / "printer.sock");
    test_support::RawListener tcpListener;
    const std::filesystem::path folder = root_ / "out";
    // The folder exists and the job file does not: the first gets a file named by the spooler
    // inside it, the second is created under the name the port gives.
    std::filesystem::create_directories(folder);
    const std::string file = (root_ / "job.prn").string();
    const std::string bytes = PrintFile();

    for (const std::string& port : {unixListener.port(), tcpListener.port(), folder.string(), file}) {
        SCOPED_TRACE(port);
        ASSERT_EQ(AddPrinter({"Queue", "ORVEX One", port}), kSuccess);
        Printer printer;
        ASSERT_EQ(OpenPrinter("Queue", printer), kSuccess);
        int32_t jobId = 0;
        ASSERT_EQ(StartDocRaw(printer, kTitle, jobId), kSuccess);
        ASSERT_GT(jobId, 0);
        ASSERT_EQ(StartPage(printer), kSuccess);
        for (size_t offset = 0; offset < bytes.size(); offset += kPiece) {
            const size_t size = std::min(kPiece, bytes.size() - offset);
            size_t written = 0;
            ASSERT_EQ(WritePrinter(printer, bytes.data() + offset, size, written), kSuccess);
            ASSERT_EQ(written, size);
        }
        JobInfo job;
        ASSERT_EQ(GetJob(printer, jobId, job), kSuccess);
        EXPECT_EQ(job.documentName, kTitle);
        EXPECT_EQ(job.dataType, "RAW");
        EXPECT_EQ(job.status, kJobStatusPrinting);
        ASSERT_EQ(EndPage(printer), kSuccess);
        ASSERT_EQ(EndDoc(printer), kSuccess);
        EXPECT_EQ(GetJob(printer, jobId, job), kInvalidParameter);  // delivered: it has left the queue
        std::string record;
        // With a zero byte as delimiter, getline takes the whole record, line breaks included. The
        // record stays on disk after the job has left the queue.
        std::getline(std::ifstream(JobFolder() / (std::to_string(jobId) + ".job")), record, '\0');
        EXPECT_NE(record.find("document=ORVEX Tresselon\n"), std::string::npos);
        EXPECT_NE(record.find("state=completed\n"), std::string::npos);
    }
    for (test_support::RawListener* listener : {&unixListener, &tcpListener}) {
        const auto jobs = listener->WaitForJobs(1);
        ASSERT_EQ(jobs.size(), 1u);
        EXPECT_TRUE(jobs[0].ended);
        EXPECT_TRUE(jobs[0].bytes == bytes);
    }
    std::vector<uint8_t> delivered;
    ASSERT_EQ(ReadWholeFile(file, delivered), 0);
    EXPECT_TRUE(std::string(delivered.begin(), delivered.end()) == bytes);
    std::vector<std::filesystem::path> folderFiles;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) folderFiles.push_back(entry.path());
    ASSERT_EQ(folderFiles.size(), 1u);
    // With position 0, rfind can match only at the start, so this is a prefix test.
    EXPECT_EQ(folderFiles[0].filename().string().rfind("job-", 0), 0u);
    EXPECT_EQ(std::filesystem::file_size(folderFiles[0]), bytes.size());
}

TEST_F(SpoolerTest, CancelDuringTheTransferStopsDeliveryAtOnce) {
    test_support::RawListener tcpListener;
    const std::filesystem::path folder = root_ / "out";
    std::filesystem::create_directories(folder);
    const std::string bytes = PrintFile();

    // What a socket has taken cannot be recalled, while a file in a folder can still be removed;
    // the two ports cover both outcomes.
    for (const std::string& port : {tcpListener.port(), folder.string()}) {
        SCOPED_TRACE(port);
        ASSERT_EQ(AddPrinter({"Queue", "ORVEX One", port}), kSuccess);
        Printer printer;
        ASSERT_EQ(OpenPrinter("Queue", printer), kSuccess);
        int32_t jobId = 0;
        ASSERT_EQ(StartDoc(printer, kTitle, "", jobId), kSuccess);  // no data type: raw as well
        size_t written = 0;
        ASSERT_EQ(WritePrinter(printer, bytes.data(), kPiece, written), kSuccess);
        ASSERT_EQ(CancelJob(printer, jobId), kSuccess);
        EXPECT_EQ(WritePrinter(printer, bytes.data() + kPiece, kPiece, written), kPrintCancelled);
        // The count is reset to 0, not left at the 0x100000 of the write before.
        EXPECT_EQ(written, 0u);
        JobInfo job;
        EXPECT_EQ(GetJob(printer, jobId, job), kInvalidParameter);
        EXPECT_EQ(CancelJob(printer, jobId), kInvalidParameter);
        EXPECT_EQ(EndDoc(printer), kPrintCancelled);
    }
    const auto jobs = tcpListener.WaitForJobs(1);
    ASSERT_EQ(jobs.size(), 1u);
    // The cancel may come before the whole first piece is through, so a length up to that piece is
    // accepted.
    EXPECT_LE(jobs[0].bytes.size(), kPiece);
    EXPECT_TRUE(std::filesystem::is_empty(folder));  // no half job left behind
}

TEST_F(SpoolerTest, AnotherHandleCanDeleteAJobBeingWritten) {
    test_support::RawListener listener(root_ / "printer.sock");
    ASSERT_EQ(AddPrinter({"Queue", "ORVEX One", listener.port()}), kSuccess);
    Printer writer, other;
    ASSERT_EQ(OpenPrinter("Queue", writer), kSuccess);
    ASSERT_EQ(OpenPrinter("queue", other), kSuccess);
    int32_t jobId = 0;
    EXPECT_FALSE(HasActiveJobs(other));
    ASSERT_EQ(StartDocRaw(writer, kTitle, jobId), kSuccess);
    size_t written = 0;
    ASSERT_EQ(WritePrinter(writer, "abc", 3, written), kSuccess);
    EXPECT_TRUE(HasActiveJobs(other)) << "the job being written holds the port";
    ASSERT_EQ(CancelJob(other, jobId), kSuccess);
    EXPECT_FALSE(HasActiveJobs(other));
    // The cancel came through the other handle, yet the writer learns of it at its next write, and
    // the listener ends up with just the first three bytes.
    EXPECT_EQ(WritePrinter(writer, "def", 3, written), kPrintCancelled);
    const auto jobs = listener.WaitForJobs(1);
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].bytes, "abc");
}

TEST_F(SpoolerTest, JobsThatCannotStartSayWhy) {
    Printer printer;
    // The odd starting values of jobId and written show that a failing call sets them to 0.
    int32_t jobId = -1;
    size_t written = 99;
    EXPECT_EQ(StartDocRaw(printer, kTitle, jobId), kInvalidHandle);
    EXPECT_EQ(jobId, 0);

    // Three kinds of refusal: text that is no port, a port of a known form that cannot be opened,
    // and a good port with a data type that is not taken.
    const struct {
        const char* port;
        const char* dataType;
        int32_t result;
    } cases[] = {
        {"relative/path", "RAW", kUnknownPort},
        {"lpt1:", "RAW", kUnknownPort},
        {"socket://127.0.0.1:notaport", "RAW", kUnknownPort},
        {"unix:/nonexistent/printer.sock", "RAW", kNotReady},
        {"/nonexistent/folder/job.prn", "RAW", kNotReady},
        {"/dev/null", "EMF", kInvalidDatatype},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.port);
        ASSERT_EQ(AddPrinter({"Queue", "ORVEX One", c.port}), kSuccess);
        ASSERT_EQ(OpenPrinter("Queue", printer), kSuccess);
        EXPECT_EQ(StartDoc(printer, kTitle, c.dataType, jobId), c.result);
        // The printer is open but has no document, and that too counts as an invalid handle for
        // writing and for EndDoc.
        EXPECT_EQ(WritePrinter(printer, "x", 1, written), kInvalidHandle);
        EXPECT_EQ(written, 0u);
        EXPECT_EQ(EndDoc(printer), kInvalidHandle);
    }
    // A device at the port is written to as it is, never replaced.
    ASSERT_EQ(StartDoc(printer, kTitle, "raw", jobId), kSuccess);
    // The document now open was started with the type in lower case, so case does not matter. The
    // refused second start leaves it usable, as the next write shows.
    EXPECT_EQ(StartDoc(printer, kTitle, "RAW", jobId), kInvalidHandle);  // one document at a time
    EXPECT_EQ(WritePrinter(printer, "x", 1, written), kSuccess);
    EXPECT_EQ(EndDoc(printer), kSuccess);
    // Delivery by renaming a finished file over the port would have left a regular file here.
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
}

TEST_F(SpoolerTest, PrinterInformationAndDriverFolder) {
    ASSERT_EQ(AddPrinter({"Queue", "ORVEX One", "/dev/null"}), kSuccess);
    Printer printer;
    PrinterInfo info;
    EXPECT_EQ(GetPrinterInfo(printer, info), kInvalidHandle);
    ASSERT_EQ(OpenPrinter("Queue", printer), kSuccess);
    ASSERT_EQ(GetPrinterInfo(printer, info), kSuccess);
    EXPECT_EQ(info.portName, "/dev/null");
    EXPECT_EQ(info.attributes, 0u);
    EXPECT_EQ(PrinterDriverDirectory(), root_ / "spool" / "drivers");
}

}  // namespace
}  // namespace platform::spooler

namespace platform::spooler {
namespace {

// A service that is not found gives an empty string, which the caller can tell from a usable
// address. No machine root is involved, hence the plain TEST.
TEST(SpoolerResolveTest, ADnssdServiceNobodyOffersResolvesToNothing) {
    EXPECT_EQ(ResolveDeviceUri("dnssd://Nobody%20Here._ipp._tcp.local/", 300), "");
    // What is no DNS-SD URI comes back as it is.
    EXPECT_EQ(ResolveDeviceUri("ipp://printer.example/ipp/print", 300), "ipp://printer.example/ipp/print");
}

}  // namespace
}  // namespace platform::spooler
