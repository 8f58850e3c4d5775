/*
 * Loads a registry root from its file under the machine root and writes it back after a change.
 * LoadHive only reads; UpdateHive makes the folder, takes the lock, loads, runs the change and
 * replaces the file, leaving at the first step that fails. Load reports an unreadable or malformed
 * file on stderr, since the result code does not say what was wrong.
 */
#include "registry_store.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/machine_root.h"
#include "registry_text.h"

namespace platform::registry::detail {
namespace {

namespace fs = std::filesystem;

struct StorePaths {
    fs::path folder;
    fs::path file;
};

bool FindPaths(Root root, StorePaths& paths) {
    fs::path machine = MachineRoot();
    if (machine.empty()) return false;
    paths.folder = machine / "registry";
    paths.file = paths.folder / (root == Root::LocalMachine ? "HKLM.reg" : "HKCU.reg");
    return true;
}

int32_t WriteFailure(int error) {
    return error == EACCES || error == EPERM || error == EROFS ? kAccessDenied : kStoreFailure;
}

void Report(const fs::path& file, const std::string& what) {
    std::fprintf(stderr, "registry store %s: %s\n", file.c_str(), what.c_str());
}

int32_t Load(const StorePaths& paths, Hive& hive) {
    std::vector<uint8_t> bytes;
    if (int error = ReadWholeFile(paths.file, bytes); error == ENOENT) {
        // The hive keeps just its root key, so a first write can start from nothing.
        return kSuccess;
    } else if (error != 0) {
        Report(paths.file, std::error_code(error, std::generic_category()).message());
        return kStoreFailure;
    }
    std::string error;
    // On failure the hive may already hold the keys of earlier lines, so it must not be used.
    if (!ReadHiveText(std::string(bytes.begin(), bytes.end()), hive, error)) {
        Report(paths.file, error);
        return kStoreFailure;
    }
    return kSuccess;
}

}  // namespace

int32_t LoadHive(Root root, Hive& hive) {
    StorePaths paths;
    if (!FindPaths(root, paths)) return kStoreFailure;
    return Load(paths, hive);
}

int32_t UpdateHive(Root root, const std::function<int32_t(Hive&)>& change) {
    StorePaths paths;
    if (!FindPaths(root, paths)) return kStoreFailure;
    std::error_code error;
    fs::create_directories(paths.folder, error);
    if (error) return WriteFailure(error.value());

    const FileLock lock(paths.file);
    if (!lock.held()) return WriteFailure(lock.error());

    Hive hive;
    // Loaded under the lock, so the change builds on the last written state and does not undo
    // another writer's.
    if (int32_t loaded = Load(paths, hive); loaded != kSuccess) return loaded;
    if (int32_t changed = change(hive); changed != kSuccess) return changed;
    const std::string text = WriteHiveText(hive);
    if (int error = WriteFileAtomically(paths.file, text.data(), text.size()); error != 0) return WriteFailure(error);
    return kSuccess;
}

}  // namespace platform::registry::detail
