// The machine's USB printers: the kernel printer driver's device nodes, and through libusb the printer
// interfaces that no kernel driver holds.

#include <fcntl.h>
#include <libusb.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "result.h"
#include "usb_printer.h"

namespace xbapi32 {
namespace {

// The kernel printer driver's device-id request: the id block (two length bytes, then the text) into a
// buffer of `length` bytes.
constexpr unsigned long LpGetDeviceId(unsigned length) { return _IOC(_IOC_READ, 'P', 1, length); }
// Room for the id block on both roads. DeviceIdFromBlock refuses a block whose stated length fits
// in neither byte order.
constexpr size_t kDeviceIdRoom = 1024;
// The kernel printer driver's port status request: the status byte as an int.
constexpr unsigned long kLpGetStatus = 0x060b;
constexpr uint8_t kGetPortStatusRequest = 1;
constexpr unsigned kControlTimeoutMs = 5000;
constexpr unsigned kWriteTimeoutMs = kUsbWriteLimitMs;
constexpr uint8_t kPrinterClass = 7;
constexpr uint8_t kGetDeviceIdRequest = 0;
// A class request to an interface, answered device to host.
constexpr uint8_t kClassInterfaceIn = 0x80 | 0x20 | 0x01;

// A printer behind the kernel driver's node. The object owns the descriptor and closes it when
// destroyed. Waiting is done in poll, not in read or write, which is why the descriptor has to be
// non-blocking.
class UsblpDevice : public UsbPrinterDevice {
public:
    UsblpDevice(int fd, uint32_t writeLimitMs) : fd_(fd), writeLimitMs_(writeLimitMs) {}
    ~UsblpDevice() override { ::close(fd_); }

    int32_t GetDeviceId(std::string& id) override {
        uint8_t block[kDeviceIdRoom] = {};
        // The request's return value serves only as an error sign, so the whole zeroed buffer is
        // passed on and the length bytes inside it mark where the text ends.
        if (::ioctl(fd_, LpGetDeviceId(sizeof block), block) < 0) return kNoAnswer;
        return DeviceIdFromBlock(block, id) ? kOk : kNoAnswer;
    }
    // The node is non-blocking: a printer that stops taking bytes ends the write after the limit, as
    // on the libusb road, and the other channels to it (a cancel among them) get their turn.
    int32_t Write(const uint8_t* bytes, size_t count) override {
        // One deadline covers the whole call, and progress does not move it. The steady clock
        // keeps it unaffected by changes to the system time.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(writeLimitMs_);
        for (size_t done = 0; done < count;) {
            const ssize_t n = ::write(fd_, bytes + done, count - done);
            if (n > 0) {
                done += static_cast<size_t>(n);
                continue;
            }
            // EAGAIN means the driver takes nothing more for now and EINTR that a signal came in;
            // both lead to a wait and another try. Any other error ends the write.
            if (n == 0 || (errno != EINTR && errno != EAGAIN)) return kTransferFailed;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            // The limit is looked at only after a write that took nothing. On kTimeLimit some
            // bytes may already have gone out, and the result does not say how many.
            if (left.count() <= 0) return kTimeLimit;
            pollfd p{fd_, POLLOUT, 0};
            // When poll runs out of time it returns 0, and the loop tries one more write before
            // the check above ends the call.
            if (::poll(&p, 1, static_cast<int>(left.count())) < 0 && errno != EINTR) return kTransferFailed;
        }
        return kOk;
    }
    int32_t Read(uint8_t* buffer, size_t room, uint32_t timeoutMs) override {
        pollfd p{fd_, POLLIN, 0};
        // Capping at 60000 keeps the value from turning negative as an int, which poll would take
        // as waiting without end. A longer timeout therefore ends after a minute with 0.
        const int ready = ::poll(&p, 1, static_cast<int>(std::min<uint32_t>(timeoutMs, 60000)));
        if (ready <= 0) return ready < 0 && errno != EINTR ? kTransferFailed : 0;
        const ssize_t n = ::read(fd_, buffer, room);
        // Readiness does not promise data, so a read that would block or was interrupted counts as
        // nothing received, not as a failure.
        if (n < 0) return errno == EAGAIN || errno == EINTR ? 0 : kTransferFailed;
        return static_cast<int32_t>(n);
    }
    int32_t GetPortStatus(uint8_t& status) override {
        // The driver stores a whole int, so it needs an int to write to; the status is its low
        // byte.
        int value = 0;
        if (::ioctl(fd_, kLpGetStatus, &value) < 0) return kNoAnswer;
        status = static_cast<uint8_t>(value);
        return kOk;
    }

private:
    int fd_;
    uint32_t writeLimitMs_;
};

// The printer class's device-id request on an open handle.
int32_t ReadDeviceId(libusb_device_handle* handle, int config, int interface, int alternate,
                     std::string& id) {
    uint8_t block[kDeviceIdRoom] = {};
    // The index word holds the interface in its high byte and the alternate setting in its low
    // byte: interface 1, setting 2 gives 0x0102. The config argument is the configuration value
    // less one, as AddLibusbCandidate computes it.
    const int n = libusb_control_transfer(
        handle, kClassInterfaceIn, kGetDeviceIdRequest, static_cast<uint16_t>(config),
        static_cast<uint16_t>(interface << 8 | alternate), block, sizeof block, kControlTimeoutMs);
    if (n < 0) return kNoAnswer;
    // Only the n bytes received are handed on, so a stated length beyond them is refused instead
    // of reading the zeroes behind.
    return DeviceIdFromBlock(std::span<const uint8_t>(block, static_cast<size_t>(n)), id) ? kOk : kNoAnswer;
}

// Shared by the candidates and devices made from one enumeration, so libusb_exit runs only after
// the last of them is gone. After a failed start, context is null and Enumerate leaves libusb out.
struct LibusbContext {
    libusb_context* context = nullptr;
    LibusbContext() {
        if (libusb_init(&context) != 0) context = nullptr;
    }
    ~LibusbContext() {
        if (context != nullptr) libusb_exit(context);
    }
};

// An opened printer on the libusb road. It owns the handle and the claimed interface, and releases
// the interface before closing the handle. The context is a member, so it is let go only after the
// destructor's body has finished with libusb.
class LibusbDevice : public UsbPrinterDevice {
public:
    LibusbDevice(std::shared_ptr<LibusbContext> context, libusb_device_handle* handle, int config, int interface,
                 int alternate, uint8_t bulkOut, uint8_t bulkIn)
        : context_(std::move(context)), handle_(handle), config_(config), interface_(interface),
          alternate_(alternate), bulkOut_(bulkOut), bulkIn_(bulkIn) {}
    ~LibusbDevice() override {
        libusb_release_interface(handle_, interface_);
        libusb_close(handle_);
    }

    int32_t GetDeviceId(std::string& id) override {
        return ReadDeviceId(handle_, config_, interface_, alternate_, id);
    }
    int32_t Write(const uint8_t* bytes, size_t count) override {
        for (size_t done = 0; done < count;) {
            int sent = 0;
            // Chunks of at most 1 MiB keep the count within an int: 2.5 MiB goes out as 1, 1 and
            // 0.5. The time limit is given to each transfer separately.
            const int chunk = static_cast<int>(std::min<size_t>(count - done, 1 << 20));
            const int error = libusb_bulk_transfer(handle_, bulkOut_, const_cast<uint8_t*>(bytes + done), chunk, &sent,
                                                   kWriteTimeoutMs);
            // An error after part of a chunk went out counts as progress. The loop goes on from
            // the first unsent byte, so nothing is sent twice.
            if (error != 0 && sent == 0) return kTransferFailed;
            done += static_cast<size_t>(sent);
        }
        return kOk;
    }
    int32_t Read(uint8_t* buffer, size_t room, uint32_t timeoutMs) override {
        // Zero means the interface has no bulk in endpoint; such a printer can only be written to,
        // and a read reports that nothing came.
        if (bulkIn_ == 0) return 0;
        int received = 0;
        // libusb takes a timeout of 0 as unlimited, so a caller that does not want to wait gets 1
        // ms instead.
        const int error = libusb_bulk_transfer(handle_, bulkIn_, buffer, static_cast<int>(std::min<size_t>(room, 1 << 20)),
                                               &received, std::max<uint32_t>(timeoutMs, 1));
        // Bytes that arrived before an error are still handed over; only an error with nothing
        // received is reported, and a timeout is not one.
        if (error != 0 && error != LIBUSB_ERROR_TIMEOUT && received == 0) return kTransferFailed;
        return received;
    }
    int32_t GetPortStatus(uint8_t& status) override {
        // Here the interface number goes into the index word unshifted, unlike in ReadDeviceId.
        // Exactly one byte must come back for the status to count.
        const int n =
            libusb_control_transfer(handle_, kClassInterfaceIn, kGetPortStatusRequest, 0,
                                    static_cast<uint16_t>(interface_), &status, 1, kControlTimeoutMs);
        return n == 1 ? kOk : kNoAnswer;
    }

private:
    std::shared_ptr<LibusbContext> context_;
    libusb_device_handle* handle_;
    int config_, interface_, alternate_;
    uint8_t bulkOut_, bulkIn_;
};

// A node of the kernel printer driver: its id from the driver's sysfs attribute, so that finding the
// printer never takes the node's one opener.
class UsblpCandidate : public UsbPrinterCandidate {
public:
    explicit UsblpCandidate(std::filesystem::path node) : node_(std::move(node)) {}
    int32_t GetDeviceId(std::string& id) override {
        // For the node /dev/usb/lp0 this is /sys/class/usbmisc/lp0/device/ieee1284_id.
        const std::filesystem::path attribute =
            std::filesystem::path("/sys/class/usbmisc") / node_.filename() / "device" / "ieee1284_id";
        std::ifstream in(attribute);
        std::getline(in, id, '\n');
        // Without a zero in the text, find gives npos, the largest size_t, and min keeps the full
        // length.
        id.resize(std::min(id.size(), id.find('\0')));
        return id.empty() ? kNoAnswer : kOk;
    }
    std::unique_ptr<UsbPrinterDevice> Open(int32_t& result) override {
        // O_NONBLOCK is what lets UsblpDevice::Write keep its limit. O_CLOEXEC stops programs
        // started by this process from inheriting the descriptor and keeping the node occupied.
        const int fd = ::open(node_.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) {
            // EBUSY means another opener has the node: the printer is there but cannot be used
            // now, which callers can tell apart from one that is missing.
            result = errno == EBUSY ? kNoAnswer : kNotConnected;
            return nullptr;
        }
        result = kOk;
        return MakeKernelPrinterDevice(fd, kWriteTimeoutMs);
    }

private:
    std::filesystem::path node_;
};

void AddUsblpCandidates(std::vector<std::unique_ptr<UsbPrinterCandidate>>& candidates) {
    std::error_code error;
    // When /dev/usb cannot be opened, the error code form yields an empty range instead of
    // throwing, so no candidates are added.
    for (const auto& entry : std::filesystem::directory_iterator("/dev/usb", error))
        if (entry.path().filename().string().starts_with("lp"))
            candidates.push_back(std::make_unique<UsblpCandidate>(entry.path()));
}

// The printer interface of a device that no kernel driver holds: its id read through the class
// request on a handle that claims nothing; claimed only when opened.
class LibusbCandidate : public UsbPrinterCandidate {
public:
    // The added reference keeps the device valid after Enumerate frees the device list, which
    // drops the list's own references. The destructor gives it back while context_ is still alive.
    LibusbCandidate(std::shared_ptr<LibusbContext> context, libusb_device* device, int config, int interface,
                    int alternate, bool alternates, uint8_t bulkOut, uint8_t bulkIn)
        : context_(std::move(context)),
          device_(libusb_ref_device(device)),
          config_(config),
          interface_(interface),
          alternate_(alternate),
          alternates_(alternates),
          bulkOut_(bulkOut),
          bulkIn_(bulkIn) {}
    ~LibusbCandidate() override { libusb_unref_device(device_); }

    int32_t GetDeviceId(std::string& id) override {
        libusb_device_handle* handle = nullptr;
        if (libusb_open(device_, &handle) != 0) return kNotConnected;
        // The handle lives for this one request and is closed whatever the result.
        const int32_t result = ReadDeviceId(handle, config_, interface_, alternate_, id);
        libusb_close(handle);
        return result;
    }
    std::unique_ptr<UsbPrinterDevice> Open(int32_t& result) override {
        libusb_device_handle* handle = nullptr;
        result = kNotConnected;
        if (libusb_open(device_, &handle) != 0) return nullptr;
        // An interface the kernel driver holds is served through its device node.
        if (libusb_kernel_driver_active(handle, interface_) == 1 ||
            libusb_claim_interface(handle, interface_) != 0) {
            libusb_close(handle);
            result = kNoAnswer;
            return nullptr;
        }
        // This has to follow the claim, since libusb changes the setting only of a claimed
        // interface. An interface with a single setting needs no request.
        if (alternates_) libusb_set_interface_alt_setting(handle, interface_, alternate_);
        result = kOk;
        // From here the device owns the handle, and its share of the context lets it outlive this
        // candidate.
        return std::make_unique<LibusbDevice>(context_, handle, config_, interface_, alternate_, bulkOut_,
                                              bulkIn_);
    }

private:
    std::shared_ptr<LibusbContext> context_;
    libusb_device* device_;
    int config_, interface_, alternate_;
    bool alternates_;
    uint8_t bulkOut_, bulkIn_;
};

// The printer interface of a device with a bulk out endpoint (and a bulk in one when bidirectional).
void AddLibusbCandidate(const std::shared_ptr<LibusbContext>& context, libusb_device* device,
                        std::vector<std::unique_ptr<UsbPrinterCandidate>>& candidates) {
    libusb_config_descriptor* config = nullptr;
    // A device without a readable active configuration is passed over, and there is no descriptor
    // to free.
    if (libusb_get_active_config_descriptor(device, &config) != 0) return;
    for (int i = 0; i < config->bNumInterfaces; ++i) {
        for (int a = 0; a < config->interface[i].num_altsetting; ++a) {
            const libusb_interface_descriptor& alt = config->interface[i].altsetting[a];
            if (alt.bInterfaceClass != kPrinterClass) continue;
            uint8_t out = 0, in = 0;
            for (int e = 0; e < alt.bNumEndpoints; ++e) {
                const libusb_endpoint_descriptor& ep = alt.endpoint[e];
                if ((ep.bmAttributes & LIBUSB_TRANSFER_TYPE_MASK) != LIBUSB_TRANSFER_TYPE_BULK) continue;
                ((ep.bEndpointAddress & LIBUSB_ENDPOINT_IN) ? in : out) = ep.bEndpointAddress;
            }
            // Zero can stand for "none" because endpoint 0 is the control endpoint and is never a
            // bulk one.
            if (out == 0) continue;
            // The first printer setting with a bulk out endpoint is taken, so a device yields at
            // most one candidate. The values are copied out of the descriptor before it is freed.
            candidates.push_back(std::make_unique<LibusbCandidate>(
                context, device, config->bConfigurationValue - 1, alt.bInterfaceNumber, alt.bAlternateSetting,
                config->interface[i].num_altsetting > 1, out, in));
            libusb_free_config_descriptor(config);
            return;
        }
    }
    libusb_free_config_descriptor(config);
}

// Puts the kernel driver's nodes before the libusb devices. A printer the driver holds can appear
// in both groups; its libusb candidate then refuses to open with kNoAnswer. Each enumeration
// starts its own libusb context, which the candidates keep alive.
class SystemUsbBus : public UsbPrinterBus {
public:
    std::vector<std::unique_ptr<UsbPrinterCandidate>> Enumerate() override {
        std::vector<std::unique_ptr<UsbPrinterCandidate>> candidates;
        AddUsblpCandidates(candidates);
        auto context = std::make_shared<LibusbContext>();
        // Without libusb the kernel driver's printers are still returned.
        if (context->context == nullptr) return candidates;
        libusb_device** list = nullptr;
        const ssize_t count = libusb_get_device_list(context->context, &list);
        for (ssize_t i = 0; i < count; ++i) AddLibusbCandidate(context, list[i], candidates);
        // A negative count is an error: the loop above does not run and there is no list to free.
        // The 1 also drops the list's device references, leaving those the candidates took.
        if (count >= 0) libusb_free_device_list(list, 1);
        return candidates;
    }
};

}  // namespace

// The descriptor must already be non-blocking, because the limit is checked only once a write has
// returned. It belongs to the device from here on.
std::unique_ptr<UsbPrinterDevice> MakeKernelPrinterDevice(int fd, uint32_t writeLimitMs) {
    return std::make_unique<UsblpDevice>(fd, writeLimitMs);
}

std::unique_ptr<UsbPrinterBus> MakeSystemUsbBus() { return std::make_unique<SystemUsbBus>(); }

}  // namespace xbapi32
