#pragma once
// A prepared machine and installation for printer and plug-in discovery: a fresh
// machine root, a program folder with model INI files, copies of the test plug-ins
// in its plug-in folders, print queues and status-monitor keys, and an application
// object whose boxes are recorded.

#include <filesystem>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "app/core/calib_app.h"
#include "app/core/printer_discovery.h"
#include "platform/module.h"
#include "platform/registry.h"
#include "platform/spooler.h"
#include "platform/ui/recording_message_box.h"
#include "program_fixture.h"
#include "test_engine_control.h"
#include "test_measure_control.h"

namespace testing_support {

// A model INI file with a plug-in name, a job-history value, paper sources and
// three base media: 15 (with media 25 on it), 11 and 12 (12 without any
// calibration index). Black-ink support: 15 and 25 ink 1, 11 and 12 ink 0.
inline std::string ModelIni(const std::string& engineName, int bkInkChange = 0) {
    return "[Module]\nPrnEngName=" + engineName +
           "\nHTSVName=HalftoneA1\n"
           "[Function]\nJobHistory=3\nBkInkChange=" +
           std::to_string(bkInkChange) +
           "\n[PAPER SOURCE]\nPaperSourceNum=2\nPaperSource1=1,Sheet,0,257\nPaperSource2=4,Roll,1,769\n"
           "[MEDIA TYPE]\nMediaTypeNum=4\n"
           "[Media1]\nMediaID=15,15,15,\nSupportBKInk=1\nModeNum=1\nMode1=30001,720,720,0\nBaseMediaID=15,\n"
           "[Media2]\nMediaID=25,25,25,\nSupportBKInk=1\nModeNum=1\nMode1=30001,720,720,0\nBaseMediaID=15,\n"
           "[Media3]\nMediaID=11,11,11,\nSupportBKInk=0\nModeNum=1\nMode1=30002,1440,720,0\nBaseMediaID=11,\n"
           "[Media4]\nMediaID=12,12,12,\nSupportBKInk=0\nModeNum=1\nMode1=30002,1440,720,0\nBaseMediaID=12,\n"
           "[CalibIndex]\nCalibIndexNum=3\n"
           "CalibIndex1=101,15,0,720,720,0,1,0,0\n"
           "CalibIndex2=102,11,0,1440,720,0,0,0,0\n"
           "CalibIndex3=103,11,0,1440,720,0,1,0,0\n";
}

class DiscoveryMachine {
public:
    DiscoveryMachine() {
        app.languageFolder = folder.Language().string();
        app.title = "Title";
        std::string texts;
        for (int id : {701, 711, 803, 804})
            texts += ProgramFolder::Key(id) + "=T" + std::to_string(id) + "\n";
        ProgramFolder::Append(folder.Settings() / "Localize.ini", texts);
    }

    // A driver listed in Printer.ini (in call order) with its model INI file.
    void AddModel(const std::string& driver, const std::string& modelIni) {
        drivers_.push_back(driver);
        if (!modelIni.empty()) ProgramFolder::Write(folder.Resources() / (driver + ".ini"), modelIni);
    }
    // Lists the drivers in Printer.ini and loads the model table.
    void LoadModels() {
        std::string text = "PRINTER_NUM=" + std::to_string(drivers_.size()) + "\n";
        for (size_t i = 0; i < drivers_.size(); ++i)
            text += "PRINTER" + std::to_string(i + 1) + "=" + drivers_[i] + "\n";
        ProgramFolder::Write(folder.Resources() / "Printer.ini", text);
        app.LoadModelTable();
    }

    // A copy of the test engine plug-in under PlugIns/Printer, kept loaded by the
    // test so that its answers can be chosen before the program binds it.
    TestEngineState& InstallEngine(const std::string& name) {
        const std::filesystem::path plugins = folder.path() / "PlugIns" / "Printer";
        std::filesystem::create_directories(plugins);
        std::filesystem::copy_file(TEST_ENGINE_PATH, plugins / (name + ".so"));
        return *Control<TestEngineControlFn>(plugins / (name + ".so"), "TestEngineControl");
    }
    // A copy of the test measuring plug-in under PlugIns/Spectrophotometer, with
    // its own folder beside it.
    TestMeasureState& InstallMeter(const std::string& fileName, const std::string& deviceName) {
        const std::filesystem::path plugins = folder.path() / "PlugIns" / "Spectrophotometer";
        std::filesystem::create_directories(plugins / std::filesystem::path(fileName).stem());
        std::filesystem::copy_file(TEST_MEASURE_PATH, plugins / fileName);
        TestMeasureState& state = *Control<TestMeasureControlFn>(plugins / fileName, "TestMeasureControl");
        state.deviceName = deviceName;
        return state;
    }

    static void AddPrinter(const std::string& printer, const std::string& driver) {
        platform::spooler::AddPrinter({printer, driver, "folder:/dev/null"});
    }
    static void RegisterWithStatusMonitor(const std::string& driver) {
        platform::registry::Key key;
        platform::registry::CreateKey(platform::registry::Root::LocalMachine,
                                      std::string(kStatusMonitorDriverKey) + "\\" + driver,
                                      platform::registry::Access::Read, key);
    }

    std::vector<QString> BoxTexts() const {
        std::vector<QString> texts;
        for (const auto& box : boxes.Shown()) texts.push_back(box.text);
        return texts;
    }

    FreshMachineRoot root;
    ProgramFolder folder;
    CCalibApp app{AppEnvironment{.programFolder = folder.path()}};
    platform::ui::RecordingMessageBoxService boxes;

private:
    template <typename ControlFn>
    std::invoke_result_t<ControlFn> Control(const std::filesystem::path& library, const char* exportName) {
        platform::Module& module = modules_.emplace_back();
        if (!module.Load(library)) throw std::runtime_error(module.LastError());
        return module.Function<ControlFn>(exportName)();
    }

    platform::ui::ScopedMessageBoxService installed_{boxes};
    std::vector<std::string> drivers_;
    std::vector<platform::Module> modules_;
};

}  // namespace testing_support
