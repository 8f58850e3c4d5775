/*
 * Builds small correction resources and calibration blocks as byte vectors. Fixed header fields
 * come first, and positions that depend on what follows are patched in once the vector has grown
 * to them. The builders share no state, so each result depends on its arguments alone.
 */
#include "adjust_blocks.h"

#include "fe_test_support.h"

namespace familye::test {

namespace {

// The length counts its own two bytes and the type byte as well, so four data bytes give 7 and an
// empty record 3.
void Record(std::vector<uint8_t>& b, int type, const std::vector<uint8_t>& data) {
    Put16(b, b.size(), static_cast<uint32_t>(data.size() + 3));
    b.push_back(static_cast<uint8_t>(type));
    b.insert(b.end(), data.begin(), data.end());
}

}  // namespace

std::vector<uint8_t> Correction991(int variants, int dots, int choice) {
    std::vector<uint8_t> b = {'H', 'L', '<', 'c', 0, 0, 0, 0, 1, 0, 0, 0};
    std::vector<uint8_t> dotList;
    for (int d = 0; d < dots; ++d) dotList.push_back(static_cast<uint8_t>(d));
    Record(b, 0, {1, 4, static_cast<uint8_t>(variants), static_cast<uint8_t>(dots)});
    Record(b, 1, {2, 0, 1});
    Record(b, 2, dotList);
    Record(b, 3, {9, 'x', 0, 1, 1, 1, 0});                     // another ink set: skipped
    Record(b, 3, {1, 0, 4, 1, 1, 0, 2, 1, 3, 2, 0, 3});        // codes 1 2 3 0 -> channels 0-3
    Record(b, 4, {2, 0, 'M', 'a', 't', 't', 0, 1, 'G', 'l', 'o', 's', 's', 0, static_cast<uint8_t>(choice)});
    Record(b, 255, {});
    Put16(b, 10, 7);
    return b;
}

std::vector<uint8_t> Correction991V2() {
    std::vector<uint8_t> b(28, 0);
    b[0] = 'H', b[1] = 'L', b[2] = '<', b[3] = 'c';
    Put16(b, 8, 2);
    Put32(b, 16, 28);
    b.insert(b.end(), {1, 6, 'G', 'l', 'o', 's', 's', 0, 7});  // list 1: "Gloss" -> 7
    // List starts are taken from the current size: the first list fills 28 to 36, so this writes
    // 37, and the one after it starts at 38.
    Put16(b, 20, static_cast<uint32_t>(b.size()));
    b.push_back(0);  // list 2 empty: 254
    Put16(b, 24, static_cast<uint32_t>(b.size()));
    const size_t list = b.size();
    b.insert(b.end(), {2, 1, 1, 255, 255, 0, 0, 0, 0, 1, 2, 7, 255, 0, 0, 0, 0});  // kind 1, then "Gloss" at kind 2
    // Fills the last four bytes of the second eight-byte entry with the start of the block
    // appended next, 38 + 17 = 55.
    Put32(b, list + 13, static_cast<uint32_t>(b.size()));
    b.insert(b.end(), {12, 1});
    for (int i = 0; i < 12; ++i) b.push_back(static_cast<uint8_t>(i));
    return b;
}

std::vector<uint8_t> CorrectionCurves(int dots, int value) {
    std::vector<uint8_t> b = {0xA9, 0x81, 0x55, 0x27, 0x40, 0xAA, 0x35, 0x4A};
    b.resize(32, 0);
    Put16(b, 8, 1);
    Put16(b, 14, 1);
    Put16(b, 16, 2);
    b[18] = 4;
    b[19] = static_cast<uint8_t>(dots);
    // The curve follows the four entries; with 3 dots each takes 8 bytes and the curve starts at
    // 64. All entries point to this one curve.
    const size_t data = 32 + 4 * (2 + 2 * dots);
    const int ids[4] = {1, 2, 3, 0};
    for (int e = 0; e < 4; ++e) {
        const size_t entry = 32 + e * (2 + 2 * dots);
        Put16(b, entry, ids[e]);
        for (int j = 0; j < dots; ++j) Put16(b, entry + 2 + 2 * j, static_cast<uint32_t>(data));
    }
    for (int i = 0; i < 256; ++i) Put16(b, data + 2 * i, value);
    return b;
}

// A 128-byte header is followed by 512 bytes per channel, so two channels make 1152 bytes and
// channel 1's table starts at 640. The start and code pairs, 8 bytes each from 32, leave room for
// 12 channels.
std::vector<uint8_t> CalibrationBlock(const std::vector<int>& inkCodes, int (*table)(int channel, int level)) {
    const size_t channels = inkCodes.size();
    std::vector<uint8_t> b(128 + 512 * channels, 0);
    Put32(b, 0, static_cast<uint32_t>(b.size()));
    Put32(b, 8, 400);
    Put32(b, 16, 256);
    Put32(b, 20, 12);
    Put32(b, 24, static_cast<uint32_t>(channels));
    for (size_t c = 0; c < channels; ++c) {
        Put32(b, 32 + 8 * c, static_cast<uint32_t>(128 + 512 * c));
        Put32(b, 36 + 8 * c, inkCodes[c]);
        for (int i = 0; i < 256; ++i) Put16(b, 128 + 512 * c + 2 * i, table(static_cast<int>(c), i));
    }
    return b;
}

std::vector<uint8_t> CorrectionValues(const std::vector<int>& values) {
    // The second byte counts the values and the zero byte before them, so four values give 5.
    std::vector<uint8_t> b = {0, static_cast<uint8_t>(values.size() + 1), 0};
    for (int v : values) b.push_back(static_cast<uint8_t>(v));
    return b;
}

}  // namespace familye::test
