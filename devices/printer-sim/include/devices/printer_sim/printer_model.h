#pragma once
// What the simulated printer says and does over its bidirectional side, as functions of its state: the
// device id, the status answer with its binary status block, and the answers and reactions to decoded
// commands (queries, EE reads and writes, nozzle check, cleaning, ink-type change).
//
// Status answer: the line "@BDC ST2\r\n", then the status block: a u16 byte count (low byte first) and
// records of u8 type, u8 length and data, in this order:
//   1 status value   4 ready, 0 error, 2 busy (nozzle check), 7 cleaning, 13 ink-type change, 19 asleep
//   2 error code     (6: paper out; 0 without an error)
//   4 warnings       13 tank levels
//   15 inks          entry size 3, then per ink: kind, identifier (its plane), level (0-100)
//   19 one byte (1)  31 serial text    32 the model's ColorIDNum bytes    39 the black ink ('1' kind 1)
//   40 one byte with bit 3 set          6 u16 3    44 u16 5760 (16 inches × 360)    45 bytes 1, 137
//   26 one byte: the verdict of the last document that read one (0 before any); left out when the state
//      says so (record-26=0)
// Maintenance documents of the first generation. Each is a raw job that begins 00 00 00, ESC 01 and the
// "@KJL" lines, and frames its commands in REMOTE1 ... JS ... JE. Every document keeps the printer busy
// (status 2) for `busyReads` reads, then ready; the automatic nozzle check sends them in this order:
//   SetPaper               SN 00 (then PP, MI, DP, US ...): busy; with `paperProblem` armed, status 0 and
//                          error 6 for that many reads first (the fault fires once)
//   InkMarkSensorCheck     DD 00 30 00 00 00: busy; record 26 = the sensor verdict (1 working, 2 failed)
//   PrintVersion           VI 00 00: busy
//   ColorNozzleCheck       NC 0, the pattern's print data, then NC 5 (pattern 1) or NC 6 (pattern 2): busy;
//                          record 26 = 6 when nozzles of that pattern are clogged, else 5
//   HeadCleaning           CH with the cleaning kind: status 7 for `cleaningReads` reads
//   AutoNozzleCheckFinish  NC 4: busy
// The control channel's rs 01 cancels inside the printer: the paper problem and the running reaction end.
// A cleaning of any kind (CH, or a cleaning packet) clears one cycle of clogging from each pattern, so a
// pattern clogged for n cycles passes after n cleanings. Record 26 keeps its verdict until another
// document reads one.
// Query answers: "@BDC PS\r\n" then "SN:" and the query's hex parameter, "EX:" and the query's four hex
// parameters, "AC:", each followed by its two characters; "EE:" with the address in four lowercase hex
// digits and two hex characters per byte read; each answer ends with ";\r\n".

#include <cstdint>
#include <string>
#include <vector>

#include "devices/printer_sim/job.h"
#include "devices/printer_sim/printer_state.h"
#include "devices/printer_sim/sheet.h"

namespace devices::printer_sim {

inline constexpr const char* kStatusLine = "@BDC ST2\r\n";
// The status answer never grows beyond this, so that it travels in one datagram with its SNMP frame.
inline constexpr size_t kMaxStatusAnswer = 190;

std::string DeviceId(const PrinterState& state);

// The status answer of one status read; the read counts for the running reaction and for sleep.
std::vector<uint8_t> ReadStatus(PrinterState& state);

// The answers of the commands, in order (empty when none asks for one), after their reactions on the
// state. Each command, frame elements included, is described on a line of `log` after `source`.
std::string React(PrinterState& state, const std::vector<RemoteCommand>& commands, const char* source,
                  std::string* log);

// What the nozzle pattern a job prints shows (NC 0 or NC 1: the printer's own pattern, or the one the
// job's data carries): "complete", or the patterns whose clogged nozzles leave gaps ("gaps in pattern 1",
// "gaps in patterns 1 and 2"); empty for a job that prints no nozzle pattern.
std::string PrintedNozzlePattern(const PrinterState& state, const std::vector<RemoteCommand>& commands);

// The ink a printed job used: one level of every ink that painted the sheet.
void UsePrintedInk(PrinterState& state, const Sheet& sheet);

// The byte count of record 32: the state's setting, else the model INI's ColorIDNum in the program's
// Resources, else kDefaultColorIdCount.
uint32_t ColorIdCount(const PrinterState& state);

}  // namespace devices::printer_sim
