/*
 * Builds the inputs that the method-1 tests feed in, with contents computed from position so that
 * expected results can be worked out by hand. The colour table sits in one object with the vector
 * its grid pointer refers to, while the matrix block is a byte buffer its caller owns.
 */
#include "ht1_test_tables.h"

TestColourTable::TestColourTable(int32_t size, int32_t channels, int32_t levels) {
    table.tableType = 1;
    table.channelCount = channels;
    table.dotGainStart = 100;
    table.dotGainEnd = 100;
    for (int32_t axis = 0; axis < 3; ++axis) {
        table.gridSizes[axis] = size;
        // Needs a size of at least 2, as size - 1 is the divisor; size 3 gives the breakpoints 0,
        // 127 and 255.
        for (int32_t n = 0; n < size; ++n)
            table.breakpoints[axis][n] = static_cast<uint8_t>(n * 255 / (size - 1));
    }
    table.gridSizes[3] = 1;
    grid.resize(static_cast<size_t>(size) * size * size * channels);
    size_t at = 0;
    for (int32_t i = 0; i < size; ++i) {
        for (int32_t j = 0; j < size; ++j) {
            for (int32_t k = 0; k < size; ++k) {
                for (int32_t c = 0; c < channels; ++c) grid[at++] = NodeValue(i, j, k, c);
            }
        }
    }
    // This points into the object's own vector, so grid must not be resized afterwards and the
    // object must outlive whatever reads the table.
    table.grid = grid.data();
    table.htId = 200;
    table.bKvdId = 650;
    table.yoskDither = -1;

    CmLevelTable& record = table.levelTable;
    record.tableCount = 1;
    CmDotTable& dots = record.tables[0];
    dots.maxLevel = levels;
    dots.amountCount = 3;
    for (int32_t j = 0; j < 256; ++j) {
        // Integer division rounds each amount down: with 255 levels j = 101 gives 101, 50 and 25,
        // with 3 levels j = 255 gives 3, 1 and 0.
        dots.amounts[j][0] = j * levels / 255;
        dots.amounts[j][1] = j * levels / 255 / 2;
        dots.amounts[j][2] = j * levels / 255 / 4;
    }
    const int32_t inks[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13};
    record.entryCount = 0;
    for (int32_t ink : inks) {
        CmLevelEntry& entry = record.entries[record.entryCount++];
        entry.inkCode = ink;
        entry.tableNumber = 0;
        for (int32_t v = 0; v < 256; ++v) entry.toneMap[v] = v * 256;
    }
}

Bytes MatrixBlock(int32_t type, int32_t columns, int32_t rows, int32_t inkCount) {
    const size_t offset = 136;
    Bytes block(offset + 2 * static_cast<size_t>(columns) * rows, 0);
    const uint8_t signature[4] = {0xCF, 0xF9, 0x2E, 0x47};
    for (int32_t i = 0; i < 4; ++i) block[4 + i] = signature[i];
    block[8] = 3;
    block[9] = static_cast<uint8_t>(type);
    Put16(block, 10, offset);
    Put16(block, 12, columns);
    Put16(block, 14, rows);
    block[22] = 2;
    block[24] = 5;
    block[26] = 9;
    // The start pairs take four bytes an ink and have to end before the samples at 136: eight inks
    // of type 2 run from 100 to 131. In the other types a count that is neither 4 nor 6 gets 71.
    const size_t list = type == 2 ? (inkCount == 4   ? 32
                                     : inkCount == 6 ? 48
                                     : inkCount == 7 ? 72
                                                     : 100)
                                  : (inkCount == 4   ? 31
                                     : inkCount == 6 ? 47
                                                     : 71);
    for (int32_t c = 0; c < inkCount; ++c) {
        Put16(block, list + 4 * c, 3 * c + 1);
        Put16(block, list + 4 * c + 2, 2 * c + 2);
    }
    for (int32_t r = 0; r < rows; ++r) {
        for (int32_t c = 0; c < columns; ++c) Put16(block, offset + 2 * (r * columns + c), 10 * r + c);
    }
    return block;
}

HalftoneParam Ht1TestParam(int32_t hRes) {
    HalftoneParam param{};
    param.mode = 1;
    param.inputKind = 1;
    param.inkSetType = 9;
    param.hRes = hRes;
    param.vRes = 720;
    param.outputBits = 2;
    param.lineCapacity = 64;
    return param;
}
