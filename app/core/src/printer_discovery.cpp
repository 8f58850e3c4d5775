// Printer discovery: which local printers the program can work with, and warnings
// about printer models that lack their files or their status-monitor entry.

#include "app/core/printer_discovery.h"

#include <QString>
#include <algorithm>
#include <cstdlib>

#include "app/core/calib_app.h"
#include "common/files.h"
#include "common/ini_reader.h"
#include "common/strings.h"
#include "platform/registry.h"
#include "platform/spooler.h"
#include "platform/ui/message_box.h"
#include "plugin_folders.h"

namespace spooler = platform::spooler;
namespace registry = platform::registry;

namespace {

// Finds the printers whose driver is supported and whose queue can be opened, then tests each
// driver for its model file, its engine file and its status-monitor entry. FindPrinters drives
// this and gathers the results in one DriverRecord per driver, while two counters follow the flags
// in those records. Only printers that pass every test, including a trial load of the engine,
// enter printerNames. The counters then choose between error and warning: an error when no driver
// passes, a warning that lists the drivers when some do.
constexpr int kNoUsableModelText = 700;
constexpr int kNoPrinterText = 701;
constexpr int kNoRegisteredDriverText = 711;
constexpr int kMissingFilesWarningText = 803;
constexpr int kUnregisteredWarningText = 804;

// What one run of discovery learns about one supported driver. The flags are
// evaluated again for each printer of the driver, so its last printer decides.
struct DriverRecord {
    std::string driverName;  // empty: not used yet
    bool usable = false;
    bool registered = false;
};

// The record of a driver: the first one that names it (letter case aside) or is
// still unused. Null when every record names another driver.
DriverRecord* RecordOf(std::vector<DriverRecord>& records, const std::string& driver) {
    // Records fill from the front, so the first unused one also proves that the driver is new. The
    // caller must store the name at once, or the next driver would receive the same record.
    for (DriverRecord& record : records) {
        if (record.driverName.empty() || StrICmp(record.driverName.c_str(), driver.c_str()) == 0) {
            return &record;
        }
    }
    return nullptr;
}

// "\n  <driver>" for each used record that the predicate selects.
template <typename Predicate>
std::string DriverLines(const std::vector<DriverRecord>& records, Predicate selected) {
    std::string lines;
    for (const DriverRecord& record : records) {
        // Used records have no gaps between them, so the first empty name ends the list.
        if (record.driverName.empty()) break;
        if (selected(record)) lines += "\n  " + record.driverName;
    }
    return lines;
}

}  // namespace

// Gives an empty string for a null name or a printer that cannot be opened.
std::string GetPrinterDriverName(const char* printerName) {
    std::string driver;
    spooler::Printer printer;
    if (printerName == nullptr || spooler::OpenPrinter(printerName, printer) != spooler::kSuccess)
        return driver;
    spooler::GetPrinterDriverName(printer, driver);
    return driver;
}

Bool16 IsStatusMonitorDriver(const char* driverName) {
    if (driverName == nullptr) return kFalse;
    registry::Key key;
    if (registry::OpenKey(registry::Root::LocalMachine, kStatusMonitorDriverKey, registry::Access::Read,
                          key) != registry::kSuccess) {
        return kFalse;
    }
    std::string name;
    // Walks the subkeys until an index yields none and compares without regard to letter case. A
    // failed read ends the walk like the end of the list.
    for (uint32_t index = 0; key.EnumSubKey(index, name) == registry::kSuccess; ++index) {
        if (StrICmp(name.c_str(), driverName) == 0) return kTrue;
    }
    return kFalse;
}

Bool16 CCalibApp::IsPrinterAvailable(const char* printerName) const {
    spooler::Printer printer;
    // Opening the printer is the test here; IsPrinterInstalled only looks for its name in the list
    // of printers.
    return printerName != nullptr && spooler::OpenPrinter(printerName, printer) == spooler::kSuccess ? kTrue
                                                                                                     : kFalse;
}

Bool16 CCalibApp::IsPrinterInstalled(const char* printerName) const {
    if (printerName == nullptr) return kFalse;
    for (const spooler::PrinterInfo& printer : spooler::EnumPrinters()) {
        if (StrICmp(printer.printerName.c_str(), printerName) == 0) return kTrue;
    }
    return kFalse;
}

Bool16 CCalibApp::HasModelFile(const char* driverName) const {
    if (driverName == nullptr) return kFalse;
    const std::filesystem::path file = modelTable().ModelFilePath(driverName);
    return !file.empty() && IsFileExist(file.c_str()) != kFalse ? kTrue : kFalse;
}

Bool16 CCalibApp::HasEngineFile(const char* driverName) const {
    if (HasModelFile(driverName) == kFalse) return kFalse;
    CIniReader reader;
    char engineName[kIniLineSize] = "";
    // The engine name comes from the driver's model file, so that file must open before the value
    // can be read. Here 0 from IniGetSectionValue means that the value was found.
    if (!reader.IniOpen(modelTable().ModelFilePath(driverName).c_str()) ||
        reader.IniGetSectionValue("Module", "PrnEngName", engineName, sizeof engineName) != 0) {
        return kFalse;
    }
    // The name must not leave the plug-in folder.
    if (!plugin_folders::IsPlainName(engineName)) return kFalse;
    std::string appDir;
    GetAppDir(appDir);
    // The name in the model file carries no extension: "Abc" leads to PlugIns/Printer/Abc.so under
    // the program folder.
    const std::filesystem::path file =
        plugin_folders::PrinterFolder(appDir) / (std::string(engineName) + ".so");
    return IsFileExist(file.c_str());
}

Bool16 CCalibApp::FindPrinters(QWidget* owner) {
    const std::vector<spooler::PrinterInfo> printers = spooler::EnumPrinters();
    std::string printerCount;
    ReadIniValue(printerCount, "Printer.ini", "PRINTER_NUM");
    // PRINTER_NUM limits how many different drivers can be recorded. Text that is not a number
    // counts as 0, and a negative number is raised to 0, because a huge unsigned size would result
    // otherwise.
    std::vector<DriverRecord> records(static_cast<size_t>(std::max(0, std::atoi(printerCount.c_str()))));

    printerNames.clear();
    int found = 0;
    int usableModels = 0;
    int registeredModels = 0;
    for (const spooler::PrinterInfo& printer : printers) {
        const char* driver = printer.driverName.c_str();
        const char* name = printer.printerName.c_str();
        if (IsSupportedDriver(driver) == kFalse || IsPrinterAvailable(name) == kFalse) continue;
        // Counted before the record is looked up, so a printer without a free record still
        // prevents the "no printer" error. With no records at all and one printer, found is 1 and
        // both model counters stay 0, which shows texts 700 and 711.
        ++found;
        DriverRecord* record = RecordOf(records, printer.driverName);
        if (record == nullptr) continue;
        record->driverName = printer.driverName;

        if (HasModelFile(driver) != kFalse) {
            // The counter moves only when the flag changes, so it counts drivers and not printers:
            // two working printers of one driver give 1.
            if (!record->usable) ++usableModels;
            record->usable = true;
            if (HasEngineFile(driver) == kFalse) {
                --usableModels;
                record->usable = false;
            }
        }
        // An unregistered driver stops here with its engine untried; its usable flag then rests on
        // the files alone, which is what the second warning needs.
        if (IsStatusMonitorDriver(driver) == kFalse) continue;
        if (record->usable) {
            // Files that exist may still fail to load, so the engine is loaded once as a trial and
            // unloaded before the next printer.
            if (LoadPrinterEngine(driver, name, kTrue) == kFalse) {
                --usableModels;
                record->usable = false;
            }
            UnloadPrinterEngine();
        }
        if (!record->registered) ++registeredModels;
        record->registered = true;
        if (record->usable) printerNames.push_back(printer.printerName);
    }

    // Without any printer the two model errors would add nothing, so this one returns at once.
    if (found == 0) {
        ShowError(kNoPrinterText, nullptr);
        return kFalse;
    }
    const auto warn = [&](int textId, const std::string& lines) {
        if (lines.empty()) return;
        platform::ui::MessageBox(owner, QString::fromStdString(GetText(textId) + lines),
                                 QString::fromStdString(title),
                                 platform::ui::MB_OK | platform::ui::MB_ICONWARNING);
    };
    bool ok = true;
    // Both checks run even if the first fails, so the user may see two boxes. An empty list of
    // drivers opens no warning.
    if (usableModels == 0) {
        ShowError(kNoUsableModelText, nullptr);
        ok = false;
    } else {
        warn(kMissingFilesWarningText, DriverLines(records, [](const DriverRecord& r) { return !r.usable; }));
    }
    if (registeredModels == 0) {
        ShowError(kNoRegisteredDriverText, nullptr);
        ok = false;
    } else {
        warn(kUnregisteredWarningText,
             DriverLines(records, [](const DriverRecord& r) { return r.usable && !r.registered; }));
    }
    return ok ? kTrue : kFalse;
}
