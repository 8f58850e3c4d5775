#pragma once
// The build's program folder as the bundled installation, and its set-up tool
// registering the printers on the current machine root.

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace testing_support {

inline const std::filesystem::path kBundledProgramDir = TRESSELON_BUNDLED_PROGRAM_DIR;

// Runs register-printers on the bundled resources with further options; its exit status.
inline int RunRegisterPrinters(const std::string& options = "") {
    const std::string command = std::string("\"") + REGISTER_PRINTERS_TOOL + "\" --resources \"" +
                                (kBundledProgramDir / "Resources").string() + "\" " + options + " >/dev/null";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace testing_support
