#pragma once
// One measuring plug-in bound for one call sequence: loaded from the program's
// plug-in folder while the folder named like the library is the current
// directory, called through XCREntry, released when the object goes away.

#include <cstdint>
#include <filesystem>
#include <string>

#include "common/xcr_param.h"
#include "platform/module.h"

namespace workflow {

class MeasuringPlugin {
public:
    // Loads <program folder>/PlugIns/Spectrophotometer/<fileName> and finds XCREntry.
    // False when the name is not a plain file name, the library cannot be loaded or
    // it has no XCREntry.
    bool Bind(const std::filesystem::path& programFolder, const std::string& fileName);
    // The operation's result (0, a negative code, or 100 from the measure operation).
    int32_t Call(uint32_t operation, XCR_PARAM& block);
    // The plug-in's own folder: beside the library, named like it without extension.
    const std::filesystem::path& folder() const { return folder_; }

private:
    platform::Module module_;
    XCREntryFn entry_ = nullptr;
    std::filesystem::path folder_;
};

// The base name of a plug-in file: everything before its last '.'.
std::string PluginBaseName(const std::string& fileName);

}  // namespace workflow
