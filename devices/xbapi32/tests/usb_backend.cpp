// The spooler's USB back-end for tests, installed as "usb" in a private print server: it sends a job to
// the printer of the test USB bus (folder_usb_bus.h, the folder TRESSELON_USB_BUS names) whose device id
// matches the job's device URI. While another opener holds the printer it waits and says so, as a USB
// back-end waits for a printer in use. Run without arguments it lists no printers.

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "folder_usb_bus.h"
#include "result.h"

namespace {

// The spooler's exit codes for a back-end.
constexpr int kBackendOk = 0;
constexpr int kBackendFailed = 1;
constexpr auto kRetryPause = std::chrono::milliseconds(100);
constexpr int kRetries = 1200;  // two minutes
constexpr size_t kPiece = 65536;

// Reads the job (the file the spooler names, or standard input) and writes it to the device.
int SendJob(xbapi32::UsbPrinterDevice& device, int input) {
    char buffer[kPiece];
    for (;;) {
        const ssize_t n = ::read(input, buffer, sizeof buffer);
        if (n == 0) return kBackendOk;
        if (n < 0) {
            std::fputs("ERROR: Unable to read the print data\n", stderr);
            return kBackendFailed;
        }
        if (device.Write(reinterpret_cast<const uint8_t*>(buffer), static_cast<size_t>(n)) != xbapi32::kOk) {
            std::fputs("ERROR: Unable to send the print data to the printer\n", stderr);
            return kBackendFailed;
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 1) return kBackendOk;
    const char* busFolder = std::getenv("TRESSELON_USB_BUS");
    const char* uri = std::getenv("DEVICE_URI");
    if (argc < 6 || argc > 7 || busFolder == nullptr || uri == nullptr) {
        std::fputs("ERROR: Usage: usb job-id user title copies options [file]\n", stderr);
        return kBackendFailed;
    }
    xbapi32::test_support::FolderUsbBus bus(busFolder);
    for (std::unique_ptr<xbapi32::UsbPrinterCandidate>& candidate : bus.Enumerate()) {
        std::string id;
        if (candidate->GetDeviceId(id) != xbapi32::kOk || !xbapi32::DeviceIdMatchesUri(id, uri)) continue;
        std::unique_ptr<xbapi32::UsbPrinterDevice> device;
        int32_t result = xbapi32::kOk;
        for (int attempt = 0; attempt < kRetries && !(device = candidate->Open(result)); ++attempt) {
            if (result != xbapi32::kNoAnswer) break;
            if (attempt == 0)
                std::fputs("STATE: +connecting-to-device\nINFO: The printer is in use.\n", stderr);
            std::this_thread::sleep_for(kRetryPause);
        }
        if (!device) {
            std::fputs("ERROR: Unable to open the printer\n", stderr);
            return kBackendFailed;
        }
        std::fputs("STATE: -connecting-to-device\n", stderr);
        const int input = argc == 7 ? ::open(argv[6], O_RDONLY | O_CLOEXEC) : 0;
        if (input < 0) {
            std::fputs("ERROR: Unable to open the print file\n", stderr);
            return kBackendFailed;
        }
        return SendJob(*device, input);
    }
    std::fprintf(stderr, "ERROR: No printer on the bus matches %s\n", uri);
    return kBackendFailed;
}
