#pragma once
// Fuzz entry of the reader of the desktop's user-dirs.dirs. It takes any bytes and must
// neither crash nor read beyond them; a broken invariant aborts. The result is always 0.

#include <cstddef>
#include <cstdint>

int FuzzUserDirs(const uint8_t* data, size_t size);
