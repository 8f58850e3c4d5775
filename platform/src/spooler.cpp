// Print queues kept as files under the machine root.

#include "platform/spooler.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <system_error>

#include "platform/machine_root.h"

namespace platform::spooler {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kQueueExtension = ".queue";

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

bool LessIgnoringCase(const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
    });
}

// Reads a queue file; false when it cannot be read or names no driver.
bool ReadQueue(const fs::path& file, PrinterInfo& info) {
    std::ifstream in(file);
    if (!in) return false;
    info = PrinterInfo{};
    info.printerName = file.stem().string();
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t equals = line.find('=');
        if (equals == std::string::npos) continue;
        const std::string_view key = std::string_view(line).substr(0, equals);
        const std::string value = line.substr(equals + 1);
        if (key == "driver") info.driverName = value;
        if (key == "port") info.portName = value;
    }
    return !in.bad() && !info.driverName.empty();
}

// The queue file of an existing queue whose name matches without regard to case.
fs::path FindQueueFile(std::string_view printerName) {
    const fs::path folder = QueueFolder();
    if (folder.empty()) return {};
    const fs::path exact = folder / (std::string(printerName) + std::string(kQueueExtension));
    std::error_code ec;
    if (fs::is_regular_file(exact, ec)) return exact;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
        const fs::path& file = entry.path();
        if (file.extension() == kQueueExtension && EqualsIgnoringCase(file.stem().string(), printerName) &&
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

fs::path QueueFolder() {
    const fs::path root = MachineRoot();
    return root.empty() ? fs::path() : root / "spool" / "queues";
}

bool IsValidPrinterName(std::string_view name) {
    if (name.empty() || name.size() > kMaxPrinterName || name == "." || name == "..") return false;
    return std::none_of(name.begin(), name.end(), [](char c) {
        return c == '/' || c == '\\' || std::iscntrl(static_cast<unsigned char>(c));
    });
}

std::vector<PrinterInfo> EnumPrinters() {
    std::vector<PrinterInfo> printers;
    const fs::path folder = QueueFolder();
    std::error_code ec;
    if (folder.empty()) return printers;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
        const fs::path& file = entry.path();
        if (file.extension() != kQueueExtension || !IsValidPrinterName(file.stem().string())) continue;
        if (!entry.is_regular_file(ec)) continue;
        PrinterInfo info;
        if (ReadQueue(file, info)) printers.push_back(std::move(info));
    }
    std::sort(printers.begin(), printers.end(), [](const PrinterInfo& a, const PrinterInfo& b) {
        if (LessIgnoringCase(a.printerName, b.printerName)) return true;
        return !LessIgnoringCase(b.printerName, a.printerName) && a.printerName < b.printerName;
    });
    return printers;
}

Printer::Printer(Printer&& other) noexcept : info_(std::move(other.info_)), open_(other.open_) {
    other.open_ = false;
}

Printer& Printer::operator=(Printer&& other) noexcept {
    if (this != &other) {
        Close();
        info_ = std::move(other.info_);
        open_ = other.open_;
        other.open_ = false;
    }
    return *this;
}

void Printer::Close() {
    open_ = false;
    info_ = PrinterInfo{};
}

int32_t OpenPrinter(std::string_view printerName, Printer& printer) {
    printer.Close();
    if (!IsValidPrinterName(printerName)) return kInvalidPrinterName;
    const fs::path file = FindQueueFile(printerName);
    PrinterInfo info;
    if (file.empty() || !ReadQueue(file, info)) return kInvalidPrinterName;
    printer.info_ = std::move(info);
    printer.open_ = true;
    return kSuccess;
}

int32_t GetPrinterDriverName(const Printer& printer, std::string& driverName) {
    if (!printer.IsOpen()) return kInvalidHandle;
    driverName = printer.info().driverName;
    return kSuccess;
}

int32_t AddPrinter(const PrinterInfo& info) {
    if (!IsValidPrinterName(info.printerName) || info.driverName.empty() || HasLineBreak(info.driverName) ||
        HasLineBreak(info.portName)) {
        return kInvalidParameter;
    }
    const fs::path folder = QueueFolder();
    std::error_code ec;
    if (folder.empty()) return kAccessDenied;
    fs::create_directories(folder, ec);
    if (ec) return kAccessDenied;

    const fs::path file = folder / (info.printerName + std::string(kQueueExtension));
    fs::path temporary = file;
    temporary += ".tmp" + std::to_string(getpid());
    FILE* out = std::fopen(temporary.c_str(), "w");
    if (out == nullptr) return kAccessDenied;
    const std::string text =
        "printer=" + info.printerName + "\ndriver=" + info.driverName + "\nport=" + info.portName + "\n";
    bool ok = std::fwrite(text.data(), 1, text.size(), out) == text.size();
    ok = std::fflush(out) == 0 && ok;
    ok = fsync(fileno(out)) == 0 && ok;
    ok = std::fclose(out) == 0 && ok;
    if (ok) fs::rename(temporary, file, ec);
    if (!ok || ec) {
        fs::remove(temporary, ec);
        return kAccessDenied;
    }
    return kSuccess;
}

}  // namespace platform::spooler
