/*
 * MalformedBlocks copies the valid block for each case, damages the copy through a lambda and
 * stores it with a text naming the damage. The changes hit 16-bit little-endian fields: the
 * version at byte 8, the record count at byte 10 and the length that opens each record from byte
 * 12 on. LastRecord supplies the offset of the end record for the cases that alter or remove it.
 */
#pragma once
// Malformed forms of a valid version-1 calibration index block (resource 991) whose last record is
// the end record: every reader of the block refuses each of them.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/le_fields.h"

namespace cal_block_test {

struct MalformedBlock {
    std::string what;
    std::vector<uint8_t> block;
};

// Offset of the last record of a version-1 block.
inline size_t LastRecord(const std::vector<uint8_t>& b) {
    const int32_t records = HtReadLe16(b.data() + 10);
    size_t at = 12;
    // A length includes its own two bytes: lengths 7, 14, 9 and 3 put the last record at 12 + 30 =
    // 42.
    for (int32_t r = 0; r + 1 < records; ++r) at += HtReadLe16(b.data() + at);
    return at;
}

inline std::vector<MalformedBlock> MalformedBlocks(const std::vector<uint8_t>& valid) {
    const size_t end = LastRecord(valid);
    std::vector<MalformedBlock> out;
    auto add = [&](const std::string& what, auto change) {
        std::vector<uint8_t> b = valid;
        change(b);
        out.push_back({what, b});
    };
    // Three bytes are the least that hold the length and the 255 byte.
    for (uint16_t length : {0, 1, 2}) {
        add("an end record of length " + std::to_string(length),
            [&](std::vector<uint8_t>& b) { HtWriteLe16(b.data() + end, length); });
    }
    add("an end record running past the block", [&](std::vector<uint8_t>& b) {
        HtWriteLe16(b.data() + end, static_cast<uint16_t>(b.size() - end + 1));
    });
    add("a first record running past the block",
        [&](std::vector<uint8_t>& b) { HtWriteLe16(b.data() + 12, static_cast<uint16_t>(b.size())); });
    add("no end record", [&](std::vector<uint8_t>& b) {
        // The count drops too, leaving the missing end record as the only damage.
        b.resize(end);
        HtWriteLe16(b.data() + 10, static_cast<uint16_t>(HtReadLe16(b.data() + 10) - 1));
    });
    add("a record after the end record", [&](std::vector<uint8_t>& b) {
        HtWriteLe16(b.data() + 10, static_cast<uint16_t>(HtReadLe16(b.data() + 10) + 1));
        b.insert(b.end(), {3, 0, 255});
    });
    add("a count past the records", [&](std::vector<uint8_t>& b) {
        HtWriteLe16(b.data() + 10, static_cast<uint16_t>(HtReadLe16(b.data() + 10) + 1));
    });
    add("version 3", [&](std::vector<uint8_t>& b) { HtWriteLe16(b.data() + 8, 3); });
    add("a broken signature", [&](std::vector<uint8_t>& b) { b[3] = 'C'; });
    return out;
}

}  // namespace cal_block_test
