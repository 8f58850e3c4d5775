#pragma once
// Fuzz entry of the calibration-file reader: any bytes as a whole file. It must
// neither crash nor read beyond them; the result is always 0.

#include <cstddef>
#include <cstdint>

int FuzzCalibFile(const uint8_t* data, size_t size);
