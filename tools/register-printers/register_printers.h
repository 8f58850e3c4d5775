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

// The port of a queue when none is given: the Unix socket of the simulated printer.
std::string DefaultPort(const std::string& queueName);

// Registers every bundled driver as a machine-root queue; port empty means DefaultPort.
Outcome RegisterBundledPrinters(const std::filesystem::path& resourcesFolder, const std::string& port);

// The name of a driver's CUPS queue: the driver name with every character CUPS
// does not allow in a queue name replaced by "_".
std::string CupsQueueName(const std::string& driver);
// A small PPD for a raw queue of the driver, from its model INI file; its
// NickName, which CUPS reports as make-and-model, is the driver name.
std::string MakePpd(const std::string& driver, const std::filesystem::path& modelIni);

// Registers every bundled driver as a raw queue of the CUPS server that libcups
// finds, through lpadmin. The queue's device is deviceUri, or when that is empty
// the simulated printer's loopback TCP port (devices/printer-sim/tcp-port).
Outcome RegisterCupsPrinters(const std::filesystem::path& resourcesFolder, const std::string& deviceUri);

}  // namespace register_printers
