#include "register_printers.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "common/ini_reader.h"
#include "devices/printer_sim/printer_state.h"
#include "devices/qel/driver_settings.h"
#include "platform/atomic_file.h"
#include "platform/machine_root.h"
#include "platform/registry.h"
#include "platform/spooler.h"

namespace register_printers {
namespace {

// The printing code of the black ink the printer reports as kind 11, and the ink characters the
// printer reports for its two black inks.
constexpr long kBlackInkKind11Code = 0x0B;
constexpr char kBlackInkKind11 = 'Q';
constexpr char kBlackInkKind1 = '1';

std::string ReadValue(const std::filesystem::path& file, const std::string& key) {
    CIniReader reader;
    if (!reader.IniOpen(file.c_str())) return {};
    char value[kIniLineSize] = {};
    return reader.IniGetValue(key.c_str(), value, sizeof value) == 0 ? std::string(value) : std::string();
}

std::string ReadSectionValue(const std::filesystem::path& file, const std::string& section,
                             const std::string& key) {
    CIniReader reader;
    if (!reader.IniOpen(file.c_str())) return {};
    char value[kIniLineSize] = {};
    return reader.IniGetSectionValue(section.c_str(), key.c_str(), value, sizeof value) == 0
               ? std::string(value)
               : std::string();
}

std::string Trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The comma-separated fields of an INI value, trimmed.
std::vector<std::string> Fields(const std::string& value) {
    std::vector<std::string> fields;
    for (size_t start = 0;;) {
        const size_t comma = value.find(',', start);
        fields.push_back(
            Trimmed(value.substr(start, comma == std::string::npos ? std::string::npos : comma - start)));
        if (comma == std::string::npos) return fields;
        start = comma + 1;
    }
}

std::optional<uint16_t> IdOf(const std::string& text) {
    if (text.empty() || text.size() > 5 || !std::all_of(text.begin(), text.end(), [](char c) {
            return std::isdigit(static_cast<unsigned char>(c));
        }))
        return std::nullopt;
    const long value = std::atol(text.c_str());
    return value <= 0xFFFF ? std::optional<uint16_t>(static_cast<uint16_t>(value)) : std::nullopt;
}

// Blank-separated ids written with single blanks; nullopt when an item is not an id.
std::optional<std::string> IdList(const std::string& text) {
    std::string list;
    size_t at = 0;
    while ((at = text.find_first_not_of(" \t", at)) != std::string::npos) {
        const size_t end = std::min(text.find_first_of(" \t", at), text.size());
        const std::optional<uint16_t> id = IdOf(text.substr(at, end - at));
        if (!id) return std::nullopt;
        list += (list.empty() ? "" : " ") + std::to_string(*id);
        at = end;
    }
    return list;
}

// Whether text can be a queue option's value on both spoolers and a quoted PPD value: CUPS's option
// parser reads quotes, backslashes and commas, and its attribute text escapes "[".
bool FitsOptionValue(const std::string& text) {
    if (text.empty() || text.size() > qel::kMaxTextLength) return false;
    for (const char c : text)
        if (std::iscntrl(static_cast<unsigned char>(c)) || std::strchr("\"'\\,[", c) != nullptr) return false;
    return true;
}

bool IsKeyword(const std::string& text) {
    return !text.empty() && text.size() <= 64 && std::all_of(text.begin(), text.end(), [](char c) {
        return std::islower(static_cast<unsigned char>(c)) || std::isdigit(static_cast<unsigned char>(c)) ||
               c == '-';
    });
}

bool IsDriverCode(const std::string& text) {
    return !text.empty() && text.size() <= qel::kMaxDriverCodeLength &&
           std::all_of(text.begin(), text.end(),
                       [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

// Writes the file unless it already holds exactly these bytes; 0 or the errno of the failure.
int WriteIfChanged(const std::filesystem::path& file, const std::vector<uint8_t>& bytes) {
    std::vector<uint8_t> current;
    if (platform::ReadWholeFile(file, current, bytes.size()) == 0 && current == bytes) return 0;
    return platform::WriteFileAtomically(file, bytes.data(), bytes.size());
}

// Lays the driver into the machine's driver folder: its main file, and its settings library beside it.
// Empty on success, else the error line.
std::string InstallDriver(const std::string& driver, const std::filesystem::path& driversFolder,
                          const std::string& mainFile) {
    const std::filesystem::path target = platform::spooler::PrinterDriverFile(driver);
    std::error_code ec;
    if (target.empty() || (std::filesystem::create_directories(target.parent_path(), ec), ec))
        return "no printer-driver folder for \"" + driver + "\"";
    if (const int error = WriteIfChanged(target, std::vector<uint8_t>(mainFile.begin(), mainFile.end()));
        error != 0)
        return "cannot write " + target.string() + ": " + std::strerror(error);
    // Copied through the atomic writer, so that a process loading the library never sees half of it.
    std::vector<uint8_t> library;
    const std::filesystem::path source = driversFolder / kDriverLibraryFileName;
    if (const int error = platform::ReadWholeFile(source, library); error != 0)
        return "cannot read " + source.string() + ": " + std::strerror(error);
    const std::filesystem::path copy = target.parent_path() / kDriverLibraryFileName;
    if (const int error = WriteIfChanged(copy, library); error != 0)
        return "cannot write " + copy.string() + ": " + std::strerror(error);
    return {};
}

// The status monitor's key for the driver, with the values that find the communication library in the
// installation's system folder; empty on success, else the error line.
std::string WriteStatusMonitorKey(const std::string& driver, const std::filesystem::path& resourcesFolder) {
    namespace registry = platform::registry;
    registry::Key key;
    const std::string path = std::string(kStatusMonitorKey) + "\\" + driver;
    std::error_code ec;
    const std::filesystem::path systemFolder =
        std::filesystem::absolute(resourcesFolder.parent_path() / "System", ec).lexically_normal();
    int32_t result =
        registry::CreateKey(registry::Root::LocalMachine, path, registry::Access::ReadWrite, key);
    if (result == registry::kSuccess) result = key.SetString(kXbapiValue, kXbapiFileName);
    if (result == registry::kSuccess) result = key.SetString(kInstallPathValue, systemFolder.string());
    return result == registry::kSuccess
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

std::filesystem::path DefaultSimulatedPrinterFolder() {
    return platform::MachineRoot() / "devices" / "printer-sim";
}

// A port number told by a simulated printer in a file of its state folder; empty when it has not told one.
std::string ToldPort(const std::filesystem::path& file) {
    std::vector<uint8_t> bytes;
    if (platform::ReadWholeFile(file, bytes, 32) != 0) return {};
    std::string text(bytes.begin(), bytes.end());
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
    const int port = std::atoi(text.c_str());
    return port > 0 && port < 65536 && text == std::to_string(port) ? text : std::string();
}

std::string UnixPortOf(const std::filesystem::path& stateFolder) {
    return "unix:" + (stateFolder / "printer.sock").string();
}

// socket://127.0.0.1:<port> of the simulated printer; empty when it has not told its port.
std::string TcpUriOf(const std::filesystem::path& stateFolder) {
    const std::string port = ToldPort(stateFolder / "tcp-port");
    return port.empty() ? std::string() : "socket://127.0.0.1:" + port;
}

// The SNMP port of the simulated printer's agent for a queue whose port leads to one of the simulated
// printers (its Unix socket or its loopback TCP port), so that the communication library reaches the
// agent for the queue; empty for any other port, or while the agent has not told its port.
std::string SimulatedPrinterSnmpPort(const std::string& queuePort) {
    std::vector<std::filesystem::path> folders = {DefaultSimulatedPrinterFolder()};
    std::error_code ec;
    for (std::filesystem::directory_iterator entry(folders.front(), ec), end; !ec && entry != end;
         entry.increment(ec))
        if (entry->is_directory(ec)) folders.push_back(entry->path());
    for (const std::filesystem::path& folder : folders)
        if (queuePort == UnixPortOf(folder) || queuePort == TcpUriOf(folder))
            return ToldPort(folder / "snmp-port");
    return {};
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

std::filesystem::path DriversFolder(const std::filesystem::path& resourcesFolder) {
    return resourcesFolder.parent_path() / "Drivers";
}

std::string DriverOptions(const std::filesystem::path& modelIni, const std::filesystem::path& driverData,
                          platform::spooler::PrinterOptions& options) {
    options.clear();
    auto model = [&](const std::string& section, const std::string& key) {
        return ReadSectionValue(modelIni, section, key);
    };
    auto data = [&](const std::string& section, const std::string& key) {
        return Trimmed(ReadSectionValue(driverData, section, key));
    };
    const int sources = std::atoi(model("PAPER SOURCE", "PaperSourceNum").c_str());
    for (int i = 1; i <= sources; ++i) {
        // id, name, column flag, paper code
        const std::vector<std::string> fields =
            Fields(model("PAPER SOURCE", "PaperSource" + std::to_string(i)));
        const std::optional<uint16_t> id = IdOf(fields.front());
        if (!id || fields.size() < 2 || !FitsOptionValue(fields[1]))
            return "paper source " + std::to_string(i) + " of " + modelIni.string() + " cannot be used";
        options.emplace_back(qel::PaperSourceKey(*id), fields[1]);
        const std::string allowed = data("PaperSource", "Allow" + std::to_string(*id));
        const std::optional<std::string> list = IdList(allowed);
        if (!list)
            return "the media list of paper source " + std::to_string(*id) + " in " + driverData.string() +
                   " is not a list of ids";
        if (!list->empty()) options.emplace_back(qel::PaperSourceMediaKey(*id), *list);
    }
    const int media = std::atoi(model("MEDIA TYPE", "MediaTypeNum").c_str());
    for (int i = 1; i <= media; ++i) {
        // The program's media id is the third of MediaID's values.
        const std::vector<std::string> ids = Fields(model("Media" + std::to_string(i), "MediaID"));
        const std::optional<uint16_t> id = ids.size() >= 3 ? IdOf(ids[2]) : std::nullopt;
        if (!id) return "media " + std::to_string(i) + " of " + modelIni.string() + " has no media id";
        const std::string name = data("Media", "Media" + std::to_string(*id));
        if (name.empty() || !platform::spooler::FindPrinterOption(options, qel::MediaKey(*id)).empty())
            continue;
        if (!FitsOptionValue(name))
            return "the name of media " + std::to_string(*id) + " in " + driverData.string() +
                   " cannot be used";
        options.emplace_back(qel::MediaKey(*id), name);
    }
    const std::string chosen = data("BlackInk", "Default");
    bool chosenOffered = chosen.empty();
    const int choices = std::atoi(data("BlackInk", "ChoiceNum").c_str());
    for (int i = 1; i <= choices; ++i) {
        // keyword, printing code
        const std::vector<std::string> fields = Fields(data("BlackInk", "Choice" + std::to_string(i)));
        if (fields.size() != 2 || !IsKeyword(fields[0]) || !IsDriverCode(fields[1]))
            return "black-ink choice " + std::to_string(i) + " of " + driverData.string() + " cannot be used";
        options.emplace_back(qel::BlackInkCodeKey(fields[0]), fields[1]);
        chosenOffered |= fields[0] == chosen;
    }
    if (!chosenOffered) return "the default black ink of " + driverData.string() + " is none of its choices";
    if (!chosen.empty()) options.emplace_back(qel::kBlackInkKey, chosen);
    return {};
}

namespace {

// The options of a driver of the installation whose resources folder is given.
std::string InstalledDriverOptions(const std::filesystem::path& resourcesFolder, const std::string& driver,
                                   platform::spooler::PrinterOptions& options) {
    return DriverOptions(resourcesFolder / (driver + ".ini"),
                         DriversFolder(resourcesFolder) / (driver + ".ini"), options);
}

// The error line for a driver whose simulated printer has not told its TCP port.
std::string NotListening(const std::filesystem::path& resourcesFolder, const std::string& driver) {
    return "the simulated printer of \"" + driver + "\" has not written " +
           (SimulatedPrinterOf(resourcesFolder, driver).stateFolder / "tcp-port").string() + " (is it running?)";
}

// The driver laid into the driver folder, then its registry key; empty on success, else the error line.
std::string InstallDriverAndKey(const std::string& driver, const std::filesystem::path& resourcesFolder,
                                const std::string& mainFile) {
    const std::string error = InstallDriver(driver, DriversFolder(resourcesFolder), mainFile);
    return error.empty() ? WriteStatusMonitorKey(driver, resourcesFolder) : error;
}

}  // namespace

namespace {

// The printing code of the driver's default black ink; 0 when it names none.
long DefaultBlackInkCode(const std::filesystem::path& driverData) {
    const std::string chosen = ReadSectionValue(driverData, "BlackInk", "Default");
    const int choices = std::atoi(ReadSectionValue(driverData, "BlackInk", "ChoiceNum").c_str());
    for (int i = 1; i <= choices; ++i) {
        const std::vector<std::string> fields = Fields(ReadSectionValue(driverData, "BlackInk", "Choice" + std::to_string(i)));
        if (fields.size() == 2 && fields[0] == chosen) return std::strtol(fields[1].c_str(), nullptr, 16);
    }
    return 0;
}

}  // namespace

SimulatedPrinter SimulatedPrinterOf(const std::filesystem::path& resourcesFolder, const std::string& driver) {
    SimulatedPrinter printer;
    printer.driver = driver;
    printer.model = driver.substr(driver.find(' ') + 1);
    printer.stateFolder = DefaultSimulatedPrinterFolder();
    if (printer.model != devices::printer_sim::kDefaultModel) {
        std::string folder = CupsQueueName(printer.model);
        if (folder.find_first_not_of('.') == std::string::npos) folder = "_";  // never "." or ".."
        printer.stateFolder /= folder;
    }
    printer.network = ReadValue(resourcesFolder / (driver + ".ini"), "PrnEngName") == kNetworkEngine;
    if (printer.network) printer.settings.push_back("asleep=1");
    // The printer holds the black ink its driver prints with by default, as a printer set up with its
    // driver does; a model that cannot change its black ink otherwise fails the black-ink check.
    printer.settings.push_back(std::string("black-ink=") +
                               (DefaultBlackInkCode(DriversFolder(resourcesFolder) / (driver + ".ini")) ==
                                        kBlackInkKind11Code
                                    ? kBlackInkKind11
                                    : kBlackInkKind1));
    return printer;
}

std::vector<SimulatedPrinter> SimulatedPrinters(const std::filesystem::path& resourcesFolder) {
    std::vector<SimulatedPrinter> printers;
    for (const std::string& driver : BundledDrivers(resourcesFolder))
        printers.push_back(SimulatedPrinterOf(resourcesFolder, driver));
    return printers;
}

std::string DefaultPort(const std::filesystem::path& resourcesFolder, const std::string& driver) {
    const SimulatedPrinter printer = SimulatedPrinterOf(resourcesFolder, driver);
    return printer.network ? TcpUriOf(printer.stateFolder) : UnixPortOf(printer.stateFolder);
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
        const std::filesystem::path modelIni = resourcesFolder / (driver + ".ini");
        platform::spooler::PrinterOptions options;
        if (const std::string error = InstalledDriverOptions(resourcesFolder, driver, options);
            !error.empty()) {
            outcome.errors.push_back(error);
            continue;
        }
        const std::string queuePort = port.empty() ? DefaultPort(resourcesFolder, driver) : port;
        if (queuePort.empty()) {
            outcome.errors.push_back(NotListening(resourcesFolder, driver));
            continue;
        }
        if (const int32_t result = platform::spooler::AddPrinter({driver, driver, queuePort}); result != 0) {
            outcome.errors.push_back("queue \"" + driver + "\": error " + std::to_string(result));
            continue;
        }
        platform::spooler::PrinterOptions queueOptions = options;
        if (const std::string snmpPort = SimulatedPrinterSnmpPort(queuePort); !snmpPort.empty())
            queueOptions.emplace_back(kSnmpPortOption, snmpPort);
        if (const int32_t result = platform::spooler::SetPrinterOptions(driver, queueOptions); result != 0) {
            outcome.errors.push_back("options of queue \"" + driver + "\": error " + std::to_string(result));
            continue;
        }
        if (const std::string error =
                InstallDriverAndKey(driver, resourcesFolder, MakePpd(driver, modelIni, options));
            !error.empty()) {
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

std::string MakePpd(const std::string& driver, const std::filesystem::path& modelIni,
                    const platform::spooler::PrinterOptions& settings) {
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
    for (const auto& [key, value] : settings) ppd += "*OXDriverSetting " + key + ": \"" + value + "\"\n";
    return ppd;
}

Outcome RegisterCupsPrinters(const std::filesystem::path& resourcesFolder, const std::string& deviceUri) {
    Outcome outcome;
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
        const std::string uri =
            deviceUri.empty() ? TcpUriOf(SimulatedPrinterOf(resourcesFolder, driver).stateFolder) : deviceUri;
        if (uri.empty()) {
            outcome.errors.push_back(NotListening(resourcesFolder, driver));
            continue;
        }
        const std::string queue = CupsQueueName(driver);
        const std::filesystem::path modelIni = resourcesFolder / (driver + ".ini");
        platform::spooler::PrinterOptions options;
        if (const std::string error = InstalledDriverOptions(resourcesFolder, driver, options);
            !error.empty()) {
            outcome.errors.push_back(error);
            continue;
        }
        const std::string ppd = MakePpd(driver, modelIni, options);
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
        // Saved defaults, which the queue's options are read from. Values hold no quote (FitsOptionValue).
        // A queue that no longer leads to the simulated printer loses the agent's port it may have had.
        std::vector<std::string> saveDefaults = {"lpadmin", "-p", queue};
        for (const auto& [key, value] : options) {
            saveDefaults.push_back("-o");
            saveDefaults.push_back(key + "-default=\"" + value + "\"");
        }
        if (const std::string snmpPort = SimulatedPrinterSnmpPort(uri); !snmpPort.empty()) {
            saveDefaults.push_back("-o");
            saveDefaults.push_back(std::string(kSnmpPortOption) + "-default=" + snmpPort);
        } else {
            saveDefaults.push_back("-R");
            saveDefaults.push_back(std::string(kSnmpPortOption) + "-default");
        }
        if (const int status = Run(saveDefaults); status != 0) {
            outcome.errors.push_back("lpadmin saving the settings of queue \"" + queue + "\": exit status " +
                                     std::to_string(status));
            continue;
        }
        if (const std::string error = InstallDriverAndKey(driver, resourcesFolder, ppd); !error.empty()) {
            outcome.errors.push_back(error);
            continue;
        }
        outcome.registered.push_back(driver);
    }
    return outcome;
}

}  // namespace register_printers
