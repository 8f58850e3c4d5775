#pragma once
// What the simulated printer makes of one raw job: the remote-mode commands split from the raster data
// and decoded into a job log, and the raster data printed onto a sheet.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "devices/printer_sim/sheet.h"

namespace devices::printer_sim {

struct RemoteCommand {
    std::string name;             // the two letters, or "packet" for an ESC | or ESC } packet
    std::vector<uint8_t> params;  // parameter bytes; for a packet everything after the ESC (7C or 7D, class, ...)

    // One line for the job log: the command's name and its decoded values (MI media, PH code, NC value,
    // CH kind, IK ink, JS job name, packet class, word, code and data), other commands in hex.
    std::string Describe() const;
};

struct JobLog {
    uint64_t byteCount = 0;
    std::string jobName;  // the name the JS command carries after its three zero bytes
    std::vector<RemoteCommand> commands;
    int pages = 0;           // form feeds met
    uint64_t dots = 0;       // dots painted on the sheet
    uint64_t dotsOffSheet = 0;
    std::string error;       // the first problem met; parsing stops there (empty when the job was whole)
};

struct ParsedJob {
    JobLog log;
    bool printed = false;  // raster data arrived: the sheet is worth keeping
    Sheet sheet;
};

inline constexpr uint32_t kSheetCellMicrons = 250;
// The printer's inks in plane order, by the colour code of their raster blocks; ink n of the printer's
// status is plane n.
inline constexpr int kPlaneCount = 8;
inline constexpr uint32_t kPlaneColourCodes[kPlaneCount] = {0x02, 0x01, 0x04, 0x00, 0x12, 0x11, 0x10, 0x30};
// The inks a raster block may carry, the printer's eight first: the ten-ink models print two more,
// whose coverage the sheet keeps like any other (at no dot gain; the status and the ink levels are
// those of the eight).
inline constexpr int kSheetPlaneCount = 10;
inline constexpr uint32_t kSheetColourCodes[kSheetPlaneCount] = {0x02, 0x01, 0x04, 0x00, 0x12,
                                                                 0x11, 0x10, 0x30, 0x0A, 0x0B};

// Splits and decodes a whole job. Never fails: what cannot be read ends the parse and is named in
// log.error; everything read before it is kept.
ParsedJob ParseJob(const uint8_t* data, size_t size);

}  // namespace devices::printer_sim
