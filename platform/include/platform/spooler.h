#pragma once
// The print spooler: local print queues, opening a queue and its driver name, and
// raw print jobs. The first back-end keeps each queue as a small text file under
// the machine root, spool/queues/<printer name>.queue, holding "key=value" lines:
//   printer=<printer name>   (repeats the file's name)
//   driver=<driver name>
//   port=<port>              (a file, a folder or a socket of a simulated printer)
// Printer names compare without regard to ASCII letter case, as the system's
// spooler does. A name that could leave the queue folder is refused.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace platform::spooler {

// Result codes keep the numbers of the system's error codes.
enum Result : int32_t {
    kSuccess = 0,
    kAccessDenied = 5,   // the queue folder cannot be written
    kInvalidHandle = 6,  // operation on a printer that is not open
    kInvalidParameter = 87,
    kNotImplemented = 120,       // not offered by this back-end yet
    kInvalidPrinterName = 1801,  // no such queue, or a name that cannot name one
};

// The longest printer name a queue can have.
inline constexpr size_t kMaxPrinterName = 220;

struct PrinterInfo {
    std::string printerName;
    std::string driverName;
    std::string portName;
};

// The folder that holds the queue files; empty when there is no machine root.
std::filesystem::path QueueFolder();
// Whether name can name a queue: not empty, at most kMaxPrinterName bytes, no
// "/" or "\", no control character, not "." or "..".
bool IsValidPrinterName(std::string_view name);

// The local printers, in name order. Unreadable or malformed queue files are left out.
std::vector<PrinterInfo> EnumPrinters();

// An open printer (default access). Move-only; closed when destroyed.
class Printer {
public:
    Printer() = default;
    ~Printer() { Close(); }
    Printer(Printer&& other) noexcept;
    Printer& operator=(Printer&& other) noexcept;
    Printer(const Printer&) = delete;
    Printer& operator=(const Printer&) = delete;

    bool IsOpen() const { return open_; }
    void Close();
    // The queue's printer name, driver name and port, as read when it was opened.
    const PrinterInfo& info() const { return info_; }

private:
    friend int32_t OpenPrinter(std::string_view, Printer&);
    PrinterInfo info_;
    bool open_ = false;
};

int32_t OpenPrinter(std::string_view printerName, Printer& printer);
// The driver name of an open printer (the queue's level-2 information).
int32_t GetPrinterDriverName(const Printer& printer, std::string& driverName);

// Creates or replaces a queue (set-up tools and tests). The file is written
// atomically, so readers never see half a queue.
int32_t AddPrinter(const PrinterInfo& info);

// Raw jobs: a document of data type "RAW" written in pieces and ended, or
// cancelled by its job id. This back-end does not print yet: each answers
// kNotImplemented (kInvalidHandle on a printer that is not open).
int32_t StartDocRaw(Printer& printer, std::string_view documentName, int32_t& jobId);
int32_t WritePrinter(Printer& printer, const void* data, size_t size, size_t& written);
int32_t EndDoc(Printer& printer);
int32_t CancelJob(Printer& printer, int32_t jobId);

}  // namespace platform::spooler
