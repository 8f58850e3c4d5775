#pragma once
// Fuzz entry of the driver-settings parser. The input is a queue's options as "key=value" lines; the
// parser must neither crash nor read beyond them, and what it keeps must fit the fixed records (a broken
// bound aborts). The result is always 0.

#include <cstddef>
#include <cstdint>

int FuzzDriverSettings(const uint8_t* data, size_t size);
