#include "printer_jobs.h"

#include <cups/cups.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <system_error>
#include <vector>

#include "devices/printer_sim/printer_sim.h"
#include "platform/atomic_file.h"

namespace scripted {

bool PrinterJobsDone(const std::filesystem::path& stateFolder) {
    std::vector<uint8_t> bytes;
    const int read = platform::ReadWholeFile(stateFolder / "job-counter", bytes, 64);
    if (read == ENOENT) return true;  // no job taken yet
    if (read != 0) return false;
    const std::string text(bytes.begin(), bytes.end());
    char* end = nullptr;
    const unsigned long taken = std::strtoul(text.c_str(), &end, 10);
    if (end == text.c_str() || taken >= UINT32_MAX) return false;  // not a counter the printer wrote
    const devices::printer_sim::PrinterSim printer(stateFolder);
    std::error_code ec;
    for (unsigned long job = 1; job <= taken; ++job)
        if (!std::filesystem::exists(printer.JobLogPath(static_cast<uint32_t>(job)), ec)) return false;
    return true;
}

bool SimulatedPrintersDone() {
    const std::filesystem::path folder = devices::printer_sim::PrinterSim::DefaultStateFolder();
    if (folder.empty()) return true;
    if (!PrinterJobsDone(folder)) return false;
    std::error_code ec;
    for (std::filesystem::directory_iterator entry(folder, ec), end; !ec && entry != end; entry.increment(ec))
        if (entry->is_directory(ec) && !PrinterJobsDone(entry->path())) return false;
    return true;
}

bool PrintServerJobsDone() {
    if (std::getenv("CUPS_SERVER") == nullptr) return true;
    cupsSetServer(nullptr);  // libcups keeps the server per thread: read CUPS_SERVER afresh
    cups_job_t* jobs = nullptr;
    const int active = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, nullptr, 0, CUPS_WHICHJOBS_ACTIVE);
    cupsFreeJobs(active, jobs);
    // A server that cannot be reached holds no job of this run (the test set-ups point
    // CUPS_SERVER at a socket of the machine root where no server listens).
    return active <= 0;
}

}  // namespace scripted
