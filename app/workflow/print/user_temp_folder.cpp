// The user's private temporary folder.

#include "workflow/print/user_temp_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "common/types.h"
#include "platform/folders.h"

namespace workflow {

std::string UserTempFolder() {
    const std::string folder = platform::TempFolder() + "tresselon-" + std::to_string(geteuid());
    if (folder.size() + 1 >= static_cast<size_t>(kMaxPath)) return {};
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return {};
    // Someone else's folder, or a link planted under the shared temporary folder,
    // is never written into.
    struct stat info;
    if (lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != geteuid()) return {};
    if ((info.st_mode & 0777) != 0700 && chmod(folder.c_str(), 0700) != 0) return {};
    return folder + "/";
}

}  // namespace workflow
