// The user's private temporary folder.

#include "workflow/print/user_temp_folder.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>

#include "common/types.h"
#include "platform/atomic_file.h"
#include "platform/folders.h"
#include "platform/machine_root.h"
#include "workflow/print/print_road.h"

namespace workflow {

namespace {

// The machine root's path as sixteen hexadecimal digits (64-bit FNV-1a): two programs of the user on
// two machine roots each get a folder of their own, as their charts carry the same names.
std::string MachineRootKey() {
    uint64_t hash = 0xCBF29CE484222325ull;
    for (const char c : platform::MachineRoot().lexically_normal().string()) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001B3ull;
    }
    char key[17];
    std::snprintf(key, sizeof key, "%016llx", static_cast<unsigned long long>(hash));
    return key;
}

}  // namespace

std::string UserTempFolder() {
    const std::string folder =
        platform::TempFolder() + "tresselon-" + std::to_string(geteuid()) + "-" + MachineRootKey();
    if (folder.size() + 1 >= static_cast<size_t>(kMaxPath)) return {};
    // Someone else's folder, or a link planted under the shared temporary folder,
    // is never written into.
    if (!platform::MakeOwnPrivateFolder(folder)) return {};
    return folder + "/";
}

void RemoveStalePrintTemporaries() {
    const std::string folder = UserTempFolder();
    if (folder.empty()) return;
    for (const char* name : {kTempChartName, kPrintFileName})
        platform::RemoveStaleTemporaries(std::filesystem::path(folder) / name);
}

}  // namespace workflow
