#pragma once
// Fuzz entry of the chart and measurement file readers.

#include <cstddef>
#include <cstdint>

// Reads the bytes as each kind of chart file and fetches what a caller would; 0.
int FuzzMeasFiles(const uint8_t* data, size_t size);
