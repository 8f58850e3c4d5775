#include "platform/folders.h"

#include <dlfcn.h>
#include <link.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/machine_root.h"
#include "user_dirs.h"

namespace platform {
namespace {

// An environment variable, or null when it is unset or empty.
// The desktop's folder names are a few lines; a larger file is not one.
constexpr size_t kMaxUserDirsBytes = 1 << 16;

const char* NonEmptyVariable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : nullptr;
}

std::filesystem::path ExecutablePath() {
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : exe;
}

std::filesystem::path HomeFolder() {
    if (const char* home = NonEmptyVariable("HOME")) return home;
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384u);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr) {
        return found->pw_dir;
    }
    return {};
}

}  // namespace

std::filesystem::path ProgramFolder() {
    if (const char* dir = NonEmptyVariable("TRESSELON_PROGRAM_DIR")) return dir;
    return ExecutablePath().parent_path();
}

ModuleLocation ModuleOf(const void* address) {
    Dl_info info{};
    link_map* map = nullptr;
    if (dladdr1(address, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) == 0) return {};
    // The executable has no name of its own in the loader's list; only a guess
    // from argv[0] would stand in for it, so take it from /proc instead.
    std::filesystem::path file;
    if (map != nullptr && map->l_name != nullptr && map->l_name[0] != '\0') {
        file = map->l_name;
    } else if (map != nullptr && map->l_prev == nullptr) {
        file = ExecutablePath();
    } else if (info.dli_fname != nullptr) {
        file = info.dli_fname;
    }
    if (file.empty()) return {};
    std::error_code ec;
    const std::filesystem::path full = std::filesystem::absolute(file, ec).lexically_normal();
    if (!ec) file = full;
    return {file.parent_path(), file.filename().string()};
}

std::filesystem::path SystemFolder() {
    const std::filesystem::path program = ProgramFolder();
    return program.empty() ? std::filesystem::path() : program / "System";
}

std::filesystem::path CommonAppDataFolder() {
    std::filesystem::path folder = MachineRoot() / "ProgramData";
    MakePrivateFolders(folder);
    return folder;
}

std::filesystem::path DocumentsFolder() {
    const std::filesystem::path home = HomeFolder();
    std::optional<std::filesystem::path> documents;
    if (const char* dir = NonEmptyVariable("TRESSELON_DOCUMENTS_DIR")) {
        documents = dir;
    } else {
        // As the desktop's own tool answers: the configuration file first, then the variable.
        const char* config = NonEmptyVariable("XDG_CONFIG_HOME");
        const std::filesystem::path file =
            (config != nullptr ? std::filesystem::path(config) : home / ".config") / "user-dirs.dirs";
        std::vector<uint8_t> text;
        if (ReadWholeFile(file, text, kMaxUserDirsBytes) == 0)
            if (auto dir = detail::UserDirOf(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()),
                                             "XDG_DOCUMENTS_DIR", home.string()))
                documents = *dir;
        if (!documents)
            if (const char* dir = NonEmptyVariable("XDG_DOCUMENTS_DIR")) documents = dir;
    }
    // A folder that is not there is no place to start in: the home folder stands in for it.
    std::error_code ec;
    if (documents && std::filesystem::is_directory(*documents, ec)) return *documents;
    return home;
}

std::string TempFolder() {
    const char* dir = NonEmptyVariable("TMPDIR");
    std::string folder = dir != nullptr ? dir : "/tmp";
    if (folder.back() != '/') folder += '/';
    return folder;
}

namespace {

// A real folder (not a link) of the user's that nobody else may enter.
bool IsOwnPrivateFolder(const char* folder) {
    struct stat info {};
    return ::lstat(folder, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() &&
           (info.st_mode & 077) == 0;
}

}  // namespace

bool MakeOwnPrivateFolder(const std::filesystem::path& folder) {
    if (folder.empty() || (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)) return false;
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) return false;
    return (info.st_mode & 0777) == 0700 || ::chmod(folder.c_str(), 0700) == 0;
}

std::filesystem::path UserRuntimeFolder() {
    if (const char* runtime = NonEmptyVariable("XDG_RUNTIME_DIR");
        runtime != nullptr && runtime[0] == '/' && IsOwnPrivateFolder(runtime))
        return runtime;
    const std::filesystem::path own = TempFolder() + "tresselon-" + std::to_string(::geteuid());
    return MakeOwnPrivateFolder(own) ? own : std::filesystem::path();
}

}  // namespace platform
