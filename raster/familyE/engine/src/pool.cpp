// The engine memory pool over the engine memory manager.

#include "fe_engine/pool.h"

#include "fe_engine/status.h"

namespace familye {

// Hands out locked memory blocks and records each one in a pool, so that a caller can free a block
// by its address or drop everything at once. The pool is a linked list of chunks with a fixed
// number of entries, and an entry with a null address is free. A block is usable only while its
// handle stays locked, so allocating locks it and freeing unlocks it first.
void* EngineMemAlloc(int32_t size, MemHandle* handle, int32_t* err, int32_t zero) {
    if (!handle) {
        if (err) *err = kFeMissing;
        return nullptr;
    }
    *handle = MemHandle{};
    const MemHandle allocated = size > 0 ? MemAlloc(size, zero) : MemHandle{};
    // A size of 0 or less skips the allocation and ends as kFeNoMemory, with the caller's handle
    // already cleared.
    void* address = allocated != MemHandle{} ? MemLock(allocated) : nullptr;
    if (!address) {
        if (allocated != MemHandle{}) MemFree(allocated);
        if (err) *err = kFeNoMemory;
        return nullptr;
    }
    *handle = allocated;
    if (err) *err = kFeOk;
    return address;
}

int32_t EngineMemFree(MemHandle handle) {
    if (handle == MemHandle{}) return kFeOk;
    // Kept as two statements so that the free is still attempted when unlocking fails.
    const bool unlocked = MemUnLock(handle) == 0;
    const bool freed = MemFree(handle) == 0;
    return unlocked && freed ? kFeOk : kFeFreeFailed;
}

EnginePool* EnginePoolNew(int32_t* err) {
    MemHandle handle{};
    // Zeroed memory is what makes all entries free and ends the chunk list.
    auto* chunk = static_cast<EnginePool*>(EngineMemAlloc(sizeof(EnginePool), &handle, err, 1));
    if (!chunk) return nullptr;
    chunk->self = chunk;
    chunk->handle = handle;
    chunk->size = sizeof(EnginePool);
    return chunk;
}

PoolEntry* EnginePoolFind(EnginePool* pool, const void* address) {
    for (EnginePool* chunk = pool; chunk; chunk = chunk->next) {
        for (PoolEntry& entry : chunk->entries) {
            if (entry.address == address) return &entry;
        }
    }
    return nullptr;
}

void* EnginePoolAlloc(EnginePool* pool, int32_t size, int32_t zero, int32_t* err) {
    if (!err) return nullptr;
    if (!pool) {
        *err = kFeMissing;
        return nullptr;
    }
    // Searching for a null address finds the first free entry.
    PoolEntry* entry = EnginePoolFind(pool, nullptr);
    if (!entry) {
        EnginePool* last = pool;
        while (last->next) last = last->next;
        EnginePool* chunk = EnginePoolNew(err);
        if (!chunk) return nullptr;
        // The new chunk is linked before its first block is allocated, so it stays available even
        // if that allocation fails.
        last->next = chunk;
        entry = &chunk->entries[0];
    }
    MemHandle handle{};
    void* address = EngineMemAlloc(size, &handle, err, zero);
    if (!address) return nullptr;
    *entry = PoolEntry{address, handle, size};
    return address;
}

int32_t EnginePoolFree(EnginePool* pool, const void* address) {
    if (!address) return kFeOk;
    if (!pool) return kFeMissing;
    PoolEntry* entry = EnginePoolFind(pool, address);
    if (!entry || entry->handle == MemHandle{}) return kFeMissing;
    // On failure the entry is kept, so the block remains on record.
    if (const int32_t status = EngineMemFree(entry->handle)) return status;
    *entry = PoolEntry{};
    return kFeOk;
}

int32_t EnginePoolDelete(EnginePool* pool) {
    if (!pool) return kFeMissing;
    // Only the first failure is reported; the release carries on regardless.
    int32_t first = kFeOk;
    for (EnginePool* chunk = pool; chunk; chunk = chunk->next) {
        for (PoolEntry& entry : chunk->entries) {
            if (!entry.address) continue;
            const int32_t status = EngineMemFree(entry.handle);
            if (first == kFeOk) first = status;
            entry = PoolEntry{};
        }
    }
    for (EnginePool* chunk = pool; chunk;) {
        // The link is read first because it lies in the chunk being freed.
        EnginePool* next = chunk->next;
        const int32_t status = EngineMemFree(chunk->handle);
        if (first == kFeOk) first = status;
        chunk = next;
    }
    return first;
}

}  // namespace familye
