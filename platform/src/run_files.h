#pragma once
// Files of the named synchronisation objects, under the machine root's "run" folder.

#include <filesystem>
#include <string_view>

namespace platform {

// The file of the object `name` of one kind ("mutex", "semaphore", "event"), or an
// empty path when there is no machine root. Any name maps to a file of its own
// inside the run folder; objects of different kinds never share a file.
std::filesystem::path RunFilePath(std::string_view kind, std::string_view name);

}  // namespace platform
