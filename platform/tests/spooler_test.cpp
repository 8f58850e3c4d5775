#include "platform/spooler.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "temp_machine_root.h"

namespace platform::spooler {
namespace {

using test_support::TempMachineRootTest;

class SpoolerTest : public TempMachineRootTest {
protected:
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
    ASSERT_EQ(AddPrinter({"beta", "ORVEX Two", "file:/tmp/b"}), kSuccess);
    ASSERT_EQ(AddPrinter({"Alpha", "ORVEX One", "socket:127.0.0.1:9100"}), kSuccess);
    WriteQueueFile("Gamma.queue", "printer=Gamma\r\ndriver=ORVEX Three\r\nport=x\r\n");
    WriteQueueFile("NoDriver.queue", "printer=NoDriver\nport=x\n");  // not a usable queue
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
    std::ofstream(QueueFolder().parent_path() / "outside.queue") << "driver=ORVEX Evil\n";
    const std::string refused[] = {"../outside", "..", ".",         "a/b",
                                   "a\\b",       "",   "tab\tname", std::string(221, 'q')};
    for (const std::string& name : refused) {
        Printer printer;
        EXPECT_EQ(OpenPrinter(name, printer), kInvalidPrinterName) << name;
        EXPECT_EQ(AddPrinter({name, "ORVEX One", "p"}), kInvalidParameter) << name;
    }
    EXPECT_TRUE(IsValidPrinterName(std::string(220, 'q')));
    EXPECT_TRUE(IsValidPrinterName("..hidden but fine"));
    EXPECT_EQ(AddPrinter({"Queue", "ORVEX One\nport=evil", "p"}), kInvalidParameter);
}

TEST_F(SpoolerTest, AddPrinterReplacesAQueueWhole) {
    ASSERT_EQ(AddPrinter({"Queue", "ORVEX One", "first"}), kSuccess);
    ASSERT_EQ(AddPrinter({"Queue", "ORVEX One", "second"}), kSuccess);
    const std::vector<PrinterInfo> printers = EnumPrinters();
    ASSERT_EQ(printers.size(), 1u);
    EXPECT_EQ(printers[0].portName, "second");
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(QueueFolder()))
        files += entry.is_regular_file();
    EXPECT_EQ(files, 1u);  // no temporary file left behind
}

TEST_F(SpoolerTest, RawJobsAreNotOfferedYet) {
    ASSERT_EQ(AddPrinter({"Queue", "ORVEX One", "p"}), kSuccess);
    Printer closed;
    int32_t jobId = -1;
    size_t written = 99;
    EXPECT_EQ(StartDocRaw(closed, "Chart", jobId), kInvalidHandle);

    Printer printer;
    ASSERT_EQ(OpenPrinter("Queue", printer), kSuccess);
    EXPECT_EQ(StartDocRaw(printer, "Chart", jobId), kNotImplemented);
    EXPECT_EQ(jobId, 0);
    EXPECT_EQ(WritePrinter(printer, "x", 1, written), kNotImplemented);
    EXPECT_EQ(written, 0u);
    EXPECT_EQ(EndDoc(printer), kNotImplemented);
    EXPECT_EQ(CancelJob(printer, 1), kNotImplemented);
}

}  // namespace
}  // namespace platform::spooler
