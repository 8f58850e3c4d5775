/*
 * Registers the bundled printers under a temporary machine root and reads the outcome back through
 * the spooler, the registry and the driver's settings library. Most tests first write the port
 * files that a running daemon would leave, then call a registration function and compare its
 * outcome, the queues, their options and the status monitor keys. The bundled resource folder
 * supplies the expected driver list, while two tests write small INI files of their own to try
 * refused input. State stays in the root between calls of one test, so a later registration works
 * on the queues an earlier one left.
 */
#include "register_printers.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <map>

#include "devices/qel/driver_settings.h"
#include "platform/atomic_file.h"
#include "platform/module.h"
#include "platform/registry.h"
#include "platform/spooler.h"
#include "private_cupsd.h"
#include "temp_machine_root.h"

namespace register_printers {
namespace {

using platform::test_support::TempMachineRootTest;
namespace registry = platform::registry;
namespace spooler = platform::spooler;

// The build defines the macro. The install path expected further down is derived from this
// folder's parent, so the folder has to sit beside System.
const std::filesystem::path kResources = PROGRAM_RESOURCES_DIR;
constexpr const char* kLumino = "ORVEX Lumino 7100";

// Opens the queue by name and copies its options into a map, so the checks look them up by key and
// do not depend on the order the spooler lists them in. A failed step is recorded and the function
// goes on, so the caller still gets a map; a later at() on a missing key then throws and fails the
// test as well.
std::map<std::string, std::string> OptionsOf(const std::string& queue) {
    spooler::Printer printer;
    spooler::PrinterOptions options;
    EXPECT_EQ(spooler::OpenPrinter(queue, printer), spooler::kSuccess) << queue;
    EXPECT_EQ(spooler::GetPrinterOptions(printer, options), spooler::kSuccess) << queue;
    return {options.begin(), options.end()};
}

// A read error is recorded here as a failure, because two unreadable files could otherwise compare
// equal in the caller.
std::vector<uint8_t> Bytes(const std::filesystem::path& file) {
    std::vector<uint8_t> bytes;
    EXPECT_EQ(platform::ReadWholeFile(file, bytes), 0) << file;
    return bytes;
}

// The file's identity and change time: equal when nothing rewrote it.
std::pair<ino_t, int64_t> Stamp(const std::filesystem::path& file) {
    // Both parts of the result are needed: replacing a file by renaming a new one over it changes
    // the inode, while writing into it changes the time. Seconds are scaled to nanoseconds before
    // adding, so 2 s and 5 ns become 2000000005.
    struct stat info {};
    EXPECT_EQ(::stat(file.c_str(), &info), 0) << file;
    return {info.st_ino, static_cast<int64_t>(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec};
}

// Helpers shared by the tests: one prepares what the daemons would have written, the others read
// back what registration left in the status monitor keys and the driver folder.
class RegisterPrintersTest : public TempMachineRootTest {
protected:
    // Each bundled driver's simulated printer as a running daemon leaves it: the i-th tells TCP port
    // 9187 + i and SNMP port 16161 + i.
    static void TellPorts() {
        // The ports follow the order of this list, and the addresses written out in the tests rely
        // on it: Lumino 9500 is the third entry, i = 2, so it gets TCP port 9189 and SNMP port
        // 16163.
        const std::vector<SimulatedPrinter> printers = SimulatedPrinters(kResources);
        for (size_t i = 0; i < printers.size(); ++i) {
            // An output stream creates no folders, so without this step the files below would
            // silently not be written.
            std::filesystem::create_directories(printers[i].stateFolder);
            // The stream is a temporary that closes at the semicolon, so the file is complete
            // before a registration reads it. The sum binds tighter than the shift operator, so i
            // = 1 writes 9188.
            std::ofstream(printers[i].stateFolder / "tcp-port") << 9187 + i << "\n";
            std::ofstream(printers[i].stateFolder / "snmp-port") << 16161 + i << "\n";
        }
    }
    // Collects the subkeys of the status monitor key, one per registered driver. A key that cannot
    // be opened gives an empty list and no failure of its own, so callers must compare the result
    // with the drivers they expect.
    std::vector<std::string> StatusMonitorDrivers() const {
        std::vector<std::string> names;
        registry::Key key;
        if (registry::OpenKey(registry::Root::LocalMachine, kStatusMonitorKey, registry::Access::Read, key) !=
            0) {
            return names;
        }
        // Subkeys are read by index from 0 until a call does not succeed, which is how the end of
        // the list shows.
        std::string name;
        for (uint32_t i = 0; key.EnumSubKey(i, name) == registry::kSuccess; ++i) names.push_back(name);
        return names;
    }
    // Reads one text value from the driver's own subkey, whose path is the status monitor key, a
    // backslash and the driver name. A missing key or value is recorded as a failure, with the
    // value's name in the message.
    static std::string DriverValue(const std::string& driver, const char* name) {
        registry::Key key;
        std::string value;
        EXPECT_EQ(
            registry::OpenKey(registry::Root::LocalMachine, std::string(kStatusMonitorKey) + "\\" + driver,
                              registry::Access::Read, key),
            registry::kSuccess);
        EXPECT_EQ(key.QueryString(name, value), registry::kSuccess) << name;
        return value;
    }
    // The driver's settings as the stand-in reads them, through the settings library laid into the driver
    // folder: the driver code and the name of media 15.
    static std::string ServedSettings(const std::string& queue) {
        // The library is taken from the folder of the Lumino 7100 whichever queue is passed; the
        // queue name matters only to the open call. Problems come back as text instead of a
        // recorded failure, so the caller's comparison prints the reason.
        platform::Module library;
        const std::filesystem::path file =
            spooler::PrinterDriverFile(kLumino).parent_path() / kDriverLibraryFileName;
        if (!library.Load(file)) return "not loaded: " + library.LastError();
        auto open = library.Function<OXDM_OpenFn>("OXDM_Open");
        auto getData = library.Function<OXDM_GetDataFn>("OXDM_GetData");
        auto close = library.Function<OXDM_CloseFn>("OXDM_Close");
        OxdmHandle handle = nullptr;
        if (open == nullptr || open(queue.c_str(), "", 0, 0, &handle) != kQelSuccess) return "not served";
        OXDM_DRIVERCODE code{};
        code.request = 1;
        // The buffer starts as zeros, so a call that writes nothing leaves an empty name, and the
        // result then matches none of the expected texts.
        char name[kQelTextBufferSize] = {};
        OXDM_STRING text{0, 0, sizeof name, kOxdmTextMedia, 15, name};
        getData(handle, kOxdmItemDriverCode, &code);
        getData(handle, kOxdmItemString, &text);
        // The handle is closed before the result is built, which works because the code and the
        // name were placed in local variables. Code 11 and the name Photo Glossy give "11 Photo
        // Glossy".
        close(handle);
        return std::to_string(code.code) + " " + name;
    }
};

// Registers three times under one root: without port files, with them, and once more unchanged.
// The first run pins the one expected error, the second the full result, and the third that a
// repeat adds and rewrites nothing.
TEST_F(RegisterPrintersTest, RegistersEveryBundledDriverOnceWhateverTheRuns) {
    // An empty driver list would let the comparisons below succeed without checking a thing, so
    // the test stops here in that case.
    const std::vector<std::string> drivers = BundledDrivers(kResources);
    ASSERT_FALSE(drivers.empty());
    // The network printer's queue needs its daemon's port.
    const std::filesystem::path networkState = root_ / "devices" / "printer-sim" / "Lumino_9500";
    // Just the Lumino 9500 may fail at this point. Its address contains a TCP port read from a
    // file, while the other models' queues are addressed by a Unix socket path that is known
    // without a daemon.
    EXPECT_EQ(RegisterBundledPrinters(kResources, "").errors,
              std::vector<std::string>{"the simulated printer of \"ORVEX Lumino 9500\" has not written " +
                                       (networkState / "tcp-port").string() + " (is it running?)"});
    TellPorts();
    // Most queues exist already from the run above, yet the outcome has to list every driver in
    // bundled order, so registered means present after the run and not newly made.
    const Outcome outcome = RegisterBundledPrinters(kResources, "");
    ASSERT_TRUE(outcome.errors.empty()) << outcome.errors.front();
    EXPECT_EQ(outcome.registered, drivers);

    // The driver folder: the main file and the settings library beside it.
    const std::filesystem::path mainFile = spooler::PrinterDriverFile(kLumino);
    const std::filesystem::path library = mainFile.parent_path() / kDriverLibraryFileName;
    EXPECT_EQ(Bytes(library), Bytes(DriversFolder(kResources) / kDriverLibraryFileName));
    const std::vector<uint8_t> ppd = Bytes(mainFile);
    // The closing newline is part of the searched text, so a longer name that merely begins with
    // Photo Glossy would not match.
    EXPECT_NE(std::string(ppd.begin(), ppd.end()).find("*OXDriverSetting ox-media-15: \"Photo Glossy\"\n"),
              std::string::npos);
    // The stamps are taken after the second run, so they cover what the third run does and nothing
    // earlier.
    const auto mainStamp = Stamp(mainFile), libraryStamp = Stamp(library);

    const Outcome again = RegisterBundledPrinters(kResources, "");
    EXPECT_TRUE(again.errors.empty());
    EXPECT_EQ(again.registered, drivers);
    EXPECT_EQ(Stamp(mainFile), mainStamp);  // running again rewrites nothing
    EXPECT_EQ(Stamp(library), libraryStamp);

    // Equal counts after three runs show that no queue was added twice.
    const std::vector<spooler::PrinterInfo> queues = spooler::EnumPrinters();
    ASSERT_EQ(queues.size(), drivers.size());
    // Each queue leads to a simulated printer of its own.
    const std::map<std::string, std::string> ports = {
        {"ORVEX Lumino 7100", "unix:" + (root_ / "devices" / "printer-sim" / "printer.sock").string()},
        {"ORVEX Lumino 4000",
         "unix:" + (root_ / "devices" / "printer-sim" / "Lumino_4000" / "printer.sock").string()},
        {"ORVEX Lumino 9500", "socket://127.0.0.1:9189"},
        {"ORVEX Lumino 5000",
         "unix:" + (root_ / "devices" / "printer-sim" / "Lumino_5000" / "printer.sock").string()},
        {"ORVEX Lumino 2200",
         "unix:" + (root_ / "devices" / "printer-sim" / "Lumino_2200" / "printer.sock").string()},
        {"ORVEX Lumino 6000",
         "unix:" + (root_ / "devices" / "printer-sim" / "Lumino_6000" / "printer.sock").string()},
        {"ORVEX Lumino 3800",
         "unix:" + (root_ / "devices" / "printer-sim" / "Lumino_3800" / "printer.sock").string()},
        {"ORVEX Lumino 3850",
         "unix:" + (root_ / "devices" / "printer-sim" / "Lumino_3850" / "printer.sock").string()},
        {"ORVEX Lumino 4400",
         "unix:" + (root_ / "devices" / "printer-sim" / "Lumino_4400" / "printer.sock").string()},
        {"ORVEX Lumino 4450",
         "unix:" + (root_ / "devices" / "printer-sim" / "Lumino_4450" / "printer.sock").string()},
        {"ORVEX Lumino 4600",
         "unix:" + (root_ / "devices" / "printer-sim" / "Lumino_4600" / "printer.sock").string()},
        {"ORVEX Lumino 10000",
         "unix:" + (root_ / "devices" / "printer-sim" / "Lumino_10000" / "printer.sock").string()},
        {"ORVEX Lumino 10200",
         "unix:" + (root_ / "devices" / "printer-sim" / "Lumino_10200" / "printer.sock").string()},
        {"ORVEX Lumino 10400",
         "unix:" + (root_ / "devices" / "printer-sim" / "Lumino_10400" / "printer.sock").string()},
        {"ORVEX Lumino 4900",
         "unix:" + (root_ / "devices" / "printer-sim" / "Lumino_4900" / "printer.sock").string()},
    };
    // A queue name missing from the table makes at() throw, so a newly bundled model needs an
    // entry above. The address is compared with the written-out text and also with DefaultPort,
    // which keeps that function and the registration in agreement.
    for (const spooler::PrinterInfo& queue : queues) {
        EXPECT_EQ(queue.printerName, queue.driverName);
        EXPECT_EQ(queue.portName, ports.at(queue.printerName));
        EXPECT_EQ(queue.portName, DefaultPort(kResources, queue.printerName));
    }
    // The numbers count up with the position in the list of simulated printers: Lumino 4000 is
    // second, so 16161 + 1 = 16162, and Lumino 4900 is fifteenth, so 16161 + 14 = 16175. Inserting
    // a model before others shifts the numbers expected for those behind it.
    EXPECT_EQ(OptionsOf("ORVEX Lumino 4000").at(kSnmpPortOption), "16162");
    EXPECT_EQ(OptionsOf("ORVEX Lumino 9500").at(kSnmpPortOption), "16163");
    EXPECT_EQ(OptionsOf("ORVEX Lumino 5000").at(kSnmpPortOption), "16164");
    EXPECT_EQ(OptionsOf("ORVEX Lumino 2200").at(kSnmpPortOption), "16165");
    EXPECT_EQ(OptionsOf("ORVEX Lumino 6000").at(kSnmpPortOption), "16166");
    EXPECT_EQ(OptionsOf("ORVEX Lumino 3800").at(kSnmpPortOption), "16167");
    EXPECT_EQ(OptionsOf("ORVEX Lumino 3850").at(kSnmpPortOption), "16168");
    EXPECT_EQ(OptionsOf("ORVEX Lumino 4400").at(kSnmpPortOption), "16169");
    EXPECT_EQ(OptionsOf("ORVEX Lumino 4450").at(kSnmpPortOption), "16170");
    EXPECT_EQ(OptionsOf("ORVEX Lumino 4600").at(kSnmpPortOption), "16171");
    EXPECT_EQ(OptionsOf("ORVEX Lumino 10000").at(kSnmpPortOption), "16172");
    EXPECT_EQ(OptionsOf("ORVEX Lumino 10200").at(kSnmpPortOption), "16173");
    EXPECT_EQ(OptionsOf("ORVEX Lumino 10400").at(kSnmpPortOption), "16174");
    EXPECT_EQ(OptionsOf("ORVEX Lumino 4900").at(kSnmpPortOption), "16175");
    EXPECT_EQ(StatusMonitorDrivers().size(), drivers.size());
    EXPECT_EQ(DriverValue(kLumino, kXbapiValue), "XBAPI32.so");
    // The expected path is absolute and has its dot segments folded as text, so the registered
    // value must have this form too, even when the build passes a relative folder.
    EXPECT_EQ(DriverValue(kLumino, kInstallPathValue),
              std::filesystem::absolute(kResources.parent_path() / "System").lexically_normal().string());

    // The queue's settings from the model INI file and the driver's data file.
    const std::map<std::string, std::string> options = OptionsOf(kLumino);
    EXPECT_EQ(options.at("ox-paper-source-1"), "Sheet Feeder");
    EXPECT_EQ(options.at("ox-paper-source-4"), "Roll Paper");
    // The list is compared as one string, so the order of the media ids counts as well as their
    // presence.
    EXPECT_EQ(options.at("ox-paper-source-4-media"), "15 25 26 11 16");
    EXPECT_EQ(options.at("ox-media-38"), "Cotton Rag");
    // The plain key holds the keyword of the default ink, and a key ending in a keyword holds that
    // ink's code.
    EXPECT_EQ(options.at("ox-black-ink"), "photo-black");
    EXPECT_EQ(options.at("ox-black-ink-matte-black"), "0A");
    EXPECT_EQ(options.at(kSnmpPortOption), "16161");
    // Three paper sources with a name and a media list each make 6, nine media names 9, two ink
    // codes and the default ink 3, and the SNMP port 1: 19 in all. The total catches an extra
    // option that no line above names.
    EXPECT_EQ(options.size(), 3u * 2 + 9 + 3 + 1);
    EXPECT_EQ(ServedSettings(kLumino), "11 Photo Glossy");

    // The model printed by HalftoneA5: its two media on both paper sources.
    const std::map<std::string, std::string> a5Options = OptionsOf("ORVEX Lumino 5000");
    EXPECT_EQ(a5Options.at("ox-paper-source-4-media"), "15 11");
    EXPECT_EQ(a5Options.at("ox-media-11"), "Matte Heavyweight");
    // Two paper sources with two options each, two media names, three black ink options and the
    // SNMP port: 10.
    EXPECT_EQ(a5Options.size(), 2u * 2 + 2 + 3 + 1);

    // The ten-ink models: their three media on both paper sources.
    for (const char* tenInks : {"ORVEX Lumino 10000", "ORVEX Lumino 10200", "ORVEX Lumino 10400"}) {
        const std::map<std::string, std::string> tenInkOptions = OptionsOf(tenInks);
        EXPECT_EQ(tenInkOptions.at("ox-paper-source-1-media"), "1 2 3") << tenInks;
        EXPECT_EQ(tenInkOptions.at("ox-media-1"), "Plain Paper") << tenInks;
        EXPECT_EQ(tenInkOptions.at("ox-media-2"), "Premium Glossy") << tenInks;
        // One media name more than the model above, so 4 + 3 + 3 + 1 = 11.
        EXPECT_EQ(tenInkOptions.size(), 2u * 2 + 3 + 3 + 1) << tenInks;
    }
}

// A queue carries the SNMP port of whichever simulated printer its address leads to, and carries
// none when the address leads elsewhere.
TEST_F(RegisterPrintersTest, QueuesOfTheSimulatedPrinterNameItsAgentsPort) {
    // The default model's state files lie directly in this folder, whereas the other models have
    // subfolders named after them.
    const std::filesystem::path state = root_ / "devices" / "printer-sim";
    TellPorts();
    struct Case {
        std::string port;
        std::string snmpPort;
    };
    // An empty port asks for the default address, and an empty snmpPort means the option must be
    // absent. Port 9188 belongs to the second simulated printer, hence 16162 even on the Lumino
    // 7100's queue.
    const Case cases[] = {
        {"", "16161"},
        {"socket://127.0.0.1:9187", "16161"},
        {"socket://127.0.0.1:9188", "16162"},  // the port of another bundled model's printer
        {"socket://192.0.2.7:9100", ""},
        {(root_ / "out").string(), ""},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(RegisterBundledPrinters(kResources, c.port).errors.empty()) << c.port;
        const std::map<std::string, std::string> options = OptionsOf(kLumino);
        EXPECT_EQ(options.contains(kSnmpPortOption) ? options.at(kSnmpPortOption) : "", c.snmpPort) << c.port;
    }
    // An agent that has not told a usable port adds nothing.
    std::ofstream(state / "snmp-port") << "70000\n";
    // 70000 lies above 65535, the highest port number. Such a file must not make the registration
    // fail; it just leaves the option out.
    ASSERT_TRUE(RegisterBundledPrinters(kResources, "").errors.empty());
    EXPECT_FALSE(OptionsOf(kLumino).contains(kSnmpPortOption));
}

// Looks only at the start settings derived from the resource folder, so neither port files nor a
// registration are needed.
TEST_F(RegisterPrintersTest, SimulatedPrintersHoldTheBlackInkTheirDriversPrintWith) {
    // Every bundled driver prints with photo black (code 0B) by default, the ink the printer
    // reports as kind 11; the network printer also starts asleep.
    for (const SimulatedPrinter& printer : SimulatedPrinters(kResources)) {
        std::vector<std::string> expected = {"black-ink=Q"};
        // The settings are compared in order, so the network printer must list asleep=1 ahead of
        // black-ink=Q.
        if (printer.network) expected.insert(expected.begin(), "asleep=1");
        EXPECT_EQ(printer.settings, expected) << printer.driver;
    }
}

// Uses a small program folder of its own with one driver name that climbs out of its folder and
// one plain name. The refused name must not keep the following one from being registered.
TEST_F(RegisterPrintersTest, DriverNamesThatCouldLeaveTheQueueFolderAreRefused) {
    const std::filesystem::path resources = root_ / "Resources";
    std::filesystem::create_directories(resources);
    // The folder lies beside Resources, as in the real program folder, and holds the library file
    // that registration lays into the driver folder.
    std::filesystem::create_directories(root_ / "Drivers");
    std::ofstream(resources / "Printer.ini")
        << "PRINTER_NUM=2\nPRINTER1=../ORVEX Evil\nPRINTER2=ORVEX Good\n";
    std::ofstream(root_ / "Drivers" / kDriverLibraryFileName) << "library";
    // An explicit port needs no daemon, so the refused name is the one error left to expect.
    const Outcome outcome = RegisterBundledPrinters(resources, "folder:/tmp/x");
    EXPECT_EQ(outcome.registered, (std::vector<std::string>{"ORVEX Good"}));
    EXPECT_EQ(outcome.errors.size(), 1u);
    // The refused driver must leave no status monitor subkey either, besides being missing from
    // the outcome.
    EXPECT_EQ(StatusMonitorDrivers(), (std::vector<std::string>{"ORVEX Good"}));
}

// DriverOptions returns an empty text on success and a message otherwise, so each case compares
// whether the text is empty with whether the data is usable.
TEST_F(RegisterPrintersTest, DriverDataThatAQueueCannotCarryIsRefused) {
    const std::filesystem::path model = root_ / "model.ini", data = root_ / "driver.ini";
    // The model supplies the numbers in the option keys: paper source 4 leads to ox-paper-source-4
    // and media 15 to ox-media-15.
    std::ofstream(model) << "[PAPER SOURCE]\nPaperSourceNum=1\nPaperSource1=4,Roll Paper,1,769\n"
                         << "[MEDIA TYPE]\nMediaTypeNum=1\n[Media1]\nMediaID=15,15,15,\n";
    const std::string media = "[Media]\nMedia15=Photo Glossy\n";
    const std::string ink = "[BlackInk]\nChoiceNum=1\nChoice1=photo-black,0B\nDefault=photo-black\n";
    struct Case {
        const char* what;
        std::string data;
        bool usable;
    };
    // The second case shows that media lists and black ink may be left out. The comma and quote
    // cases leave them out too, so what gets them refused is the media name.
    const std::vector<Case> cases = {
        {"complete", media + "[PaperSource]\nAllow4=15 16\n" + ink, true},
        {"without lists or black ink", media, true},
        {"a media list with a non-id", media + "[PaperSource]\nAllow4=15 x\n" + ink, false},
        {"a name with a comma", "[Media]\nMedia15=Glossy, Photo\n", false},
        {"a name with a quote", "[Media]\nMedia15=\"Glossy\"\n", false},
        {"a code that is not hexadecimal", media + "[BlackInk]\nChoiceNum=1\nChoice1=photo-black,0X\n",
         false},
        {"a keyword with a blank", media + "[BlackInk]\nChoiceNum=1\nChoice1=photo black,0B\n", false},
        {"a default that is no choice", media + "[BlackInk]\nChoiceNum=1\nChoice1=a,0B\nDefault=b\n", false},
    };
    for (const Case& c : cases) {
        // The stream closes at the end of the statement, so the file holds exactly this case's
        // text when DriverOptions opens it.
        std::ofstream(data, std::ios::trunc) << c.data;
        spooler::PrinterOptions options;
        EXPECT_EQ(DriverOptions(model, data, options).empty(), c.usable) << c.what;
    }
    // The loop ended with a refused text in the file, so the complete one is written again before
    // its options are compared in full.
    std::ofstream(data, std::ios::trunc) << cases.front().data;
    spooler::PrinterOptions options;
    ASSERT_EQ(DriverOptions(model, data, options), "");
    // The media list is carried over as written: 16 stays in it although the model has no media 16
    // and no name for it is produced.
    EXPECT_EQ(options, (spooler::PrinterOptions{{"ox-paper-source-4", "Roll Paper"},
                                                {"ox-paper-source-4-media", "15 16"},
                                                {"ox-media-15", "Photo Glossy"},
                                                {"ox-black-ink-photo-black", "0B"},
                                                {"ox-black-ink", "photo-black"}}));
}

// The same registration against a CUPS server started for this test, which is skipped where cupsd
// is not installed. Queue names are rewritten for CUPS, so the driver name has to survive as the
// queue's driver name.
TEST_F(RegisterPrintersTest, CupsQueuesCarryTheDriverNameAsMakeAndModel) {
    if (!platform::test_support::PrivateCupsd::Available()) GTEST_SKIP() << "cupsd is not installed; skipped";
    // Without a running simulated printer nor a device URI there is nothing to point at.
    EXPECT_FALSE(RegisterCupsPrinters(kResources, "").errors.empty());

    platform::test_support::PrivateCupsd cupsd;
    ASSERT_TRUE(cupsd.running()) << cupsd.ErrorLog();
    TellPorts();
    const Outcome outcome = RegisterCupsPrinters(kResources, "");
    ASSERT_TRUE(outcome.errors.empty()) << outcome.errors.front();
    const std::vector<std::string> drivers = BundledDrivers(kResources);
    EXPECT_EQ(outcome.registered, drivers);

    const std::vector<spooler::PrinterInfo> queues = spooler::EnumPrinters();
    ASSERT_EQ(queues.size(), drivers.size());
    for (size_t i = 0; i < drivers.size(); ++i) {
        // Queues are looked up by name, since the spooler need not list them in the order of the
        // drivers. The name is converted first: the queue for ORVEX Lumino 7100 is called
        // ORVEX_Lumino_7100.
        const auto queue = std::find_if(queues.begin(), queues.end(), [&](const spooler::PrinterInfo& q) {
            return q.printerName == CupsQueueName(drivers[i]);
        });
        ASSERT_NE(queue, queues.end()) << drivers[i];
        EXPECT_EQ(queue->driverName, drivers[i]);
        // Every queue uses TCP here, unlike the Unix sockets of the other registration. The number
        // relies on both driver lists having the same order, so the third driver gets 9189.
        EXPECT_EQ(queue->portName, "socket://127.0.0.1:" + std::to_string(9187 + i));
    }
    EXPECT_EQ(StatusMonitorDrivers().size(), drivers.size());
    EXPECT_EQ(DriverValue(kLumino, kXbapiValue), "XBAPI32.so");

    // The saved defaults read back as the driver's settings, names with blanks included.
    spooler::PrinterOptions expected;
    // The expected options are computed from the bundled files instead of being written out, so
    // the test follows a change in them. It stops on an error, as an incomplete list would check
    // too little.
    ASSERT_EQ(DriverOptions(kResources / (std::string(kLumino) + ".ini"),
                            DriversFolder(kResources) / (std::string(kLumino) + ".ini"), expected),
              "");
    // The map is not const because operator[] is used on it: a missing key then yields an empty
    // text and a failed comparison, not an exception. Just the driver's own options are compared,
    // so further ones in the queue do no harm.
    std::map<std::string, std::string> saved = OptionsOf(CupsQueueName(kLumino));
    for (const auto& [key, value] : expected) EXPECT_EQ(saved[key], value) << key;
    EXPECT_EQ(saved[kSnmpPortOption], "16161");
    EXPECT_EQ(OptionsOf(CupsQueueName("ORVEX Lumino 9500"))[kSnmpPortOption], "16163");
    EXPECT_EQ(ServedSettings(CupsQueueName(kLumino)), "11 Photo Glossy");

    // A real printer's device URI instead: the simulated agent's port goes.
    ASSERT_TRUE(RegisterCupsPrinters(kResources, "socket://192.0.2.7:9100").errors.empty());
    EXPECT_EQ(spooler::EnumPrinters().front().portName, "socket://192.0.2.7:9100");
    EXPECT_FALSE(OptionsOf(CupsQueueName(kLumino)).contains(kSnmpPortOption));
}

// One disallowed character becomes one underscore: the blank, slash, hash and at sign are
// replaced, while the dash, underscore and dot stay. Names that differ just in replaced characters
// therefore end up as the same queue name.
TEST(CupsQueueNameTest, KeepsOnlyWhatCupsAllows) {
    EXPECT_EQ(CupsQueueName("ORVEX Lumino 7100"), "ORVEX_Lumino_7100");
    EXPECT_EQ(CupsQueueName("a/b#c@d-e_f.g"), "a_b_c_d-e_f.g");
}

}  // namespace
}  // namespace register_printers
