#pragma once
// The 29 ink sets of the family-E engine and the per-job ink list built from one of them. Id 0 in a
// set marks the channel whose ink is chosen per job (the selection row's ink value).

#include <cstdint>

namespace familye {

inline constexpr int32_t kInkSetCount = 29;
inline constexpr int32_t kInkListChannels = 10;
inline constexpr int32_t kNoInk = 255;

struct InkSetRow {
    int32_t count;
    int32_t ids[kInkListChannels];
};

struct InkList {
    int32_t count;
    int32_t ids[kInkListChannels];  // 255 past the count
    int32_t perJobIndex;            // last channel whose set id was 0, -1 when none
};

// Null above 28 (or below 0).
const InkSetRow* InkSetRowOf(int32_t set);
// The alternate row of sets 11, 25, 26 and 28, else null.
const InkSetRow* InkSetAltRow(int32_t set);

// 19 for a null list or a negative ink value, 6 for a set above 28.
int32_t InkListBuild(InkList* list, int32_t set, int32_t inkValue, int32_t alternate);
// For each channel of the list, the position of its id among the n resource ids, else -1; ids 12
// and 13 fall back to the position of id 0 when the list has a per-job slot, and every channel still
// unmatched to the position of id 254.
void InkListMatch(int32_t index[kInkListChannels], const InkList* list, const int32_t* ids, int32_t n);

int32_t InkListCount(const InkList* list);
int32_t InkListId(const InkList* list, int32_t channel);
int32_t InkListFind(const InkList* list, int32_t id);

}  // namespace familye
