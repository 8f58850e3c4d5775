#include "platform/machine_root.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <system_error>
#include <vector>

namespace platform {
namespace {

namespace fs = std::filesystem;

std::string Variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

fs::path HomeFolder() {
    if (std::string home = Variable("HOME"); !home.empty()) return home;
    // No HOME (a service, a stripped environment): ask the user database.
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
        return found->pw_dir;
    return {};
}

fs::path ChooseRoot() {
    std::error_code error;
    if (std::string root = Variable(kMachineRootVariable); !root.empty()) {
        // A relative value would name another folder after every change of the
        // current directory, so it is anchored once here.
        fs::path absolute = fs::absolute(root, error);
        return error ? fs::path{} : absolute.lexically_normal();
    }
    // A relative XDG_DATA_HOME is invalid and ignored, as the XDG rules say.
    if (fs::path data = Variable("XDG_DATA_HOME"); data.is_absolute()) return data / "tresselon";
    if (fs::path home = HomeFolder(); home.is_absolute()) return home / ".local" / "share" / "tresselon";
    return {};
}

}  // namespace

fs::path MachineRoot() {
    fs::path root = ChooseRoot();
    if (!root.empty()) {
        std::error_code error;
        fs::create_directories(root, error);  // a failure shows at the first use of the folder
    }
    return root;
}

}  // namespace platform
