// Where the communication library's file is found: the printer driver's private escape, the
// driver-settings interface, then the registry. Every source answers a result code.

#include <cstring>
#include <new>
#include <string_view>
#include <system_error>
#include <vector>

#include "engine_core/drv_ctrl.h"
#include "engine_core/xbapi_library.h"
#include "platform/folders.h"
#include "platform/never_destroyed.h"
#include "platform/registry.h"
#include "platform/spooler.h"

namespace fs = std::filesystem;

namespace {

constexpr int32_t kNotFound = -999;
constexpr std::string_view kDriverKeyPrefix = "Software\\ORVEX\\WLM3\\Driver\\";
// The form in which the driver's path entry hands out the communication library's path.
constexpr int32_t kLibraryPathForm = 3;

// The drivers of this system have no private escapes.
class NoEscapeDriver : public IDriverEscape {
public:
    int32_t QuerySupport(uint32_t) override { return 0; }
    int32_t Escape(uint32_t, const void*, uint32_t, void*, uint32_t) override { return -1; }
};

DriverEscapeOpener& DriverOpener() {
    static platform::NeverDestroyed<DriverEscapeOpener> opener;
    return opener.get();
}

QelPathQuery& QelQuery() {
    static platform::NeverDestroyed<QelPathQuery> query;
    return query.get();
}

std::unique_ptr<IDriverEscape> OpenDriver(const char* printerName) {
    if (DriverOpener()) return DriverOpener()(printerName);
    return std::make_unique<NoEscapeDriver>();
}

// The driver's own answer through its function table: -1 when the printer is not identified, -999 when
// the driver gives no path. The driver's text is read no further than the room a library path has.
int32_t QueryQelDriver(const char* printerName, std::string& path) {
    engine_drv::CQelCtrl control;
    char name[kQelPrinterNameSize] = {};
    std::memcpy(name, printerName, strnlen(printerName, sizeof name - 1));
    QEL_PRINTERTYPE type{};
    if (control.PrinterSpecifies(type, name) != kQelSuccess) return -1;
    char* text = nullptr;
    if (control.CallStringEntry(&text, kQelFunctionPath, kLibraryPathForm) != kQelSuccess || text == nullptr)
        return kNotFound;
    const size_t length = strnlen(text, kXbapiPathRoom);
    if (length == kXbapiPathRoom) return kNotFound;
    path.assign(text, length);
    return 0;
}

int32_t QueryQel(const char* printerName, std::string& path) {
    if (QelQuery()) return QelQuery()(printerName, path);
    return QueryQelDriver(printerName, path);
}

// Copies text and its zero when the caller's room holds both; otherwise sets the size to the
// text's length and answers -2.
int32_t CopyPathOut(std::string_view text, char* path, uint32_t* size) {
    if (path == nullptr || *size < text.size() + 1) {
        *size = static_cast<uint32_t>(text.size());
        return -2;
    }
    std::memcpy(path, text.data(), text.size());
    path[text.size()] = '\0';
    return 0;
}

// A registry string of at most kXbapiPathRoom bytes with its zero.
bool ReadPathValue(const platform::registry::Key& key, std::string_view name, std::string& value) {
    return key.QueryString(name, value) == platform::registry::kSuccess && !value.empty() &&
           value.size() < kXbapiPathRoom;
}

// A file name from the registry names a file, never a path.
bool IsPlainFileName(std::string_view name) {
    return name != "." && name != ".." && name.find_first_of("/\\") == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

bool IsInside(const fs::path& file, const fs::path& folder) {
    std::error_code error;
    const fs::path base = fs::canonical(folder, error);
    if (error) return false;
    const fs::path relative = file.lexically_relative(base);
    return !relative.empty() && *relative.begin() != "..";
}

// A candidate is used when it is a regular file that lies (symbolic links resolved) inside the
// system directory or the printer-driver directory: registry values never load an arbitrary library.
bool IsUsableCandidate(const fs::path& candidate, const fs::path& systemDirectory) {
    std::error_code error;
    if (!fs::is_regular_file(candidate, error)) return false;
    const fs::path resolved = fs::canonical(candidate, error);
    if (error) return false;
    const fs::path driverDirectory = platform::spooler::PrinterDriverDirectory();
    return IsInside(resolved, systemDirectory) ||
           (!driverDirectory.empty() && IsInside(resolved, driverDirectory));
}

}  // namespace

void SetDriverEscapeOpenerForTesting(DriverEscapeOpener opener) {
    DriverOpener() = std::move(opener);
}

void SetQelPathQueryForTesting(QelPathQuery query) {
    QelQuery() = std::move(query);
}

fs::path XbapiSystemDirectory() {
    return platform::SystemFolder();
}

int32_t MapEscapeResult(int32_t escapeResult) {
    switch (escapeResult) {
        case 1:
            return 0;
        case -5:
            return -1;
        case -4:
        case -2:
        case -1:
            return -3;
        case -3:
            return -4;
        default:
            return kNotFound;
    }
}

int32_t QueryDriverEscape(const char* printerName, char* path, uint32_t* size) {
    if (printerName == nullptr || path == nullptr || size == nullptr) return -3;
    const std::unique_ptr<IDriverEscape> driver = OpenDriver(printerName);
    if (!driver) return -1;
    if (driver->QuerySupport(kXbapiEscape) <= 0) return -5;

    uint32_t answerSize = 0;
    const int32_t sizeResult = driver->Escape(kXbapiEscape, kXbapiSizeRequest, sizeof kXbapiSizeRequest,
                                              &answerSize, sizeof answerSize);
    if (sizeResult != 1) return MapEscapeResult(sizeResult);
    const uint32_t room = *size;
    *size = answerSize;
    if (answerSize == 0 || answerSize >= room) return -2;

    std::vector<char> block;
    try {
        block.assign(answerSize, '\0');
    } catch (const std::bad_alloc&) {
        return -4;
    }
    const int32_t dataResult =
        driver->Escape(kXbapiEscape, kXbapiDataRequest, sizeof kXbapiDataRequest, block.data(), answerSize);
    if (dataResult != 1) return MapEscapeResult(dataResult);
    // The block is smaller than the room, so the copy always ends with a zero, whatever the driver wrote.
    std::memcpy(path, block.data(), answerSize);
    path[answerSize] = '\0';
    return 0;
}

int32_t GetXbapiPathFromDriver(const char* printerName, char* path, uint32_t* size) {
    const int32_t result = QueryDriverEscape(printerName, path, size);
    return (result == 0 || result == -1 || result == -3 || result == -4) ? result : kNotFound;
}

int32_t GetXbapiPathFromQel(const char* printerName, char* path, uint32_t* size) {
    if (printerName == nullptr || size == nullptr) return -3;
    if (path == nullptr) *size = 0;
    std::string text;
    const int32_t result = QueryQel(printerName, text);
    if (result != 0) return result == -1 ? -1 : kNotFound;
    // The driver's answer is loaded only from the folders the registry's candidates are confined to.
    const fs::path systemDirectory = XbapiSystemDirectory();
    const fs::path candidate(text);
    if (systemDirectory.empty() || !candidate.is_absolute() || !IsUsableCandidate(candidate, systemDirectory))
        return kNotFound;
    return CopyPathOut(text, path, size);
}

int32_t GetXbapiPathFromRegistry(const char* driverName, char* path, uint32_t* size) {
    namespace registry = platform::registry;
    if (driverName == nullptr || size == nullptr) return -3;
    if (path == nullptr) *size = 0;

    registry::Key key;
    if (registry::OpenKey(registry::Root::LocalMachine, std::string(kDriverKeyPrefix) + driverName,
                          registry::Access::Read, key) != registry::kSuccess)
        return kNotFound;
    std::string fileName;
    if (!ReadPathValue(key, "XBAPI32", fileName) || !IsPlainFileName(fileName)) return kNotFound;
    const fs::path systemDirectory = XbapiSystemDirectory();
    if (systemDirectory.empty()) return kNotFound;

    fs::path candidate = systemDirectory / fileName;
    if (!IsUsableCandidate(candidate, systemDirectory)) {
        std::string installPath;
        if (!ReadPathValue(key, "InstallPath", installPath)) return kNotFound;
        candidate = fs::path(installPath) / fileName;
        if (!IsUsableCandidate(candidate, systemDirectory)) return kNotFound;
    }
    return CopyPathOut(candidate.string(), path, size);
}

int32_t FindXbapiLibrary(const char* driverName, const char* printerName, char* path, uint32_t* size) {
    if (size == nullptr) return -3;
    // A source that fails may have set the size to what it needed; every source gets the caller's room.
    const uint32_t room = *size;
    if (GetXbapiPathFromDriver(printerName, path, size) == 0) return 0;
    *size = room;
    if (GetXbapiPathFromQel(printerName, path, size) == 0) return 0;
    *size = room;
    return GetXbapiPathFromRegistry(driverName, path, size);
}
