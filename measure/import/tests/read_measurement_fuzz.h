#pragma once
#include <cstddef>
#include <cstdint>

// Reads the bytes as an imported measurement file and as a target file.
int FuzzReadMeasurementFile(const uint8_t* data, size_t size);
