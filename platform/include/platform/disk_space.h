#pragma once
// Free space of the file system that holds a path.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>

namespace platform {

// All free bytes of the file system holding `path` (an existing file or folder),
// not only those the caller may take: the free blocks times the fragment size.
// None when the file system cannot be asked.
std::optional<uint64_t> FreeDiskBytes(const std::filesystem::path& path);

// Answers FreeDiskBytes in place of the file system while set; empty restores it.
void SetFreeDiskBytesForTesting(std::function<std::optional<uint64_t>(const std::filesystem::path&)> answer);

}  // namespace platform
