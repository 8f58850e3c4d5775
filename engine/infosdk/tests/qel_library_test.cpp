// The built link library as the engine plug-ins see it: what it exports, and that a plug-in linking it
// finds it beside itself and is served through it.

#include <dlfcn.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "infosdk/qel_types.h"
#include "qel_chain_fixture.h"

namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;

// Checks the symbol table by mangled name: vtables, constructors and an assignment operator must
// be visible, while the implementation classes must not be.
TEST(QelLibraryTest, ExportsTheTwoLinkClassesAndNothingElse) {
    // RTLD_NOW resolves function references during the load, so an unresolved one fails here, and
    // RTLD_LOCAL keeps the symbols out of later global lookups.
    void* library = dlopen(QELSDK3A32_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    for (const char* exported : {"_ZTV8CQelLink", "_ZTV14CQelPresetLink", "_ZN8CQelLinkC1Ei",
                                 "_ZN14CQelPresetLinkC1ERKS_", "_ZN8CQelLinkaSERKS_"}) {
        EXPECT_NE(dlsym(library, exported), nullptr) << exported;
    }
    // The last name is a platform function, so the check also covers helper code outside the
    // module classes.
    for (const char* hidden : {"_ZTV16CQelLinkInternal", "_ZTV17CQelLoaderWrapper", "_ZTV10CQelLoader",
                               "_ZTV11CQelWrapper", "_ZN8platform12SystemFolderEv"}) {
        EXPECT_EQ(dlsym(library, hidden), nullptr) << hidden;
    }
    dlclose(library);
}

TEST(QelLibraryTest, PluginFindsTheLinkLibraryBesideItself) {
    qel_test::QelChainMachine machine;
    // Only the driver folder receives a library, so the chain has to be served by OXSET32.so.
    machine.PlaceDriverLibrary("qel_test_driver_serves");
    platform::test_support::TempFolder plugins("tresselon_qel_plugins");
    fs::copy_file(QELSDK3A32_PATH, plugins.path() / "QELSDK3A32.so");
    fs::copy_file(qel_test::TestLibrary("qel_test_plugin"), plugins.path() / "qel_test_plugin.so");

    void* plugin = dlopen((plugins.path() / "qel_test_plugin.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(plugin, nullptr) << dlerror();
    // The copy beside the plug-in is the one in use.
    void* beside = dlopen((plugins.path() / "QELSDK3A32.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
    // RTLD_NOLOAD returns a handle only if that very file is already loaded, which proves where
    // the plug-in's dependency came from.
    EXPECT_NE(beside, nullptr);
    // Even with RTLD_NOLOAD a successful dlopen adds a reference, which must be dropped or the
    // library would outlive the plug-in's close.
    if (beside != nullptr) dlclose(beside);
    auto identify = reinterpret_cast<int32_t (*)(const char*)>(dlsym(plugin, "IdentifyThroughLink"));
    ASSERT_NE(identify, nullptr);
    EXPECT_EQ(identify("Lumino"), kQelSuccess);
    dlclose(plugin);
    // The log is read after the plug-in closes. ElementsAre demands exactly these lines in this
    // order, so an extra load, a second instance or an unload before the dispose would fail the
    // test.
    EXPECT_THAT(machine.Log(), ElementsAre("OXSET32.so load", "OXSET32.so preset-create 800",
                                           "OXSET32.so preset-specify Lumino 800", "OXSET32.so dispose",
                                           "OXSET32.so unload"));
}

}  // namespace
