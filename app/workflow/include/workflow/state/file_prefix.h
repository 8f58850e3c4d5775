#pragma once
// Reading the first bytes of a small state file: only a fixed-size block at its
// start counts, whatever follows it.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

namespace workflow {

// Up to maxBytes from the start of the file into bytes (fewer when the file is
// shorter): 0, or the errno of the failure (ENOENT when the file is missing).
int ReadFilePrefix(const std::filesystem::path& path, std::vector<uint8_t>& bytes, size_t maxBytes);

}  // namespace workflow
