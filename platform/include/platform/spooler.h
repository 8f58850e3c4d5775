#pragma once
// The print spooler: print queues, opening a queue and its driver name, printer
// information, raw print jobs and their status. Two back-ends serve it:
//
// - The machine root's own queues, each a small text file
//   spool/queues/<printer name>.queue holding "key=value" lines:
//     printer=<printer name>   (repeats the file's name)
//     driver=<driver name>
//     port=<port>
//   A port is one of
//     /absolute/path/to/folder     an existing folder: one file "job-<id>.prn" per job
//     /absolute/path/to/file       each job replaces the file's contents whole (a
//                                  device or pipe that exists there is written to as is)
//     unix:/absolute/path          a Unix stream socket: one connection per job
//     socket://<host>:<port>       the same over TCP (a loopback port of a simulated printer)
//   On a socket the job's bytes are sent and the writer then shuts down its side;
//   a cancelled job's connection is closed (reset over TCP) without that.
//   Job records live in spool/jobs/<id>.job; a job has left the queue once its
//   bytes are delivered, cancelled or failed, and its record then stays as history.
//
// - The queues of the CUPS server that libcups finds (CUPS_SERVER, client.conf,
//   the local socket). A CUPS printer's name is its queue name and its driver name
//   the queue's make-and-model; its port is the device URI. Without a server only
//   the machine root's queues exist.
//
// Printer names compare without regard to ASCII letter case, as the system's
// spooler does; a machine-root queue hides a CUPS queue of the same name.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::spooler {

// Result codes keep the numbers of the system's error codes.
enum Result : int32_t {
    kSuccess = 0,
    kAccessDenied = 5,           // the queue folder cannot be written
    kInvalidHandle = 6,          // operation on a printer that is not open, or without a document
    kNotReady = 21,              // the port or the print server cannot be reached, or refuses the job
    kWriteFault = 29,            // the port stopped taking the job's bytes
    kPrintCancelled = 63,        // the job was deleted while it was being written
    kInvalidParameter = 87,      // also: no such job (it completed, was cancelled or never existed)
    kNotImplemented = 120,       // not offered by this back-end
    kUnknownPort = 1796,         // the queue's port is none of the forms above
    kUnknownPrinterDriver = 1797,  // the driver's files are not installed
    kInvalidPrinterName = 1801,  // no such queue, or a name that cannot name one
    kInvalidDatatype = 1804,     // a document data type other than "RAW"
};

// The longest printer name a queue can have.
inline constexpr size_t kMaxPrinterName = 220;

// Printer attribute: the printer works offline (stopped, or refusing jobs).
inline constexpr uint32_t kPrinterAttributeWorkOffline = 0x400;

// Job status bits.
inline constexpr uint32_t kJobStatusPaused = 0x01;
inline constexpr uint32_t kJobStatusError = 0x02;
inline constexpr uint32_t kJobStatusPrinting = 0x10;

struct PrinterInfo {
    std::string printerName;
    std::string driverName;
    std::string portName;
    uint32_t attributes = 0;
};

struct JobInfo {
    int32_t jobId = 0;
    std::string printerName;
    std::string documentName;
    std::string dataType;
    uint32_t status = 0;  // 0 while waiting, kJobStatusPrinting while it is processed
};

// The folder that holds the queue files; empty when there is no machine root.
std::filesystem::path QueueFolder();
// The folder of the machine root's job records.
std::filesystem::path JobFolder();
// The printer-driver folder of this machine (a folder of the machine root). The
// drivers' files sit in its "3" subfolder, one main file per driver:
// <driver name>.ppd, with the driver's libraries beside them.
std::filesystem::path PrinterDriverDirectory();
// The main file of a driver: <PrinterDriverDirectory>/3/<driver name>.ppd.
std::filesystem::path PrinterDriverFile(std::string_view driverName);
// Whether name can name a queue: not empty, at most kMaxPrinterName bytes, no
// "/" or "\", no control character, not "." or "..".
bool IsValidPrinterName(std::string_view name);

// The printers of both back-ends, in name order. Unreadable or malformed queue
// files are left out.
std::vector<PrinterInfo> EnumPrinters();

class JobSession;  // a document being written (back-end specific)

// An open printer (default access). Move-only; closed when destroyed, which
// abandons a document that was not ended.
class Printer {
public:
    enum class Backend { kMachineRoot, kCups };

    Printer();
    ~Printer();
    Printer(Printer&& other) noexcept;
    Printer& operator=(Printer&& other) noexcept;
    Printer(const Printer&) = delete;
    Printer& operator=(const Printer&) = delete;

    bool IsOpen() const { return open_; }
    void Close();
    // The queue's printer name, driver name and port, as read when it was opened.
    const PrinterInfo& info() const { return info_; }
    Backend backend() const { return backend_; }

private:
    friend int32_t OpenPrinter(std::string_view, Printer&);
    friend int32_t StartDoc(Printer&, std::string_view, std::string_view, int32_t&);
    friend int32_t StartPage(Printer&);
    friend int32_t EndPage(Printer&);
    friend int32_t WritePrinter(Printer&, const void*, size_t, size_t&);
    friend int32_t EndDoc(Printer&);
    friend int32_t CancelJob(Printer&, int32_t);

    PrinterInfo info_;
    Backend backend_ = Backend::kMachineRoot;
    bool open_ = false;
    std::unique_ptr<JobSession> job_;
};

int32_t OpenPrinter(std::string_view printerName, Printer& printer);
// The driver name of an open printer (the queue's level-2 information).
int32_t GetPrinterDriverName(const Printer& printer, std::string& driverName);
// The printer's level-2 information as it is now: names, port (a CUPS queue's
// device URI) and the work-offline attribute.
int32_t GetPrinterInfo(const Printer& printer, PrinterInfo& info);
// The main file of an open printer's driver (the driver's level-2 information):
// kUnknownPrinterDriver when the driver has no file installed.
int32_t GetPrinterDriverFile(const Printer& printer, std::filesystem::path& file);

// Creates or replaces a machine-root queue (set-up tools and tests). The file is
// written atomically, so readers never see half a queue.
int32_t AddPrinter(const PrinterInfo& info);

// A queue's saved options: the settings its printer driver keeps for it and the
// printer's own (an SNMP port, for instance), as key and value, in the queue's
// order. A machine-root queue keeps them as "key=value" lines in
// spool/queues/<printer name>.options (no file: no options); a CUPS queue's are
// its saved defaults, the "<key>-default" attributes that
// lpadmin -p <queue> -o <key>-default=<value> sets.
using PrinterOptions = std::vector<std::pair<std::string, std::string>>;
int32_t GetPrinterOptions(const Printer& printer, PrinterOptions& options);
// The value of one option; empty when the queue has none of that key.
std::string FindPrinterOption(const PrinterOptions& options, std::string_view key);
// Replaces a machine-root queue's options whole (set-up tools and tests). Keys
// may not hold "=" or a line break, values no line break.
int32_t SetPrinterOptions(std::string_view printerName, const PrinterOptions& options);

// Raw jobs. A document of data type "RAW", or of no data type, is sent to the
// printer unchanged; any other data type gives kInvalidDatatype. One document at
// a time per open printer.
int32_t StartDoc(Printer& printer, std::string_view documentName, std::string_view dataType, int32_t& jobId);
int32_t StartDocRaw(Printer& printer, std::string_view documentName, int32_t& jobId);
int32_t StartPage(Printer& printer);
int32_t EndPage(Printer& printer);
// Writes up to size bytes; written tells how many were taken.
int32_t WritePrinter(Printer& printer, const void* data, size_t size, size_t& written);
// Ends the document: the job is complete and leaves for the printer.
int32_t EndDoc(Printer& printer);

// Job lookup (levels 1 and 2 in one): kInvalidParameter once the job has left the queue.
int32_t GetJob(const Printer& printer, int32_t jobId, JobInfo& job);
// Deletes the job; a document of this printer being written with that id is
// abandoned at once and nothing more of it reaches the printer.
int32_t CancelJob(Printer& printer, int32_t jobId);
// Whether a job of the printer is being sent, waits its turn or is still coming in: then the spooler
// may hold the printer's port. A job held by the operator or stopped leaves the port free.
bool HasActiveJobs(const Printer& printer);

// The address a queue's DNS-SD device URI ("dnssd://<service name>._<type>._tcp.<domain>/...") stands
// for now, as CUPS resolves it for its own back-ends (e.g. "ipp://host.local:631/ipp/print"), waiting at
// most timeLimitMs; empty when the service is not found in that time.
std::string ResolveDeviceUri(std::string_view uri, uint32_t timeLimitMs);

}  // namespace platform::spooler
