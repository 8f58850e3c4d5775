#include "platform/disk_space.h"

#include <sys/statvfs.h>

namespace platform {

std::optional<uint64_t> FreeDiskBytes(const std::filesystem::path& path) {
    std::error_code error;
    std::filesystem::path probe = path.empty() ? std::filesystem::path(".") : path;
    if (!std::filesystem::exists(probe, error)) probe = probe.has_parent_path() ? probe.parent_path() : ".";
    struct statvfs info {};
    if (statvfs(probe.c_str(), &info) != 0) return std::nullopt;
    return static_cast<uint64_t>(info.f_bfree) * static_cast<uint64_t>(info.f_frsize);
}

}  // namespace platform
