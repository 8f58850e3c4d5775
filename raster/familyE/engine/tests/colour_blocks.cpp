/*
 * Builds colour resources in memory as plain byte vectors. The chunk builders each return a tag
 * and a body, and ColourResource joins them behind a directory of tags and offsets. The 3-input
 * and 4-input tables share one layout routine, and IdentityTable supplies samples in the node
 * order a 3-input table uses. Sizes are taken as given, so a well-formed table needs outputs x g x
 * g x g bytes for an axis list of g positions.
 */
#include "colour_blocks.h"

#include "fe_test_support.h"

namespace familye::test {

std::vector<uint8_t> ColourResource(const std::vector<TagChunk>& chunks) {
    std::vector<uint8_t> out(24 + 8 * chunks.size(), 0);
    out[15] = '5';
    Put32(out, 20, static_cast<uint32_t>(chunks.size()));
    for (size_t i = 0; i < chunks.size(); ++i) {
        // Taken before the chunk is appended, so the directory offset points at the tag, not the
        // body. With two chunks of 4-byte bodies the directory ends at 40, and the offsets are 40
        // and 48.
        const size_t at = out.size();
        // Four characters are read whatever the tag's length, because a directory entry is fixed
        // at eight bytes: tag, then offset.
        for (int k = 0; k < 4; ++k) out[24 + 8 * i + k] = static_cast<uint8_t>(chunks[i].tag[k]);
        Put32(out, 24 + 8 * i + 4, static_cast<uint32_t>(at));
        out.insert(out.end(), chunks[i].tag.begin(), chunks[i].tag.end());
        out.insert(out.end(), chunks[i].body.begin(), chunks[i].body.end());
    }
    return out;
}

namespace {

TagChunk LutChunk(int inputs, int outputs, const std::vector<uint8_t>& axis,
                  const std::vector<uint8_t>& table, const std::vector<uint8_t>& inkIds) {
    const auto g = static_cast<uint8_t>(axis.size());
    std::vector<uint8_t> body = {static_cast<uint8_t>(inputs), static_cast<uint8_t>(outputs), 0, g, g, g};
    // The fourth axis count moves all that follows by one byte: the ink ids start at body byte 6
    // for three inputs and at 7 for four.
    if (inputs == 4) body.push_back(g);
    // Outputs past the end of inkIds get their 1-based number: four outputs with inkIds {9} give 9
    // 2 3 4.
    for (int o = 0; o < outputs; ++o) body.push_back(o < static_cast<int>(inkIds.size()) ? inkIds[o] : o + 1);
    for (int a = 0; a < inputs; ++a) body.insert(body.end(), axis.begin(), axis.end());
    body.insert(body.end(), table.begin(), table.end());
    return {"clut", body};
}

}  // namespace

TagChunk Clut(int outputs, const std::vector<uint8_t>& axis, const std::vector<uint8_t>& table,
              const std::vector<uint8_t>& inkIds) {
    return LutChunk(3, outputs, axis, table, inkIds);
}

TagChunk Clut4(int outputs, const std::vector<uint8_t>& axis, const std::vector<uint8_t>& table) {
    return LutChunk(4, outputs, axis, table, {});
}

TagChunk Mlut(const std::vector<uint8_t>& axis, const std::vector<uint8_t>& curve) {
    std::vector<uint8_t> body = {0, 0, 0, static_cast<uint8_t>(axis.size())};
    body.insert(body.end(), axis.begin(), axis.end());
    body.insert(body.end(), curve.begin(), curve.end());
    return {"mlut", body};
}

TagChunk Encd(int table, int grey) {
    return {"encd", {static_cast<uint8_t>(table), 0, static_cast<uint8_t>(grey), 0}};
}

TagChunk Gama(int value) {
    // Low byte first, so 0x0180 is stored as 80 01.
    return {"gama", {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)}};
}

TagChunk DotGain(const char* tag, int p1, int p2) {
    return {tag,
            {static_cast<uint8_t>(p1), static_cast<uint8_t>(p1 >> 8), static_cast<uint8_t>(p2),
             static_cast<uint8_t>(p2 >> 8)}};
}

TagChunk Cgry(const std::vector<uint8_t>& values) {
    std::vector<uint8_t> body = {0, 0, 0, 0};  // bytes 5 and 7: no extra bytes before the values
    body.insert(body.end(), values.begin(), values.end());
    return {"cgry", body};
}

TagChunk Egry(int kind, int perPoint, int gamma, const std::vector<uint8_t>& positions,
              const std::vector<uint16_t>& values) {
    std::vector<uint8_t> body(10, 0);
    body[1] = static_cast<uint8_t>(perPoint);
    body[3] = static_cast<uint8_t>(positions.size());
    body[4] = static_cast<uint8_t>(gamma);
    body[5] = static_cast<uint8_t>(gamma >> 8);
    body[6] = static_cast<uint8_t>(kind);
    // Leaves perPoint zero bytes between the ten header bytes and the positions.
    body.resize(10 + perPoint, 0);
    body.insert(body.end(), positions.begin(), positions.end());
    for (uint16_t v : values) {
        body.push_back(static_cast<uint8_t>(v));
        body.push_back(static_cast<uint8_t>(v >> 8));
    }
    return {"egry", body};
}

TagChunk Control(const char* tag, const std::vector<int8_t>& values) {
    // The conversion keeps the bit pattern, so -1 is stored as 255.
    std::vector<uint8_t> body(values.begin(), values.end());
    return {tag, body};
}

std::vector<uint8_t> IdentityTable(int outputs, const std::vector<uint8_t>& axis) {
    std::vector<uint8_t> table;
    // The z axis runs fastest. With axis {0, 255} and four outputs, the third node is (0, 255, 0)
    // and adds the bytes 0 255 0 255.
    for (uint8_t x : axis) {
        for (uint8_t y : axis) {
            for (uint8_t z : axis) {
                const uint8_t node[3] = {x, y, z};
                for (int o = 0; o < outputs; ++o)
                    table.push_back(o < 3 ? node[o] : static_cast<uint8_t>(255 - x));
            }
        }
    }
    return table;
}

}  // namespace familye::test
