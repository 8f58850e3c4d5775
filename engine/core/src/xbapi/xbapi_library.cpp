// The table of the communication library: loading, binding by name, and the call routines.

#include "engine_core/xbapi_library.h"

namespace {

template <typename Fn>
void Bind(const platform::Module& module, Fn& entry, const char* name) {
    entry = module.Function<Fn>(name);
}

}  // namespace

bool CXbapiLibrary::Load(const char* driverName, const char* printerName) {
    if (IsLoaded()) return true;
    char path[kXbapiPathRoom] = {};
    uint32_t size = kXbapiPathRoom;
    if (FindXbapiLibrary(driverName, printerName, path, &size) != 0) return false;
    if (!module.Load(path)) return false;
    Bind(module, xbInitialize, "XBInitialize");
    Bind(module, xbRelease, "XBRelease");
    Bind(module, xbGetDeviceID, "XBGetDeviceID");
    Bind(module, xbGetAvailableChannel, "XBGetAvailableChannel");
    Bind(module, xbOpenChannel, "XBOpenChannel");
    Bind(module, xbCloseChannel, "XBCloseChannel");
    Bind(module, xbSetOption, "XBSetOption");
    Bind(module, xbGetOption, "XBGetOption");
    Bind(module, xbReceiveCancel, "XBReceiveCancel");
    Bind(module, xbGetStatus, "XBGetStatus");
    Bind(module, xbSend, "XBSend");
    Bind(module, xbReceive, "XBReceive");
    const bool allBound = xbInitialize && xbRelease && xbGetDeviceID && xbGetAvailableChannel &&
                          xbOpenChannel && xbCloseChannel && xbSetOption && xbGetOption && xbReceiveCancel &&
                          xbGetStatus && xbSend && xbReceive;
    return allBound && xbInitialize() == 0;
}

bool CXbapiLibrary::Unload() {
    const int32_t released = ReleaseLibrary();
    module.Free();
    static_cast<XbapiEntries&>(*this) = XbapiEntries{};
    return released == 0;
}

int32_t CXbapiLibrary::Initialize() const {
    return xbInitialize ? xbInitialize() : kMissingEntry;
}

int32_t CXbapiLibrary::ReleaseLibrary() const {
    return xbRelease ? xbRelease() : kMissingEntry;
}

int32_t CXbapiLibrary::GetDeviceID(const char* printer, char* buffer, uint32_t* size) const {
    return xbGetDeviceID ? xbGetDeviceID(1, printer, buffer, size) : kMissingEntry;
}

int32_t CXbapiLibrary::GetAvailableChannel(const char* printer, XbapiChannelEntry* list,
                                           uint32_t* size) const {
    return xbGetAvailableChannel ? xbGetAvailableChannel(1, printer, list, size) : kMissingEntry;
}

int32_t CXbapiLibrary::OpenChannel(const char* printer, uint32_t channelType) const {
    return xbOpenChannel ? xbOpenChannel(1, printer, channelType) : kMissingEntry;
}

int32_t CXbapiLibrary::CloseChannel(int32_t channel) const {
    return xbCloseChannel ? xbCloseChannel(channel) : kMissingEntry;
}

int32_t CXbapiLibrary::ReceiveCancel(int32_t channel) const {
    return xbReceiveCancel ? xbReceiveCancel(channel) : kMissingEntry;
}

int32_t CXbapiLibrary::GetStatus(int32_t channel, uint8_t* buffer, uint32_t* size) const {
    return xbGetStatus ? xbGetStatus(channel, buffer, size) : kMissingEntry;
}

int32_t CXbapiLibrary::Send(int32_t channel, const uint8_t* bytes, uint32_t count) const {
    return xbSend ? xbSend(channel, bytes, count) : kMissingEntry;
}

int32_t CXbapiLibrary::Receive(int32_t channel, uint8_t* buffer, uint32_t* size, uint32_t timeLimitMs) const {
    return xbReceive ? xbReceive(channel, buffer, size, timeLimitMs) : kMissingEntry;
}

int32_t MapLibraryError(int32_t libraryResult) {
    switch (libraryResult) {
        case 0:
            return 0;
        case -2:
        case -3:
        case -5:
        case -16:
        case -30:
            return 3;
        case -9:
            return 5;
        default:
            return 7;
    }
}
