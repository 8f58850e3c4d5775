#pragma once
// A per-ink table set: one 256-entry table of 32-bit values per ink, in the order of the ink ids,
// held in blocks of the memory manager.

#include <cstdint>

#include "engine/mem.h"

struct HtInkTableSet {
    MemHandle self;
    int32_t value;
    int32_t secondValue;
    int32_t reserved;
    MemHandle tableHandle;
    int32_t* tables;  // count x 256 values
    int32_t ids[16];
    int32_t count;
    MemHandle idListHandle;
    int32_t* idList;  // count ids
};

// An entry of the list the tables are taken from; the 256 values start 4 bytes into the block.
struct HtInkTableSource {
    int32_t id;
    const uint8_t* block;
};

// Allocates the set's three blocks for count inks; null with 257 or 258 in error (what was allocated
// is freed). size gets count x 1028 + 100.
HtInkTableSet* HtInkTableSetAlloc(int32_t* error, int32_t* size, int32_t count);
// Unlocks and frees the table block, the id list and the record. With keepGoing clear the first
// failure is returned at once; with it set everything is released and the result is 0. 512 for a set
// without its own handle.
int32_t HtInkTableSetFree(HtInkTableSet* set, int32_t keepGoing);
// The set for ids[0..count-1] (count 1-16), each with the table of its list entry: 0, 512 for a null
// argument, an empty list or a bad count, 768 for an id without a table, or the allocation code.
HtInkTableSet* HtInkTableSetNew(int32_t* status, int32_t* size, const int32_t* ids, int32_t count,
                                const HtInkTableSource* list, int32_t listCount, int32_t value,
                                int32_t secondValue);
// Copies all count x 256 values to destination; 1.
int32_t HtInkTableSetCopy(const HtInkTableSet* set, int32_t* destination);
// Frees the set; after a failure the rest is released regardless and the failure returned.
int32_t HtInkTableSetDelete(HtInkTableSet* set);
