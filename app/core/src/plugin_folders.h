#pragma once
// The program's plug-in folders, and loading a plug-in library while a given folder
// is the current directory.

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/module.h"

namespace plugin_folders {

// PlugIns/Printer and PlugIns/Spectrophotometer under the program folder.
std::filesystem::path PrinterFolder(const std::string& appDir);
std::filesystem::path MeasureFolder(const std::string& appDir);

// Whether a plug-in name read from installation data stays inside its folder: not
// empty, not "." or "..", no separator.
bool IsPlainName(std::string_view name);

// The file name without its last extension ("Meter.so" gives "Meter").
std::string BaseName(const std::string& fileName);

// Loads the library by its full path while currentFolder is the current directory;
// the previous current directory is restored right after. A folder that cannot be
// entered does not stop the load.
bool LoadInFolder(platform::Module& module, const std::filesystem::path& library,
                  const std::filesystem::path& currentFolder);

}  // namespace plugin_folders
