#include "register_printers.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/registry.h"
#include "platform/spooler.h"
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

}  // namespace
}  // namespace register_printers
