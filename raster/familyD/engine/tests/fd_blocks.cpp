#include "fd_blocks.h"

#include <cstring>

namespace familyd::test {

namespace {

void Put32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    if (out.size() < at + 4) out.resize(at + 4);
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
void Put16(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    if (out.size() < at + 2) out.resize(at + 2);
    out[at] = static_cast<uint8_t>(v);
    out[at + 1] = static_cast<uint8_t>(v >> 8);
}

void PutThresholds(std::vector<uint8_t>& out, size_t at, int32_t subcells, int32_t first, int32_t step,
                   const std::vector<int32_t>& rankOfPosition) {
    for (int32_t s = 0; s < subcells; ++s) {
        for (int32_t i = 0; i < 8; ++i) {
            const int32_t rank = rankOfPosition.empty() ? i : rankOfPosition[i];
            const int32_t threshold = first + step * i;
            Put16(out, at + 2 * (s * 8 + i), static_cast<uint32_t>(rank << 12 | (threshold & 0xFFF)));
        }
    }
}

}  // namespace

std::vector<uint8_t> ScreenBlock(int32_t width, int32_t height, int32_t first, int32_t step,
                                 const std::vector<int32_t>& rankOfPosition) {
    const int32_t subcells = width * height / 8;
    std::vector<uint8_t> out(36 + 16 * subcells);
    const uint32_t fields[9] = {static_cast<uint32_t>(out.size()), 0x1E0DCBE7, 1, 8, 4, 2,
                                static_cast<uint32_t>(subcells), static_cast<uint32_t>(width),
                                static_cast<uint32_t>(height)};
    for (int i = 0; i < 9; ++i) Put32(out, 4 * i, fields[i]);
    PutThresholds(out, 36, subcells, first, step, rankOfPosition);
    return out;
}

std::vector<uint8_t> ScreenBlockV2(int32_t width, int32_t height, int32_t total, int32_t xShift, int32_t yShift,
                                   int32_t first, int32_t step) {
    const int32_t subcells = width * height / 8;
    std::vector<uint8_t> out(64 + 16 * subcells);
    const uint32_t fields[11] = {static_cast<uint32_t>(out.size()), 0x1E0DCBE7, 2, 64, 8, 4, 2,
                                 static_cast<uint32_t>(subcells), static_cast<uint32_t>(width),
                                 static_cast<uint32_t>(height), static_cast<uint32_t>(total)};
    for (int i = 0; i < 11; ++i) Put32(out, 4 * i, fields[i]);
    Put32(out, 52, static_cast<uint32_t>(xShift));
    Put32(out, 56, static_cast<uint32_t>(yShift));
    PutThresholds(out, 64, subcells, first, step, {});
    return out;
}

std::vector<uint8_t> PhaseBlock(int32_t count, const uint8_t entry[6]) {
    std::vector<uint8_t> out(20 + 6 * count);
    Put32(out, 0, static_cast<uint32_t>(out.size()));
    Put32(out, 4, 0xFF0DCBE7);
    Put32(out, 8, 1);
    Put32(out, 12, 20);
    Put32(out, 16, static_cast<uint32_t>(count));
    for (int32_t i = 0; entry && i < count; ++i) std::memcpy(&out[20 + 6 * i], entry, 6);
    return out;
}

std::vector<uint8_t> DotOrderBlock(int32_t subcells, const std::vector<int32_t>& extra) {
    int32_t sum = 0;
    for (int32_t e : extra) sum += e;
    const int32_t entries = (8 + sum) * subcells;
    std::vector<uint8_t> out(84 + 3 * entries);
    Put32(out, 0, static_cast<uint32_t>(out.size()));
    Put32(out, 4, 0xEA0DCBE7);
    Put32(out, 8, 1);
    Put32(out, 12, 84);
    Put32(out, 60, 3);
    for (size_t i = 0; i < extra.size(); ++i) out[64 + i] = static_cast<uint8_t>(extra[i]);
    Put32(out, 80, static_cast<uint32_t>(sum));
    uint32_t identity = 0;
    for (uint32_t p = 0; p < 8; ++p) identity |= p << (3 * p);
    for (int32_t i = 0; i < entries; ++i) {
        for (int b = 0; b < 3; ++b) out[84 + 3 * i + b] = static_cast<uint8_t>(identity >> (8 * b));
    }
    return out;
}

Table MakeTable(int32_t channels, int32_t inkSetType, int32_t dots, uint8_t ink) {
    static const int32_t kInks[15][9] = {
        {1, 0},          {4, 1, 2, 3, 0},          {3, 1, 2, 3},          {6, 1, 2, 3, 0, 4, 5},
        {7, 1, 2, 3, 0, 4, 5, 6}, {4, 1, 2, 3, 0}, {7, 1, 2, 3, 0, 4, 5, 7}, {7, 1, 2, 3, 0, 8, 9, 10},
        {6, 1, 2, 3, 0, 8, 9},    {8, 1, 2, 3, 0, 4, 5, 7, 11}, {8, 1, 2, 3, 12, 8, 9, 10, 13},
        {4, 1, 2, 3, 0}, {7, 1, 2, 3, 0, 8, 14, 10}, {6, 1, 2, 3, 0, 8, 14}, {8, 1, 2, 3, 12, 8, 14, 10, 13}};
    Table t;
    CmTable& c = *t.table;
    c.tableType = 1;
    c.channelCount = channels;
    c.dotGainStart = 100;
    c.dotGainEnd = 100;
    for (int32_t i = 0; i < channels; ++i) c.inkCodes[i] = static_cast<uint8_t>(i < 8 ? i : 0);
    // Channel codes: the ink set's ids in channel order (one ink: channel 0 carries ink 0).
    const int32_t inks = kInks[inkSetType][0];
    for (int32_t i = 0; i < channels && i < inks; ++i) c.inkCodes[i] = static_cast<uint8_t>(kInks[inkSetType][1 + i]);
    if (inks == 1) c.inkCodes[0] = 0, c.inkCodes[1] = 1, c.inkCodes[2] = 2, c.inkCodes[3] = 3;
    c.gridSizes[0] = c.gridSizes[1] = c.gridSizes[2] = 2;
    c.gridSizes[3] = 1;
    for (auto& axis : c.breakpoints) axis[0] = 0, axis[1] = 255;
    t.grid.assign(static_cast<size_t>(8 * channels), ink);
    c.grid = t.grid.data();
    c.yoskDither = 100;
    c.yoskVinfo = 101;
    c.yoskExtbl = -1;
    c.yoskTmp = -1;
    CmLevelTable& levels = c.levelTable;
    levels.tableCount = 1;
    levels.entryCount = inks;
    for (int32_t i = 0; i < inks; ++i) {
        CmLevelEntry& e = levels.entries[i];
        e.inkCode = kInks[inkSetType][1 + i];
        e.tableNumber = 0;
        for (int32_t v = 0; v < 256; ++v) e.toneMap[v] = v * 256;
    }
    levels.tables[0].maxLevel = 4080;
    levels.tables[0].amountCount = dots;
    std::vector<int32_t> share(static_cast<size_t>(dots), 0);
    share[0] = 1;
    SetAmounts(&c, share);
    return t;
}

void SetAmounts(CmTable* table, const std::vector<int32_t>& share) {
    CmDotTable& t = table->levelTable.tables[0];
    for (int32_t v = 0; v < 256; ++v) {
        for (size_t j = 0; j < share.size(); ++j) t.amounts[v][j] = share[j] * v * 16;
    }
}

HalftoneParam MakeParam(int32_t inkSetType, int32_t inputKind, int32_t bits, int32_t width, int32_t stepMode) {
    HalftoneParam p{};
    p.mode = 3;
    p.inputKind = inputKind;
    p.inkSetType = inkSetType;
    p.hRes = 1440;
    p.vRes = 720;
    p.outputBits = bits;
    p.replicationMode = stepMode;
    p.lineCapacity = width;
    return p;
}

}  // namespace familyd::test
