#pragma once
// Resource block unpacker. A block that starts with the packed-block signature holds an LZ77 stream
// over a 16 KB window whose literals, match classes and end code are coded with an adaptive Huffman
// code; it is decoded into the unpacker's buffer. Any other block passes unchanged. With the last
// signature byte 0xBA the decoded block is a table stored channel by channel, which is turned into
// node-interleaved order.
//
// Packed block (little-endian): bytes 0-7 signature; 8-11 packed length (stream bytes from byte 12);
// 12-15 unpacked length (the first four stream bytes); from 16 the coded stream.

#include <cstddef>
#include <cstdint>

#include "engine/mem.h"

inline constexpr uint8_t kRcSignature[8] = {0x7A, 0xCF, 0x86, 0x5C, 0x7D, 0x90, 0x3C, 0xB9};
inline constexpr uint8_t kRcPlanarLastByte = 0xBA;
inline constexpr int32_t kRcSymbolCount = 392;  // 0-255 literals, 256 end code, 257-391 matches
inline constexpr int32_t kRcEndCode = 256;
inline constexpr int32_t kRcFirstMatch = 257;
inline constexpr int32_t kRcCodeBits = 12;
inline constexpr int32_t kRcWindowSize = 16384;
inline constexpr int32_t kRcRebuildTotal = 4096;
inline constexpr int32_t kRcStartTotal = 3000;

// The adaptive code shared by the decoder and our encoder.
struct RcCodeModel {
    uint16_t lookup[1 << kRcCodeBits];  // symbol whose code is the entry's top bits
    uint8_t lengths[kRcSymbolCount];
    uint16_t codes[kRcSymbolCount];
    int32_t counts[kRcSymbolCount];
    int32_t total;
    uint16_t sorted[kRcSymbolCount];
    int32_t nodes[kRcSymbolCount - 1][3];  // first child, second child, weight
};

struct RcUnpacker {
    RcCodeModel model;
    uint8_t window[kRcWindowSize];
    uint8_t* outputEnd;
    uint8_t* outputPos;
    MemHandle self;
    MemHandle bufferHandle;
    uint8_t* buffer;
    uint32_t capacity;
    uint32_t unpackedLength;
    int32_t packed;
};

// Clears the model to equal counts and builds the first code.
void RcResetModel(RcCodeModel* model);
// Canonical code from the current counts, lengths limited to 12 bits; resets the counts to 1.
void RcBuildCodeTable(RcCodeModel* model, int32_t symbolCount);
// Counts a coded symbol; rebuilds the code when the total reaches 4096.
void RcCountSymbol(RcCodeModel* model, int32_t symbol);

int32_t RcUnpackerNew(RcUnpacker** out);
// The block to use: the decoded buffer for a packed block, else the block itself.
int32_t RcUnpackBlock(RcUnpacker* unpacker, const uint8_t* block, size_t length, const uint8_t** out,
                      size_t* outLength);
int32_t RcUnpackerDelete(RcUnpacker* unpacker);
// The stream length (what the packed length names and the block holds) and the unpacked length of a
// block that carries the signature; false when the header is cut or the unpacked length is more
// than the stream can give.
bool RcPackedLengths(const uint8_t* block, size_t length, size_t* streamLength, uint32_t* unpackedLength);
// Decodes the stream (block + 12, available bytes of it) into output. True when exactly the unpacked
// length was written; written holds the count.
bool RcDecode(const uint8_t* stream, size_t streamLength, uint8_t* output, uint32_t capacity,
              RcUnpacker* unpacker, uint32_t* written);
bool RcPutByte(RcUnpacker* unpacker, uint8_t value);
int32_t RcInterleaveChannels(uint8_t* block, size_t length);

// Where the samples of a channel table lie (grid form or tagged form); false when the block is not
// of a known form. With fourAxes the tagged form is read by its axis count (byte 4 of the table
// block, 3 or 4); without it the tagged form always has three axes.
struct RcTableSamples {
    size_t offset;
    size_t count;
    size_t channels;
};
bool RcFindTableSamples(const uint8_t* block, size_t length, RcTableSamples* samples, bool fourAxes = false);
