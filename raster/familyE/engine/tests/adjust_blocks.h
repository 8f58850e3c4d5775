#pragma once
// Correction resources (991 and the curve resource) and calibration blocks for the adjustment's
// tests and fuzz corpus.

#include <cstdint>
#include <string>
#include <vector>

namespace familye::test {

// Version-1 resource 991 for ink set 1 (inks 1 2 3 0, one channel each), C = 4 channels, V variants
// and D dots, the second name "Gloss" with value `choice`.
std::vector<uint8_t> Correction991(int variants, int dots, int choice);
// Version-2 resource 991 for ink set 1 at output kind 2: one selection entry for "Gloss" whose block
// gives ink j of the table order the value indexes 3 j, 3 j + 1, 3 j + 2.
std::vector<uint8_t> Correction991V2();
// Curve resource of kind 0 with `dots` curves per ink for ids 1 2 3 0, every value `value`.
std::vector<uint8_t> CorrectionCurves(int dots, int value);
// Calibration block for the given ink codes; channel c's table is table(c, i) for level i.
std::vector<uint8_t> CalibrationBlock(const std::vector<int>& inkCodes, int (*table)(int channel, int level));
// Option-514 data holding the values.
std::vector<uint8_t> CorrectionValues(const std::vector<int>& values);

}  // namespace familye::test
