// The resource reader and the unpacker of packed resource blocks.

#include "fe_engine/resource.h"

#include <cstring>

#include "engine/engine_top.h"
#include "fe_engine/status.h"

namespace familye {

namespace {

// Loads numbered resource files one at a time and presents their bytes, unpacking them when they
// carry the packed signature. The reader owns the loaded file and an unpacker, whose output buffer
// is reused from one block to the next. The bytes handed out point into the file or into that
// buffer, so they are borrowed. A loaded file must be released before the next load.
constexpr size_t kStreamStart = 12;

// 0 not packed, 1 packed, 2 packed with a channel-planar table.
int32_t PackedKind(const uint8_t* block, size_t length) {
    // The first 7 signature bytes must match and the last one tells the two packed forms apart;
    // other last bytes count as not packed.
    if (length < sizeof kRcSignature || std::memcmp(block, kRcSignature, 7) != 0) return 0;
    if (block[7] == kRcSignature[7]) return 1;
    return block[7] == kRcPlanarLastByte ? 2 : 0;
}

}  // namespace

EngineUnpacker* EngineUnpackerNew(EnginePool* pool, int32_t* err) {
    auto* unpacker = EnginePoolNewArray<EngineUnpacker>(pool, 1, err);
    if (!unpacker) return nullptr;
    unpacker->decoder = EnginePoolNewArray<RcUnpacker>(pool, 1, err);
    if (!unpacker->decoder) {
        EnginePoolFree(pool, unpacker);
        return nullptr;
    }
    return unpacker;
}

void EngineUnpackerDelete(EngineUnpacker* unpacker, EnginePool* pool) {
    if (!unpacker) return;
    // The struct goes last because it holds the pointers to the other two blocks.
    EnginePoolFree(pool, unpacker->buffer);
    EnginePoolFree(pool, unpacker->decoder);
    EnginePoolFree(pool, unpacker);
}

int32_t EngineUnpackBlock(EngineUnpacker* unpacker, const uint8_t* block, size_t length, ResourceBytes* out,
                          EnginePool* pool) {
    if (!unpacker || !block || !out || !pool) return kFePackedDamaged;
    const int32_t kind = PackedKind(block, length);
    if (kind == 0) {
        unpacker->packed = 0;
        *out = ResourceBytes{block, length};
        return kFeOk;
    }
    size_t streamLength = 0;
    uint32_t unpackedLength = 0;
    if (!RcPackedLengths(block, length, &streamLength, &unpackedLength) || unpackedLength == 0) {
        return kFePackedDamaged;
    }
    // The buffer only grows: after a block of 5000 bytes, one of 3000 reuses it. A later packed
    // block therefore overwrites bytes handed out earlier.
    if (unpackedLength > unpacker->capacity) {
        if (const int32_t status = EnginePoolFree(pool, unpacker->buffer)) return status;
        unpacker->buffer = nullptr;
        // Pointer and capacity are cleared together, so a failed allocation cannot leave a
        // capacity without a buffer.
        unpacker->capacity = 0;
        int32_t err = kFeOk;
        unpacker->buffer = static_cast<uint8_t*>(EnginePoolAlloc(pool, static_cast<int32_t>(unpackedLength), 1, &err));
        if (!unpacker->buffer) return err;
        unpacker->capacity = unpackedLength;
    }
    uint32_t written = 0;
    const bool decoded = RcDecode(block + kStreamStart, streamLength, unpacker->buffer, unpacker->capacity,
                                  unpacker->decoder, &written);
    // A stream that decodes but yields a different length than announced is also rejected.
    if (!decoded || written != unpackedLength) return kFePackedDamaged;
    if (kind == 2) {
        if (const int32_t status = EngineInterleaveChannels(unpacker->buffer, unpackedLength, pool)) return status;
    }
    unpacker->length = unpackedLength;
    unpacker->packed = 1;
    *out = ResourceBytes{unpacker->buffer, unpackedLength};
    return kFeOk;
}

int32_t EngineInterleaveChannels(uint8_t* data, size_t length, EnginePool* pool) {
    RcTableSamples samples;
    if (!data || !RcFindTableSamples(data, length, &samples, /*fourAxes=*/true)) return kFeBadPlanarTable;
    if (samples.count == 0) return kFeOk;
    // Pool sizes are int32_t, so a larger count could not be passed on intact.
    if (samples.count > static_cast<size_t>(INT32_MAX)) return kFeBadPlanarTable;
    int32_t err = kFeOk;
    auto* planar = static_cast<uint8_t*>(EnginePoolAlloc(pool, static_cast<int32_t>(samples.count), 0, &err));
    if (!planar) return err;
    uint8_t* table = data + samples.offset;
    std::memcpy(planar, table, samples.count);
    const size_t plane = samples.count / samples.channels;
    for (size_t i = 0; i < plane; ++i) {
        // With 3 channels and 4 samples in each plane, sample 2 of channel 1 moves from index 6 to
        // index 7.
        for (size_t c = 0; c < samples.channels; ++c) table[i * samples.channels + c] = planar[c * plane + i];
    }
    return EnginePoolFree(pool, planar);
}

EngineResource* EngineResourceOpen(EnginePool* pool, const void* context, int32_t* err) {
    if (!pool) {
        if (err) *err = kFeMissing;
        return nullptr;
    }
    auto* reader = EnginePoolNewArray<EngineResource>(pool, 1, err);
    if (!reader) return nullptr;
    reader->pool = pool;
    reader->context = context;
    reader->unpacker = EngineUnpackerNew(pool, err);
    return reader->unpacker ? reader : nullptr;
}

int32_t EngineResourceLoad(EngineResource* reader, int32_t number, ResourceBytes* out) {
    // A file still held makes the load fail. It is also held after a failed unpack, so release is
    // needed then too.
    if (!reader || reader->file || !out) return kFeMissing;
    size_t length = 0;
    uint8_t* file = LoadResourceFile(reader->context, number, &length);
    if (!file) return kFeResourceMissing;
    reader->file = file;
    reader->fileLength = length;
    return EngineUnpackBlock(reader->unpacker, file, length, out, reader->pool);
}

int32_t EngineResourceRelease(EngineResource* reader) {
    if (!reader) return kFeMissing;
    FreeResourceFile(reader->context, reader->file);
    reader->file = nullptr;
    reader->fileLength = 0;
    return kFeOk;
}

int32_t EngineResourceClose(EngineResource* reader) {
    if (!reader) return kFeMissing;
    EngineResourceRelease(reader);
    // The pool pointer is saved because the reader that holds it is freed last.
    EnginePool* pool = reader->pool;
    EngineUnpackerDelete(reader->unpacker, pool);
    return EnginePoolFree(pool, reader);
}

}  // namespace familye
