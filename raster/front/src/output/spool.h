#pragma once
// The print file the interleave engine appends its raster commands to (one per process).

#include <cstddef>
#include <cstdint>

#include "svout/svout.h"

// Opens the file for appending; the write callback, or an empty one (message printed).
SvWriteFn open_spool(const char* path);
// Writes all bytes; a short write prints a message and throws the integer -1.
void pouts(const uint8_t* data, size_t length);
void close_spool();
// Flushes the file; a failure prints a message and throws the integer -1.
void flush_spool();
// Whether a write since the file was opened failed because its volume is full.
bool spool_disk_full();
