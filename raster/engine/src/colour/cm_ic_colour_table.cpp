// The tagged colour-table block of the text-configured engine: a directory of {tag, offset} entries
// whose data repeat the tag. The level table ("abwp") and the colour-balance record ("ctcn") are
// checked value by value; the kept values are read and range-checked only.

#include <cstring>
#include <string_view>

#include "engine/cm_ic.h"
#include "engine/le_fields.h"
#include "engine/status.h"

namespace {

constexpr int32_t kMaxLevels[4] = {4080, 4095, 255, 65280};

int16_t I16(const HtBytes& bytes, size_t at) {
    return static_cast<int16_t>(bytes.U16(at));
}

bool ValidChannelCode(int32_t code) {
    return (code >= 0 && code <= 12) || code == 254 || code == 255;
}

// The balance range of a channel code, or -1.
int32_t BalanceRange(int32_t code) {
    switch (code) {
        case 0:
        case 1:
        case 4:
        case 7:
        case 11:
            return 0;
        case 2:
        case 5:
            return 1;
        case 3:
            return 2;
        default:
            return -1;
    }
}

int32_t ReadLevelTable(const HtBytes& bytes, size_t at, CmIcTable* table) {
    if (!bytes.Has(at, 15)) return kHtBadData;
    const int32_t columns = bytes.U8(at + 5);
    const int32_t value = bytes.U8(at + 6);
    const int32_t rows = I16(bytes, at + 7);
    const int32_t gamma = I16(bytes, at + 9);
    const int32_t maxIndex = bytes.U8(at + 12);
    if (columns > kCmIcColumns || value < 1 || value > 9 || rows < 0 || rows > 256 || gamma <= 0 || maxIndex > 3) {
        return kHtBadData;
    }
    const size_t codes = at + 15;
    const size_t inputs = codes + columns;
    const size_t levels = inputs + rows;
    if (!bytes.Has(codes, columns + rows + 2 * static_cast<size_t>(rows) * columns)) return kHtBadData;
    table->headerA = bytes.U8(at + 4);
    table->columns = columns;
    table->levelValue = value;
    table->rows = rows;
    table->baseGamma = gamma;
    table->headerByte11 = bytes.U8(at + 11);
    table->maxLevel = kMaxLevels[maxIndex];
    for (int32_t c = 0; c < kCmIcColumns; ++c) {
        table->channelCodes[c] = c < columns ? bytes.U8(codes + c) : 255;
        if (!ValidChannelCode(table->channelCodes[c])) return kHtBadData;
    }
    for (int32_t i = 0; i < 256; ++i) table->inputLevels[i] = i < rows ? bytes.U8(inputs + i) : kIcNone;
    memset(table->levels, 0, sizeof table->levels);
    for (int32_t i = 0; i < rows; ++i) {
        for (int32_t c = 0; c < columns; ++c) table->levels[i][c] = bytes.U16(levels + 2 * (static_cast<size_t>(i) * columns + c));
    }
    return kHtOk;
}

int32_t ReadBalance(const HtBytes& bytes, size_t at, CmIcBalance* balance) {
    if (!bytes.Has(at, 7)) return kHtBadData;
    if (bytes.U8(at + 4) != kCmIcColumns) return kHtBadData;
    const int32_t value = bytes.U8(at + 5);
    if (value < 1 || value > 9) return kHtBadData;
    balance->codeCount = kCmIcColumns;
    balance->value = value;
    balance->kind = bytes.U8(at + 6);
    if (balance->kind != 4) return kHtOk;
    if (!bytes.Has(at, 92 + 96)) return kHtBadData;
    balance->type = bytes.U8(at + 7);
    if (balance->type > 2) return kHtBadData;
    for (int32_t c = 0; c < kCmIcColumns; ++c) {
        balance->codes[c] = bytes.U8(at + 8 + c);
        if (!ValidChannelCode(balance->codes[c])) return kHtBadData;
    }
    for (int32_t r = 0; r < 3; ++r) {
        balance->ranges[r][0] = I16(bytes, at + 16 + 4 * r);
        balance->ranges[r][1] = I16(bytes, at + 18 + 4 * r);
        if (balance->ranges[r][0] != 75 || balance->ranges[r][1] != -75) return kHtBadData;
    }
    for (int32_t c = 0; c < kCmIcColumns; ++c) {
        const int32_t range = BalanceRange(balance->codes[c]);
        if (range < 0) return kHtBadData;
        for (int32_t p = 0; p < 4; ++p) {
            const int32_t point = I16(bytes, at + 28 + 8 * c + 2 * p);
            if (point > balance->ranges[range][0] || point < balance->ranges[range][1]) return kHtBadData;
            balance->points[c][p] = point;
        }
        for (int32_t k = 0; k < 6; ++k) balance->curves[c][k] = I16(bytes, at + 92 + 12 * c + 2 * k);
        if (balance->type != 0 && balance->curves[c][2] != 0) return kHtBadData;
    }
    return kHtOk;
}

}  // namespace

int32_t CmIcReadColourTable(CmIcTable* table, const uint8_t* block, size_t length) {
    const HtBytes bytes{block, length};
    if (!block || !bytes.Has(20, 4)) return kHtBadData;
    const uint32_t count = bytes.U32(20);
    if (!bytes.Has(24, 8 * static_cast<size_t>(count))) return kHtBadData;
    for (uint32_t e = 0; e < count; ++e) {
        const size_t entry = 24 + 8 * static_cast<size_t>(e);
        const size_t at = bytes.U32(entry + 4);
        if (!bytes.Has(at, 4) || memcmp(block + at, block + entry, 4) != 0) return kHtBadData;
        const std::string_view tag(reinterpret_cast<const char*>(block + entry), 4);
        auto need = [&](size_t n) { return bytes.Has(at, n); };
        int32_t status = kHtOk;
        if (tag == "rstp") {
            if (!need(8) || bytes.U32(at + 4) != 8) return kHtBadData;
            table->sampleBits = 8;
        } else if (tag == "modl") {
            if (!need(8)) return kHtBadData;
            table->model = bytes.U32(at + 4);
        } else if (tag == "reso") {
            if (!need(8)) return kHtBadData;
            table->resolutions[0] = I16(bytes, at + 4);
            table->resolutions[1] = I16(bytes, at + 6);
        } else if (tag == "mdia") {
            if (!need(6)) return kHtBadData;
            table->media = I16(bytes, at + 4);
        } else if (tag == "inkd") {
            if (!need(40)) return kHtBadData;
            for (int32_t i = 0; i < 6; ++i) table->inkd[i] = I16(bytes, at + 4 + 2 * i);
            table->inkd[6] = table->inkd[7] = I16(bytes, at + 16);
            for (int32_t i = 0; i < 11; ++i) table->inkd[8 + i] = I16(bytes, at + 18 + 2 * i);
        } else if (tag == "cdbg") {
            if (!need(8)) return kHtBadData;
            table->cdbg[0] = I16(bytes, at + 4);
            table->cdbg[1] = I16(bytes, at + 6);
        } else if (tag == "gama") {
            if (!need(8)) return kHtBadData;
            table->gamma = bytes.U32(at + 4);
        } else if (tag == "abwp") {
            status = ReadLevelTable(bytes, at, table);
        } else if (tag == "encd") {
            if (!need(9)) return kHtBadData;
            for (int32_t i = 0; i < 5; ++i) {
                table->encd[i] = bytes.U8(at + 4 + i);
                if (table->encd[i] > 3) return kHtBadData;
            }
        } else if (tag == "ctcn") {
            status = ReadBalance(bytes, at, &table->balance);
        }
        if (status != kHtOk) return status;
    }
    return kHtOk;
}
