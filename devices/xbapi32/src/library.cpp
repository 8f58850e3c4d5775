/*
 * Maps integer handles to open printer channels and runs the calls on them. A call that names a
 * printer first finds its route, derives the channels from it and connects a transport; later
 * calls look the channel up by handle. The library's mutex covers the user count and the handle
 * table and is not held during transfers, while each channel's own mutex lets one transfer at a
 * time use its transport. Channels are shared pointers, so closing one does not destroy it under a
 * running call.
 */
#include "library.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "bidi_transport.h"
#include "network_transport.h"
#include "platform/clock.h"
#include "result.h"

namespace xbapi32 {
namespace {

// A receive waits at most this long inside one call, so that the engine's loop keeps the turn.
constexpr uint32_t kReceiveSliceMs = 20;
// A receive after a pause this long starts a new time limit: the previous loop was left.
constexpr uint32_t kNewLoopGapMs = 1000;

}  // namespace

struct Library::Channel {
    // Guards the fields below except cancelled, which is atomic so that ReceiveCancel can set it
    // while a receive holds this lock.
    std::mutex io;
    std::unique_ptr<Transport> transport;
    std::optional<uint32_t> waitStart;     // the first empty receive of the current loop
    uint32_t lastReceive = 0;
    // The slices the current loop waited on the transport, which the limit counts as well: a clock
    // that stands still while the transport waits (a test's) still ends the loop.
    uint32_t slicesWaited = 0;
    std::optional<std::vector<uint8_t>> sizedStatus;  // read for a size query, kept for the read after it
    std::atomic<bool> cancelled{false};  // XBReceiveCancel: the receive loop of this request ends
};

// The order matters: GetDeviceId connects through the first entry, so a local connection wins over
// the network. A route with both gives local, control and network, in that order.
std::vector<XbapiChannelEntry> ChannelsOf(const Route& route) {
    std::vector<XbapiChannelEntry> list;
    if (route.local != LocalKind::kNone) list.push_back({kLocalChannel, kUsableChannelFlags});
    // The first generation's control channel travels on the same connection as the local one.
    if (route.local != LocalKind::kNone) list.push_back({kControlChannel, kUsableChannelFlags});
    if (route.network) list.push_back({kNetworkChannel, kUsableChannelFlags});
    return list;
}

Library::Library(std::shared_ptr<UsbPrinterBus> usbBus, UsbConnections::JobsPending usbJobsPending)
    : usb_(std::move(usbBus), std::move(usbJobsPending)) {}
Library::~Library() = default;

int32_t Library::Initialize() {
    std::lock_guard lock(mutex_);
    ++users_;
    return kOk;
}

int32_t Library::Release() {
    // Declared outside the locked block, so that the channels are torn down after the mutex is
    // free and other calls need not wait for connections to close.
    std::map<int32_t, std::shared_ptr<Channel>> closing;
    {
        std::lock_guard lock(mutex_);
        if (users_ == 0) return kNotInitialized;
        // With two users the first release only lowers the count to 1; the second takes all
        // channels out of the table at once.
        if (--users_ == 0) closing.swap(channels_);
    }
    return kOk;
}

// The answer holds only for the moment of the call, as the lock is gone on return; OpenChannel
// therefore looks at the count again before it stores a channel.
int32_t Library::Check() const {
    std::lock_guard lock(mutex_);
    return users_ > 0 ? kOk : kNotInitialized;
}

// The checks every call naming a printer makes, and the printer's route.
int32_t Library::PrinterRoute(int32_t one, const char* printer, Route& route) const {
    if (const int32_t check = Check(); check != kOk) return check;
    if (one != 1 || printer == nullptr) return kBadArgument;
    return RouteForPrinter(printer, route);
}

// Returns a share in the channel, so it stays valid for the caller even if the handle is closed
// meanwhile. Null means an unknown handle.
std::shared_ptr<Library::Channel> Library::Find(int32_t handle) {
    std::lock_guard lock(mutex_);
    const auto it = channels_.find(handle);
    return it == channels_.end() ? nullptr : it->second;
}

// Only the network type is told apart here; any other type takes the route's local connection.
// Callers must therefore have checked the type against ChannelsOf. A null return leaves the reason
// in result.
std::unique_ptr<Transport> Library::Connect(const Route& route, uint32_t channelType, int32_t& result) {
    if (channelType == kNetworkChannel) return OpenNetworkTransport(route.host, route.snmpPort, result);
    switch (route.local) {
        case LocalKind::kSimulatedSocket:
            if (std::unique_ptr<FrameLink> link = ConnectChannelSocket(route.stateFolder, result))
                return MakeBidiTransport(std::move(link));
            return nullptr;
        case LocalKind::kSimulatedInProcess:
            result = kOk;
            return MakeBidiTransport(OpenInProcessSession(route.stateFolder));
        case LocalKind::kUsb:
            return usb_.Open(route.usbUri, route.printerName, result);
        case LocalKind::kNone:
            break;
    }
    result = kChannelNotOffered;
    return nullptr;
}

int32_t Library::GetDeviceId(int32_t one, const char* printer, char* buffer, uint32_t* size) {
    if (size == nullptr) return kBadArgument;
    Route route;
    if (const int32_t result = PrinterRoute(one, printer, route); result != kOk) return result;
    const std::vector<XbapiChannelEntry> channels = ChannelsOf(route);
    if (channels.empty()) return kChannelNotOffered;
    int32_t result = kOk;
    // A connection for this one question, closed again on return; no handle is made and open
    // channels are not touched.
    const std::unique_ptr<Transport> transport = Connect(route, channels.front().type, result);
    if (transport == nullptr) return result;
    std::string id;
    if (result = transport->DeviceId(id); result != kOk) return result;
    // Room is needed for the closing zero, yet success reports the length without it: an id of 40
    // characters asks for 41 bytes and then sets *size to 40.
    if (buffer == nullptr || *size < id.size() + 1) {
        *size = static_cast<uint32_t>(id.size() + 1);
        return kBufferTooSmall;
    }
    std::memcpy(buffer, id.data(), id.size());
    buffer[id.size()] = '\0';
    *size = static_cast<uint32_t>(id.size());
    return kOk;
}

int32_t Library::GetAvailableChannel(int32_t one, const char* printer, XbapiChannelEntry* list, uint32_t* size) {
    if (size == nullptr) return kBadArgument;
    Route route;
    if (const int32_t result = PrinterRoute(one, printer, route); result != kOk) return result;
    const std::vector<XbapiChannelEntry> channels = ChannelsOf(route);
    const uint32_t needed = static_cast<uint32_t>(channels.size() * sizeof(XbapiChannelEntry));
    // A null list is a size query. *size is in bytes both ways, while the return value on success
    // counts entries.
    if (list == nullptr || *size < needed) {
        *size = needed;
        return kBufferTooSmall;
    }
    std::copy(channels.begin(), channels.end(), list);
    *size = needed;
    return static_cast<int32_t>(channels.size());
}

int32_t Library::OpenChannel(int32_t one, const char* printer, uint32_t channelType) {
    Route route;
    if (const int32_t result = PrinterRoute(one, printer, route); result != kOk) return result;
    const std::vector<XbapiChannelEntry> channels = ChannelsOf(route);
    // Refused before connecting, since Connect would give an unknown type the local connection.
    if (std::none_of(channels.begin(), channels.end(), [&](const auto& c) { return c.type == channelType; }))
        return kChannelNotOffered;
    int32_t result = kOk;
    auto channel = std::make_shared<Channel>();
    // Connecting can be slow, so it happens before the mutex is taken and calls on other channels
    // go on meanwhile.
    channel->transport = Connect(route, channelType, result);
    if (channel->transport == nullptr) return result;
    std::lock_guard lock(mutex_);
    // The last user may have released the library during the connect; a channel stored now would
    // stay open with nobody to close it.
    if (users_ == 0) return kNotInitialized;
    while (channels_.contains(nextHandle_)) nextHandle_ = nextHandle_ == INT32_MAX ? 1 : nextHandle_ + 1;
    const int32_t handle = nextHandle_;
    // Moves on even if this handle is closed soon, so a stale handle does not at once name a new
    // channel. After INT32_MAX the count goes back to 1, and the loop above passes over handles
    // still in use.
    nextHandle_ = nextHandle_ == INT32_MAX ? 1 : nextHandle_ + 1;
    channels_.emplace(handle, std::move(channel));
    return handle;
}

int32_t Library::CloseChannel(int32_t handle) {
    // Declared before the lock and so destroyed after it: if this was the last share, the
    // transport closes with the mutex already free.
    std::shared_ptr<Channel> closing;
    std::lock_guard lock(mutex_);
    const auto it = channels_.find(handle);
    if (it == channels_.end()) return kBadHandle;
    closing = std::move(it->second);  // a transfer still running on another thread keeps it alive
    channels_.erase(it);
    return kOk;
}

// No options are defined; the entries exist for callers that bind them.
int32_t Library::SetOption(int32_t handle, uint32_t, void*, uint32_t*) {
    return Find(handle) == nullptr ? kBadHandle : kNotSupported;
}
int32_t Library::GetOption(int32_t handle, uint32_t, void*, uint32_t*) {
    return Find(handle) == nullptr ? kBadHandle : kNotSupported;
}

// Only sets a flag and does not take the channel's io lock, which a running receive holds through
// its slice. Receive picks the flag up before or after its wait.
int32_t Library::ReceiveCancel(int32_t handle) {
    const std::shared_ptr<Channel> channel = Find(handle);
    if (channel == nullptr) return kBadHandle;
    channel->cancelled = true;
    return kOk;
}

int32_t Library::GetStatus(int32_t handle, uint8_t* buffer, uint32_t* size) {
    if (size == nullptr) return kBadArgument;
    const std::shared_ptr<Channel> channel = Find(handle);
    if (channel == nullptr) return kBadHandle;
    std::lock_guard lock(channel->io);
    std::vector<uint8_t> answer;
    // The kept answer serves one call only; the one after it asks the printer again.
    if (channel->sizedStatus) {
        answer = std::move(*channel->sizedStatus);
        channel->sizedStatus.reset();
    } else if (const int32_t result = channel->transport->Status(answer); result != kOk) {
        return result;
    }
    if (answer.empty()) return kNoAnswer;
    // A null buffer is a size query and keeps the answer for the next call. A buffer that is
    // merely too small also learns the size, but its answer is dropped and the next call asks the
    // printer anew.
    if (buffer == nullptr || *size < answer.size()) {
        *size = static_cast<uint32_t>(answer.size());
        // The answer a size query read is the one the following read gets, so that one question to the
        // printer serves both calls.
        if (buffer == nullptr) channel->sizedStatus = std::move(answer);
        return kBufferTooSmall;
    }
    std::copy(answer.begin(), answer.end(), buffer);
    *size = static_cast<uint32_t>(answer.size());
    return static_cast<int32_t>(answer.size());
}

int32_t Library::Send(int32_t handle, const uint8_t* bytes, uint32_t count) {
    if (bytes == nullptr && count > 0) return kBadArgument;
    const std::shared_ptr<Channel> channel = Find(handle);
    if (channel == nullptr) return kBadHandle;
    std::lock_guard lock(channel->io);
    // A new request starts clean: an old time limit, a kept status or a cancel meant for the
    // previous request must not reach this one's receive.
    channel->waitStart.reset();
    channel->sizedStatus.reset();
    channel->cancelled = false;
    const int32_t result = channel->transport->Send(bytes, count);
    return result == kOk ? static_cast<int32_t>(count) : result;
}

// One step of the caller's receive loop: a positive result is the number of bytes, 0 means nothing
// yet and call again, anything else ends the loop. The time limit spans the loop's calls, not this
// one alone.
int32_t Library::Receive(int32_t handle, uint8_t* buffer, uint32_t* size, uint32_t timeLimitMs) {
    if (buffer == nullptr || size == nullptr || *size == 0) return kBadArgument;
    const std::shared_ptr<Channel> channel = Find(handle);
    if (channel == nullptr) return kBadHandle;
    std::lock_guard lock(channel->io);
    // The exchange reads and clears the flag in one step, so a cancel ends one loop and is not
    // reported twice.
    if (channel->cancelled.exchange(false)) {
        channel->waitStart.reset();
        return kCancelled;
    }
    platform::Clock& clock = platform::CurrentClock();
    const uint32_t now = clock.TickCount();
    // The unsigned difference stays right when the tick count wraps: from FFFFFFF0 to 10 (hex) is
    // 32 ms.
    if (!channel->waitStart || now - channel->lastReceive > kNewLoopGapMs) {
        channel->waitStart = now;
        channel->slicesWaited = 0;
    }
    channel->lastReceive = now;
    // With a limit of 50 and a clock that stands still, elapsed is 0, 20 and 40 over three calls,
    // the slices are 20, 20 and 10, and the third call ends at the limit.
    const uint32_t elapsed = std::max(now - *channel->waitStart, channel->slicesWaited);
    const uint32_t remaining = timeLimitMs > elapsed ? timeLimitMs - elapsed : 0;

    uint32_t needed = 0;
    // With no time left the slice is 0, but the transport is still asked once, so data already
    // there is delivered even with a limit of 0.
    const uint32_t slice = std::min(remaining, kReceiveSliceMs);
    const int32_t result = channel->transport->Receive(buffer, *size, slice, needed);
    // Taken again after the transfer, so that time spent in a slow transport does not count as the
    // caller's pause and restart the limit.
    channel->lastReceive = clock.TickCount();
    channel->slicesWaited += slice;
    // Data and failures both end the loop, and the next receive starts a new limit. The byte count
    // is in the return value; *size changes only when the buffer was too small.
    if (result != 0) {
        channel->waitStart.reset();
        if (result == kBufferTooSmall) *size = needed;
        return result;
    }
    // Catches a cancel that came during the slice. Data that arrived in that slice was already
    // handed over above, and the flag then waits for the next receive.
    if (channel->cancelled.exchange(false)) {
        channel->waitStart.reset();
        return kCancelled;
    }
    // Checked again after the wait, so the limit is reported by the call that used it up and not
    // one call later.
    if (std::max(clock.TickCount() - *channel->waitStart, channel->slicesWaited) >= timeLimitMs) {
        channel->waitStart.reset();
        return kTimeLimit;
    }
    return 0;
}

}  // namespace xbapi32
