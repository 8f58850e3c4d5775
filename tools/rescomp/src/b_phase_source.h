#pragma once
// The family-B channel-phase resource: where each ink reads the threshold matrix.
//
// Source: one statement a line, '#' starts a comment.
//   record A0 A1 A2 A3 A4 A5   one ink's phase, in the ink order of the resource (first four: black,
//                              cyan, magenta, yellow; then the ink set's further inks): column
//                              A2 + width x A0 / A1, row A5 + height x A3 / A4 (A1 or A4 of 0: A2, A5
//                              alone); every value 0-255
//
// Block (little-endian): signature E7 CB 0D FF at bytes 4-7, 1 at bytes 8-11, the records' offset
// (20) at bytes 12-15, their count at bytes 16-19, then six bytes a record.

#include <cstdint>
#include <string>
#include <vector>

bool WriteFamilyBPhaseBlock(const std::string& text, std::vector<uint8_t>* block, std::string* error);
