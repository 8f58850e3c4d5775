#include "ht0_test_blocks.h"

#include <cstring>

GreyColourTable::GreyColourTable() {
    table.tableType = 1;
    table.channelCount = 1;
    for (int32_t axis = 0; axis < 3; ++axis) {
        table.gridSizes[axis] = 2;
        table.breakpoints[axis][0] = 0;
        table.breakpoints[axis][1] = 255;
    }
    table.gridSizes[3] = 1;
    grid.assign(8, 0);
    grid[7] = 255;  // node (1, 1, 1)
    table.grid = grid.data();
    table.htId = 100;
    table.levelTableNumber = 0;
    CmLevelTable& record = table.levelTable;
    record.entryCount = 1;
    record.entries[0].inkCode = 0;
    for (int32_t v = 0; v < 256; ++v) record.entries[0].toneMap[v] = v * 256;
    for (int32_t i = 1; i < kCmMaxLevelEntries; ++i) record.entries[i].inkCode = kCmInkUnused;
}

HalftoneParam Ht0TestParam(int32_t bits, int32_t hRes, int32_t vRes) {
    HalftoneParam param{};
    param.mode = 1;
    param.inputKind = 0;
    param.inkSetType = 0;
    param.hRes = hRes;
    param.vRes = vRes;
    param.outputBits = bits;
    param.lineCapacity = 64;
    return param;
}

Bytes Ht0ResourceList(const std::vector<int16_t>& numbers) {
    Bytes block(2 * numbers.size() + 2, 0);
    for (size_t i = 0; i < numbers.size(); ++i) Put16(block, 2 * i, static_cast<uint16_t>(numbers[i]));
    Put16(block, 2 * numbers.size(), 0xFFFF);
    return block;
}

Bytes Ht0OldMatrix(int32_t columns, int32_t rows) {
    Bytes block(4 + 2 * static_cast<size_t>(columns) * rows, 0);
    block[0] = static_cast<uint8_t>(columns == 256 ? 255 : columns);
    block[1] = static_cast<uint8_t>(rows == 256 ? 255 : rows);
    for (int32_t i = 0; i < columns * rows; ++i) Put16(block, 4 + 2 * i, (i * 7) & 0xFFFF);
    return block;
}

Bytes Ht0NewMatrix(int32_t columns, int32_t rows, uint32_t range) {
    Bytes block(32 + 2 * static_cast<size_t>(columns) * rows, 0);
    const uint8_t signature[4] = {0xCF, 0xF9, 0x2E, 0x47};
    memcpy(block.data() + 4, signature, 4);
    Put32(block, 16, range);
    Put32(block, 20, columns);
    Put32(block, 24, rows);
    for (int32_t i = 0; i < columns * rows; ++i) Put16(block, 32 + 2 * i, (i * 7919) % range);
    return block;
}

Bytes Ht0RawLevels(uint8_t (*medium)(int32_t), uint8_t (*large)(int32_t)) {
    Bytes block(768, 0);
    for (int32_t j = 0; j < 256; ++j) {
        block[3 * j] = static_cast<uint8_t>(j);
        block[3 * j + 1] = medium(j);
        block[3 * j + 2] = large(j);
    }
    return block;
}

Bytes Ht0Version2Levels(int32_t secondType, int32_t firstSampleBytes) {
    const int32_t places = secondType;
    const size_t first = 256 * 3 * static_cast<size_t>(firstSampleBytes);
    Bytes block = LevelBlock(2, 32 + first + 256 * 2 * static_cast<size_t>(places));
    block[16] = 3;
    block[17] = static_cast<uint8_t>(secondType);
    Put16(block, 18, 256);
    block[20] = static_cast<uint8_t>(firstSampleBytes);
    block[21] = 2;
    for (int32_t j = 0; j < 256; ++j) {
        if (firstSampleBytes == 1)
            block[32 + 3 * j] = static_cast<uint8_t>(j);
        else
            Put16(block, 32 + 6 * j, j * 257);
        for (int32_t k = 0; k < places; ++k) {
            // Small dots get a quarter of the level, the larger ones a half.
            const int32_t value = k == 0 ? j * 257 / 4 : j * 257 / 2;
            Put16(block, 32 + first + 2 * (static_cast<size_t>(j) * places + k), value);
        }
    }
    return block;
}
