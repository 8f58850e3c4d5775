#pragma once
// A machine with the printer maker's libraries where the chain looks for them: a fresh machine root
// whose driver folder "3" may hold OXSET32.so, and a fresh program folder whose System folder may hold
// QELENTRY.so and QELSDK.so. The test libraries record what happened to them in one log.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/spooler.h"
#include "scoped_env.h"
#include "temp_folder.h"
#include "temp_machine_root.h"

namespace qel_test {

namespace fs = std::filesystem;

// The variants of the test libraries, as the build lays them out.
inline fs::path TestLibrary(const std::string& name) { return fs::path(QEL_TEST_LIBRARY_DIR) / (name + ".so"); }

class QelChainMachine {
public:
    QelChainMachine()
        : programDir_("tresselon_qel_program"),
          programEnv_("TRESSELON_PROGRAM_DIR", programDir_.path().string()),
          logEnv_("QEL_TEST_LOG", (programDir_.path() / "calls.log").string()) {
        fs::create_directories(DriverFolder());
        fs::create_directories(SystemFolder());
    }

    fs::path DriverFolder() const { return platform::spooler::PrinterDriverDirectory() / "3"; }
    fs::path SystemFolder() const { return programDir_.path() / "System"; }

    // Copies a test library under a maker's file name (a copy, so each name is a library of its own).
    void PlaceDriverLibrary(const std::string& variant) { Place(variant, DriverFolder() / "OXSET32.so"); }
    void PlaceSystemLibrary(const std::string& variant) { Place(variant, SystemFolder() / "QELENTRY.so"); }
    void PlaceSdkLibrary(const std::string& variant) { Place(variant, SystemFolder() / "QELSDK.so"); }

    std::vector<std::string> Log() const {
        std::vector<std::string> lines;
        std::ifstream in(programDir_.path() / "calls.log");
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    void ClearLog() const { fs::remove(programDir_.path() / "calls.log"); }

private:
    static void Place(const std::string& variant, const fs::path& target) {
        fs::copy_file(TestLibrary(variant), target, fs::copy_options::overwrite_existing);
    }

    platform::test_support::FreshMachineRoot machineRoot_;
    platform::test_support::TempFolder programDir_;
    platform::test_support::ScopedEnv programEnv_;
    platform::test_support::ScopedEnv logEnv_;
};

}  // namespace qel_test
