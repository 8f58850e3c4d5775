#pragma once
// Fuzz entry of the override file of the mode-1 pass table: takes any bytes as "svout.ov1" and must
// neither crash nor read or write beyond the tables and buffers; the result is always 0.

#include <cstddef>
#include <cstdint>

int FuzzOverrideFile(const uint8_t* data, size_t size);
