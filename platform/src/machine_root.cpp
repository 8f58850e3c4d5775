#include "platform/machine_root.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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

bool MakePrivateFolder(const fs::path& folder) {
    if (::mkdir(folder.c_str(), 0700) != 0) return errno == EEXIST;
    ::chmod(folder.c_str(), 0700);
    return true;
}

}  // namespace

void MakePrivateFolders(const fs::path& folder) {
    // Mostly the folder or its parent exists: the walk from the top is for the rest.
    if (MakePrivateFolder(folder) || errno != ENOENT) return;
    fs::path made;
    for (const fs::path& part : folder) {
        made /= part;
        if (!MakePrivateFolder(made)) return;  // a failure shows at the first use of the folder
    }
}

// Only the user may enter the machine root: it holds lock files, the run folder
// and the registry store, and no other account reads it (a print server reaches
// the simulated printers over loopback TCP, not through their sockets in here).
fs::path MachineRoot() {
    fs::path root = ChooseRoot();
    if (!root.empty()) MakePrivateFolders(root);
    return root;
}

bool EveryUserMayChange(const fs::path& folder) {
    struct stat info {};
    return ::stat(folder.c_str(), &info) == 0 && (info.st_mode & S_IWOTH) != 0 &&
           (info.st_mode & S_ISVTX) == 0;
}

}  // namespace platform
