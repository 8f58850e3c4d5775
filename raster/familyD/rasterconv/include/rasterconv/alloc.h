#pragma once
// Allocation through the client's callbacks: every block of the library comes from Alloc, is cleared
// with MemSet and goes back through Free.

#include <cstddef>
#include <cstdint>

#include "rasterconv/qoma.h"

// A zeroed block of `count` elements of T, or null when the count does not fit a 32-bit size or Alloc
// fails. A count of 0 gives null too; callers that may ask for nothing check the count first.
template <typename T>
T* QomaAllocArray(const QomaCallbacks* callbacks, size_t count) {
    if (count == 0 || count > UINT32_MAX / sizeof(T)) return nullptr;
    const uint32_t bytes = static_cast<uint32_t>(count * sizeof(T));
    void* block = callbacks->Alloc(bytes);
    if (block != nullptr) callbacks->MemSet(block, 0, bytes);
    return static_cast<T*>(block);
}

// Frees a block when it is present and clears the pointer.
template <typename T>
void QomaFree(const QomaCallbacks* callbacks, T*& block) {
    if (block != nullptr) callbacks->Free(const_cast<void*>(static_cast<const void*>(block)));
    block = nullptr;
}
