#pragma once
// A USB printer as the library uses it: its IEEE 1284 device id and its bidirectional channel. The
// kernel's printer driver serves the devices it holds (their /dev/usb/lp* nodes); libusb serves printer
// interfaces no kernel driver holds. Tests stand in for both through these two interfaces.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "transport.h"

namespace xbapi32 {

class UsbPrinterDevice {
public:
    virtual ~UsbPrinterDevice() = default;
    // The device id text, without the two length bytes it travels with: 0 or negative.
    virtual int32_t GetDeviceId(std::string& id) = 0;
    // Writes all bytes: 0 or negative.
    virtual int32_t Write(const uint8_t* bytes, size_t count) = 0;
    // Reads what the printer sends, waiting at most timeoutMs: the count, 0 when nothing came, or negative.
    virtual int32_t Read(uint8_t* buffer, size_t room, uint32_t timeoutMs) = 0;
    // The printer class's port status byte (paper empty 0x20, selected 0x10, no error 0x08): 0 or negative.
    virtual int32_t GetPortStatus(uint8_t& status) = 0;
};

// A USB printer found on the bus, not yet opened.
class UsbPrinterCandidate {
public:
    virtual ~UsbPrinterCandidate() = default;
    // The device id text, read without opening the printer for transfers (nothing is claimed): 0 or
    // negative.
    virtual int32_t GetDeviceId(std::string& id) = 0;
    // Opens the printer for transfers (the kernel driver's one opener, or the claimed interface).
    virtual std::unique_ptr<UsbPrinterDevice> Open(int32_t& result) = 0;
};

class UsbPrinterBus {
public:
    virtual ~UsbPrinterBus() = default;
    // Every USB printer on the bus now, none of them opened.
    virtual std::vector<std::unique_ptr<UsbPrinterCandidate>> Enumerate() = 0;
};

// A write to a USB printer gives up after this long, on either road.
inline constexpr uint32_t kUsbWriteLimitMs = 30000;
// How long the spooler's answer to "has it a job for the queue?" is kept: a status loop asks the
// spooler at most this often.
inline constexpr uint32_t kJobQueryIntervalMs = 250;

// The kernel printer driver's device on its node, opened non-blocking (`fd` is the device's own): a
// write that the printer stops taking ends with kTimeLimit after writeLimitMs.
std::unique_ptr<UsbPrinterDevice> MakeKernelPrinterDevice(int fd, uint32_t writeLimitMs);

// The machine's printers: the kernel driver's nodes first (their ids from the driver's sysfs
// attribute), then the printer interfaces no kernel driver holds, through libusb.
std::unique_ptr<UsbPrinterBus> MakeSystemUsbBus();

// The device id in the block the printer class request and the kernel driver give: a two-byte length
// (high byte first, counting itself; low byte first where that is the only length that fits) and the
// text. False when the block is shorter than either length says.
bool DeviceIdFromBlock(std::span<const uint8_t> block, std::string& id);

// Whether a device id names the printer of a usb://<make>/<model>[?serial=<serial>] URI: make and model
// compare without letter case after percent-decoding (the model with or without the make before it), and
// a serial in the URI must equal the id's.
bool DeviceIdMatchesUri(std::string_view deviceId, std::string_view uri);

// The serial number a device id gives (SN, SERN or SERIALNUMBER); empty when it gives none.
std::string DeviceIdSerial(std::string_view deviceId);

// Opens the channels to USB printers. Two channels to one printer share its device, one transfer at a
// time. Only the printer whose id matches the queue's URI is ever opened, and it is let go whenever the
// spooler has a job for the queue (the kernel's printer driver allows one opener): meanwhile a status
// read answers "busy", a receive answers that nothing came, and a send cannot reach the printer. The
// spooler is asked at most once per kJobQueryIntervalMs of the process clock. A device whose transfer
// failed (unplugged, switched off and on) is let go and looked for on the bus again at the next call.
class UsbConnections {
public:
    // Whether the spooler has a job for the queue that has not left it.
    using JobsPending = std::function<bool(const std::string& printerName)>;
    UsbConnections(std::shared_ptr<UsbPrinterBus> bus, JobsPending jobsPending);
    // The channel to the printer of `uri`, the device URI of queue `printerName`; null with
    // kNotConnected when no printer on the bus matches.
    std::unique_ptr<Transport> Open(const std::string& uri, const std::string& printerName, int32_t& result);

    struct Shared;

private:
    std::shared_ptr<UsbPrinterBus> bus_;
    JobsPending jobsPending_;
    std::mutex mutex_;
    std::vector<std::pair<std::string, std::weak_ptr<Shared>>> open_;
};

// Whether the spooler has a job for the queue: platform::spooler::HasActiveJobs.
bool SpoolerHasJobs(const std::string& printerName);

}  // namespace xbapi32
