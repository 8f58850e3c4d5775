#pragma once
// Registers the printers of an installation on the machine: one print queue per
// driver listed in Printer.ini (the queue named like its driver) and the driver's
// key under the status monitor's registry key. Running it again changes nothing.

#include <filesystem>
#include <string>
#include <vector>

namespace register_printers {

inline constexpr const char* kStatusMonitorKey = "Software\\ORVEX\\WLM3\\Driver";

struct Outcome {
    std::vector<std::string> registered;  // driver names, in Printer.ini order
    std::vector<std::string> errors;      // one line per driver or step that failed
};

// The drivers of resourcesFolder/Printer.ini, in order.
std::vector<std::string> BundledDrivers(const std::filesystem::path& resourcesFolder);

// The port of a queue when none is given: a folder under the machine root that
// collects the queue's jobs.
std::string DefaultPort(const std::string& queueName);

// Registers every bundled driver; port empty means DefaultPort.
Outcome RegisterBundledPrinters(const std::filesystem::path& resourcesFolder, const std::string& port);

}  // namespace register_printers
