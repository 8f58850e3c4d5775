#pragma once
// Fuzz entries of the simulated printer: the job parser and the sheet reader.

#include <cstddef>
#include <cstdint>

namespace printer_sim_test {

// Parses a raw job; a sheet it prints must read back as written. Returns 0 (aborts on a broken round trip).
int FuzzJobParser(const uint8_t* data, size_t size);
// Reads a sheet file; one it accepts must write back to the same bytes.
int FuzzSheetReader(const uint8_t* data, size_t size);

}  // namespace printer_sim_test
