// The spooler's calls, dispatched to the machine root's queues or to CUPS, and
// the machine root's queue files.

#include "platform/spooler.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <system_error>

#include "platform/atomic_file.h"
#include "platform/machine_root.h"
#include "spooler_backends.h"

namespace platform::spooler {
namespace {

namespace fs = std::filesystem;

// Answers printer calls from two sources: text files below the machine root, and CUPS. OpenPrinter
// looks a name up in the queue files first and in CUPS second, then stores the choice in the
// handle's backend_, which later calls on that handle follow. A document runs through StartDoc,
// WritePrinter and EndDoc, with its JobSession kept in job_ in between; closing the handle drops
// one that was not ended. AddPrinter and SetPrinterOptions write only below the machine root.
// Calls returning int32_t report failure as a code, the lookup helpers as false or an empty value.
constexpr std::string_view kQueueExtension = ".queue";
constexpr std::string_view kOptionsExtension = ".options";

bool LessIgnoringCase(const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        // The cast matters where char is signed: tolower is undefined for negative values other
        // than EOF, which bytes above 0x7F would give.
        return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
    });
}

// The largest queue file read; a queue needs three short lines.
constexpr size_t kMaxQueueFile = 1 << 16;

// Reads a queue file; false when it cannot be read or names no driver.
bool ReadQueue(const fs::path& file, PrinterInfo& info) {
    std::vector<uint8_t> bytes;
    if (ReadWholeFile(file, bytes, kMaxQueueFile) != 0) return false;
    info = PrinterInfo{};
    // The name comes from the file name; the "printer=" line that AddPrinter writes is not read
    // back.
    info.printerName = file.stem().string();
    return ParseQueue(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), info);
}

// The queue file of an existing queue whose name matches without regard to case.
fs::path FindQueueFile(std::string_view printerName) {
    const fs::path folder = QueueFolder();
    if (folder.empty()) return {};
    // The extension is appended, not replaced, so a dot in a name survives: "Lab.2" gives
    // "Lab.2.queue", whose stem is "Lab.2" again. Trying this exact spelling first also settles
    // which queue wins when two names differ only in case.
    const fs::path exact = folder / (std::string(printerName) + std::string(kQueueExtension));
    std::error_code ec;
    if (fs::is_regular_file(exact, ec)) return exact;
    // With the error code passed in, a missing folder gives an empty range instead of an
    // exception.
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
        const fs::path& file = entry.path();
        if (file.extension() == kQueueExtension && SamePrinterName(file.stem().string(), printerName) &&
            entry.is_regular_file(ec)) {
            return file;
        }
    }
    return {};
}

bool HasLineBreak(std::string_view text) {
    return text.find_first_of("\r\n") != std::string_view::npos;
}

}  // namespace

bool SamePrinterName(std::string_view a, std::string_view b) {
    // The sizes must be compared first, because this form of std::equal reads as many characters
    // from b as a has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// Returns the value of the first "key=value" line with this key. A missing key and an empty value
// both come back as an empty string.
std::string RecordValue(std::string_view text, std::string_view key) {
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // The "=" must follow the key directly, so "drivers=x" does not match "driver". The strict
        // size test guarantees that line[key.size()] exists. Later "=" signs stay in the value.
        if (line.size() > key.size() && line.substr(0, key.size()) == key && line[key.size()] == '=')
            return std::string(line.substr(key.size() + 1));
        // For a last line without a newline, end is text.size(), so start moves past it and the
        // loop ends.
        start = end + 1;
    }
    return {};
}

// Only the driver is required; an empty port is accepted. printerName is left for the caller to
// fill.
bool ParseQueue(std::string_view text, PrinterInfo& info) {
    info.driverName = RecordValue(text, "driver");
    info.portName = RecordValue(text, "port");
    return !info.driverName.empty();
}

// Each control character becomes one space, so the length stays the same: "a\nb" becomes "a b".
std::string CleanDocumentName(std::string_view name) {
    std::string clean(name);
    for (char& c : clean)
        if (std::iscntrl(static_cast<unsigned char>(c))) c = ' ';
    return clean;
}

fs::path QueueFolder() {
    const fs::path root = MachineRoot();
    // An empty root has to be passed on as an empty path; joined as it is, it would give
    // "spool/queues" relative to the working directory.
    return root.empty() ? fs::path() : root / "spool" / "queues";
}

fs::path JobFolder() {
    const fs::path root = MachineRoot();
    return root.empty() ? fs::path() : root / "spool" / "jobs";
}

fs::path PrinterDriverDirectory() {
    const fs::path root = MachineRoot();
    return root.empty() ? fs::path() : root / "spool" / "drivers";
}

// Joins the name unchecked; GetPrinterDriverFile refuses separators and dot names before it calls
// this.
fs::path PrinterDriverFile(std::string_view driverName) {
    const fs::path folder = PrinterDriverDirectory();
    return folder.empty() ? fs::path() : folder / "3" / (std::string(driverName) + ".ppd");
}

// A printer name becomes a file name and a line in the queue file. Separators and dot names would
// change the path, and a line break, refused here as a control character, would split the line.
// AddPrinter relies on this and checks only the driver and port for line breaks itself.
bool IsValidPrinterName(std::string_view name) {
    if (name.empty() || name.size() > kMaxPrinterName || name == "." || name == "..") return false;
    return std::none_of(name.begin(), name.end(), [](char c) {
        return c == '/' || c == '\\' || std::iscntrl(static_cast<unsigned char>(c));
    });
}

namespace local {

std::vector<PrinterInfo> Queues() {
    std::vector<PrinterInfo> printers;
    const fs::path folder = QueueFolder();
    std::error_code ec;
    if (folder.empty()) return printers;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
        const fs::path& file = entry.path();
        // OpenPrinter refuses such names, so listing them would offer printers that cannot be
        // opened.
        if (file.extension() != kQueueExtension || !IsValidPrinterName(file.stem().string())) continue;
        if (!entry.is_regular_file(ec)) continue;
        PrinterInfo info;
        if (ReadQueue(file, info)) printers.push_back(std::move(info));
    }
    return printers;
}

// On false, info may already have been overwritten, since ReadQueue fills it before the driver is
// tested.
bool FindQueue(std::string_view printerName, PrinterInfo& info) {
    const fs::path file = FindQueueFile(printerName);
    return !file.empty() && ReadQueue(file, info);
}

int32_t GetOptions(const std::string& printerName, PrinterOptions& options) {
    options.clear();
    fs::path file = FindQueueFile(printerName);
    if (file.empty()) return kInvalidPrinterName;
    // The options lie beside the queue file under the same stem: "Office.queue" leads to
    // "Office.options".
    file.replace_extension(kOptionsExtension);
    std::vector<uint8_t> bytes;
    std::error_code ec;
    // A queue without an options file has no options set, which is a success with an empty list.
    if (!fs::exists(file, ec)) return kSuccess;
    if (ReadWholeFile(file, bytes, kMaxQueueFile) != 0) return kAccessDenied;
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const size_t equals = line.find('=');
        // Splits at the first "=", so "a=b=c" gives key "a" and value "b=c". Lines without "=" or
        // with nothing before it are skipped; order and repeated keys are kept.
        if (equals != std::string_view::npos && equals > 0)
            options.emplace_back(std::string(line.substr(0, equals)), std::string(line.substr(equals + 1)));
        start = end + 1;
    }
    return kSuccess;
}

}  // namespace local

std::vector<PrinterInfo> EnumPrinters() {
    std::vector<PrinterInfo> printers = local::Queues();
    // CUPS queues are compared only with the entries counted here. A machine root queue hides a
    // CUPS queue of the same name, just as OpenPrinter would prefer it, while CUPS queues do not
    // hide each other.
    const size_t localCount = printers.size();
    for (PrinterInfo& printer : cups::Queues()) {
        const bool hidden = std::any_of(
            printers.begin(), printers.begin() + static_cast<ptrdiff_t>(localCount),
            [&](const PrinterInfo& p) { return SamePrinterName(p.printerName, printer.printerName); });
        if (!hidden) printers.push_back(std::move(printer));
    }
    std::sort(printers.begin(), printers.end(), [](const PrinterInfo& a, const PrinterInfo& b) {
        // Names equal except for case are ordered by their bytes, "Lab" before "lab", so the
        // result does not depend on directory order.
        if (LessIgnoringCase(a.printerName, b.printerName)) return true;
        return !LessIgnoringCase(b.printerName, a.printerName) && a.printerName < b.printerName;
    });
    return printers;
}

Printer::Printer() = default;

Printer::~Printer() {
    Close();
}

Printer::Printer(Printer&& other) noexcept
    : info_(std::move(other.info_)),
      backend_(other.backend_),
      open_(other.open_),
      job_(std::move(other.job_)) {
    // Moving empties job_ but only copies the flag, so the source must be marked closed by hand.
    other.open_ = false;
}

Printer& Printer::operator=(Printer&& other) noexcept {
    // Without this test, assigning a handle to itself would close it and lose its document.
    if (this != &other) {
        Close();
        info_ = std::move(other.info_);
        backend_ = other.backend_;
        open_ = other.open_;
        job_ = std::move(other.job_);
        other.open_ = false;
    }
    return *this;
}

void Printer::Close() {
    job_.reset();  // a document not ended is dropped
    // backend_ keeps its old value; calls read it only after checking IsOpen().
    open_ = false;
    info_ = PrinterInfo{};
}

int32_t OpenPrinter(std::string_view printerName, Printer& printer) {
    // Closing first means a failed open leaves the handle closed, not on its former printer.
    printer.Close();
    if (!IsValidPrinterName(printerName)) return kInvalidPrinterName;
    PrinterInfo info;
    // A queue file that cannot be read or names no driver counts as not found, so CUPS is asked
    // next.
    if (local::FindQueue(printerName, info)) {
        printer.backend_ = Printer::Backend::kMachineRoot;
    } else if (cups::FindQueue(printerName, info)) {
        printer.backend_ = Printer::Backend::kCups;
    } else {
        return kInvalidPrinterName;
    }
    printer.info_ = std::move(info);
    printer.open_ = true;
    return kSuccess;
}

int32_t GetPrinterDriverName(const Printer& printer, std::string& driverName) {
    if (!printer.IsOpen()) return kInvalidHandle;
    // This is the driver as it was when the handle was opened; GetPrinterInfo looks the queue up
    // again.
    driverName = printer.info().driverName;
    return kSuccess;
}

int32_t GetPrinterInfo(const Printer& printer, PrinterInfo& info) {
    if (!printer.IsOpen()) return kInvalidHandle;
    // A queue that has gone since the open gives kInvalidPrinterName, although the handle is still
    // open.
    const bool found = printer.backend() == Printer::Backend::kCups
                           ? cups::FindQueue(printer.info().printerName, info)
                           : local::FindQueue(printer.info().printerName, info);
    return found ? kSuccess : kInvalidPrinterName;
}

int32_t GetPrinterDriverFile(const Printer& printer, fs::path& file) {
    file.clear();
    if (!printer.IsOpen()) return kInvalidHandle;
    const std::string& driver = printer.info().driverName;
    // A driver name that could leave the driver folder names no installed driver.
    if (driver.empty() || driver.find_first_of("/\\") != std::string::npos || driver == "." || driver == "..")
        return kUnknownPrinterDriver;
    const fs::path candidate = PrinterDriverFile(driver);
    std::error_code ec;
    if (candidate.empty() || !fs::is_regular_file(candidate, ec)) return kUnknownPrinterDriver;
    file = candidate;
    return kSuccess;
}

int32_t AddPrinter(const PrinterInfo& info) {
    // Each value must fit on one line. A driver of "A\nport=x" would add a port line ahead of the
    // real one, and RecordValue takes the first.
    if (!IsValidPrinterName(info.printerName) || info.driverName.empty() || HasLineBreak(info.driverName) ||
        HasLineBreak(info.portName)) {
        return kInvalidParameter;
    }
    const fs::path folder = QueueFolder();
    std::error_code ec;
    if (folder.empty()) return kAccessDenied;
    fs::create_directories(folder, ec);
    if (ec) return kAccessDenied;
    const std::string text =
        "printer=" + info.printerName + "\ndriver=" + info.driverName + "\nport=" + info.portName + "\n";
    const fs::path file = folder / (info.printerName + std::string(kQueueExtension));
    return WriteFileAtomically(file, text.data(), text.size()) == 0 ? kSuccess : kAccessDenied;
}

int32_t GetPrinterOptions(const Printer& printer, PrinterOptions& options) {
    options.clear();
    if (!printer.IsOpen()) return kInvalidHandle;
    return printer.backend() == Printer::Backend::kCups ? cups::GetOptions(printer.info().printerName, options)
                                                        : local::GetOptions(printer.info().printerName, options);
}

// Keys are compared with regard to case and the first match wins. An empty result may mean a
// missing key or an empty value.
std::string FindPrinterOption(const PrinterOptions& options, std::string_view key) {
    for (const auto& [name, value] : options)
        if (name == key) return value;
    return {};
}

// Writes the whole set rather than merging it with the stored one. Only machine root queues are
// searched, so a name known to CUPS alone gives kInvalidPrinterName.
int32_t SetPrinterOptions(std::string_view printerName, const PrinterOptions& options) {
    fs::path file = FindQueueFile(printerName);
    if (file.empty()) return kInvalidPrinterName;
    std::string text;
    for (const auto& [key, value] : options) {
        // The text is built completely before anything is written, so one bad option leaves the
        // stored file unchanged. A key containing "=" would read back wrongly: "a=b" with value
        // "c" would return as "a" with "b=c".
        if (key.empty() || key.find('=') != std::string::npos || HasLineBreak(key) || HasLineBreak(value))
            return kInvalidParameter;
        text += key + "=" + value + "\n";
    }
    file.replace_extension(kOptionsExtension);
    return WriteFileAtomically(file, text.data(), text.size()) == 0 ? kSuccess : kAccessDenied;
}

int32_t StartDoc(Printer& printer, std::string_view documentName, std::string_view dataType, int32_t& jobId) {
    jobId = 0;
    // A handle carries one document at a time; a second start fails until EndDoc or Close has
    // cleared job_.
    if (!printer.IsOpen() || printer.job_) return kInvalidHandle;
    // An empty type counts as raw, and "raw" matches in any case.
    if (!dataType.empty() && !SamePrinterName(dataType, "RAW")) return kInvalidDatatype;
    // The session goes into the handle only after success, so a failed start leaves no document
    // open.
    std::unique_ptr<JobSession> job;
    const int32_t result = printer.backend() == Printer::Backend::kCups
                               ? cups::StartJob(printer.info(), documentName, job)
                               : local::StartJob(printer.info(), documentName, job);
    if (result != kSuccess) return result;
    jobId = job->jobId();
    printer.job_ = std::move(job);
    return kSuccess;
}

int32_t StartDocRaw(Printer& printer, std::string_view documentName, int32_t& jobId) {
    return StartDoc(printer, documentName, "RAW", jobId);
}

// Pages mean nothing to a raw job; they only have to come inside a document.
int32_t StartPage(Printer& printer) {
    return printer.job_ ? kSuccess : kInvalidHandle;
}

int32_t EndPage(Printer& printer) {
    return printer.job_ ? kSuccess : kInvalidHandle;
}

int32_t WritePrinter(Printer& printer, const void* data, size_t size, size_t& written) {
    written = 0;
    if (!printer.job_) return kInvalidHandle;
    // A null pointer is accepted with size 0 and passed on to the session.
    if (data == nullptr && size > 0) return kInvalidParameter;
    return printer.job_->Write(data, size, written);
}

int32_t EndDoc(Printer& printer) {
    if (!printer.job_) return kInvalidHandle;
    const int32_t result = printer.job_->Finish();
    // The session is dropped even when Finish fails, so a repeated EndDoc gives kInvalidHandle and
    // a new StartDoc is possible.
    printer.job_.reset();
    return result;
}

int32_t GetJob(const Printer& printer, int32_t jobId, JobInfo& job) {
    if (!printer.IsOpen()) return kInvalidHandle;
    return printer.backend() == Printer::Backend::kCups
               ? cups::GetJob(printer.info().printerName, jobId, job)
               : local::GetJob(printer.info().printerName, jobId, job);
}

int32_t CancelJob(Printer& printer, int32_t jobId) {
    if (!printer.IsOpen()) return kInvalidHandle;
    // The result is the backend's answer and is not changed by the abort below. job_ stays set
    // after that abort, so EndDoc or Close is still needed before the next document.
    const int32_t result = printer.backend() == Printer::Backend::kCups
                               ? cups::CancelJob(printer.info().printerName, jobId)
                               : local::CancelJob(printer.info().printerName, jobId);
    // This handle's own document stops at once.
    if (printer.job_ && printer.job_->jobId() == jobId) printer.job_->Abort();
    return result;
}

bool HasActiveJobs(const Printer& printer) {
    // A closed handle gives the same answer as a printer with no active jobs.
    if (!printer.IsOpen()) return false;
    return printer.backend() == Printer::Backend::kCups ? cups::HasActiveJobs(printer.info().printerName)
                                                        : local::HasActiveJobs(printer.info().printerName);
}

}  // namespace platform::spooler
