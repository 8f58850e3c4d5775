#include "register_printers.h"

#include <cstdlib>

#include "common/ini_reader.h"
#include "platform/machine_root.h"
#include "platform/registry.h"
#include "platform/spooler.h"

namespace register_printers {
namespace {

std::string ReadValue(const std::filesystem::path& file, const std::string& key) {
    CIniReader reader;
    if (!reader.IniOpen(file.c_str())) return {};
    char value[kIniLineSize] = {};
    return reader.IniGetValue(key.c_str(), value, sizeof value) == 0 ? std::string(value) : std::string();
}

}  // namespace

std::vector<std::string> BundledDrivers(const std::filesystem::path& resourcesFolder) {
    const std::filesystem::path printerIni = resourcesFolder / "Printer.ini";
    const int count = std::atoi(ReadValue(printerIni, "PRINTER_NUM").c_str());
    std::vector<std::string> drivers;
    for (int i = 1; i <= count; ++i) drivers.push_back(ReadValue(printerIni, "PRINTER" + std::to_string(i)));
    return drivers;
}

std::string DefaultPort(const std::string& queueName) {
    return "folder:" + (platform::MachineRoot() / "spool" / "output" / queueName).string();
}

Outcome RegisterBundledPrinters(const std::filesystem::path& resourcesFolder, const std::string& port) {
    Outcome outcome;
    const std::vector<std::string> drivers = BundledDrivers(resourcesFolder);
    if (drivers.empty())
        outcome.errors.push_back("no printer drivers listed in " +
                                 (resourcesFolder / "Printer.ini").string());
    for (const std::string& driver : drivers) {
        // The driver name becomes a queue file name and a registry key name.
        if (!platform::spooler::IsValidPrinterName(driver)) {
            outcome.errors.push_back("unusable driver name \"" + driver + "\"");
            continue;
        }
        const std::string queuePort = port.empty() ? DefaultPort(driver) : port;
        if (const int32_t result = platform::spooler::AddPrinter({driver, driver, queuePort}); result != 0) {
            outcome.errors.push_back("queue \"" + driver + "\": error " + std::to_string(result));
            continue;
        }
        platform::registry::Key key;
        const std::string path = std::string(kStatusMonitorKey) + "\\" + driver;
        if (const int32_t result = platform::registry::CreateKey(platform::registry::Root::LocalMachine, path,
                                                                 platform::registry::Access::Read, key);
            result != platform::registry::kSuccess) {
            outcome.errors.push_back("status-monitor key \"" + driver + "\": error " +
                                     std::to_string(result));
            continue;
        }
        outcome.registered.push_back(driver);
    }
    return outcome;
}

}  // namespace register_printers
