// The driver-control object on the settings route: a scripted OXSET32.so in a temporary machine root's
// driver folder, for a machine-root queue whose driver is installed there.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine_core/drv_ctrl.h"
#include "platform/spooler.h"
#include "qel_link_fake.h"
#include "temp_machine_root.h"

namespace fs = std::filesystem;
using qel_fake::Dm;
using qel_fake::Link;

namespace {

constexpr const char* kPrinter = "Lumino";
constexpr const char* kDriver = "ORVEX Lumino 7100";
constexpr const char* kPort = "socket://127.0.0.1:9100";

// RTLD_NOLOAD returns a handle only when the file is already loaded, but that handle counts as a
// reference. The dlclose gives it back, so asking does not itself keep the library loaded.
bool IsResident(const fs::path& file) {
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr) return false;
    dlclose(handle);
    return true;
}

// The base class is constructed first, so library_ is worked out from the driver folder after the
// base has run, and the constructor body can already use it.
class DmRouteTest : public platform::test_support::TempMachineRootTest {
protected:
    DmRouteTest() {
        qel_fake::Reset();
        // The information route has to refuse the printer, otherwise Initialize never turns to the
        // settings library. A test of the other route sets this back to kQelSuccess before it
        // initialises.
        Link().identifyResult = kQelNotSupported;
        EXPECT_EQ(platform::spooler::AddPrinter({kPrinter, kDriver, kPort, 0}), platform::spooler::kSuccess);
        // Neither copy_file nor ofstream creates a missing folder, and the stream would fail
        // without a word.
        fs::create_directories(library_.parent_path());
        std::ofstream(platform::spooler::PrinterDriverFile(kDriver)) << "*PPD-Adobe: \"4.3\"\n";
        PlaceLibrary(OXSET_COMPLETE_PATH);
    }
    ~DmRouteTest() override {
        // Terminate comes before Reset, so that nothing it does to the fakes is carried into the
        // next test.
        control_.Terminate();
        qel_fake::Reset();
    }

    void PlaceLibrary(const char* source) {
        fs::copy_file(source, library_, fs::copy_options::overwrite_existing);
    }
    // Tests ask this while the control object is still initialised, so a driver handle may stay
    // open only for the length of one call.
    bool HandlesBalanced() const { return Dm().opens == Dm().closes && Dm().misuses == 0; }

    const fs::path library_ = platform::spooler::PrinterDriverDirectory() / "3" / engine_drv::kDmLibraryName;
    engine_drv::CDrvCtrl control_;
};

TEST_F(DmRouteTest, APrinterTheInformationRouteIdentifiesNeverLoadsTheSettingsLibrary) {
    Link().identifyResult = kQelSuccess;
    ASSERT_EQ(control_.Initialize(kPrinter), kTrue);
    // Only the settings fake is given code 11, so the kFalse below shows that the answer did not
    // come from it.
    Dm().driverCode = 11;
    EXPECT_EQ(control_.IsDriverCode11(), kFalse);
    EXPECT_EQ(Dm().opens, 0);
    EXPECT_FALSE(IsResident(library_));
}

TEST_F(DmRouteTest, AnUnidentifiedPrinterOpensTheLibraryBesideItsDriverWithItsPort) {
    ASSERT_EQ(control_.Initialize(kPrinter), kTrue);
    EXPECT_EQ(Link().linksDestroyed, Link().linksCreated) << "the failed information route is gone";
    EXPECT_EQ(Dm().printerName, kPrinter);
    EXPECT_EQ(Dm().portName, kPort);
    EXPECT_EQ(Dm().opens, 1);
    EXPECT_TRUE(HandlesBalanced());
    // The library stays loaded between calls although its driver handle is closed again; Terminate
    // is what unloads it.
    EXPECT_TRUE(IsResident(library_));

    EXPECT_EQ(control_.Terminate(), kTrue);
    EXPECT_FALSE(IsResident(library_));
}

TEST_F(DmRouteTest, LibrariesThatCannotServeAreRefused) {
    struct Case {
        const char* what;
        const char* source;  // null: no library
        int32_t openResult;
    };
    const Case cases[] = {
        {"no library", nullptr, 0},
        {"an entry missing", OXSET_INCOMPLETE_PATH, 0},
        {"open refused", OXSET_COMPLETE_PATH, -1},
    };
    for (const Case& c : cases) {
        // The fixture or the previous round has left a library here. One control object serves all
        // rounds without a Terminate between them, so a refused Initialize has to unload the
        // library itself.
        fs::remove(library_);
        if (c.source != nullptr) PlaceLibrary(c.source);
        Dm().openResult = c.openResult;
        EXPECT_EQ(control_.Initialize(kPrinter), kFalse) << c.what;
        EXPECT_FALSE(IsResident(library_)) << c.what;
        uint16_t count = 0;
        uint16_t* values = nullptr;
        EXPECT_EQ(control_.GetItemValueList(1, &count, &values), kFalse) << c.what;
        EXPECT_EQ(control_.IsDriverCode11(), kFalse) << c.what;
    }
}

TEST_F(DmRouteTest, APrinterWithoutADriverFileLoadsNoLibraryFromTheCurrentFolder) {
    // A settings library planted where the program happens to be started is never taken.
    const fs::path planted = root_ / "started_here" / engine_drv::kDmLibraryName;
    fs::create_directories(planted.parent_path());
    fs::copy_file(OXSET_COMPLETE_PATH, planted);
    platform::CurrentDirectoryScope scope(planted.parent_path());
    ASSERT_TRUE(scope.ok());
    // No queue of this name was added, so there is no driver to take a folder from. The path must
    // then be empty, not the bare file name.
    EXPECT_TRUE(engine_drv::CDmLibrary::GetLibraryPath("No Such Printer").empty());
    EXPECT_EQ(control_.Initialize("No Such Printer"), kFalse);
    EXPECT_EQ(Dm().opens, 0);
    EXPECT_FALSE(IsResident(planted));
}

TEST_F(DmRouteTest, ValueListsAskTheRangeTwiceForTheChosenPaperSource) {
    // The media of source 1 are not in ascending order, so the comparison also shows that the
    // driver's order is kept.
    Dm().media = {{1, {10, 30, 20}}, {2, {}}};
    ASSERT_EQ(control_.Initialize(kPrinter), kTrue);

    uint16_t count = 0;
    uint16_t* values = nullptr;
    ASSERT_EQ(control_.GetItemValueList(1, &count, &values), kTrue);
    EXPECT_EQ(std::vector<uint16_t>(values, values + count), (std::vector<uint16_t>{10, 30, 20}));
    // A paper source that allows no media: an empty list, not a failure.
    count = 99;
    // The count of 99 and the null pointer replace the first call's results, so the checks below
    // pass only if this call writes both.
    values = nullptr;
    ASSERT_EQ(control_.GetItemValueList(2, &count, &values), kTrue);
    EXPECT_EQ(count, 0);
    EXPECT_NE(values, nullptr);

    EXPECT_EQ(Dm().paperSourcesSet, (std::vector<int32_t>{1, 2}));
    EXPECT_TRUE(HandlesBalanced());
    // One open by Initialize and one by each of the two list calls.
    EXPECT_EQ(Dm().opens, 3);
}

TEST_F(DmRouteTest, DriverCodeAndStringsUseTheirItems) {
    Dm().strings[{kOxdmTextPaperSource, 4}] = "Roll Paper";
    Dm().strings[{kOxdmTextMedia, 9}] = "Glossy";
    ASSERT_EQ(control_.Initialize(kPrinter), kTrue);

    // 0x8B has the same low seven bits as 11, so its kFalse shows that the whole byte is compared.
    for (const auto& [code, expected] :
         {std::pair<uint8_t, Bool16>{11, kTrue}, {10, kFalse}, {0x8B, kFalse}}) {
        Dm().driverCode = code;
        EXPECT_EQ(control_.IsDriverCode11(), expected) << int(code);
    }

    uint16_t length = 0;
    char* text = nullptr;
    ASSERT_EQ(control_.GetItemString(0, 4, &length, &text), kTrue);
    EXPECT_STREQ(text, "Roll Paper");
    // The length includes the closing zero: ten characters and one make 11, and "Glossy" gives 6 +
    // 1 = 7.
    EXPECT_EQ(length, 11);
    ASSERT_EQ(control_.GetItemString(1, 9, &length, &text), kTrue);
    EXPECT_STREQ(text, "Glossy");
    EXPECT_EQ(length, 7);
    EXPECT_EQ(control_.GetItemString(1, 5, &length, &text), kFalse) << "no such text";

    // Counted after the failed lookup above, so that a request made for it is not taken for one
    // made by kind 2.
    const auto asked = Dm().stringRequests.size();
    EXPECT_EQ(control_.GetItemString(2, 4, &length, &text), kFalse);
    EXPECT_EQ(Dm().stringRequests.size(), asked) << "kind 2 never reaches the driver";
    EXPECT_TRUE(HandlesBalanced());
}

}  // namespace
