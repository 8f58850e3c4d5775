/*
 * Builds the binary and text resources the engine tests feed in, so that no test needs a resource
 * file from the product. The level tables start from a zeroed block carrying a signature and kind,
 * and are then filled at fixed offsets through the little-endian writers. The header text and the
 * grid table are built on their own, without that common block start.
 */
#include "engine_test_support.h"

#include <cstring>

void Put16(Bytes& bytes, size_t at, uint32_t value) {
    // Checks the last byte first: at() throws when the value would not fit, before the unchecked
    // writes below can run past the block.
    bytes.at(at + 1);
    bytes[at] = static_cast<uint8_t>(value);
    bytes[at + 1] = static_cast<uint8_t>(value >> 8);
}

void Put32(Bytes& bytes, size_t at, uint32_t value) {
    bytes.at(at + 3);
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// The size must be at least 12, since the signature is copied into bytes 4 to 7 without a check
// and the kind ends at byte 11.
Bytes LevelBlock(int32_t kind, size_t size) {
    Bytes block(size, 0);
    const uint8_t signature[4] = {0xFB, 0x69, 0xF7, 0xDC};
    memcpy(block.data() + 4, signature, 4);
    Put32(block, 8, static_cast<uint32_t>(kind));
    return block;
}

Bytes LevelKind0(int32_t levels, int32_t amounts) {
    const size_t table = static_cast<size_t>(levels) * amounts;
    // For 256 levels of 3 amounts the table takes 768 bytes, the totals start at 804 and the block
    // is 810 bytes long.
    Bytes block = LevelBlock(0, 32 + table + 4 + 2 * amounts);
    Put16(block, 16, amounts);
    Put16(block, 18, levels);
    for (int32_t j = 0; j < levels; ++j) {
        for (int32_t k = 0; k < amounts; ++k) block[32 + j * amounts + k] = static_cast<uint8_t>(j + k);
    }
    for (int32_t k = 0; k < amounts; ++k) Put16(block, 32 + table + 4 + 2 * k, 1000 + k);
    return block;
}

Bytes LevelKind5(int32_t blockKind) {
    // Layout: directory at 32; entry record E, format record F, tone record R, tone format TF,
    // marker M and table record T follow it.
    constexpr size_t kDirectory = 32, kE = 80, kF = 96, kTf = 128, kM = 136, kR = 140, kT = 660;
    Bytes block = LevelBlock(5, kT + 6 + 2 * 512 + 2);
    Put32(block, 12, kDirectory);
    Put16(block, 16, 256);
    block[18] = static_cast<uint8_t>(blockKind);
    size_t at = kDirectory;
    block[at++] = 4;
    // Writes a section's head and leaves `at` on its first item; the caller then stores count *
    // size bytes and advances `at` by as much.
    auto section = [&](int number, int count, int size) {
        block[at++] = static_cast<uint8_t>(number);
        block[at++] = static_cast<uint8_t>(count);
        block[at++] = static_cast<uint8_t>(size);
    };
    section(0, 1, 5);
    block[at] = 1;  // ink code
    Put32(block, at + 1, kE);
    at += 5;
    section(1, 3, 4);
    // The order of these three items matters, because records name them by index: 0 is the format,
    // 1 the tone map, 2 the tone format.
    Put32(block, at, kF);
    Put32(block, at + 4, kR);
    Put32(block, at + 8, kTf);
    at += 12;
    section(2, 1, 4);
    Put32(block, at, kM);
    at += 4;
    section(3, 1, 4);
    Put32(block, at, kT);
    at += 4;

    block[kE] = 0;      // table 0
    block[kE + 1] = 1;  // tone map: section-1 item 1
    block[kF] = 2;
    Put16(block, kF + 1, 4080);  // maximum level
    block[kF + 3] = 3;           // amount numbers below 3
    for (int c = 0; c < 3; ++c) Put16(block, kF + 4 + 6 * c + 4, 100 * (c + 1));
    block[kTf + 2] = 2;
    block[kTf + 3] = 8;
    block[kM] = 1;
    block[kR] = 2;  // its format: section-1 item 2
    block[kR + 1] = 0;
    for (int v = 0; v < 256; ++v) Put16(block, kR + 2 + 2 * v, 3 * v);
    block[kT + 2] = 0;  // format item
    block[kT + 3] = 2;  // n
    for (int k = 0; k < 2; ++k) {
        for (int j = 0; j < 256; ++j) Put16(block, kT + 6 + 512 * k + 2 * j, 10 * k + j);
    }
    block[kT + 6 + 1024] = 2;
    block[kT + 6 + 1025] = 0;
    return block;
}

std::string HeaderTableText(const std::string& versionLine, const std::string& columnLine,
                            const std::vector<std::string>& rows, const std::string& lists) {
    std::string text = "Free text before the table\r\n" + versionLine + "\r\nTitle line\r\n";
    if (!columnLine.empty()) text += columnLine + "\r\n";
    for (const std::string& row : rows) text += row + "\r\n";
    return text + "/end\r\n" + lists;
}

Bytes GridTable(int32_t axis, int32_t channels) {
    const size_t samples = static_cast<size_t>(axis) * axis * axis * channels;
    Bytes block(76 + 3 * axis + samples, 0);
    block[0] = 'O';
    block[1] = 'X';
    block[14] = ' ';
    block[15] = '1';
    block[72] = block[73] = block[74] = static_cast<uint8_t>(axis);
    block[75] = static_cast<uint8_t>(channels);
    // Seven is odd, so 256 consecutive samples all differ before the byte pattern repeats, which
    // exposes a misplaced offset.
    for (size_t i = 0; i < samples; ++i) block[76 + 3 * axis + i] = static_cast<uint8_t>(i * 7 + 3);
    return block;
}
