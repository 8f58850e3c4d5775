#pragma once
// The engine memory pool: every block of a family-E engine is taken from the engine memory manager
// through one pool and recorded in it, so that deleting the pool releases the whole engine. A pool is
// a chain of chunks of 30 entries; a chunk is itself a block of the memory manager.

#include <cstdint>

#include "engine/mem.h"

namespace familye {

inline constexpr int32_t kPoolChunkEntries = 30;

struct PoolEntry {
    void* address;  // null: the entry is free
    MemHandle handle;
    int32_t size;
};

struct EnginePool {
    EnginePool* next;
    EnginePool* self;
    MemHandle handle;
    int32_t size;
    PoolEntry entries[kPoolChunkEntries];
};

// MemAlloc then MemLock; the handle is freed again when the lock fails. err 1 on failure, 19 for a
// null handle pointer.
void* EngineMemAlloc(int32_t size, MemHandle* handle, int32_t* err, int32_t zero);
// MemUnLock then MemFree (tried even after a failed unlock); 2 when either failed, 0 for no handle.
int32_t EngineMemFree(MemHandle handle);

EnginePool* EnginePoolNew(int32_t* err);
// The entry holding the address (null finds a free entry), chunk by chunk; null when none.
PoolEntry* EnginePoolFind(EnginePool* pool, const void* address);
// The first free entry, or the first entry of a chunk appended to the chain. Null when err is null.
void* EnginePoolAlloc(EnginePool* pool, int32_t size, int32_t zero, int32_t* err);
// 0 for a null address; 19 without pool or for an address the pool does not hold.
int32_t EnginePoolFree(EnginePool* pool, const void* address);
// Frees every entry of every chunk, then the chunks; 19 for a null pool, else the first error.
int32_t EnginePoolDelete(EnginePool* pool);

// Typed allocation of count zero-filled objects from the pool.
template <typename T>
T* EnginePoolNewArray(EnginePool* pool, int32_t count, int32_t* err) {
    const int64_t bytes = static_cast<int64_t>(sizeof(T)) * count;
    if (count <= 0 || bytes > INT32_MAX) {
        if (err) *err = 1;
        return nullptr;
    }
    return static_cast<T*>(EnginePoolAlloc(pool, static_cast<int32_t>(bytes), 1, err));
}

}  // namespace familye
