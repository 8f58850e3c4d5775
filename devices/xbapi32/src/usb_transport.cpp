#include <algorithm>
#include <optional>

#include "platform/clock.h"
#include "platform/spooler.h"
#include "result.h"
#include "standard_status.h"
#include "usb_printer.h"

namespace xbapi32 {

struct UsbConnections::Shared {
    std::mutex mutex;
    std::shared_ptr<UsbPrinterBus> bus;
    JobsPending jobsPending;
    std::string uri;
    std::string printerName;
    std::string deviceId;                      // read when the channel opened
    std::unique_ptr<UsbPrinterDevice> device;  // null while not held
    std::vector<uint8_t> pending;              // read from the device, not yet taken
    std::optional<uint32_t> jobsAskedAt;       // when the spooler was last asked, on the process clock
    bool jobsKept = false;                     // its answer then
};

namespace {

// Reads from the device in blocks this large, so that a bulk packet always fits.
constexpr size_t kReadBlock = 16384;
// Acquire's answer while the spooler has the printer.
constexpr int32_t kSpoolerHasPrinter = 1;

// The printer of `uri` on the bus, not opened; null when none matches.
std::unique_ptr<UsbPrinterCandidate> FindPrinter(UsbPrinterBus& bus, const std::string& uri,
                                                 std::string& id) {
    for (std::unique_ptr<UsbPrinterCandidate>& candidate : bus.Enumerate())
        if (candidate->GetDeviceId(id) == kOk && DeviceIdMatchesUri(id, uri)) return std::move(candidate);
    return nullptr;
}

// The device, held for one transfer: kOk, kSpoolerHasPrinter (and the device let go) while the spooler
// has a job for the queue, or why the printer cannot be opened.
int32_t Acquire(UsbConnections::Shared& shared) {
    const uint32_t now = platform::CurrentClock().TickCount();
    if (!shared.jobsAskedAt || now - *shared.jobsAskedAt >= kJobQueryIntervalMs) {
        shared.jobsKept = shared.jobsPending(shared.printerName);
        shared.jobsAskedAt = now;
    }
    if (shared.jobsKept) {
        shared.device.reset();
        shared.pending.clear();
        return kSpoolerHasPrinter;
    }
    if (shared.device) return kOk;
    std::string id;
    const std::unique_ptr<UsbPrinterCandidate> printer = FindPrinter(*shared.bus, shared.uri, id);
    if (printer == nullptr) return kNotConnected;
    int32_t result = kOk;
    shared.device = printer->Open(result);
    return shared.device ? kOk : result;
}

// A transfer's result: a device that failed is let go, so that the next call finds it on the bus again
// (a printer unplugged or switched off and on comes back as a new device). A time limit keeps it.
int32_t Transferred(UsbConnections::Shared& shared, int32_t result) {
    if (result < 0 && result != kTimeLimit) {
        shared.device.reset();
        shared.pending.clear();
    }
    return result;
}

class UsbTransport : public Transport {
public:
    explicit UsbTransport(std::shared_ptr<UsbConnections::Shared> shared) : shared_(std::move(shared)) {}

    int32_t DeviceId(std::string& id) override {
        std::lock_guard lock(shared_->mutex);
        id = shared_->deviceId;
        return kOk;
    }
    // A USB printer's status is its port status; the serial comes from its device id. While the
    // spooler sends it a job the printer is busy with that job.
    int32_t Status(std::vector<uint8_t>& answer) override {
        std::lock_guard lock(shared_->mutex);
        StandardStatus status;
        status.serial = DeviceIdSerial(shared_->deviceId);
        const int32_t acquired = Acquire(*shared_);
        if (acquired == kSpoolerHasPrinter) {
            status.condition = PrinterCondition::kBusy;
        } else if (acquired != kOk) {
            return acquired;
        } else {
            uint8_t port = 0;
            if (const int32_t result = shared_->device->GetPortStatus(port); result != kOk)
                return Transferred(*shared_, result);
            status.condition = ConditionFromPortStatus(port);
        }
        answer = StatusAnswerOf(status);
        return kOk;
    }
    int32_t Send(const uint8_t* bytes, uint32_t count) override {
        std::lock_guard lock(shared_->mutex);
        const int32_t acquired = Acquire(*shared_);
        if (acquired == kSpoolerHasPrinter) return kNotConnected;
        if (acquired != kOk) return acquired;
        return Transferred(*shared_, shared_->device->Write(bytes, count));
    }
    int32_t Receive(uint8_t* buffer, uint32_t room, uint32_t waitMs, uint32_t&) override {
        std::lock_guard lock(shared_->mutex);
        std::vector<uint8_t>& pending = shared_->pending;
        if (pending.empty()) {
            const int32_t acquired = Acquire(*shared_);
            if (acquired == kSpoolerHasPrinter) return 0;
            if (acquired != kOk) return acquired;
            std::vector<uint8_t> block(kReadBlock);
            const int32_t n =
                Transferred(*shared_, shared_->device->Read(block.data(), block.size(), waitMs));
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

bool SpoolerHasJobs(const std::string& printerName) {
    platform::spooler::Printer printer;
    return platform::spooler::OpenPrinter(printerName, printer) == platform::spooler::kSuccess &&
           platform::spooler::HasActiveJobs(printer);
}

UsbConnections::UsbConnections(std::shared_ptr<UsbPrinterBus> bus, JobsPending jobsPending)
    : bus_(std::move(bus)), jobsPending_(std::move(jobsPending)) {}

std::unique_ptr<Transport> UsbConnections::Open(const std::string& uri, const std::string& printerName,
                                                int32_t& result) {
    std::lock_guard lock(mutex_);
    std::erase_if(open_, [](const auto& entry) { return entry.second.expired(); });
    for (const auto& [openUri, weak] : open_)
        if (openUri == uri)
            if (std::shared_ptr<Shared> shared = weak.lock()) {
                result = kOk;
                return std::make_unique<UsbTransport>(std::move(shared));
            }
    auto shared = std::make_shared<Shared>();
    shared->bus = bus_;
    shared->jobsPending = jobsPending_;
    shared->uri = uri;
    shared->printerName = printerName;
    if (FindPrinter(*bus_, uri, shared->deviceId) == nullptr) {
        result = kNotConnected;
        return nullptr;
    }
    open_.emplace_back(uri, shared);
    result = kOk;
    return std::make_unique<UsbTransport>(std::move(shared));
}

}  // namespace xbapi32
