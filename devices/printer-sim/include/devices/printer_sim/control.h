#pragma once
// The control command of the simulated printer, for tests and demonstrations: sets its levels, serial,
// model, query answers, faults and sleep in the state folder, whether or not the daemon runs.
//
//   show                    the state and the device id
//   set KEY=VALUE ...       any key of the state file (printer_state.h), e.g. ink=100,90,80,70,60,50,40,30
//   paper-out | error N     status 0 with error code 6 or N
//   clear-faults            no error, the printer's own device id, answers again, no junk or lost replies,
//                           clean nozzles, a working sensor, record 26 and no paper problem
//   sleep | wake            status 19 now / awake again
//   clog PATTERN CYCLES     the nozzles of nozzle pattern 1 or 2 stay clogged through that many cleanings
//   sensor-failure          the ink-mark sensor check reports a failure (record 26 value 2)
//   paper-problem READS     the next SetPaper document meets a paper problem: error 6 for that many reads
//   log                     the commands the bidirectional side decoded, one per line

#include <filesystem>
#include <string>
#include <vector>

namespace devices::printer_sim {

// Runs one control command: 0 with what it prints in `out`, or 2 with a message for a bad command
// and 1 when the state cannot be changed.
int RunControl(const std::filesystem::path& stateFolder, const std::vector<std::string>& args, std::string& out);

// The command line of the control client: [--state DIR] COMMAND ..., the state folder by default
// that of the machine root.
int ControlMain(int argc, char** argv);

}  // namespace devices::printer_sim
