#pragma once
// Fuzz entries of the engine's readers. Each takes any bytes and must neither crash nor read beyond
// them; the result is always 0.

#include <cstddef>
#include <cstdint>

int FuzzHeaderTable(const uint8_t* data, size_t size);
int FuzzUnpack(const uint8_t* data, size_t size);
int FuzzLevelTable(const uint8_t* data, size_t size);
