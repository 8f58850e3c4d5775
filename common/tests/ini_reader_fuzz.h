#pragma once
// Fuzz entry of the INI reader. It takes any bytes and must neither crash nor read
// beyond them; a broken invariant aborts. The result is always 0.

#include <cstddef>
#include <cstdint>

int FuzzIniReader(const uint8_t* data, size_t size);
