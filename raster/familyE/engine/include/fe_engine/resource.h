#pragma once
// The resource reader of one EngineOpen: loads numbered resource files through the shared resource
// loader, one at a time, and unpacks packed blocks into a buffer of the engine pool.

#include <cstddef>
#include <cstdint>

#include "engine/rc_unpack.h"
#include "fe_engine/pool.h"

namespace familye {

struct EngineUnpacker {
    RcUnpacker* decoder;  // the decoder's tables and window
    uint8_t* buffer;      // pool block holding the last unpacked block
    uint32_t capacity;
    uint32_t length;
    uint8_t packed;  // 1 when the last block was packed
};

struct EngineResource {
    EngineUnpacker* unpacker;
    EnginePool* pool;
    const void* context;  // handed to LoadResourceFile
    uint8_t* file;        // the loaded file, null when none
    size_t fileLength;
};

// A loaded resource: its data and length (the unpacked data or the file itself).
struct ResourceBytes {
    const uint8_t* data;
    size_t size;
};

EngineUnpacker* EngineUnpackerNew(EnginePool* pool, int32_t* err);
void EngineUnpackerDelete(EngineUnpacker* unpacker, EnginePool* pool);

// The data to read: a packed block is decoded into the unpacker's buffer (channel-planar tables
// re-interleaved), any other block is handed back unchanged. -200 for a damaged block.
int32_t EngineUnpackBlock(EngineUnpacker* unpacker, const uint8_t* block, size_t length, ResourceBytes* out,
                          EnginePool* pool);
// Rewrites a channel-planar table in place as interleaved samples; -300 for an unknown layout.
int32_t EngineInterleaveChannels(uint8_t* data, size_t length, EnginePool* pool);

EngineResource* EngineResourceOpen(EnginePool* pool, const void* context, int32_t* err);
// 19 when the reader is null or a file is still loaded; 3 when the file cannot be read.
int32_t EngineResourceLoad(EngineResource* reader, int32_t number, ResourceBytes* out);
int32_t EngineResourceRelease(EngineResource* reader);
int32_t EngineResourceClose(EngineResource* reader);

}  // namespace familye
