#pragma once
// The communication library's state: its users, the open channels by handle, and the twelve operations
// behind the exported entries. Handles are small positive numbers, never reused while the library lives,
// so a closed handle is refused. Each channel has its own connection, so two channels to one printer
// may be open at once.
//
// Which channels a queue offers: route.h. How each one travels:
//   local, simulated printer  frames of the channel socket (or its in-process session): device id 'D',
//                             status 'S', send 'W', receive 'R'
//   local, USB                the printer's device: the device-id request, bulk writes and reads; the
//                             status from its port status (standard_status.h)
//   network                   the engine's datagrams as they are; device id and status as this library's
//                             own SNMP reads, the standard printer objects where the private status
//                             is not answered (network_transport.h)
// A receive answers 0 while nothing has come (after waiting a short slice) and kTimeLimit once its time
// limit has passed on the platform clock, counted from the first empty receive of the engine's loop.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "engine_core/xbapi_library.h"
#include "route.h"
#include "transport.h"
#include "usb_printer.h"

namespace xbapi32 {

class Library {
public:
    explicit Library(std::shared_ptr<UsbPrinterBus> usbBus,
                     UsbConnections::JobsPending usbJobsPending = SpoolerHasJobs);
    ~Library();

    int32_t Initialize();
    int32_t Release();
    int32_t GetDeviceId(int32_t one, const char* printer, char* buffer, uint32_t* size);
    int32_t GetAvailableChannel(int32_t one, const char* printer, XbapiChannelEntry* list, uint32_t* size);
    int32_t OpenChannel(int32_t one, const char* printer, uint32_t channelType);
    int32_t CloseChannel(int32_t handle);
    int32_t SetOption(int32_t handle, uint32_t option, void* value, uint32_t* size);
    int32_t GetOption(int32_t handle, uint32_t option, void* value, uint32_t* size);
    int32_t ReceiveCancel(int32_t handle);
    int32_t GetStatus(int32_t handle, uint8_t* buffer, uint32_t* size);
    int32_t Send(int32_t handle, const uint8_t* bytes, uint32_t count);
    int32_t Receive(int32_t handle, uint8_t* buffer, uint32_t* size, uint32_t timeLimitMs);

    struct Channel;

private:
    int32_t Check() const;
    int32_t PrinterRoute(int32_t one, const char* printer, Route& route) const;
    std::shared_ptr<Channel> Find(int32_t handle);
    std::unique_ptr<Transport> Connect(const Route& route, uint32_t channelType, int32_t& result);

    mutable std::mutex mutex_;
    int users_ = 0;
    int32_t nextHandle_ = 1;
    std::map<int32_t, std::shared_ptr<Channel>> channels_;
    UsbConnections usb_;
};

// The channel list of a route: the local channel first, then the network one, each with flags 7.
std::vector<XbapiChannelEntry> ChannelsOf(const Route& route);

}  // namespace xbapi32
