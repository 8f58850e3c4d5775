// The library's twelve exported entries, each forwarding to the one library state of the process.

#include <type_traits>

#include "engine_core/xbapi_library.h"
#include "library.h"

namespace {

xbapi32::Library& State() {
    // Built on the first call of an entry, not when the library is loaded, and the language
    // guarantees that threads arriving together build it once.
    static xbapi32::Library library(xbapi32::MakeSystemUsbBus());
    return library;
}

}  // namespace

// C linkage keeps the names unmangled, so they can be looked up by their plain names, and default
// visibility exports them even when the rest is built hidden.
#define XBAPI_EXPORT extern "C" __attribute__((visibility("default")))

// Calls are counted: each initialize needs its own release, and the last release closes the
// channels still open.
XBAPI_EXPORT int32_t XBInitialize() { return State().Initialize(); }
XBAPI_EXPORT int32_t XBRelease() { return State().Release(); }
XBAPI_EXPORT int32_t XBGetDeviceID(int32_t one, const char* printer, char* buffer, uint32_t* size) {
    return State().GetDeviceId(one, printer, buffer, size);
}
XBAPI_EXPORT int32_t XBGetAvailableChannel(int32_t one, const char* printer, XbapiChannelEntry* list,
                                           uint32_t* size) {
    return State().GetAvailableChannel(one, printer, list, size);
}
// The handle and the error codes share the return value; the handle is what the channel calls
// below take.
XBAPI_EXPORT int32_t XBOpenChannel(int32_t one, const char* printer, uint32_t channelType) {
    return State().OpenChannel(one, printer, channelType);
}
XBAPI_EXPORT int32_t XBCloseChannel(int32_t channel) { return State().CloseChannel(channel); }
XBAPI_EXPORT int32_t XBSetOption(int32_t channel, uint32_t option, void* value, uint32_t* size) {
    return State().SetOption(channel, option, value, size);
}
XBAPI_EXPORT int32_t XBGetOption(int32_t channel, uint32_t option, void* value, uint32_t* size) {
    return State().GetOption(channel, option, value, size);
}
// May be called from another thread while a receive on the same channel is running, as it does not
// wait for that receive.
XBAPI_EXPORT int32_t XBReceiveCancel(int32_t channel) { return State().ReceiveCancel(channel); }
XBAPI_EXPORT int32_t XBGetStatus(int32_t channel, uint8_t* buffer, uint32_t* size) {
    return State().GetStatus(channel, buffer, size);
}
XBAPI_EXPORT int32_t XBSend(int32_t channel, const uint8_t* bytes, uint32_t count) {
    return State().Send(channel, bytes, count);
}
XBAPI_EXPORT int32_t XBReceive(int32_t channel, uint8_t* buffer, uint32_t* size, uint32_t timeLimitMs) {
    return State().Receive(channel, buffer, size, timeLimitMs);
}

// The entries keep the engine's call forms.
static_assert(std::is_same_v<decltype(&XBInitialize), XbapiInitializeFn>);
// A changed parameter or return type stops the build here, where a caller that binds the entry by
// name would otherwise call it through a pointer of the wrong type.
static_assert(std::is_same_v<decltype(&XBRelease), XbapiReleaseFn>);
static_assert(std::is_same_v<decltype(&XBGetDeviceID), XbapiGetDeviceIdFn>);
static_assert(std::is_same_v<decltype(&XBGetAvailableChannel), XbapiGetAvailableChannelFn>);
static_assert(std::is_same_v<decltype(&XBOpenChannel), XbapiOpenChannelFn>);
static_assert(std::is_same_v<decltype(&XBCloseChannel), XbapiCloseChannelFn>);
static_assert(std::is_same_v<decltype(&XBSetOption), XbapiOptionFn>);
static_assert(std::is_same_v<decltype(&XBGetOption), XbapiOptionFn>);
static_assert(std::is_same_v<decltype(&XBReceiveCancel), XbapiReceiveCancelFn>);
static_assert(std::is_same_v<decltype(&XBGetStatus), XbapiGetStatusFn>);
static_assert(std::is_same_v<decltype(&XBSend), XbapiSendFn>);
static_assert(std::is_same_v<decltype(&XBReceive), XbapiReceiveFn>);
