#pragma once
// Fuzz entry of the job record as the plug-in entry reads it. An input is the
// record's 3172 bytes (a shorter one is padded with zeros), optionally followed
// by the bytes of the chart TIFF; without them a tiny built-in chart is used.
// The job runs in a scratch folder holding the chart ("chart.tif") and an empty
// calibration file ("cal.clb"); records naming a path outside it are skipped.
// The rasterizer runs with the stages installed at the time (the halftone
// library's for a whole job).

#include <cstddef>
#include <cstdint>

// The job's result code. Aborts when a failed job leaves a file behind.
int RunJobRecordInput(const uint8_t* data, size_t size);

// The fuzz entry: RunJobRecordInput, always 0.
int FuzzJobRecord(const uint8_t* data, size_t size);
