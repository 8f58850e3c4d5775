#include <algorithm>

#include "result.h"
#include "standard_status.h"
#include "usb_printer.h"

namespace xbapi32 {

struct UsbConnections::Shared {
    std::mutex mutex;
    std::unique_ptr<UsbPrinterDevice> device;
    std::vector<uint8_t> pending;  // read from the device, not yet taken
};

namespace {

// Reads from the device in blocks this large, so that a bulk packet always fits.
constexpr size_t kReadBlock = 16384;

class UsbTransport : public Transport {
public:
    explicit UsbTransport(std::shared_ptr<UsbConnections::Shared> shared) : shared_(std::move(shared)) {}

    int32_t DeviceId(std::string& id) override {
        std::lock_guard lock(shared_->mutex);
        return shared_->device->GetDeviceId(id);
    }
    // A USB printer's status is its port status; the serial comes from its device id.
    int32_t Status(std::vector<uint8_t>& answer) override {
        std::lock_guard lock(shared_->mutex);
        uint8_t port = 0;
        if (const int32_t result = shared_->device->GetPortStatus(port); result != kOk) return result;
        StandardStatus status;
        status.condition = ConditionFromPortStatus(port);
        if (std::string id; shared_->device->GetDeviceId(id) == kOk) status.serial = DeviceIdSerial(id);
        answer = StatusAnswerOf(status);
        return kOk;
    }
    int32_t Send(const uint8_t* bytes, uint32_t count) override {
        std::lock_guard lock(shared_->mutex);
        return shared_->device->Write(bytes, count);
    }
    int32_t Receive(uint8_t* buffer, uint32_t room, uint32_t waitMs, uint32_t&) override {
        std::lock_guard lock(shared_->mutex);
        std::vector<uint8_t>& pending = shared_->pending;
        if (pending.empty()) {
            std::vector<uint8_t> block(kReadBlock);
            const int32_t n = shared_->device->Read(block.data(), block.size(), waitMs);
            if (n <= 0) return n;
            pending.assign(block.begin(), block.begin() + std::min<size_t>(static_cast<size_t>(n), block.size()));
        }
        const size_t count = std::min<size_t>(room, pending.size());
        std::copy_n(pending.begin(), count, buffer);
        pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(count));
        return static_cast<int32_t>(count);
    }

private:
    std::shared_ptr<UsbConnections::Shared> shared_;
};

}  // namespace

std::unique_ptr<Transport> UsbConnections::Open(const std::string& uri, int32_t& result) {
    std::lock_guard lock(mutex_);
    std::erase_if(open_, [](const auto& entry) { return entry.second.expired(); });
    for (const auto& [openUri, weak] : open_)
        if (openUri == uri)
            if (std::shared_ptr<Shared> shared = weak.lock()) {
                result = kOk;
                return std::make_unique<UsbTransport>(std::move(shared));
            }
    for (std::unique_ptr<UsbPrinterDevice>& device : bus_->Enumerate()) {
        std::string id;
        if (device->GetDeviceId(id) != kOk || !DeviceIdMatchesUri(id, uri)) continue;
        auto shared = std::make_shared<Shared>();
        shared->device = std::move(device);
        open_.emplace_back(uri, shared);
        result = kOk;
        return std::make_unique<UsbTransport>(std::move(shared));
    }
    result = kNotConnected;
    return nullptr;
}

}  // namespace xbapi32
