/*
 * Builds and releases a set of tables, each of 256 32-bit values, copied out of source blocks
 * chosen by id. The set, its tables and its id list are three separately locked memory blocks, and
 * the set holds the handles of all three. A set is therefore complete or not returned at all, and
 * its own block must be released last.
 */
#include "engine/ink_table_set.h"

#include <cstring>

#include "engine/ht_support.h"
#include "engine/status.h"

namespace {

// Unlocks and frees one block of the set and forgets it, so that a retry skips it.
int32_t Release(MemHandle* handle) {
    if (*handle == MemHandle{}) return kHtOk;
    if (MemUnLock(*handle) != kHtOk) return kHtUnlockFailed;
    if (MemFree(*handle) != kHtOk) return kHtFreeFailed;
    *handle = MemHandle{};
    return kHtOk;
}

}  // namespace

// For a count of 2 this allocates 2048 bytes of tables and 8 of ids, and reports 2156 as the size.
HtInkTableSet* HtInkTableSetAlloc(int32_t* error, int32_t* size, int32_t count) {
    MemHandle self{};
    auto* set = static_cast<HtInkTableSet*>(HtAllocLocked(&self, error, sizeof(HtInkTableSet), 1));
    if (!set) return nullptr;
    set->self = self;
    set->tables = static_cast<int32_t*>(HtAllocLocked(&set->tableHandle, error, count * 1024, 1));
    if (set->tables)
        set->idList = static_cast<int32_t*>(HtAllocLocked(&set->idListHandle, error, count * 4, 1));
    if (!set->tables || !set->idList) {
        const int32_t failure = *error;
        HtInkTableSetFree(set, 1);
        *error = failure;
        return nullptr;
    }
    *size = count * 1028 + 100;
    return set;
}

// Without keepGoing the first failure stops the release and leaves the set in place; with it,
// failures are passed over and the result is kHtOk.
int32_t HtInkTableSetFree(HtInkTableSet* set, int32_t keepGoing) {
    if (!set) return kHtOk;
    if (set->self == MemHandle{}) return kHtBadArgument;
    MemHandle* blocks[] = {&set->tableHandle, &set->idListHandle};
    for (MemHandle* block : blocks) {
        const int32_t status = Release(block);
        if (status != kHtOk && !keepGoing) return status;
    }
    // Release clears the handle it is given after freeing, so it gets a copy; set->self lies
    // inside the freed block.
    MemHandle self = set->self;
    const int32_t status = Release(&self);
    return keepGoing ? kHtOk : status;
}

HtInkTableSet* HtInkTableSetNew(int32_t* status, int32_t* size, const int32_t* ids, int32_t count,
                                const HtInkTableSource* list, int32_t listCount, int32_t value,
                                int32_t secondValue) {
    if (!status) return nullptr;
    if (!size || !ids || !list || listCount < 1 || count < 1 || count > 16) {
        *status = kHtBadArgument;
        return nullptr;
    }
    HtInkTableSet* set = HtInkTableSetAlloc(status, size, count);
    if (!set) return nullptr;
    for (int32_t i = 0; i < count; ++i) {
        const HtInkTableSource* source = nullptr;
        for (int32_t e = 0; e < listCount && !source; ++e) {
            // An entry with the right id but no block is passed over, so a later duplicate can
            // still serve.
            if (list[e].id == ids[i] && list[e].block) source = &list[e];
        }
        if (!source) {
            HtInkTableSetFree(set, 1);
            *status = kHtBadData;
            return nullptr;
        }
        // Table i starts at value 256 * i, so table 2 starts at 512.
        memcpy(set->tables + 256 * i, source->block + 4, 256 * sizeof(int32_t));
        set->ids[i] = ids[i];
        set->idList[i] = ids[i];
    }
    set->value = value;
    set->secondValue = secondValue;
    set->count = count;
    *status = kHtOk;
    return set;
}

// The destination must have room for 256 values per table.
int32_t HtInkTableSetCopy(const HtInkTableSet* set, int32_t* destination) {
    memcpy(destination, set->tables, sizeof(int32_t) * 256 * set->count);
    return 1;
}

int32_t HtInkTableSetDelete(HtInkTableSet* set) {
    if (!set) return kHtOk;
    const int32_t status = HtInkTableSetFree(set, 0);
    // The second pass releases what it still can, but the caller gets the first failure.
    if (status != kHtOk) HtInkTableSetFree(set, 1);
    return status;
}
