#pragma once
// Small method-2 resource blocks of family B for the reader tests and the fuzz corpus.

#include <cstdint>
#include <vector>

#include "engine/le_fields.h"

namespace ht2_test {

using Bytes = std::vector<uint8_t>;

// Sub-format 3 level table: 512 entries of three 8-bit values (e / 2, e / 4, e / 8), shift 0 and the
// scale flag set, base triple (10, 20, 30).
inline Bytes LevelsSubFormat3(int32_t entries = 512, int32_t width = 8) {
    const size_t table = 3 * 512 * (width == 16 ? 2 : 1);
    Bytes b(36 + table + 6, 0);
    HtWriteLe32(b.data() + 8, 3);
    HtWriteLe16(b.data() + 16, 3);
    HtWriteLe16(b.data() + 18, static_cast<uint16_t>(entries));
    HtWriteLe16(b.data() + 20, static_cast<uint16_t>(width));
    HtWriteLe16(b.data() + 24, 1);
    for (int32_t e = 0; e < 512; ++e) {
        const int32_t values[3] = {e / 2, e / 4, e / 8};
        for (int32_t k = 0; k < 3; ++k) {
            if (width == 16) {
                HtWriteLe16(b.data() + 32 + 2 * (3 * e + k), static_cast<uint16_t>(values[k]));
            } else {
                b[32 + 3 * e + k] = static_cast<uint8_t>(values[k]);
            }
        }
    }
    for (int32_t k = 0; k < 3; ++k)
        HtWriteLe16(b.data() + 36 + table + 2 * k, static_cast<uint16_t>(10 * (k + 1)));
    return b;
}

// A dither matrix of plain rows (sample of row r, column c: r x columns + c) after a 132-byte
// header, format 2, phase pair k (x, y) = (10 k, 10 k + 1).
inline Bytes Dither(int32_t columns, int32_t rows, int32_t format = 2) {
    Bytes b(132 + 2 * static_cast<size_t>(columns) * rows, 0);
    const uint8_t signature[4] = {0xCF, 0xF9, 0x2E, 0x47};
    std::copy(signature, signature + 4, b.begin() + 4);
    b[8] = 3;
    b[9] = static_cast<uint8_t>(format);
    HtWriteLe16(b.data() + 10, 132);
    HtWriteLe16(b.data() + 12, static_cast<uint16_t>(columns));
    HtWriteLe16(b.data() + 14, static_cast<uint16_t>(rows));
    b[22] = 2;
    for (int32_t k = 0; k < 8; ++k) {
        HtWriteLe16(b.data() + 100 + 4 * k, static_cast<uint16_t>(10 * k));
        HtWriteLe16(b.data() + 102 + 4 * k, static_cast<uint16_t>(10 * k + 1));
    }
    for (int32_t i = 0; i < columns * rows; ++i)
        HtWriteLe16(b.data() + 132 + 2 * i, static_cast<uint16_t>(i));
    return b;
}

// Phase records from byte 20, record r = {1, 2, r, 0, 0, r + 1}: x = r + columns / 2, y = r + 1.
inline Bytes Phases(int32_t count) {
    Bytes b(20 + 6 * static_cast<size_t>(count), 0);
    const uint8_t signature[4] = {0xE7, 0xCB, 0x0D, 0xFF};
    std::copy(signature, signature + 4, b.begin() + 4);
    HtWriteLe32(b.data() + 8, 1);
    HtWriteLe32(b.data() + 12, 20);
    HtWriteLe32(b.data() + 16, static_cast<uint32_t>(count));
    for (int32_t r = 0; r < count; ++r) {
        const uint8_t record[6] = {1, 2, static_cast<uint8_t>(r), 0, 0, static_cast<uint8_t>(r + 1)};
        std::copy(record, record + 6, b.begin() + 20 + 6 * r);
    }
    return b;
}

// An ink table of `count` tables (ids 100 + t) of three breakpoint rows each: row r of every table
// is the line through (0, r x 10) and (255, 255 - r x 10); the last row's inputs are both `flat` when
// `flat` is not negative.
inline Bytes InkTable(int32_t count, int32_t flat = -1, int32_t firstId = 100) {
    const size_t entries = 32;
    const size_t rows = entries + 8 * static_cast<size_t>(count);
    Bytes b(rows + 24, 0);
    const uint8_t signature[8] = {0xA9, 0x81, 0x55, 0x27, 0x40, 0xAA, 0x35, 0x4A};
    std::copy(signature, signature + 8, b.begin());
    HtWriteLe16(b.data() + 8, 1);
    HtWriteLe16(b.data() + 12, 255);
    HtWriteLe16(b.data() + 14, 1);
    HtWriteLe16(b.data() + 16, 2);
    b[18] = static_cast<uint8_t>(count);
    b[19] = 3;
    b[20] = 1;
    for (int32_t r = 0; r < 3; ++r) {
        const bool isFlat = r == 2 && flat >= 0;
        const uint16_t values[4] = {static_cast<uint16_t>(isFlat ? flat : 0), static_cast<uint16_t>(r * 10),
                                    static_cast<uint16_t>(isFlat ? flat : 255),
                                    static_cast<uint16_t>(255 - r * 10)};
        for (int32_t k = 0; k < 4; ++k) HtWriteLe16(b.data() + rows + 8 * r + 2 * k, values[k]);
    }
    for (int32_t t = 0; t < count; ++t) {
        HtWriteLe16(b.data() + entries + 8 * t, static_cast<uint16_t>(firstId + t));
        for (int32_t r = 0; r < 3; ++r) {
            HtWriteLe16(b.data() + entries + 8 * t + 2 + 2 * r, static_cast<uint16_t>(rows + 8 * r));
        }
    }
    return b;
}

// Appends a u16 and a u32 little-endian.
inline void Put16(Bytes& b, uint32_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
inline void Put32(Bytes& b, uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}

// Version-1 tagged parameters: a grid of 4 cells, 2 rows and 3 components stored components first,
// then cells, then rows (24 data bytes); entry e of the ink set's codes reads cells e mod 4 and
// (e + 1) mod 4; the second name "Fine" is row 1. `extra` records are appended before the end.
inline Bytes TaggedParams(int32_t inkSetType, const std::vector<Bytes>& extra = {}) {
    static constexpr uint8_t kCodes[10] = {0, 1, 2, 3, 4, 5, 7, 11, 14, 15};
    const int32_t inks = inkSetType == 16 ? 10 : 8;
    std::vector<Bytes> records = {{7, 0, 0, 1, 4, 2, 3}, {6, 0, 1, 9, 9, 9}, {5, 0, 2, 2, 0}};
    Bytes entries = {0, 0, 3, static_cast<uint8_t>(inkSetType), 0, static_cast<uint8_t>(inks), 2};
    for (int32_t e = 0; e < inks; ++e) {
        entries.insert(entries.end(),
                       {kCodes[e], static_cast<uint8_t>(e % 4), static_cast<uint8_t>((e + 1) % 4)});
    }
    entries[0] = static_cast<uint8_t>(entries.size());
    records.push_back(entries);
    records.push_back({0, 0, 4, 2, 'O', 't', 'h', 'e', 'r', 0, 0x10, 'F', 'i', 'n', 'e', 0, 0x31});
    records.back()[0] = static_cast<uint8_t>(records.back().size());
    records.insert(records.end(), extra.begin(), extra.end());
    records.push_back({3, 0, 255});
    Bytes b = {'H', 'L', '<', 'c', 0, 0, 0, 0};
    Put16(b, 1);
    Put16(b, static_cast<uint32_t>(records.size()));
    for (const Bytes& r : records) b.insert(b.end(), r.begin(), r.end());
    return b;
}

// Version-2 tagged parameters for the names "Std" and "Fine": the matching record leads to a table
// of three components and two positions each, channel c component k at positions 3c + k and
// 3c + k + 1.
inline Bytes TaggedParamsV2(uint8_t nameValue = 7) {
    Bytes b = {'H', 'L', '<', 'c', 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0};
    Put32(b, 28);
    Put32(b, 37);
    Put32(b, 44);
    const Bytes names1 = {2, 'X', 0, 1, 'S', 't', 'd', 0, nameValue};
    const Bytes names2 = {1, 'F', 'i', 'n', 'e', 0, 4};
    b.insert(b.end(), names1.begin(), names1.end());
    b.insert(b.end(), names2.begin(), names2.end());
    const uint32_t table = 59;
    const Bytes records = {2, 9, 255, 7, 5, table & 0xFF, 0, 0, 255, 2, 7, 4, table & 0xFF, 0, 0};
    b.insert(b.end(), records.begin(), records.end());
    b.insert(b.end(), {3, 2});
    for (int32_t c = 0; c < 8; ++c) {
        for (int32_t k = 0; k < 3; ++k)
            b.insert(b.end(), {static_cast<uint8_t>(3 * c + k), static_cast<uint8_t>(3 * c + k + 1)});
    }
    HtWriteLe32(b.data() + 4, static_cast<uint32_t>(b.size()));
    return b;
}

// A sub-format-5 level resource: table s (the ink set's s-th code) has entry j = (4 j + s, 2 j, j)
// after scaling from 65280 to 4080 a dot, base values (100, 200, 300) tenths and table mode `mode`;
// with a curve shift, every table has the curve i (i from 0 to 255) at that shift.
inline Bytes LevelsSubFormat5(int32_t tables, int32_t mode, int32_t levelMode = 0, int32_t curveShift = -1) {
    static constexpr uint8_t kCodes[10] = {0, 1, 2, 3, 4, 5, 7, 11, 14, 15};
    Bytes b(20, 0);
    const uint8_t signature[4] = {0xFB, 0x69, 0xF7, 0xDC};
    std::copy(signature, signature + 4, b.begin() + 4);
    HtWriteLe32(b.data() + 8, 5);
    HtWriteLe32(b.data() + 12, 20);
    HtWriteLe16(b.data() + 16, 256);
    b[18] = static_cast<uint8_t>(levelMode);
    b.insert(b.end(), {4, 0, 5, static_cast<uint8_t>(tables)});
    const size_t section0 = b.size();
    b.resize(b.size() + 5 * static_cast<size_t>(tables));
    b.insert(b.end(), {1, 0, 0, 2, 0, 0, 3, 0, 0});
    const uint32_t descriptive = static_cast<uint32_t>(b.size());
    b.insert(b.end(), {1, 2, 3, 4});
    for (int32_t s = 0; s < tables; ++s) {
        const uint32_t record = static_cast<uint32_t>(b.size());
        b[section0 + 5 * s] = kCodes[s];
        HtWriteLe32(b.data() + section0 + 5 * s + 1, record);
        const uint32_t level = record + 16;
        const uint32_t curve = curveShift >= 0 ? level + 1 + 2 + 6 + 6 * 512 + 4 : 0;
        Put32(b, level);
        Put32(b, descriptive);
        Put32(b, descriptive);
        Put32(b, curve);
        b.push_back(2);
        Put16(b, 65280);
        for (const uint32_t base : {100, 200, 300}) Put16(b, base);
        for (uint32_t j = 0; j < 512; ++j) {
            Put16(b, 64 * j + 16 * static_cast<uint32_t>(s));
            Put16(b, 32 * j);
            Put16(b, 16 * j);
        }
        Put16(b, static_cast<uint32_t>(mode));
        Put16(b, 0);
        if (curveShift >= 0) {
            b.push_back(static_cast<uint8_t>(curveShift));
            for (uint32_t i = 0; i < 256; ++i) Put16(b, i);
        }
    }
    HtWriteLe32(b.data(), static_cast<uint32_t>(b.size()));
    return b;
}

}  // namespace ht2_test
