#pragma once
// The finished colour output of the text-configured engine that the family-C method-2 tests make
// their objects from: first resource 600, no dither number, ink kind 9's channel order, every
// column of row n at level n x 256, and no level tables after the dither matrix.

#include <algorithm>
#include <cstring>
#include <iterator>

#include "engine/cm_ic.h"

struct C2ColourOutput {
    CmIcTable table{};
    C2ColourOutput() {
        table.firstResource = 600;
        table.ditherResource = -1;
        const int32_t finished[8] = {2, 1, 0, 3, 5, 4, 11, 7};
        std::copy(finished, finished + 8, table.channelCodes);
        for (int32_t n = 0; n < 256; ++n) {
            for (int32_t c = 0; c < 8; ++c) table.levels[n][c] = static_cast<uint16_t>(n * 256);
        }
        std::fill(std::begin(table.calibration), std::end(table.calibration), -1);
        table.calibration[kCalCurveResource] = 500;
        memcpy(&table.calibration[kCalInkSetName], "Pro8", 5);
        memcpy(&table.calibration[kCalMicroName], "Micro1", 7);
        table.calibration[kCalAnyId] = 0;
    }
    // Level tables follow the dither matrix (the table flag), read through a grid of `count` ids.
    void LevelTablesFollow(int32_t count, int32_t value) {
        for (int32_t i = 0; i < count; ++i) table.calibration[i] = value;
        table.calibration[kCalIdCount] = count;
        table.calibration[kCalAnyId] = 1;
    }
};
