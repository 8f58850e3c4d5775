// Printer discovery on prepared machines, and binding the engine plug-in.

#include <gtest/gtest.h>

#include <unistd.h>
#include <QWidget>

#include "common/prn_engine.h"
#include "discovery_fixture.h"

namespace ui = platform::ui;
using testing_support::DiscoveryMachine;
using testing_support::ModelIni;

namespace {

using Strings = std::vector<std::string>;
using Texts = std::vector<QString>;

// Each row breaks one condition, and the last breaks two. No matching queue gives T701, a missing
// model file or refused engine version T700, and a missing status-monitor key T711.
TEST(PrinterDiscovery, ErrorsWhenNothingQualifies) {
    struct Case {
        const char* name;
        bool modelFile;      // the model INI file exists
        uint16_t ifVersion;  // the engine plug-in's answer
        bool registered;     // the driver has its status-monitor key
        const char* queueDriver;
        // In the order shown; the whole list is compared, so an additional box fails the row too.
        Texts boxes;
    };
    const Case cases[] = {
        {"no printer", true, 576, true, nullptr, {"T701"}},
        {"driver differs in letter case only", true, 576, true, "orvex one", {"T701"}},
        {"model file missing", false, 576, true, "ORVEX One", {"T700"}},
        {"engine answers 575", true, 575, true, "ORVEX One", {"T700"}},
        {"not registered", true, 576, false, "ORVEX One", {"T711"}},
        {"neither usable nor registered", false, 576, false, "ORVEX One", {"T700", "T711"}},
    };
    for (const Case& c : cases) {
        DiscoveryMachine m;
        m.AddModel("ORVEX One", c.modelFile ? ModelIni("EngineOne") : "");
        m.InstallEngine("EngineOne").interfaceVersion = c.ifVersion;
        m.LoadModels();
        if (c.queueDriver != nullptr) m.AddPrinter("Queue One", c.queueDriver);
        if (c.registered) m.RegisterWithStatusMonitor("ORVEX One");

        EXPECT_EQ(m.app.FindPrinters(nullptr), kFalse) << c.name;
        EXPECT_EQ(m.BoxTexts(), c.boxes) << c.name;
        EXPECT_TRUE(m.app.printerNames.empty()) << c.name;
        // Discovery loads engine plug-ins to question them, and must let go of them on the failing
        // paths as well.
        EXPECT_FALSE(m.app.engineModule.IsLoaded()) << c.name;
    }
}

// Nine queues leave two usable printers, so the result is true and the problems are warnings, not
// errors. Drivers with a missing or old engine share one box and unregistered drivers get another,
// and a driver with two queues is named once.
TEST(PrinterDiscovery, ListsUsablePrintersAndWarnsOncePerDriver) {
    DiscoveryMachine m;
    m.AddModel("ORVEX Good", ModelIni("EngineGood"));
    m.AddModel("ORVEX NoEngineFile", ModelIni("EngineMissing"));
    m.AddModel("ORVEX Old", ModelIni("EngineOld"));
    // Uses the working engine, so the missing registration is the one thing wrong with it.
    m.AddModel("ORVEX Unregistered", ModelIni("EngineGood"));
    m.InstallEngine("EngineGood");
    m.InstallEngine("EngineOld").interfaceVersion = 575;
    m.LoadModels();
    // The two drivers with engine trouble are registered, which keeps them out of the T804 box.
    for (const char* driver : {"ORVEX Good", "ORVEX NoEngineFile", "ORVEX Old"})
        m.RegisterWithStatusMonitor(driver);
    m.AddPrinter("A Good 1", "ORVEX Good");
    m.AddPrinter("A Good 2", "ORVEX Good");
    // Neither this queue nor the foreign one below is listed or warned about: a driver name that
    // matches no model exactly is passed over.
    m.AddPrinter("A Good lower case", "orvex good");
    m.AddPrinter("B Missing 1", "ORVEX NoEngineFile");
    m.AddPrinter("B Missing 2", "ORVEX NoEngineFile");
    m.AddPrinter("C Old", "ORVEX Old");
    m.AddPrinter("D Unregistered 1", "ORVEX Unregistered");
    m.AddPrinter("D Unregistered 2", "ORVEX Unregistered");
    m.AddPrinter("E Foreign", "Other Maker 1");
    QWidget owner;

    EXPECT_EQ(m.app.FindPrinters(&owner), kTrue);
    EXPECT_EQ(m.app.printerNames, (Strings{"A Good 1", "A Good 2"}));
    const auto shown = m.boxes.Shown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].text, "T803\n  ORVEX NoEngineFile\n  ORVEX Old");
    EXPECT_EQ(shown[1].text, "T804\n  ORVEX Unregistered");
    for (const auto& box : shown) {
        EXPECT_EQ(box.owner, &owner);
        EXPECT_EQ(box.caption, "Title");
        EXPECT_EQ(box.flags, ui::MB_OK | ui::MB_ICONWARNING);
    }
    EXPECT_FALSE(m.app.engineModule.IsLoaded());  // discovery leaves nothing bound
}

// The engine is set to fail its start in each mode. Modes 0 to 2 therefore list nothing, while
// modes 3 to 6, the ones that show a notice at start-up, tell the engine to work offline and still
// list the queue.
TEST(PrinterDiscovery, OfflineModesBindWithoutAReachablePrinter) {
    for (uint16_t mode = 0; mode <= 6; ++mode) {
        // A new machine per mode, so no engine state or stored result carries over from the mode
        // before.
        DiscoveryMachine m;
        m.AddModel("ORVEX One", ModelIni("EngineOne"));
        TestEngineState& engine = m.InstallEngine("EngineOne");
        engine.xbapiInitializeResult = kEngineFailure;  // no printer answers
        m.LoadModels();
        m.AddPrinter("Queue One", "ORVEX One");
        m.RegisterWithStatusMonitor("ORVEX One");
        m.app.operationMode = mode;

        const bool offline = mode >= 3;
        EXPECT_EQ(m.app.FindPrinters(nullptr), offline ? kTrue : kFalse) << "mode " << mode;
        EXPECT_EQ(m.app.printerNames.size(), offline ? 1u : 0u) << "mode " << mode;
        EXPECT_EQ(engine.offline, offline ? 1 : 0) << "mode " << mode;
        EXPECT_EQ(engine.jobFraming, 3) << "mode " << mode;  // the model's JobHistory
    }
}

// One installed engine and three models: one that names it properly, one that reaches the same
// file through a path, and one whose file does not exist.
class EngineBinding : public ::testing::Test {
protected:
    void SetUp() override {
        m_.AddModel("ORVEX One", ModelIni("EngineOne"));
        // From the PlugIns/Printer folder this path leads back to the installed EngineOne, so a
        // refusal is due to the form of the name and not to a missing file.
        m_.AddModel("ORVEX Escape", ModelIni("../Printer/EngineOne"));
        m_.AddModel("ORVEX Missing", ModelIni("NoSuchEngine"));
        engine_ = &m_.InstallEngine("EngineOne");
        m_.LoadModels();
    }
    // The objects come from the plug-in, so a pointer kept after unloading would refer to code
    // that is gone. All three are checked together for that reason.
    bool NothingBound() const {
        return !m_.app.engineModule.IsLoaded() && m_.app.driverControl == nullptr &&
               m_.app.engineControl == nullptr;
    }

    DiscoveryMachine m_;
    TestEngineState* engine_ = nullptr;
};

TEST_F(EngineBinding, BindsBothObjectsInOrderAndUnbindsThem) {
    ASSERT_EQ(m_.app.LoadPrinterEngine("ORVEX One", "Queue One", kTrue), kTrue);
    EXPECT_NE(m_.app.driverControl, nullptr);
    EXPECT_NE(m_.app.engineControl, nullptr);
    EXPECT_EQ(engine_->initializedPrinter, "Queue One");
    m_.app.UnloadPrinterEngine();
    EXPECT_TRUE(NothingBound());
    // The driver-control object is opened before the engine-control object is fetched, and
    // unbinding runs in reverse. The engine control is also terminated once before it is
    // initialized.
    EXPECT_EQ(engine_->calls,
              (Strings{"GetDrvCtrl", "CDrvCtrl::Initialize", "GetXbapiCntrl", "CXbapiCntrl::Terminate",
                       "CXbapiCntrl::Initialize", "CXbapiCntrl::Terminate", "CDrvCtrl::Terminate"}));

    // Without the engine-control object only the driver-control object is bound.
    engine_->calls.clear();
    ASSERT_EQ(m_.app.LoadPrinterEngine("ORVEX One", "Queue One", kFalse), kTrue);
    EXPECT_EQ(m_.app.engineControl, nullptr);
    // Binding again unbinds first.
    ASSERT_EQ(m_.app.LoadPrinterEngine("ORVEX One", "Queue Two", kFalse), kTrue);
    // The second binding terminates the first object before it fetches a new one, so two are never
    // open at once.
    EXPECT_EQ(engine_->calls, (Strings{"GetDrvCtrl", "CDrvCtrl::Initialize", "CDrvCtrl::Terminate",
                                       "GetDrvCtrl", "CDrvCtrl::Initialize"}));
}

TEST(EngineLoading, LoadsWithItsFolderCurrentAndRestoresTheDirectory) {
    // Not kept loaded by the test: the program's binding loads the library.
    DiscoveryMachine m;
    m.AddModel("ORVEX One", ModelIni("EngineOne"));
    const std::filesystem::path plugins = m.folder.path() / "PlugIns" / "Printer";
    std::filesystem::create_directories(plugins);
    // Copied by hand, so the library is first loaded inside LoadPrinterEngine and records the
    // directory that was current at that moment.
    std::filesystem::copy_file(TEST_ENGINE_PATH, plugins / "EngineOne.so");
    m.LoadModels();
    const std::filesystem::path before = std::filesystem::current_path();

    ASSERT_EQ(m.app.LoadPrinterEngine("ORVEX One", "Queue One", kTrue), kTrue);
    const TestEngineState* state = m.app.engineModule.Function<TestEngineControlFn>("TestEngineControl")();
    // The current directory is reported with links resolved, so the expected folder is made
    // canonical as well.
    EXPECT_EQ(std::filesystem::path(state->directoryAtLoad), std::filesystem::canonical(plugins));
    EXPECT_EQ(std::filesystem::current_path(), before);
}

// The rows fail at successive stages of binding. The later ones fail when the module is loaded and
// the driver-control object already exists, so these have to be undone.
TEST_F(EngineBinding, AnyFailureLeavesNothingBound) {
    struct Case {
        const char* name;
        const char* driver;
        void (*choose)(TestEngineState&);
    };
    // The two Initialize calls report failure differently: 0 fails for the driver control, while a
    // nonzero 7 fails for the engine control.
    const Case cases[] = {
        {"interface version 575", "ORVEX One", [](TestEngineState& s) { s.interfaceVersion = 575; }},
        {"no driver-control object", "ORVEX One", [](TestEngineState& s) { s.getDrvCtrlResult = -1; }},
        {"driver settings do not open", "ORVEX One", [](TestEngineState& s) { s.drvInitializeResult = 0; }},
        {"no engine-control object", "ORVEX One", [](TestEngineState& s) { s.getXbapiCntrlResult = -1; }},
        {"engine does not start", "ORVEX One", [](TestEngineState& s) { s.xbapiInitializeResult = 7; }},
        {"plug-in name leaves its folder", "ORVEX Escape", [](TestEngineState&) {}},
        {"plug-in file missing", "ORVEX Missing", [](TestEngineState&) {}},
    };
    for (const Case& c : cases) {
        *engine_ = TestEngineState{};
        c.choose(*engine_);
        EXPECT_EQ(m_.app.LoadPrinterEngine(c.driver, "Queue One", kTrue), kFalse) << c.name;
        EXPECT_TRUE(NothingBound()) << c.name;
    }
    // The check for an engine file applies the same rule to the name as binding does, although a
    // file exists at that path.
    EXPECT_EQ(m_.app.HasEngineFile("ORVEX Escape"), kFalse);
    EXPECT_EQ(m_.app.HasEngineFile("ORVEX One"), kTrue);
}

// The driver names items by kind and id: kind 1 is a media, kind 0 a paper source. Names, sources
// and the media of each source are copied into the model table, where the getters read them
// without asking the driver again.
TEST_F(EngineBinding, CopiesTheDriversMediaAndPaperSources) {
    engine_->itemStrings = {{{1, 15}, "Glossy"}, {{1, 11}, "Matte"}, {{0, 1}, "Sheet Feeder"}};
    // Media 99 is not in the model and must be passed over.
    engine_->mediaPerPaperSource = {{1, {15, 11, 99}}};  // paper source 4 gives no list
    // The driver-control object is enough for reading media, so no engine control is bound.
    ASSERT_EQ(m_.app.LoadPrinterEngine("ORVEX One", "Queue One", kFalse), kTrue);
    m_.app.LoadMediaInfo(0, "Queue One");

    // Black ink 0 from the driver: media supporting ink 1 only stay unnamed.
    std::string name;
    m_.app.GetMediaName(name, 0, 11);
    EXPECT_EQ(name, "Matte");
    // Media 15 has no value at all, because it was not named for this ink, whereas media[3] was
    // asked for and has an empty name.
    EXPECT_FALSE(m_.app.modelTable().Model(0).media[0].name.has_value());
    EXPECT_EQ(m_.app.modelTable().Model(0).media[3].name, "");  // named, if empty
    Strings sources;
    m_.app.GetPaperSourceList(0, sources);
    // Source 4 has no name in the driver, so its second field is empty, but it is still listed.
    EXPECT_EQ(sources, (Strings{"1,Sheet Feeder,0,257", "4,,1,769"}));
    EXPECT_EQ(m_.app.GetMediaPaperSources(0, 15), 1);
    EXPECT_EQ(m_.app.GetMediaPaperSources(0, 11), 1);
    // No paper source listed media 25, so its mask is empty.
    EXPECT_EQ(m_.app.GetMediaPaperSources(0, 25), 0);

    // With the second black ink the ink-1 media get their names.
    engine_->driverCode11 = 1;
    // Reloads the names alone; the new ink setting is read from the driver at this point, not when
    // binding.
    m_.app.LoadMediaNames(0, "Queue One");
    m_.app.GetMediaName(name, 0, 15);
    EXPECT_EQ(name, "Glossy");
}

}  // namespace
