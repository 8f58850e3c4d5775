#pragma once
// Files of the named synchronisation objects, under the machine root's "run" folder.

#include <filesystem>
#include <string_view>

namespace platform {

// The file of the object `name` of one kind ("mutex", "semaphore", "event"), or an
// empty path when there is no machine root. Any name maps to a file of its own
// inside the run folder; objects of different kinds never share a file.
std::filesystem::path RunFilePath(std::string_view kind, std::string_view name);

// Makes the run folder that holds `runFile` (a path from RunFilePath) when it is
// missing: a real folder of the user's that only the user may enter, whatever the
// umask. False when it cannot be had that way (a link, a file, another user's folder).
bool MakeRunFolder(const std::filesystem::path& runFile);

}  // namespace platform
