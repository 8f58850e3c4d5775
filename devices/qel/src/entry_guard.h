#pragma once
// What every entry point of the stand-ins does around its work: no exception crosses the library's
// boundary, and a handle is used only while it names a live instance.

#include <cstdint>
#include <new>

#include "driver_instance.h"

#define QEL_EXPORT extern "C" __attribute__((visibility("default")))

namespace qel {

template <typename Work>
int32_t Guarded(Work&& work) {
    try {
        return work();
    } catch (const std::bad_alloc&) {
        return kQelNoMemory;
    } catch (...) {
        return kQelException;
    }
}

// Runs work on the live instance behind handle; kQelNoEntry when there is none.
template <typename Work>
int32_t WithInstance(void* handle, Work&& work) {
    DriverInstance* instance = LiveInstance(handle);
    if (instance == nullptr) return kQelNoEntry;
    return Guarded([&] { return work(*instance); });
}

}  // namespace qel
