/*
 * Wraps a rasterizer job in the checks it needs before it runs, and supplies the small helpers for
 * resource names, size estimates and disk space. RunPluginEntry validates the record, the version
 * and the two paths, locates the module, and only then calls the job, whose result it returns
 * unchanged. The disk check asks the platform for free space unless a replacement query has been
 * set, which is state shared by the whole process.
 */
#include "plugin/plugin_shell.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "platform/disk_space.h"
#include "platform/folders.h"
#include "plugin/result_codes.h"

namespace plugin {

PluginModule PluginModuleOf(const void* address) {
    const platform::ModuleLocation self = platform::ModuleOf(address);
    PluginModule module{self.folder, self.fileName, {}};
    if (!module.fileName.empty()) {
        // Only the last extension goes: a module /p/A5.so has its resources in /p/A5/Resources.
        // Without a file name the resource folder stays empty, and RunPluginEntry gives
        // kRasterInternal.
        module.resourceFolder = module.folder / std::filesystem::path(module.fileName).stem() / "Resources";
    }
    return module;
}

int RunPluginEntry(const PRNFILE_INFO* info, const void* moduleAddress, VersionRule acceptsVersion,
                   const PluginJob& job) {
    // The path checks stand inside the try as well, since building paths can throw; no exception
    // reaches the caller of the entry point.
    try {
        if (info == nullptr || info->inputPath[0] == '\0' || info->prnFilePath[0] == '\0')
            return kRasterInvalid;
        if (acceptsVersion != nullptr && !acceptsVersion(info->version)) return kRasterInvalid;
        if (PrintPathIsInput(*info)) return kRasterInvalid;
        const PluginModule module = PluginModuleOf(moduleAddress);
        if (module.fileName.empty()) return kRasterInternal;
        return job(*info, module);
    } catch (...) {
        return kRasterInternal;
    }
}

std::filesystem::path ResourceFile(const std::filesystem::path& resourceFolder, const ResourceName& name,
                                   int number) {
    std::string digits = std::to_string(number < 0 ? -number : number);
    // The width is a minimum, so longer numbers keep all their digits. The sign goes in after the
    // padding: -7 at width 3 becomes -007.
    if (static_cast<int>(digits.size()) < name.digits) digits.insert(0, name.digits - digits.size(), '0');
    if (number < 0) digits.insert(0, 1, '-');
    std::filesystem::path path = resourceFolder;
    if (name.subFolder != nullptr && name.subFolder[0] != '\0') path /= name.subFolder;
    return path / (std::string(name.prefix) + digits + name.extension);
}

std::optional<int> EstimatePercent(std::span<const SizeEstimateRow> rows, uint32_t hRes, uint32_t vRes) {
    for (const SizeEstimateRow& row : rows) {
        if (row.hRes == 0) break;
        if (row.hRes == hRes && row.vRes == vRes) {
            // The first row of a pair decides; a later row for the same pair is not consulted even
            // when this one has no estimate.
            if (row.percent == 0) return std::nullopt;
            return row.percent;
        }
    }
    return std::nullopt;
}

uint64_t EstimateBytes(double dots, int percent) {
    // Two bytes per dot, scaled by the percentage: 1000 dots at 40 percent give 800 bytes. The
    // product is formed in double, so it cannot wrap.
    const double estimate = std::trunc(dots * 2 * percent / 100);
    // The largest uint64_t rounds up to 2^64 as a double, so the comparison must be >=; converting
    // 2^64 itself would be undefined.
    constexpr double kLimit = static_cast<double>(std::numeric_limits<uint64_t>::max());
    // Written as a negation so that NaN gives 0 too.
    if (!(estimate > 0)) return 0;
    return estimate >= kLimit ? std::numeric_limits<uint64_t>::max() : static_cast<uint64_t>(estimate);
}

namespace {

std::function<std::optional<uint64_t>(const std::string&)>& FreeSpaceOverride() {
    // An empty function means that the platform is asked.
    static std::function<std::optional<uint64_t>(const std::string&)> query;
    return query;
}

std::optional<uint64_t> FreeBytesOf(const std::string& folder) {
    if (FreeSpaceOverride()) return FreeSpaceOverride()(folder);
    return platform::FreeDiskBytes(folder);
}

}  // namespace

void SetFreeSpaceQueryForTesting(std::function<std::optional<uint64_t>(const std::string& folder)> query) {
    FreeSpaceOverride() = std::move(query);
}

int CheckDiskSpace(const char* path, uint64_t bytes, int queryFailed) {
    if (path == nullptr) return kRasterInvalid;
    if (bytes == 0) return kRasterOk;
    // The folder is the path up to its last separator; a bare name lies in the current directory.
    const std::string text(path);
    const size_t slash = text.find_last_of('/');
    // The separator is kept, so that "/job.prn" asks about "/" and not about an empty name.
    const std::string folder = slash == std::string::npos ? std::string(".") : text.substr(0, slash + 1);
    const std::optional<uint64_t> freeBytes = FreeBytesOf(folder);
    if (!freeBytes) return queryFailed;
    return *freeBytes < bytes ? kRasterDiskFull : kRasterOk;
}

bool OpensForReading(const char* path) {
    if (path == nullptr) return false;
    FILE* file = std::fopen(path, "rb");
    if (file == nullptr) return false;
    std::fclose(file);
    return true;
}

bool EndsWithNoCase(const char* text, const char* suffix) {
    if (text == nullptr || suffix == nullptr) return false;
    const size_t length = std::strlen(text);
    const size_t suffixLength = std::strlen(suffix);
    if (length < suffixLength) return false;
    for (size_t i = 1; i <= suffixLength; ++i) {
        // The casts matter: tolower is undefined for a negative char, which bytes above 0x7F can
        // be.
        if (std::tolower(static_cast<unsigned char>(text[length - i])) !=
            std::tolower(static_cast<unsigned char>(suffix[suffixLength - i]))) {
            return false;
        }
    }
    return true;
}

bool PrintPathIsInput(const PRNFILE_INFO& info) {
    namespace fs = std::filesystem;
    // The length is bounded by the field, so a name that fills it without a terminating zero is
    // not read past its end.
    const fs::path input(std::string(info.inputPath, strnlen(info.inputPath, sizeof info.inputPath)));
    const fs::path output(std::string(info.prnFilePath, strnlen(info.prnFilePath, sizeof info.prnFilePath)));
    std::error_code ec;
    // Two names of one existing file (links, "..", another spelling) are the same file.
    const bool same = fs::equivalent(input, output, ec);
    if (!ec) return same;
    // With no files to compare, as when neither exists yet, the spellings decide once "." and ".."
    // are resolved. If even that fails, the answer is true, and the entry refuses the job rather
    // than risk its input.
    const fs::path inputPath = fs::absolute(input, ec).lexically_normal();
    if (ec) return true;
    const fs::path outputPath = fs::absolute(output, ec).lexically_normal();
    return ec || inputPath == outputPath;
}

}  // namespace plugin
