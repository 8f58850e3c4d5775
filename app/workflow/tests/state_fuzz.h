#pragma once
// Fuzz entries of the state-file readers. Each takes any bytes and must neither
// crash nor read beyond them; a broken invariant aborts. The result is always 0.

#include <cstddef>
#include <cstdint>

int FuzzEnvSet(const uint8_t* data, size_t size);
int FuzzCheckHistory(const uint8_t* data, size_t size);
