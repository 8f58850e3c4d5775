#pragma once
// Fuzz entries of the front end's readers of outside input. Each takes any bytes and must neither crash
// nor read or write beyond its buffers; the result is always 0.

#include <cstddef>
#include <cstdint>

// The bytes as a parameter file: its words, keywords and values.
int FuzzParaFile(const uint8_t* data, size_t size);
// The bytes as an argument list, one word per line: every keyword's value parser without the
// file's word limits.
int FuzzParaWords(const uint8_t* data, size_t size);
// The bytes as a pattern file, loaded and read line by line as the rasterizer's source.
int FuzzPatternInput(const uint8_t* data, size_t size);
