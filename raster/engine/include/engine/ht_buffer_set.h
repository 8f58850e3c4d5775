#pragma once
// The buffer records of a halftone object taken together: unlocking between jobs, locking again,
// freeing at deletion, and the bytes they hold.

#include <cstdint>
#include <span>

#include "engine/ht_support.h"
#include "engine/mem.h"
#include "engine/status.h"

// Unlocks every record that holds an address; a record whose unlock fails forgets its handle. The
// first failure (259) is returned after all were tried.
inline int32_t HtUnlockBuffers(std::span<HtBuffer> buffers) {
    int32_t first = kHtOk;
    for (HtBuffer& buffer : buffers) {
        if (!buffer.address) continue;
        buffer.address = nullptr;
        if (MemUnLock(buffer.handle) != kHtOk) {
            buffer.handle = MemHandle{};
            if (first == kHtOk) first = kHtUnlockFailed;
        }
    }
    return first;
}

inline int32_t HtLockBuffers(std::span<HtBuffer> buffers) {
    for (HtBuffer& buffer : buffers) {
        if (buffer.handle == MemHandle{} || buffer.address) continue;
        buffer.address = MemLock(buffer.handle);
        if (!buffer.address) return kHtLockFailed;
    }
    return kHtOk;
}

// Unlocks and frees every record, then the object's own block: the first failure (259 or 260).
inline int32_t HtFreeBuffersAndSelf(std::span<HtBuffer> buffers, MemHandle self) {
    int32_t status = HtUnlockBuffers(buffers);
    for (HtBuffer& buffer : buffers) {
        if (buffer.handle == MemHandle{}) continue;
        if (MemFree(buffer.handle) != kHtOk && status == kHtOk) status = kHtFreeFailed;
        buffer.handle = MemHandle{};
    }
    const int32_t unlocked = MemUnLock(self);
    if (status != kHtOk) {
        if (unlocked == kHtOk) MemFree(self);
        return status;
    }
    if (unlocked != kHtOk) return kHtUnlockFailed;
    return MemFree(self) != kHtOk ? kHtFreeFailed : kHtOk;
}

inline int32_t HtBufferBytes(std::span<const HtBuffer> buffers) {
    int32_t total = 0;
    for (const HtBuffer& buffer : buffers) {
        if (buffer.handle != MemHandle{}) total += buffer.size;
    }
    return total;
}
