#pragma once
// What every rasterizer plug-in does around its job: the entry that checks the record and turns any
// exception into a result code, the plug-in's resource folder and numbered resource files, the
// print-file size estimate and the free-space check.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "common/prnfile_info.h"

namespace plugin {

// Where a plug-in file lies, and the resource folder named after it: <folder>/<name>/Resources.
struct PluginModule {
    std::filesystem::path folder;
    std::string fileName;
    std::filesystem::path resourceFolder;
};

// The module holding the address (a function of the plug-in itself); an empty file name when the
// address belongs to no loaded object.
PluginModule PluginModuleOf(const void* address);

// The one path of every exported MakePrnFileEx: a null record, an empty input or print-file path, a
// print path that names the input, or a version the rule refuses give kRasterInvalid; an unknown module gives kRasterInternal; then the
// job runs with the module, and any exception it lets out becomes kRasterInternal.
using VersionRule = bool (*)(uint16_t version);
using PluginJob = std::function<int(const PRNFILE_INFO& info, const PluginModule& module)>;
int RunPluginEntry(const PRNFILE_INFO* info, const void* moduleAddress, VersionRule acceptsVersion,
                   const PluginJob& job);

// A numbered resource file: <resource folder>/<subFolder>/<prefix><number, zero-padded><extension>.
// Only the file name carries the number; no part of a path is ever used as a format.
struct ResourceName {
    const char* subFolder;  // "" or e.g. "HT"
    const char* prefix;     // e.g. "VesK"
    int digits;             // at least this many digits
    const char* extension;  // e.g. ".bin"
};
std::filesystem::path ResourceFile(const std::filesystem::path& resourceFolder, const ResourceName& name,
                                   int number);

// One row of a size-estimate table: the share (percent) of a resolution pair's dots that carry data.
struct SizeEstimateRow {
    uint16_t hRes;
    uint16_t vRes;
    uint16_t percent;
};
// The percent of the first row of the pair; none when the table has no such row or its percent is 0.
std::optional<int> EstimatePercent(std::span<const SizeEstimateRow> rows, uint32_t hRes, uint32_t vRes);
// dots x 2 bytes x percent / 100, truncated, in 64 bits (saturating), so that a print file of 4 GiB
// or more is never mistaken for a small one.
uint64_t EstimateBytes(double dots, int percent);

// kRasterDiskFull when the volume of the print file has fewer free bytes than needed (all free
// bytes, not only those the caller may take); queryFailed when the volume cannot be asked;
// kRasterInvalid for a null path; an empty one lies in the current directory. A size of 0 needs no
// query.
int CheckDiskSpace(const char* path, uint64_t bytes, int queryFailed);
// Replaces the free-space query (free bytes of the volume of a folder, none when it fails); an empty
// function restores the real one.
void SetFreeSpaceQueryForTesting(std::function<std::optional<uint64_t>(const std::string& folder)> query);

// Whether a file opens for reading (it is closed again at once).
bool OpensForReading(const char* path);
// Whether the text ends with the suffix in any letter case; false for a null text or suffix.
bool EndsWithNoCase(const char* text, const char* suffix);
// Whether a text field of a record ends inside its size.
template <size_t N>
bool FieldTerminated(const char (&field)[N]) {
    for (size_t i = 0; i < N; ++i)
        if (field[i] == '\0') return true;
    return false;
}

// Whether the print path names the job's input file itself (through any spelling or link), which
// the job would overwrite; true also when either path cannot be resolved.
bool PrintPathIsInput(const PRNFILE_INFO& info);

}  // namespace plugin
