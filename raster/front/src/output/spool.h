#pragma once
// The print file the interleave engine appends its raster commands to (one per process). The job
// owns the print file, written whole: it binds its stream to the print path for the time the
// embedded rasterizer runs, and the spool appends to that stream.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "svout/svout.h"

// Binds the print path to the job's stream until the object goes away.
class SpoolBinding {
public:
    SpoolBinding(std::string path, FILE* stream);
    ~SpoolBinding();
    SpoolBinding(const SpoolBinding&) = delete;
    SpoolBinding& operator=(const SpoolBinding&) = delete;
};

// The job's stream bound to the path, for the writers that append to the print file beside the
// spool; null when no stream is bound to it. The stream stays the job's: callers do not close it.
FILE* BoundPrintStream(const char* path);
// Opens the spool on the stream bound to the path; the write callback, or an empty one (message
// printed) when no stream is bound to it.
SvWriteFn open_spool(const char* path);
// Writes all bytes; a short write prints a message and throws the integer -1.
void pouts(const uint8_t* data, size_t length);
// Ends the spool; the bound stream stays open for the rest of the job.
void close_spool();
// Flushes the file; a failure prints a message and throws the integer -1.
void flush_spool();
// Whether a write since the file was opened failed because its volume is full.
bool spool_disk_full();
