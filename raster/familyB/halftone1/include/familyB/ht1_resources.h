#pragma once
// The family-B method-1 resources and tables: the threshold matrix with its per-slot phase pairs, the
// optional channel-phase resource, the ink slots of the dot tables and the per-slot output flags.
// Up to ten inks; every reader checks the block's length before it reads.

#include <cstddef>
#include <cstdint>

#include "engine/ht1_state.h"
#include "engine/ht_support.h"

namespace familyB {

inline constexpr int32_t kHt1Slots = kHt1WideSlots;
using ::Ht1Matrix;

// Reads the matrix resource (CF F9 2E 47) for an ink set of `channels` channels (1, 4, 6, 7, 8 or 10)
// into the matrix, allocating its samples: 0, 768 for a resource that does not fit, or 257/258.
int32_t Ht1LoadMatrix(Ht1Matrix* matrix, int32_t channels, const uint8_t* block, size_t length);
// Reads the channel-phase resource (E7 CB 0D FF) over the matrix's phase pairs, scaled by its size:
// 0 or 768. Ink sets of other than 4, 8 or 10 channels keep their pairs.
int32_t Ht1ReadPhases(Ht1Matrix* matrix, int32_t channels, const uint8_t* block, size_t length);

// The dot-table slot of an ink id (-1 for none); the table slot also places id 12 (at 0).
int32_t Ht1InkSlot(int32_t inkId);
int32_t Ht1TableSlot(int32_t inkId);

// What the output flags depend on.
struct Ht1FlagInputs {
    int32_t inkSetType;  // 0, 1, 9 or 16
    int32_t mode;        // 1 or 3
    int32_t dotSizeVariant;
    int32_t outputBits;
    int32_t levelForm;              // form of the level-table record
    int32_t channels;               // of the ink set
    const int32_t* valuesPerLevel;  // per dot-table slot: values a level (1 to 3)
};
// The ten per-slot output flags: 0, or 512 for another ink-set type or mode.
int32_t Ht1SetFlags(int32_t flags[kHt1Slots], const Ht1FlagInputs& inputs);

}  // namespace familyB
