#include "register_printers.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/registry.h"
#include "platform/spooler.h"
#include "private_cupsd.h"
#include "temp_machine_root.h"

namespace register_printers {
namespace {

using platform::test_support::TempMachineRootTest;
namespace registry = platform::registry;
namespace spooler = platform::spooler;

class RegisterPrintersTest : public TempMachineRootTest {
protected:
    std::vector<std::string> StatusMonitorDrivers() const {
        std::vector<std::string> names;
        registry::Key key;
        if (registry::OpenKey(registry::Root::LocalMachine, kStatusMonitorKey, registry::Access::Read, key) !=
            0) {
            return names;
        }
        std::string name;
        for (uint32_t i = 0; key.EnumSubKey(i, name) == registry::kSuccess; ++i) names.push_back(name);
        return names;
    }
};

TEST_F(RegisterPrintersTest, RegistersEveryBundledDriverOnceWhateverTheRuns) {
    const std::vector<std::string> drivers = BundledDrivers(SHIPPED_RESOURCES_DIR);
    ASSERT_FALSE(drivers.empty());
    for (int run = 0; run < 2; ++run) {
        const Outcome outcome = RegisterBundledPrinters(SHIPPED_RESOURCES_DIR, "");
        EXPECT_TRUE(outcome.errors.empty());
        EXPECT_EQ(outcome.registered, drivers);
    }
    const std::vector<spooler::PrinterInfo> queues = spooler::EnumPrinters();
    ASSERT_EQ(queues.size(), drivers.size());
    for (const spooler::PrinterInfo& queue : queues) {
        EXPECT_EQ(queue.printerName, queue.driverName);
        EXPECT_EQ(queue.portName, DefaultPort(queue.printerName));
    }
    EXPECT_EQ(StatusMonitorDrivers().size(), drivers.size());
}

TEST_F(RegisterPrintersTest, DriverNamesThatCouldLeaveTheQueueFolderAreRefused) {
    const std::filesystem::path resources = root_ / "Resources";
    std::filesystem::create_directories(resources);
    std::ofstream(resources / "Printer.ini")
        << "PRINTER_NUM=2\nPRINTER1=../ORVEX Evil\nPRINTER2=ORVEX Good\n";
    const Outcome outcome = RegisterBundledPrinters(resources, "folder:/tmp/x");
    EXPECT_EQ(outcome.registered, (std::vector<std::string>{"ORVEX Good"}));
    EXPECT_EQ(outcome.errors.size(), 1u);
    EXPECT_EQ(StatusMonitorDrivers(), (std::vector<std::string>{"ORVEX Good"}));
}

TEST_F(RegisterPrintersTest, CupsQueuesCarryTheDriverNameAsMakeAndModel) {
    if (!platform::test_support::PrivateCupsd::Available()) GTEST_SKIP() << "cupsd is not installed; skipped";
    // Without a running simulated printer nor a device URI there is nothing to point at.
    EXPECT_FALSE(RegisterCupsPrinters(SHIPPED_RESOURCES_DIR, "").errors.empty());

    platform::test_support::PrivateCupsd cupsd;
    ASSERT_TRUE(cupsd.running()) << cupsd.ErrorLog();
    std::filesystem::create_directories(root_ / "devices" / "printer-sim");
    std::ofstream(root_ / "devices" / "printer-sim" / "tcp-port") << "9187\n";
    const Outcome outcome = RegisterCupsPrinters(SHIPPED_RESOURCES_DIR, "");
    ASSERT_TRUE(outcome.errors.empty()) << outcome.errors.front();
    const std::vector<std::string> drivers = BundledDrivers(SHIPPED_RESOURCES_DIR);
    EXPECT_EQ(outcome.registered, drivers);

    const std::vector<spooler::PrinterInfo> queues = spooler::EnumPrinters();
    ASSERT_EQ(queues.size(), drivers.size());
    for (size_t i = 0; i < drivers.size(); ++i) {
        EXPECT_EQ(queues[i].printerName, CupsQueueName(drivers[i]));
        EXPECT_EQ(queues[i].driverName, drivers[i]);
        EXPECT_EQ(queues[i].portName, "socket://127.0.0.1:9187");
    }
    EXPECT_EQ(StatusMonitorDrivers().size(), drivers.size());

    // A real printer's device URI instead.
    ASSERT_TRUE(RegisterCupsPrinters(SHIPPED_RESOURCES_DIR, "socket://192.0.2.7:9100").errors.empty());
    EXPECT_EQ(spooler::EnumPrinters().front().portName, "socket://192.0.2.7:9100");
}

TEST(CupsQueueNameTest, KeepsOnlyWhatCupsAllows) {
    EXPECT_EQ(CupsQueueName("ORVEX Lumino 7100"), "ORVEX_Lumino_7100");
    EXPECT_EQ(CupsQueueName("a/b#c@d-e_f.g"), "a_b_c_d-e_f.g");
}

}  // namespace
}  // namespace register_printers
