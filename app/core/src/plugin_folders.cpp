/*
 * Builds the plug-in paths, checks and shortens names, and loads a library from a chosen current
 * directory.
 */
#include "plugin_folders.h"

namespace plugin_folders {

std::filesystem::path PrinterFolder(const std::string& appDir) {
    return std::filesystem::path(appDir) / "PlugIns" / "Printer";
}

std::filesystem::path MeasureFolder(const std::string& appDir) {
    return std::filesystem::path(appDir) / "PlugIns" / "Spectrophotometer";
}

bool IsPlainName(std::string_view name) {
    // A zero character is refused too, since a C string function would end the path there.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\\') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

std::string BaseName(const std::string& fileName) {
    // Only the last dot counts: "a.b.so" gives "a.b", and ".so" gives an empty name.
    const size_t dot = fileName.rfind('.');
    return dot == std::string::npos ? fileName : fileName.substr(0, dot);
}

bool LoadInFolder(platform::Module& module, const std::filesystem::path& library,
                  const std::filesystem::path& currentFolder) {
    // The scope must live until Load returns.
    const platform::CurrentDirectoryScope scope(currentFolder);
    return module.Load(library);
}

}  // namespace plugin_folders
