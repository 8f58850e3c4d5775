#include "register_printers.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>

#include "common/ini_reader.h"
#include "platform/atomic_file.h"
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

std::filesystem::path SimulatedPrinterFolder() {
    return platform::MachineRoot() / "devices" / "printer-sim";
}

// The status monitor's key for the driver; empty on success, else the error line.
std::string WriteStatusMonitorKey(const std::string& driver) {
    platform::registry::Key key;
    const std::string path = std::string(kStatusMonitorKey) + "\\" + driver;
    const int32_t result = platform::registry::CreateKey(platform::registry::Root::LocalMachine, path,
                                                         platform::registry::Access::Read, key);
    return result == platform::registry::kSuccess
               ? std::string()
               : "status-monitor key \"" + driver + "\": error " + std::to_string(result);
}

// Runs a program found on PATH and waits for it: its exit status, or -1.
int Run(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// socket://127.0.0.1:<port> of the running simulated printer; empty when it has not told its port.
std::string SimulatedPrinterUri() {
    std::vector<uint8_t> bytes;
    if (platform::ReadWholeFile(SimulatedPrinterFolder() / "tcp-port", bytes, 32) != 0) return {};
    const int port = std::atoi(std::string(bytes.begin(), bytes.end()).c_str());
    return port > 0 && port < 65536 ? "socket://127.0.0.1:" + std::to_string(port) : std::string();
}

// Whether text can stand inside a quoted PPD value.
bool FitsPpdValue(const std::string& text) {
    for (const char c : text)
        if (c == '"' || std::iscntrl(static_cast<unsigned char>(c))) return false;
    return !text.empty();
}

}  // namespace

std::vector<std::string> BundledDrivers(const std::filesystem::path& resourcesFolder) {
    const std::filesystem::path printerIni = resourcesFolder / "Printer.ini";
    const int count = std::atoi(ReadValue(printerIni, "PRINTER_NUM").c_str());
    std::vector<std::string> drivers;
    for (int i = 1; i <= count; ++i) drivers.push_back(ReadValue(printerIni, "PRINTER" + std::to_string(i)));
    return drivers;
}

std::string DefaultPort(const std::string&) {
    return "unix:" + (SimulatedPrinterFolder() / "printer.sock").string();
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
        if (const std::string error = WriteStatusMonitorKey(driver); !error.empty()) {
            outcome.errors.push_back(error);
            continue;
        }
        outcome.registered.push_back(driver);
    }
    return outcome;
}

std::string CupsQueueName(const std::string& driver) {
    std::string name = driver.substr(0, 127);
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_' && c != '.') c = '_';
    return name;
}

std::string MakePpd(const std::string& driver, const std::filesystem::path& modelIni) {
    std::string shortName = ReadValue(modelIni, "ShortPrinterName");
    if (!FitsPpdValue(shortName)) shortName = driver;
    const std::string maker = driver.substr(0, driver.find(' '));
    std::string ppd = "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n";
    ppd += "*LanguageVersion: English\n*LanguageEncoding: ISOLatin1\n*PCFileName: \"RAW.PPD\"\n";
    ppd += "*Manufacturer: \"" + maker + "\"\n*Product: \"(" + shortName + ")\"\n";
    ppd += "*ModelName: \"" + driver + "\"\n*ShortNickName: \"" + shortName + "\"\n";
    ppd += "*NickName: \"" + driver + "\"\n";
    ppd += "*PSVersion: \"(3010.000) 0\"\n*LanguageLevel: \"3\"\n*ColorDevice: True\n";
    ppd += "*DefaultColorSpace: CMYK\n*FileSystem: False\n*Throughput: \"1\"\n";
    ppd += "*OpenUI *PageSize: PickOne\n*DefaultPageSize: A4\n*PageSize A4: \"\"\n*CloseUI: *PageSize\n";
    ppd += "*DefaultImageableArea: A4\n*ImageableArea A4: \"0 0 595 842\"\n";
    ppd += "*DefaultPaperDimension: A4\n*PaperDimension A4: \"595 842\"\n";
    return ppd;
}

Outcome RegisterCupsPrinters(const std::filesystem::path& resourcesFolder, const std::string& deviceUri) {
    Outcome outcome;
    const std::string uri = deviceUri.empty() ? SimulatedPrinterUri() : deviceUri;
    if (uri.empty()) {
        outcome.errors.push_back("the simulated printer has not written " +
                                 (SimulatedPrinterFolder() / "tcp-port").string() + " (is it running?)");
        return outcome;
    }
    const std::vector<std::string> drivers = BundledDrivers(resourcesFolder);
    if (drivers.empty())
        outcome.errors.push_back("no printer drivers listed in " +
                                 (resourcesFolder / "Printer.ini").string());
    const std::filesystem::path ppdFolder = platform::MachineRoot() / "spool" / "ppd";
    std::error_code ec;
    std::filesystem::create_directories(ppdFolder, ec);
    for (const std::string& driver : drivers) {
        // The driver name becomes a PPD value, a file name and a registry key name.
        if (!platform::spooler::IsValidPrinterName(driver) || !FitsPpdValue(driver)) {
            outcome.errors.push_back("unusable driver name \"" + driver + "\"");
            continue;
        }
        const std::string queue = CupsQueueName(driver);
        const std::string ppd = MakePpd(driver, resourcesFolder / (driver + ".ini"));
        const std::filesystem::path ppdFile = ppdFolder / (queue + ".ppd");
        if (platform::WriteFileAtomically(ppdFile, ppd.data(), ppd.size()) != 0) {
            outcome.errors.push_back("cannot write " + ppdFile.string());
            continue;
        }
        if (const int status = Run({"lpadmin", "-p", queue, "-E", "-v", uri, "-P", ppdFile.string()});
            status != 0) {
            outcome.errors.push_back("lpadmin for queue \"" + queue + "\": exit status " +
                                     std::to_string(status));
            continue;
        }
        if (const std::string error = WriteStatusMonitorKey(driver); !error.empty()) {
            outcome.errors.push_back(error);
            continue;
        }
        outcome.registered.push_back(driver);
    }
    return outcome;
}

}  // namespace register_printers
