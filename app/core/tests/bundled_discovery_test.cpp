// The bundled installation on a fresh machine: after the set-up tool has
// registered its printers, discovery in the build's program folder finds them and
// binds their engine plug-in.

#include <gtest/gtest.h>

#include <algorithm>

#include "app/core/calib_app.h"
#include "bundled_installation.h"
#include "bundled_printer.h"
#include "common/prn_engine.h"
#include "platform/spooler.h"
#include "platform/ui/recording_message_box.h"
#include "private_cupsd.h"
#include "program_fixture.h"

namespace {

const std::filesystem::path& kProgramDir = testing_support::kBundledProgramDir;
using testing_support::RunRegisterPrinters;

TEST(BundledDiscovery, FindsTheRegisteredPrintersOnAFreshMachine) {
    testing_support::FreshMachineRoot root;
    const testing_support::BundledPrinter simulated;
    ASSERT_TRUE(simulated.running());
    ASSERT_EQ(RunRegisterPrinters(), 0);
    ASSERT_EQ(RunRegisterPrinters(), 0);  // running it again changes nothing

    platform::ui::RecordingMessageBoxService boxes;
    platform::ui::ScopedMessageBoxService installed(boxes);
    CCalibApp app{AppEnvironment{.programFolder = kProgramDir}};
    app.languageFolder = (kProgramDir / "Resources" / "English").string();
    ASSERT_EQ(app.LoadModelTable(), kTrue);
    ASSERT_GT(app.modelCount(), 0);

    EXPECT_EQ(app.FindPrinters(nullptr), kTrue);
    std::vector<std::string> expected;
    for (uint16_t model = 0; model < app.modelCount(); ++model)
        expected.push_back(app.modelTable().Model(model).driverName);
    std::vector<std::string> found = app.printerNames;
    std::sort(expected.begin(), expected.end());
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, expected);  // one queue per driver, named like it
    EXPECT_TRUE(boxes.Shown().empty());

    // Every printer is bound as the workflow binds it, online: each queue leads to a
    // simulated printer of its own model, which a wrong one would refuse.
    for (const std::string& printer : app.printerNames) {
        SCOPED_TRACE(printer);
        ASSERT_EQ(app.LoadPrinterEngine(printer.c_str(), printer.c_str(), kTrue), kTrue);
        EXPECT_EQ(app.engineControl->CheckPrinterModel(printer.c_str(), printer.c_str()), kEngineOk);
        app.UnloadPrinterEngine();
    }
    // The simulated printer answers the checks as a ready printer does.
    const std::string printer = "ORVEX Lumino 7100";
    ASSERT_EQ(app.LoadPrinterEngine(printer.c_str(), printer.c_str(), kTrue), kTrue);
    int32_t state = -1;
    ASSERT_EQ(app.engineControl->OpenChannel(printer.c_str(), "Tresselon", 0), kEngineOk);
    EXPECT_EQ(app.engineControl->GetSnState(&state), kEngineOk);
    EXPECT_EQ(state, 1);
    EXPECT_EQ(app.engineControl->GetExState(&state), kEngineOk);
    EXPECT_EQ(state, 0);
    app.engineControl->CloseChannel();
    app.UnloadPrinterEngine();
}

// With --cups the printers are raw queues of the CUPS server, named after their
// drivers as CUPS allows, whose make-and-model is the driver name, each leading to
// its simulated printer's TCP port: discovery finds and binds them as it does the machine root's queues.
TEST(BundledDiscovery, FindsAndBindsThePrintersRegisteredOnACupsServer) {
    if (!platform::test_support::PrivateCupsd::Available())
        GTEST_SKIP() << "cupsd is not installed (scripts/setup.sh installs it); CUPS tests skipped";
    testing_support::FreshMachineRoot root;
    const testing_support::BundledPrinter simulated;
    ASSERT_TRUE(simulated.running());
    const platform::test_support::PrivateCupsd cupsd;
    ASSERT_TRUE(cupsd.running()) << cupsd.ErrorLog();
    ASSERT_EQ(RunRegisterPrinters("--cups"), 0) << cupsd.ErrorLog();

    platform::ui::RecordingMessageBoxService boxes;
    platform::ui::ScopedMessageBoxService installed(boxes);
    CCalibApp app{AppEnvironment{.programFolder = kProgramDir}};
    app.languageFolder = (kProgramDir / "Resources" / "English").string();
    ASSERT_EQ(app.LoadModelTable(), kTrue);

    EXPECT_EQ(app.FindPrinters(nullptr), kTrue);
    EXPECT_TRUE(boxes.Shown().empty());
    ASSERT_EQ(app.printerNames.size(), static_cast<size_t>(app.modelCount()));
    std::vector<std::string> expected, drivers;
    for (uint16_t model = 0; model < app.modelCount(); ++model)
        expected.push_back(app.modelTable().Model(model).driverName);
    for (const std::string& name : app.printerNames) {
        platform::spooler::Printer printer;
        ASSERT_EQ(platform::spooler::OpenPrinter(name, printer), platform::spooler::kSuccess) << name;
        EXPECT_EQ(printer.backend(), platform::spooler::Printer::Backend::kCups);
        const auto* daemon = simulated.daemon(printer.info().driverName);
        ASSERT_NE(daemon, nullptr) << name;
        EXPECT_EQ(printer.info().portName, daemon->TcpUri());
        drivers.push_back(printer.info().driverName);
    }
    std::sort(expected.begin(), expected.end());
    std::sort(drivers.begin(), drivers.end());
    EXPECT_EQ(drivers, expected);

    for (const std::string& printer : app.printerNames) {
        SCOPED_TRACE(printer);
        platform::spooler::Printer queue;
        ASSERT_EQ(platform::spooler::OpenPrinter(printer, queue), platform::spooler::kSuccess);
        ASSERT_EQ(app.LoadPrinterEngine(queue.info().driverName.c_str(), printer.c_str(), kTrue), kTrue);
        EXPECT_EQ(app.engineControl->CheckPrinterModel(queue.info().driverName.c_str(), printer.c_str()),
                  kEngineOk);
        app.UnloadPrinterEngine();
    }
}

}  // namespace

namespace {

// Temparature1=10,35 (displayed) and Temparature2=15,30 (accepted) of the bundled
// model, in degrees Celsius and converted to Fahrenheit.
TEST(BundledModel, TemperatureRangeFollowsTheUnit) {
    CCalibApp app{AppEnvironment{.programFolder = kProgramDir}};
    app.languageFolder = (kProgramDir / "Resources" / "English").string();
    ASSERT_EQ(app.LoadModelTable(), kTrue);
    std::string low, high;

    app.temperatureUnit = 0;
    app.LoadTemperatureRange(0);
    EXPECT_EQ(app.temperatureLow, 15);
    EXPECT_EQ(app.temperatureHigh, 30);
    app.GetTemperatureTexts(0, low, high);
    EXPECT_EQ(low, "10" + app.GetText(4010));
    EXPECT_EQ(high, "35" + app.GetText(4010));

    app.temperatureUnit = 1;
    app.LoadTemperatureRange(0);
    EXPECT_EQ(app.temperatureLow, 59);
    EXPECT_EQ(app.temperatureHigh, 86);
    app.GetTemperatureTexts(0, low, high);
    EXPECT_EQ(low, "50" + app.GetText(4011));
    EXPECT_EQ(high, "95" + app.GetText(4011));
}

}  // namespace
