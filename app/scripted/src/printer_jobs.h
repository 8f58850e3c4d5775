#pragma once
// What the simulated printers of the machine root are doing: a printer numbers a
// job when its connection arrives and writes the job's log once the sheet is out,
// so a job numbered without a log is still being printed.

#include <filesystem>

namespace scripted {

// Whether the printer serving this state folder has stored every job it took.
bool PrinterJobsDone(const std::filesystem::path& stateFolder);

// Whether every simulated printer on the machine root (the default state folder
// and the one folder of each further printer inside it) has stored every job it took.
bool SimulatedPrintersDone();

// Whether the CUPS server the run was pointed at (CUPS_SERVER) holds no job that is
// still to be delivered: its back-end may not have reached the simulated printer yet.
// True when no server was named or none answers there.
bool PrintServerJobsDone();

}  // namespace scripted
