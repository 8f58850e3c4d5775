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
    for (int32_t k = 0; k < 3; ++k) HtWriteLe16(b.data() + 36 + table + 2 * k, static_cast<uint16_t>(10 * (k + 1)));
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
    for (int32_t i = 0; i < columns * rows; ++i) HtWriteLe16(b.data() + 132 + 2 * i, static_cast<uint16_t>(i));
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
inline Bytes InkTable(int32_t count, int32_t flat = -1) {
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
                                    static_cast<uint16_t>(isFlat ? flat : 255), static_cast<uint16_t>(255 - r * 10)};
        for (int32_t k = 0; k < 4; ++k) HtWriteLe16(b.data() + rows + 8 * r + 2 * k, values[k]);
    }
    for (int32_t t = 0; t < count; ++t) {
        HtWriteLe16(b.data() + entries + 8 * t, static_cast<uint16_t>(100 + t));
        for (int32_t r = 0; r < 3; ++r) {
            HtWriteLe16(b.data() + entries + 8 * t + 2 + 2 * r, static_cast<uint16_t>(rows + 8 * r));
        }
    }
    return b;
}

}  // namespace ht2_test
