#include "workflow/measure/measuring_plugin.h"

#include "workflow/host/plain_name.h"

namespace workflow {

std::string PluginBaseName(const std::string& fileName) {
    const size_t dot = fileName.rfind('.');
    return dot == std::string::npos ? fileName : fileName.substr(0, dot);
}

bool MeasuringPlugin::Bind(const std::filesystem::path& programFolder, const std::string& fileName) {
    // The name comes from a folder listing or the settings: it must stay in the folder.
    if (!IsPlainName(fileName)) return false;
    const std::filesystem::path library = programFolder / "PlugIns" / "Spectrophotometer" / fileName;
    folder_ = library.parent_path() / PluginBaseName(fileName);
    {
        // A missing folder does not stop the load.
        platform::CurrentDirectoryScope scope(folder_);
        if (!module_.Load(library)) return false;
    }
    entry_ = module_.Function<XCREntryFn>(kXcrEntryName);
    if (entry_ == nullptr) module_.Free();
    return entry_ != nullptr;
}

int32_t MeasuringPlugin::Call(uint32_t operation, XCR_PARAM& block) {
    int32_t result = 0;
    entry_(operation, &block, &result);
    return result;
}

}  // namespace workflow
