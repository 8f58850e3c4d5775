#pragma once
// Replacing a small state file whole: the new bytes go into a temporary file
// beside it, which is flushed and renamed over the old one. A process that dies
// while saving leaves either the old file or the new one, never a torn mix.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>

namespace workflow {

// True when the file now holds exactly these bytes.
bool ReplaceFileContents(const std::filesystem::path& path, const uint8_t* data, size_t size);

// Called after the temporary file is written and before it replaces the old one;
// lets a test stop the process at the moment that matters. Empty by default.
void SetReplaceFileHookForTesting(std::function<void()> hook);

}  // namespace workflow
