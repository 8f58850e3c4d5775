#pragma once
// Fuzz entry of the spooler's readers of machine-root queue files and job records.
// It takes any bytes and must neither crash nor read beyond them; a broken
// invariant aborts. The result is always 0.

#include <cstddef>
#include <cstdint>

int FuzzSpoolerRecords(const uint8_t* data, size_t size);
