#pragma once
// The maker's bidirectional communication library: where its file is found (the printer driver's
// private escape, the driver-settings interface, then the registry), and the table of its twelve
// entry points. A missing entry answers kMissingEntry through its call routine, so that it reads
// like any other library failure.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/module.h"

// Answer of a call routine whose entry point was not bound.
inline constexpr int32_t kMissingEntry = -100;
// Room the loader gives a library path, its terminating zero included.
inline constexpr uint32_t kXbapiPathRoom = 260;
// The driver's private escape and the request words of its size and data queries.
inline constexpr uint32_t kXbapiEscape = 0x71220;
inline constexpr uint32_t kXbapiSizeRequest[4] = {0x702, 114, 6, 0};
inline constexpr uint32_t kXbapiDataRequest[4] = {0x702, 113, 6, 0};
// Channel list entry: u32 channel type, u32 flags; usable when all three low flag bits are set.
struct XbapiChannelEntry {
    uint32_t type;
    uint32_t flags;
};
inline constexpr uint32_t kLocalChannel = 0x10010003;
inline constexpr uint32_t kNetworkChannel = 4;
// The first generation's control channel beside the local channel: commands that act inside the printer.
inline constexpr uint32_t kControlChannel = 0x10000005;
inline constexpr uint32_t kUsableChannelFlags = 7;

using XbapiInitializeFn = int32_t (*)();
using XbapiReleaseFn = int32_t (*)();
using XbapiGetDeviceIdFn = int32_t (*)(int32_t, const char* printer, char* buffer, uint32_t* size);
using XbapiGetAvailableChannelFn = int32_t (*)(int32_t, const char* printer, XbapiChannelEntry* list,
                                               uint32_t* size);
using XbapiOpenChannelFn = int32_t (*)(int32_t, const char* printer, uint32_t channelType);
using XbapiCloseChannelFn = int32_t (*)(int32_t channel);
using XbapiOptionFn = int32_t (*)(int32_t channel, uint32_t option, void* value, uint32_t* size);
using XbapiReceiveCancelFn = int32_t (*)(int32_t channel);
using XbapiGetStatusFn = int32_t (*)(int32_t channel, uint8_t* buffer, uint32_t* size);
using XbapiSendFn = int32_t (*)(int32_t channel, const uint8_t* bytes, uint32_t count);
using XbapiReceiveFn = int32_t (*)(int32_t channel, uint8_t* buffer, uint32_t* size, uint32_t timeLimitMs);

// The twelve entry points, in the order they are bound.
struct XbapiEntries {
    XbapiInitializeFn xbInitialize = nullptr;
    XbapiReleaseFn xbRelease = nullptr;
    XbapiGetDeviceIdFn xbGetDeviceID = nullptr;
    XbapiGetAvailableChannelFn xbGetAvailableChannel = nullptr;
    XbapiOpenChannelFn xbOpenChannel = nullptr;
    XbapiCloseChannelFn xbCloseChannel = nullptr;
    XbapiOptionFn xbSetOption = nullptr;
    XbapiOptionFn xbGetOption = nullptr;
    XbapiReceiveCancelFn xbReceiveCancel = nullptr;
    XbapiGetStatusFn xbGetStatus = nullptr;
    XbapiSendFn xbSend = nullptr;
    XbapiReceiveFn xbReceive = nullptr;
};

struct CXbapiLibrary : XbapiEntries {
    platform::Module module;

    // Finds, loads, binds and initialises the library; true at once when it is already loaded.
    // After a false that follows a successful load the module and the entries found stay bound
    // until Unload.
    bool Load(const char* driverName, const char* printerName);
    // Calls XBRelease, frees the module and clears every entry; true when XBRelease answered 0.
    bool Unload();
    bool Release() { return Unload(); }
    bool IsLoaded() const { return module.IsLoaded(); }

    int32_t Initialize() const;
    int32_t ReleaseLibrary() const;
    int32_t GetDeviceID(const char* printer, char* buffer, uint32_t* size) const;
    int32_t GetAvailableChannel(const char* printer, XbapiChannelEntry* list, uint32_t* size) const;
    int32_t OpenChannel(const char* printer, uint32_t channelType) const;
    int32_t CloseChannel(int32_t channel) const;
    int32_t ReceiveCancel(int32_t channel) const;
    int32_t GetStatus(int32_t channel, uint8_t* buffer, uint32_t* size) const;
    int32_t Send(int32_t channel, const uint8_t* bytes, uint32_t count) const;
    int32_t Receive(int32_t channel, uint8_t* buffer, uint32_t* size, uint32_t timeLimitMs) const;
};

// The printer driver's side of its private escapes, for one printer. The drivers of this system
// offer none; tests put a driver in its place.
class IDriverEscape {
public:
    virtual ~IDriverEscape() = default;
    // Whether the driver supports the escape (QUERYESCSUPPORT): above 0 when it does.
    virtual int32_t QuerySupport(uint32_t escape) = 0;
    // The escape's own result; output receives at most outputSize bytes.
    virtual int32_t Escape(uint32_t escape, const void* input, uint32_t inputSize, void* output,
                           uint32_t outputSize) = 0;
};
// Opens the driver of a printer; null when no device context can be had for it.
using DriverEscapeOpener = std::function<std::unique_ptr<IDriverEscape>(const char* printerName)>;
// Replaces the driver opener; an empty function restores the platform's own.
void SetDriverEscapeOpenerForTesting(DriverEscapeOpener opener);

// The driver-settings interface's answer for a printer: 0 with the library path, -1 when it does
// not know the printer, another non-zero value when the path query failed.
using QelPathQuery = std::function<int32_t(const char* printerName, std::string& path)>;
// Replaces the driver-settings query; an empty function restores the built-in one.
void SetQelPathQueryForTesting(QelPathQuery query);

// The library's system directory: the System folder of the program folder.
std::filesystem::path XbapiSystemDirectory();

int32_t MapEscapeResult(int32_t escapeResult);
int32_t QueryDriverEscape(const char* printerName, char* path, uint32_t* size);
int32_t GetXbapiPathFromDriver(const char* printerName, char* path, uint32_t* size);
int32_t GetXbapiPathFromQel(const char* printerName, char* path, uint32_t* size);
int32_t GetXbapiPathFromRegistry(const char* driverName, char* path, uint32_t* size);
// 0 when one of the three sources wrote the path; else the registry source's result.
int32_t FindXbapiLibrary(const char* driverName, const char* printerName, char* path, uint32_t* size);

// A library result as an engine result code: 0 → 0; -2, -3, -5, -16, -30 → 3 (no answer from the
// printer); -9 → 5 (time limit passed); anything else → 7.
int32_t MapLibraryError(int32_t libraryResult);
