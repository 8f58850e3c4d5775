#pragma once
// Small screen resources for the reader's tests and fuzz corpus.

#include <cstdint>
#include <vector>

namespace familye::test {

// Threshold matrix W x H of cw x ch cells: entry i of cell c holds threshold 10 (c n + i) + 10 and
// rank ranks[i] (rising ranks when empty). Version 2 adds offsets x, y and the largest threshold.
std::vector<uint8_t> ThresholdMatrix(int version, int w, int h, int cw, int ch, const std::vector<int>& ranks = {},
                                     int x = 0, int y = 0, uint32_t largest = 4080);
// Packed matrix of W x H values of `bits` bits (value i = i + 1 in row-major order), type 2, with a
// per-ink table for four inks when inkTable is set.
std::vector<uint8_t> PackedMatrix(int w, int h, int wholeBytes, int extraBits, bool inkTable = false);
// Set resource naming one matrix number per list entry; byte 9 = room.
std::vector<uint8_t> ScreenSetResource(const std::vector<int>& numbers, int room);
// Offsets resource of six-byte records.
std::vector<uint8_t> OffsetsResource(const std::vector<std::vector<int>>& records);

}  // namespace familye::test
