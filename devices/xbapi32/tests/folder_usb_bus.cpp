/*
 * Simulates USB printers with plain files, so that separate processes share them through the file
 * system alone. Enumerating turns subfolders into candidates; opening one takes a file lock, logs
 * the opening and passes the locked descriptor to a device. The device appends what it is sent to
 * a file and works out its port status anew from files at each query, so a test can change a
 * printer while another process has it open.
 */
#include "folder_usb_bus.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <iterator>

#include "result.h"

namespace xbapi32::test_support {
namespace {

namespace fs = std::filesystem;

constexpr uint8_t kReadyPortStatus = 0x18;
constexpr uint8_t kPortPaperEmpty = 0x20;

// A file that cannot be opened reads as empty text, which callers take as "not set" and answer
// with a default.
std::string FileText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Appends bytes to a file, whole, whichever process writes.
bool Append(const fs::path& path, const void* bytes, size_t count) {
    // O_APPEND moves to the end of the file within each write, so two processes adding to one file
    // do not overwrite each other.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const ssize_t written = ::write(fd, bytes, count);
    ::close(fd);
    return written == static_cast<ssize_t>(count);
}

class FolderDevice : public UsbPrinterDevice {
public:
    FolderDevice(fs::path folder, int lock) : folder_(std::move(folder)), lock_(lock) {}
    ~FolderDevice() override { ::close(lock_); }  // the lock goes with its descriptor

    int32_t GetDeviceId(std::string& id) override {
        id = FileText(folder_ / "ieee1284_id");
        return id.empty() ? kNoAnswer : kOk;
    }
    int32_t Write(const uint8_t* bytes, size_t count) override {
        return Append(folder_ / "received", bytes, count) ? kOk : kTransferFailed;
    }
    int32_t Read(uint8_t*, size_t, uint32_t) override { return 0; }
    int32_t GetPortStatus(uint8_t& status) override {
        const std::string text = FileText(folder_ / "port_status");
        // The text is parsed as hexadecimal, so "38" gives 0x38. Text that does not start with a
        // number makes stoul throw.
        status = text.empty() ? kReadyPortStatus : static_cast<uint8_t>(std::stoul(text, nullptr, 16));
        const std::string paperOutAt = FileText(folder_ / "paper_out_at");
        // All bytes received so far are searched, so a sequence split over two writes still
        // matches and paper stays out afterwards: 0x18 becomes 0x38. An empty sequence must be
        // ruled out first, since find would match it at once.
        if (!paperOutAt.empty() && FileText(folder_ / "received").find(paperOutAt) != std::string::npos)
            status |= kPortPaperEmpty;
        return kOk;
    }

private:
    fs::path folder_;
    int lock_;
};

class FolderCandidate : public UsbPrinterCandidate {
public:
    explicit FolderCandidate(fs::path folder) : folder_(std::move(folder)) {}
    int32_t GetDeviceId(std::string& id) override {
        id = FileText(folder_ / "ieee1284_id");
        return id.empty() ? kNoAnswer : kOk;
    }
    std::unique_ptr<UsbPrinterDevice> Open(int32_t& result) override {
        const int lock = ::open((folder_ / "lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (lock < 0) {
            result = kNotConnected;
            return nullptr;
        }
        // The lock belongs to this one open call, so a second opener is refused even within the
        // same process. LOCK_NB refuses at once; waiting is left to the caller, which can retry on
        // kNoAnswer.
        if (::flock(lock, LOCK_EX | LOCK_NB) != 0) {
            ::close(lock);
            result = kNoAnswer;
            return nullptr;
        }
        const char line[] = "open\n";
        // Logged only once the lock is held, so refused attempts do not count. The length leaves
        // out the terminating zero.
        Append(folder_ / "opens", line, sizeof line - 1);
        result = kOk;
        return std::make_unique<FolderDevice>(folder_, lock);
    }

private:
    fs::path folder_;
};

}  // namespace

std::vector<std::unique_ptr<UsbPrinterCandidate>> FolderUsbBus::Enumerate() {
    std::vector<fs::path> printers;
    // With an error code, a bus folder that cannot be opened gives an empty list instead of an
    // exception.
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder_, error))
        if (entry.is_directory()) printers.push_back(entry.path());
    // Directory iteration has no defined order; sorting makes the candidates' order repeatable.
    std::sort(printers.begin(), printers.end());
    std::vector<std::unique_ptr<UsbPrinterCandidate>> candidates;
    for (const fs::path& printer : printers) candidates.push_back(std::make_unique<FolderCandidate>(printer));
    return candidates;
}

void FolderUsbBus::AddPrinter(const std::string& name, const std::string& deviceId) const {
    fs::create_directories(folder_ / name);
    // The temporary stream closes at the end of the statement, so the text is in the file before
    // another process looks for it.
    std::ofstream(folder_ / name / "ieee1284_id", std::ios::binary) << deviceId;
}

void FolderUsbBus::SetPortStatus(const std::string& name, uint8_t status) const {
    // The cast to int matters: a uint8_t would be streamed as a character, not as hexadecimal
    // digits.
    std::ofstream(folder_ / name / "port_status") << std::hex << int{status};
}

void FolderUsbBus::RunOutOfPaperAt(const std::string& name, const std::vector<uint8_t>& bytes) const {
    std::ofstream(folder_ / name / "paper_out_at", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> FolderUsbBus::Received(const std::string& name) const {
    const std::string bytes = FileText(folder_ / name / "received");
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

int FolderUsbBus::Opens(const std::string& name) const {
    const std::string lines = FileText(folder_ / name / "opens");
    return static_cast<int>(std::count(lines.begin(), lines.end(), '\n'));
}

}  // namespace xbapi32::test_support
