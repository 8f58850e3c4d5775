/*
 * Builds dot-table resources of versions 2 to 5 as byte vectors, each starting from the same
 * 32-byte header with signature and version. The stored values are simple functions of level, size
 * and channel, so a reader that mixes up strides or offsets returns a visibly wrong number.
 * Versions 2 and 3 are flat tables, while versions 4 and 5 reach their data through offsets that
 * are worked out as the blocks are appended.
 */
#include "dot_blocks.h"

#include "fe_test_support.h"

namespace familye::test {

namespace {

std::vector<uint8_t> Header(uint32_t version) {
    std::vector<uint8_t> b(32, 0);
    Put32(b, 4, 0xDCF769FB);
    Put32(b, 8, version);
    return b;
}

}  // namespace

std::vector<uint8_t> DotV2(int count1, int count0, int levels) {
    std::vector<uint8_t> b = Header(2);
    b[16] = static_cast<uint8_t>(count1);
    b[17] = static_cast<uint8_t>(count0);
    Put16(b, 18, levels);
    b[20] = 1;
    b[21] = 2;
    for (int l = 0; l < levels; ++l) {
        // Level-major: the sizes of one level lie side by side. With 512 levels, level 200 holds
        // 100 for size 0, and the odd levels hold a filler that shows up if a reader picks the
        // wrong ones.
        for (int s = 0; s < count1; ++s) b.push_back(l % 2 == 0 ? static_cast<uint8_t>(l / 2 + s) : 0xEE);
    }
    for (int l = 0; l < levels; ++l) {
        for (int s = 0; s < count0; ++s) {
            const uint32_t v = l % 2 == 0 ? 1000 + l / 2 + s : 0xEEEE;
            b.push_back(static_cast<uint8_t>(v));
            b.push_back(static_cast<uint8_t>(v >> 8));
        }
    }
    return b;
}

std::vector<uint8_t> DotV3(int k) {
    std::vector<uint8_t> b = Header(3);
    Put16(b, 16, k);
    Put16(b, 18, 256);
    Put16(b, 20, 16);
    Put16(b, 22, 4);  // shift 4, kind 0: largest 4080
    for (int l = 0; l < 256; ++l) {
        // Writing at b.size() appends. Level 7 of three sizes becomes 7 107 207.
        for (int s = 0; s < k; ++s) Put16(b, b.size(), 100 * s + l);
    }
    // Four zero bytes separate the level values from the size values.
    b.resize(b.size() + 4);
    for (int s = 0; s < k; ++s) Put16(b, b.size(), 10 * (s + 1));
    return b;
}

std::vector<uint8_t> DotV4(const std::vector<int>& ids, bool shared) {
    std::vector<uint8_t> b = Header(4);
    b.resize(48 + 8 * ids.size());
    Put16(b, 18, 256);
    Put16(b, 20, 8);
    Put16(b, 22, 0);
    Put16(b, 24, 1);  // largest 255
    Put16(b, 32, ids.size());
    Put16(b, 34, ids.size());
    for (size_t c = 0; c < ids.size(); ++c) {
        const size_t at = b.size();
        b[48 + 8 * c] = static_cast<uint8_t>(ids[c]);
        // An entry is the id byte followed by the offset, so the first offset lies at byte 49.
        // Sharing reads it back from its two low bytes, which is enough because the first data
        // block directly follows the entries: four channels put it at 48 + 32 = 80.
        Put32(b, 49 + 8 * c, shared && c > 0 ? b[49] | b[50] << 8 : static_cast<uint32_t>(at));
        // A sharing channel adds only its directory entry and no data of its own.
        if (shared && c > 0) continue;
        b.resize(at + 96);
        Put16(b, at + 8, 2);
        Put16(b, at + 32, 150);
        Put16(b, at + 36, 300);
        // Size-major, unlike versions 2 and 3: all 256 levels of size 0, then all of size 1. Size
        // 1 holds the channel number, which tells the channels' tables apart.
        for (int s = 0; s < 2; ++s) {
            for (int l = 0; l < 256; ++l) b.push_back(static_cast<uint8_t>(s == 0 ? l : c));
        }
    }
    return b;
}

std::vector<uint8_t> DotV5(const std::vector<int>& ids, const std::vector<int>& sectionOrder, int columnMode) {
    std::vector<uint8_t> b = Header(5);
    Put16(b, 16, 256);
    b[18] = static_cast<uint8_t>(columnMode);
    // Data blocks first, from byte 32; the directory after them.
    auto place = [&](const std::vector<uint8_t>& data) {
        // The offset is taken before the append, so it is the start of the block just placed.
        const uint32_t at = static_cast<uint32_t>(b.size());
        b.insert(b.end(), data.begin(), data.end());
        return at;
    };
    std::vector<uint32_t> channels;
    // The second byte selects the curve: 0 gives the first channel the one curve written below,
    // and 255 leaves the others without one.
    for (size_t c = 0; c < ids.size(); ++c) channels.push_back(place({0, static_cast<uint8_t>(c == 0 ? 0 : 255)}));
    std::vector<uint8_t> sizeRecord = {2, 0xF0, 0x0F, 3};
    for (int v : {1000, 2000, 3000}) sizeRecord.insert(sizeRecord.end(), {uint8_t(v), uint8_t(v >> 8), 0, 0, 0, 0});
    const uint32_t size = place(sizeRecord);
    const uint32_t flag = place({1});
    std::vector<uint8_t> level = {0, 0, 0, 3, 0, 0};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 256; ++j) Put16(level, level.size(), 1000 * i + j);
    }
    // The size codes, one for each size in the order the levels were written.
    level.insert(level.end(), {2, 1, 0});
    const uint32_t levels = place(level);
    const uint32_t format = place({0, 0, 2, 12});
    std::vector<uint8_t> curve = {0, 0};
    for (int j = 0; j < 256; ++j) Put16(curve, curve.size(), j * 16);
    const uint32_t curveAt = place(curve);

    // The directory offset can be filled in only now, because the directory starts where the data
    // blocks end.
    Put32(b, 12, static_cast<uint32_t>(b.size()));
    b.push_back(static_cast<uint8_t>(sectionOrder.size()));
    // The sections are written exactly as listed, so a caller can leave one out or repeat one to
    // get a malformed resource. Section 0 has five-byte entries, an ink id and an offset; the
    // others hold only a four-byte offset.
    for (int s : sectionOrder) {
        std::vector<uint32_t> offsets;
        switch (s) {
            case 0: offsets = channels; break;
            case 1: offsets = {size}; break;
            case 2: offsets = {flag}; break;
            case 3: offsets = {levels}; break;
            case 4: offsets = {format}; break;
            default: offsets = {curveAt}; break;
        }
        b.insert(b.end(), {static_cast<uint8_t>(s), static_cast<uint8_t>(offsets.size()),
                           static_cast<uint8_t>(s == 0 ? 5 : 4)});
        for (size_t i = 0; i < offsets.size(); ++i) {
            if (s == 0) b.push_back(static_cast<uint8_t>(ids[i]));
            Put32(b, b.size(), offsets[i]);
        }
    }
    return b;
}

}  // namespace familye::test
