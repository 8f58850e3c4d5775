// The user's private temporary folder.

#include "workflow/print/user_temp_folder.h"

#include <unistd.h>

#include "common/types.h"
#include "platform/atomic_file.h"
#include "platform/folders.h"
#include "workflow/print/print_road.h"

namespace workflow {

std::string UserTempFolder() {
    const std::string folder = platform::TempFolder() + "tresselon-" + std::to_string(geteuid());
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
