#pragma once
// Fuzz entry of the script reader: any bytes either read as a script whose
// actions, written back as lines, read as the same actions, or are refused with
// the line and the reason. A broken invariant aborts. The result is always 0.

#include <cstddef>
#include <cstdint>

int FuzzScript(const uint8_t* data, size_t size);
