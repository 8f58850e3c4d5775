/*
 * Builds the input for the method-0 tests in memory: a one-channel colour table and binary
 * resource blocks holding number lists, threshold matrices and level tables. The list and
 * level-table builders fill a plain source value and hand it to a Write function, whose failure is
 * reported through EXPECT_TRUE and does not stop the caller. Level tables go through EveryLevel
 * first, which turns a formula into one point for each of the 256 levels.
 */
#include "ht0_test_blocks.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "ht0_resource_source.h"
#include "level_table_source.h"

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
    // table.grid points into this object's own vector, so a copy of the struct would still refer
    // to the source's nodes until it is pointed at its own.
    table.grid = grid.data();
    table.htId = 100;
    table.levelTableNumber = 0;
    CmLevelTable& record = table.levelTable;
    record.entryCount = 1;
    record.entries[0].inkCode = 0;
    // Tone maps carry 8 fraction bits: level 200 is stored as 51200, which reads level 200 with
    // fraction 0.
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
    Bytes block;
    std::string error;
    EXPECT_TRUE(WriteHt0ResourceList({numbers}, &block, &error)) << error;
    return block;
}

Bytes Ht0OldMatrix(int32_t columns, int32_t rows) {
    Ht0MatrixSource matrix{0, columns, rows, 0, {}};
    for (int32_t i = 0; i < columns * rows; ++i) matrix.thresholds.push_back(static_cast<uint16_t>(i * 7));
    return Ht0MatrixBlock(matrix);
}

Bytes Ht0NewMatrix(int32_t columns, int32_t rows, uint32_t range) {
    Ht0MatrixSource matrix{1, columns, rows, range, {}};
    // range is the divisor and must not be 0. With range 1000 the thresholds start 0, 919, 838,
    // below range but in no rising order.
    for (int32_t i = 0; i < columns * rows; ++i)
        matrix.thresholds.push_back(static_cast<uint16_t>((i * 7919) % range));
    return Ht0MatrixBlock(matrix);
}

namespace {

// A level table with a point at every level, so that its values stand as given.
Bytes LevelTableBlock(const LevelTableSource& source) {
    Bytes block;
    std::string error;
    EXPECT_TRUE(WriteLevelTableBlock(source, &block, &error)) << error;
    return block;
}

LevelTableSource::Table EveryLevel(int32_t amounts, int32_t bits,
                                   const std::function<int32_t(int32_t, int32_t)>& value) {
    LevelTableSource::Table table;
    table.amounts = amounts;
    table.bits = bits;
    for (int32_t j = 0; j < 256; ++j) {
        std::vector<int32_t> point = {j};
        for (int32_t k = 0; k < amounts; ++k) point.push_back(value(j, k));
        table.points.push_back(point);
    }
    return table;
}

}  // namespace

Bytes Ht0RawLevels(uint8_t (*medium)(int32_t), uint8_t (*large)(int32_t)) {
    LevelTableSource source;
    source.form = "headerless";
    source.tables = {EveryLevel(3, 8, [&](int32_t j, int32_t k) {
        return k == 0 ? j : k == 1 ? medium(j) : large(j);
    })};
    return LevelTableBlock(source);
}

// secondType is also the number of amounts per level. Level 200 gives 200 * 257 / 4 = 12850 for
// small dots and 25700 for the others; with two-byte samples the first table scales j by 257, so
// 255 becomes 65535.
Bytes Ht0Version2Levels(int32_t secondType, int32_t firstSampleBytes) {
    LevelTableSource source;
    source.form = "2";
    // Table 0 is the second table; small dots get a quarter of the level, the larger ones a half.
    source.tables = {
        EveryLevel(secondType, 16, [](int32_t j, int32_t k) { return k == 0 ? j * 257 / 4 : j * 257 / 2; }),
        EveryLevel(3, 8 * firstSampleBytes,
                   [&](int32_t j, int32_t k) { return k == 0 ? (firstSampleBytes == 1 ? j : j * 257) : 0; })};
    return LevelTableBlock(source);
}
