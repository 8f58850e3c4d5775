#pragma once
// Fuzz entry of the centre dialog's reading of a calibration file: any bytes as
// the file's start. It must neither crash nor read beyond them, and every text it
// gives stays within its field; the result is always 0.

#include <cstddef>
#include <cstdint>

int FuzzCenterFileSettings(const uint8_t* data, size_t size);
