#pragma once
// Fuzz entry of the TIFF reading path: takes any bytes as an input image and must neither
// crash nor read or write beyond its buffers; the result is always 0.

#include <cstddef>
#include <cstdint>

int FuzzTiffRead(const uint8_t* data, size_t size);
