#include "devices/printer_sim/printer_sim.h"

#include <cerrno>
#include <cstdio>
#include <string>
#include <system_error>
#include <vector>

#include "devices/printer_sim/printer_model.h"
#include "devices/printer_sim/printer_state.h"
#include "platform/atomic_file.h"
#include "platform/machine_root.h"

namespace devices::printer_sim {

namespace {

std::string Numbered(uint32_t job, const char* extension) {
    char name[32];
    std::snprintf(name, sizeof name, "%06u%s", job, extension);
    return name;
}

// Names from the sender stay on their own log line.
std::string OneLine(const std::string& text) {
    std::string out = text;
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    return out;
}

int MakeFolder(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    return error ? error.value() : 0;
}

std::string JobLogText(uint32_t job, const JobSource& source, const ParsedJob& parsed, const std::string& pattern) {
    const JobLog& log = parsed.log;
    std::string text = "job=" + std::to_string(job) + "\n";
    text += "queue=" + OneLine(source.queueName) + "\n";
    text += "port=" + OneLine(source.port) + "\n";
    text += "document=" + OneLine(source.documentName) + "\n";
    text += "bytes=" + std::to_string(log.byteCount) + "\n";
    text += "job-name=" + OneLine(log.jobName) + "\n";
    text += "pages=" + std::to_string(log.pages) + "\n";
    text += "dots=" + std::to_string(log.dots) + "\n";
    text += "dots-off-sheet=" + std::to_string(log.dotsOffSheet) + "\n";
    text += "sheet=" + (parsed.printed ? "sheets/" + Numbered(job, ".sheet") : std::string()) + "\n";
    text += "error=" + log.error + "\n";
    if (!pattern.empty()) text += "nozzle-pattern=" + pattern + "\n";
    for (const RemoteCommand& command : log.commands) text += "command=" + command.Describe() + "\n";
    return text;
}

}  // namespace

PrinterSim::PrinterSim(std::filesystem::path stateFolder) : folder_(std::move(stateFolder)) {}

std::filesystem::path PrinterSim::DefaultStateFolder() {
    const std::filesystem::path root = platform::MachineRoot();
    return root.empty() ? root : root / "devices" / "printer-sim";
}

std::filesystem::path PrinterSim::JobLogPath(uint32_t job) const {
    return folder_ / "jobs" / Numbered(job, ".log");
}

std::filesystem::path PrinterSim::SheetPath(uint32_t job) const {
    return folder_ / "sheets" / Numbered(job, ".sheet");
}

int PrinterSim::TakeJobNumber(uint32_t& job) {
    if (const int error = MakeFolder(folder_)) return error;
    const std::filesystem::path counter = folder_ / "job-counter";
    platform::FileLock lock(counter);
    if (!lock.held()) return lock.error();
    std::vector<uint8_t> bytes;
    uint32_t last = 0;
    const int read = platform::ReadWholeFile(counter, bytes, 64);
    if (read == 0) {
        const std::string text(bytes.begin(), bytes.end());
        char* end = nullptr;
        const unsigned long value = std::strtoul(text.c_str(), &end, 10);
        if (end == text.c_str() || value >= UINT32_MAX) return EINVAL;  // a counter we did not write
        last = static_cast<uint32_t>(value);
    } else if (read != ENOENT) {
        return read;
    }
    const std::string next = std::to_string(last + 1) + "\n";
    if (const int error = platform::WriteFileAtomically(counter, next.data(), next.size())) return error;
    job = last + 1;
    return 0;
}

int PrinterSim::StoreJob(uint32_t job, const JobSource& source, const uint8_t* data, size_t size,
                         ParsedJob* parsed) {
    ParsedJob result = ParseJob(data, size);
    // The sheet shows each ink with the dot gain the printer has when it prints.
    PrinterState printer;
    if (const int error = PrinterStore(folder_).Load(printer)) return error;
    for (SheetPlane& plane : result.sheet.planes) {
        for (int n = 0; n < kPlaneCount; ++n)
            if (kPlaneColourCodes[n] == plane.colourCode)
                plane.dotGain = printer.dotGain[static_cast<size_t>(n)];
    }
    result.sheet.jobNumber = job;
    result.sheet.queueName = source.queueName;
    result.sheet.port = source.port;
    result.sheet.documentName = source.documentName;
    if (const int error = MakeFolder(folder_ / "jobs")) return error;
    // The sheet first: a log that names a sheet always finds it.
    if (result.printed) {
        if (const int error = MakeFolder(folder_ / "sheets")) return error;
        const std::vector<uint8_t> sheet = SerializeSheet(result.sheet);
        if (const int error = platform::WriteFileAtomically(SheetPath(job), sheet.data(), sheet.size()))
            return error;
    }
    // The printer reacts to the job's commands as to those of its channel, and its ink goes down; a nozzle
    // pattern it prints shows its nozzles as they are then.
    std::string pattern;
    const int reacted = PrinterStore(folder_).Update([&](PrinterState& state, std::string&) {
        pattern = PrintedNozzlePattern(state, result.log.commands);
        React(state, result.log.commands, "job", nullptr);
        if (result.printed) UsePrintedInk(state, result.sheet);
    });
    if (reacted != 0) return reacted;
    // The log last: a job whose log is there has been taken whole, its sheet is out and the printer has
    // reacted to it, so that whoever waits for the log reads the printer as the job left it.
    const std::string log = JobLogText(job, source, result, pattern);
    if (const int error = platform::WriteFileAtomically(JobLogPath(job), log.data(), log.size()))
        return error;
    if (parsed != nullptr) *parsed = std::move(result);
    return 0;
}

int PrinterSim::PrintJob(const JobSource& source, const uint8_t* data, size_t size, uint32_t& job,
                         ParsedJob* parsed) {
    if (const int error = TakeJobNumber(job)) return error;
    return StoreJob(job, source, data, size, parsed);
}

}  // namespace devices::printer_sim
