#pragma once
// The fuzz entry of the usv table readers: the input is a set of table files, each as its number and
// word count (16-bit little-endian) followed by its words. The library opens a page over them, takes a
// few lines and flushes; whatever the tables hold, it ends with a result and reads nothing past them.

#include <cstddef>
#include <cstdint>

int FuzzUsvTables(const uint8_t* data, size_t size);
