#pragma once
// A USB bus for tests that several processes share: each printer is a folder of the bus folder, so that
// the spooler's back-end (another process) and the library reach the same printers. Like the kernel's
// printer driver a printer allows one opener at a time, across processes (a lock on its folder's
// "lock" file); a second opener is refused with kNoAnswer, as the system bus refuses a busy node.
//
//   <bus>/<printer>/ieee1284_id   the device id text
//   <bus>/<printer>/port_status   the port status byte in hexadecimal (ready, 18, when missing)
//   <bus>/<printer>/paper_out_at  bytes after whose arrival the printer reports paper empty
//   <bus>/<printer>/received      every byte written to the printer, in order
//   <bus>/<printer>/opens         one line per open, by any process

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "usb_printer.h"

namespace xbapi32::test_support {

class FolderUsbBus : public UsbPrinterBus {
public:
    explicit FolderUsbBus(std::filesystem::path folder) : folder_(std::move(folder)) {}

    // Every printer folder, in name order.
    std::vector<std::unique_ptr<UsbPrinterCandidate>> Enumerate() override;

    // Adds a printer with its device id.
    void AddPrinter(const std::string& name, const std::string& deviceId) const;
    void SetPortStatus(const std::string& name, uint8_t status) const;
    // The printer runs out of paper once it has received `bytes` (a document's command, say).
    void RunOutOfPaperAt(const std::string& name, const std::vector<uint8_t>& bytes) const;
    std::vector<uint8_t> Received(const std::string& name) const;
    // How often the printer was opened, by any process.
    int Opens(const std::string& name) const;

    const std::filesystem::path& folder() const { return folder_; }

private:
    std::filesystem::path folder_;
};

}  // namespace xbapi32::test_support
