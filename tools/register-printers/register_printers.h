#pragma once
// Registers the printers of an installation on the machine: one print queue per
// driver listed in Printer.ini (the queue named like its driver), the driver's key
// under the status monitor's registry key with the values that find the
// communication library, the driver laid into the machine's driver folder (its
// main file and its settings library OXSET32.so) and the queue's driver settings
// (see devices/qel/driver_settings.h), taken from the model INI file and the
// driver's data file <drivers>/<driver>.ini. Running it again changes nothing.

#include <filesystem>
#include <string>
#include <vector>

#include "platform/spooler.h"

namespace register_printers {

inline constexpr const char* kStatusMonitorKey = "Software\\ORVEX\\WLM3\\Driver";
// Values of a driver's key: the communication library's file name, and the folder it is installed in.
inline constexpr const char* kXbapiValue = "XBAPI32";
inline constexpr const char* kInstallPathValue = "InstallPath";
inline constexpr const char* kXbapiFileName = "XBAPI32.so";
// The driver's settings library, laid beside the driver's main file.
inline constexpr const char* kDriverLibraryFileName = "OXSET32.so";

// The queue option that names the SNMP port of the printer's agent when it is not 161; written for the
// queues that lead to the simulated printer, whose agent listens on a loopback port of its own.
inline constexpr const char* kSnmpPortOption = "snmp-port";

struct Outcome {
    std::vector<std::string> registered;  // driver names, in Printer.ini order
    std::vector<std::string> errors;      // one line per driver or step that failed
};

// The drivers of resourcesFolder/Printer.ini, in order.
std::vector<std::string> BundledDrivers(const std::filesystem::path& resourcesFolder);

// The driver package beside the resources folder: the program folder's Drivers folder.
std::filesystem::path DriversFolder(const std::filesystem::path& resourcesFolder);

// The queue options of a driver from its model INI file and its data file: empty on
// success, else the error line (a value that a queue could not carry, a bad id).
std::string DriverOptions(const std::filesystem::path& modelIni, const std::filesystem::path& driverData,
                          platform::spooler::PrinterOptions& options);

// Each bundled driver's queue leads to a simulated printer of its own, one printer-sim daemon per state
// folder started with the driver's model (the driver name without the maker's word):
//   - the driver of the model printer-sim is by default keeps <machine root>/devices/printer-sim;
//   - every other driver has the subfolder <machine root>/devices/printer-sim/<model as CupsQueueName
//     makes it>, e.g. devices/printer-sim/Lumino_4000;
//   - a driver whose model INI names the network generation's engine plug-in (kNetworkEngine) is reached
//     over the network, socket://127.0.0.1:<the folder's tcp-port>; every other one on the folder's Unix
//     socket, unix:<folder>/printer.sock.
// A queue leading to one of these printers carries kSnmpPortOption from the folder's snmp-port file.
// The network printer starts asleep, as such a printer is found after standing idle, so that the
// program's wake-up is met on the bundled installation.
inline constexpr const char* kNetworkEngine = "PrinterLink05";

struct SimulatedPrinter {
    std::string driver;
    std::string model;  // printer-sim's --model
    std::filesystem::path stateFolder;
    bool network = false;
    std::vector<std::string> settings;  // printer-sim --set KEY=VALUE at each start
};
SimulatedPrinter SimulatedPrinterOf(const std::filesystem::path& resourcesFolder, const std::string& driver);
// The simulated printers of every bundled driver, in Printer.ini order.
std::vector<SimulatedPrinter> SimulatedPrinters(const std::filesystem::path& resourcesFolder);

// The port of a driver's queue when none is given, by the rule above; empty for a network printer whose
// daemon has not told its TCP port.
std::string DefaultPort(const std::filesystem::path& resourcesFolder, const std::string& driver);

// Registers every bundled driver as a machine-root queue; port empty means DefaultPort. A queue that
// leads to a simulated printer also gets kSnmpPortOption once its agent has told its port.
Outcome RegisterBundledPrinters(const std::filesystem::path& resourcesFolder, const std::string& port);

// The name of a driver's CUPS queue: the driver name with every character CUPS
// does not allow in a queue name replaced by "_".
std::string CupsQueueName(const std::string& driver);
// A small PPD for a raw queue of the driver, from its model INI file; its
// NickName, which CUPS reports as make-and-model, is the driver name. It carries
// the driver's settings as "*OXDriverSetting <key>: "<value>"" lines.
std::string MakePpd(const std::string& driver, const std::filesystem::path& modelIni,
                    const platform::spooler::PrinterOptions& settings = {});

// Registers every bundled driver as a raw queue of the CUPS server that libcups
// finds, through lpadmin. The queue's device is deviceUri, or when that is empty
// the loopback TCP port of the driver's simulated printer (<state folder>/tcp-port),
// which gets kSnmpPortOption as DefaultPort's queues do.
Outcome RegisterCupsPrinters(const std::filesystem::path& resourcesFolder, const std::string& deviceUri);

}  // namespace register_printers
