#pragma once
// The simulated printer, job side: takes raw jobs, keeps a job log and the printed sheet of each in its
// state folder (<machine root>/devices/printer-sim by default). Usable in-process and behind the
// printer-sim daemon; several processes may share one state folder.
//
// State folder:
//   job-counter        the number of the last job taken (text), changed under a file lock
//   jobs/NNNNNN.log    one job log per job: "key=value" lines (job, queue, port, document, bytes,
//                      job-name, pages, dots, dots-off-sheet, sheet, error, nozzle-pattern when the job
//                      printed one (printer_model.h), then one command= line per remote-mode command or
//                      packet, in the order received); written last, once the sheet is out and the
//                      printer has reacted to the job
//   sheets/NNNNNN.sheet the printed sheet of a job that carried raster data (format in sheet.h)
//   printer-state      the printer's bidirectional state (printer_state.h); a job's commands react on it
//                      (nozzle check, cleaning, ink change) and its printing uses up ink
//   commands.log       the commands of the channel and the SNMP agent, one per line
//   printer.sock, tcp-port, pid   the daemon's socket, bound TCP port and process id
//   channel.sock, snmp-port       the daemon's bidirectional channel and SNMP port (bidi.h)

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "devices/printer_sim/job.h"

namespace devices::printer_sim {

// Where a job came from. A raw socket carries no names: the daemon knows only its port.
struct JobSource {
    std::string queueName;
    std::string documentName;
    std::string port;  // "unix:<path>", "socket://127.0.0.1:<port>" or empty in-process
};

class PrinterSim {
public:
    explicit PrinterSim(std::filesystem::path stateFolder);
    // <machine root>/devices/printer-sim; empty when there is no machine root.
    static std::filesystem::path DefaultStateFolder();

    const std::filesystem::path& stateFolder() const { return folder_; }
    std::filesystem::path JobLogPath(uint32_t job) const;
    std::filesystem::path SheetPath(uint32_t job) const;

    // Takes the next job number, in the order of the calls across every process sharing the folder:
    // 0 or an errno.
    int TakeJobNumber(uint32_t& job);
    // Parses a job taken with TakeJobNumber and stores its log and sheet: 0 or an errno. `parsed`, when
    // given, receives what was stored.
    int StoreJob(uint32_t job, const JobSource& source, const uint8_t* data, size_t size,
                 ParsedJob* parsed = nullptr);
    // Both in one: the in-process printer.
    int PrintJob(const JobSource& source, const uint8_t* data, size_t size, uint32_t& job,
                 ParsedJob* parsed = nullptr);

private:
    std::filesystem::path folder_;
};

}  // namespace devices::printer_sim
