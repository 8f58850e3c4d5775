#pragma once
// Small pipeline-B colour resources: tagged chunks behind a directory, and the chunk bodies the
// tests use.

#include <cstdint>
#include <string>
#include <vector>

namespace familye::test {

struct TagChunk {
    std::string tag;
    std::vector<uint8_t> body;  // the bytes after the tag
};

// '5' at byte 15, the directory at 20, the chunks after it in the given order.
std::vector<uint8_t> ColourResource(const std::vector<TagChunk>& chunks);

// A 3-input table of `outputs` channels over one axis list used for all three axes.
TagChunk Clut(int outputs, const std::vector<uint8_t>& axis, const std::vector<uint8_t>& table,
              const std::vector<uint8_t>& inkIds = {});
// A 4-input table: every axis (the fourth too) has the list.
TagChunk Clut4(int outputs, const std::vector<uint8_t>& axis, const std::vector<uint8_t>& table);
TagChunk Mlut(const std::vector<uint8_t>& axis, const std::vector<uint8_t>& curve);
TagChunk Encd(int table, int grey);
TagChunk Gama(int value);
TagChunk DotGain(const char* tag, int p1, int p2);
// Grey-diagonal values: g rows of outputs bytes.
TagChunk Cgry(const std::vector<uint8_t>& values);
TagChunk Egry(int kind, int perPoint, int gamma, const std::vector<uint8_t>& positions,
              const std::vector<uint16_t>& values);
TagChunk Control(const char* tag, const std::vector<int8_t>& values);

// The table of an identity colour: channel c of node (x, y, z) is the position on axis c (channels
// past 3 repeat 255 - x).
std::vector<uint8_t> IdentityTable(int outputs, const std::vector<uint8_t>& axis);

}  // namespace familye::test
