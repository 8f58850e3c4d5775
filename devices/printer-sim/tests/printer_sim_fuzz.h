#pragma once
// Fuzz entries of the simulated printer: the job parser, the maintenance documents as the printer takes
// them, the sheet reader, the command interpreter of its channel and the decoder of its SNMP agent.

#include <cstddef>
#include <cstdint>

namespace printer_sim_test {

// Parses a raw job; a sheet it prints must read back as written. Returns 0 (aborts on a broken round trip).
int FuzzJobParser(const uint8_t* data, size_t size);
// Takes a raw job as a maintenance document arriving by the spooler: parsed, reacted to as the printer
// reacts to a job's commands, its ink used, and the status read while the reaction runs; a status
// answer that outgrows its bound aborts.
int FuzzMaintenanceDocument(const uint8_t* data, size_t size);
// Reads a sheet file; one it accepts must write back to the same bytes.
int FuzzSheetReader(const uint8_t* data, size_t size);
// Interprets channel bytes (in and outside remote mode) and lets the printer react and answer; a status
// answer or reply that outgrows its bounds aborts.
int FuzzCommandInterpreter(const uint8_t* data, size_t size);
// Answers one datagram as the agent; a reply of 256 bytes or more, or one the codec cannot read, aborts.
int FuzzSnmpAgent(const uint8_t* data, size_t size);

}  // namespace printer_sim_test
