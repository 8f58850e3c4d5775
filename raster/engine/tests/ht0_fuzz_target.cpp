// The method-0 fuzz entry: an object is set up from fixed resources with one of them taken from the
// bytes, then halftones a few lines. Byte 0 picks the resource (resource list, matrix, level table),
// byte 1 the bits per dot, byte 2 the resolution pair; the rest is the block.

#include <cstring>
#include <vector>

#include "engine/ht0_method.h"
#include "engine/mem.h"
#include "fuzz_targets.h"

namespace {

using Block = std::vector<uint8_t>;

Block ResourceList() {
    return {10, 0, 11, 0, 12, 0, 13, 0, 14, 0, 0xFF, 0xFF};
}

Block OldMatrix() {
    Block block(4 + 2 * 8 * 4, 0);
    block[0] = 8;
    block[1] = 4;
    for (size_t i = 0; i < 32; ++i) block[4 + 2 * i] = static_cast<uint8_t>(i * 7);
    return block;
}

Block RawLevels() {
    Block block(768, 0);
    for (int32_t j = 0; j < 256; ++j) {
        block[3 * j] = static_cast<uint8_t>(j);
        block[3 * j + 1] = static_cast<uint8_t>(j / 4);
    }
    return block;
}

}  // namespace

int FuzzMethod0Resources(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    MemInit();
    const int which = data[0] % 3;
    static const int32_t kPairs[][2] = {{720, 720}, {1440, 720}, {360, 720}, {2880, 1440}, {1440, 360}};
    const auto& pair = kPairs[data[2] % 5];

    std::vector<uint8_t> grid(8, 0);
    grid[7] = 255;
    CmTable table{};
    table.channelCount = 1;
    for (int axis = 0; axis < 3; ++axis) {
        table.gridSizes[axis] = 2;
        table.breakpoints[axis][1] = 255;
    }
    table.gridSizes[3] = 1;
    table.grid = grid.data();
    table.levelTableNumber = 300;
    table.levelTable.entries[0].inkCode = 0;
    for (int v = 0; v < 256; ++v) table.levelTable.entries[0].toneMap[v] = v * 256;

    HalftoneParam param{};
    param.mode = 1;
    param.hRes = pair[0];
    param.vRes = pair[1];
    param.outputBits = data[1] % 2 + 1;
    param.lineCapacity = 48;

    Block blocks[3] = {ResourceList(), OldMatrix(), RawLevels()};
    blocks[which].assign(data + 3, data + size);
    const CmTable* tables[2] = {&table, nullptr};
    Ht0Object* object = nullptr;
    int32_t next = 0;
    if (Ht0New(&param, tables, 0, &next, &object) != kHtOk) return 0;
    int32_t status = kHtOk;
    for (int step = 0; step < 3 && status == kHtOk; ++step) {
        // An empty vector's data() may be null; hand over a valid pointer with length 0.
        const uint8_t empty = 0;
        const uint8_t* bytes = blocks[step].empty() ? &empty : blocks[step].data();
        status = Ht0SetResource(object, bytes, blocks[step].size(), &next);
    }
    if (status == kHtOk) {
        uint8_t in[2][49];
        uint8_t out[2][13];
        for (int x = 0; x < 49; ++x) in[0][x] = in[1][x] = static_cast<uint8_t>(x * 5);
        const uint8_t* inputs[2] = {in[0], in[1]};
        uint8_t* outputs[2] = {out[0], out[1]};
        Ht0Halftone(object, {inputs, outputs, 0, 1, 47, 2, 2, 0, 0, 0});
    }
    Ht0Delete(object);
    return 0;
}
