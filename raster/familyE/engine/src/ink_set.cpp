// Ink sets 0-16 are the ink kinds of the engine core; sets 17-28 and the alternate rows are family
// E's own.

#include "fe_engine/ink_set.h"

#include <array>

#include "engine/level_table.h"
#include "fe_engine/status.h"

namespace familye {

namespace {

// Gives each ink set a row of ink ids, builds a job's ink list from a row and matches that list
// against a caller's array of ids. In a row, id 0 is a placeholder that InkListBuild replaces with
// the job's ink value, noting its channel in perJobIndex. InkListMatch later uses perJobIndex to
// decide whether a fallback applies. The remaining functions are bounded lookups on a built list.
constexpr InkSetRow kOwnSets[] = {
    {7, {1, 2, 3, 0, 15, 14, 10}},             // 17
    {5, {1, 2, 3, 12, 13}},                    // 18
    {8, {1, 2, 3, 12, 15, 14, 10, 13}},        // 19
    {9, {1, 2, 3, 0, 4, 5, 14, 15, 16}},       // 20
    {9, {129, 130, 131, 128, 132, 133, 142, 143, 144}},  // 21
    {5, {132, 133, 131, 128, 144}},            // 22
    {1, {16}},                                 // 23
    {5, {1, 2, 3, 0, 17}},                     // 24
    {5, {1, 2, 3, 0, 17}},                     // 25
    {4, {1, 2, 3, 0}},                         // 26
    {8, {1, 2, 3, 0, 8, 14, 9, 10}},           // 27
    {5, {1, 2, 3, 12, 13}},                    // 28
};
// Sets below this come from the core; set 17 is entry 0 of kOwnSets and set 28 is entry 11, so the
// order of that table must not change.
constexpr int32_t kCoreSets = 17;

// Alternates mostly widen the standard row: 25 and 28 gain ids 4 and 5 ahead of their last ink,
// and 26 gains id 18 at the end.
constexpr InkSetRow kAlt11{6, {1, 2, 3, 0, 4, 5}};
constexpr InkSetRow kAlt25{7, {1, 2, 3, 0, 4, 5, 17}};
constexpr InkSetRow kAlt26{5, {1, 2, 3, 0, 18}};
constexpr InkSetRow kAlt28{7, {1, 2, 3, 12, 4, 5, 13}};

// The core's kinds as rows, built once.
const std::array<InkSetRow, kCoreSets>& CoreSets() {
    // A function-local static is built on first use, and C++ makes that initialisation run once
    // even with several threads. The returned row pointers therefore stay valid.
    static const std::array<InkSetRow, kCoreSets> rows = [] {
        std::array<InkSetRow, kCoreSets> built{};
        for (int32_t set = 0; set < kCoreSets; ++set) {
            const int32_t* codes = nullptr;
            built[set].count = CmInkKindCodes(set, &codes);
            for (int32_t i = 0; i < built[set].count; ++i) built[set].ids[i] = codes[i];
        }
        return built;
    }();
    return rows;
}

// Scans to the end so that the last duplicate wins: id 0 in {0, 3, 0} gives 2. Absent ids give -1.
int32_t LastPosition(const int32_t* ids, int32_t n, int32_t id) {
    int32_t found = -1;
    for (int32_t i = 0; i < n; ++i) {
        if (ids[i] == id) found = i;
    }
    return found;
}

}  // namespace

const InkSetRow* InkSetRowOf(int32_t set) {
    if (set < 0 || set >= kInkSetCount) return nullptr;
    return set < kCoreSets ? &CoreSets()[set] : &kOwnSets[set - kCoreSets];
}

const InkSetRow* InkSetAltRow(int32_t set) {
    switch (set) {
        case 11: return &kAlt11;
        case 25: return &kAlt25;
        case 26: return &kAlt26;
        case 28: return &kAlt28;
        default: return nullptr;
    }
}

// Set 24 with ink value 40 gives ids 1, 2, 3, 40, 17 and perJobIndex 3. Channels past the row's
// count are filled with kNoInk. On an error the list is left untouched.
int32_t InkListBuild(InkList* list, int32_t set, int32_t inkValue, int32_t alternate) {
    if (!list || inkValue < 0) return kFeMissing;
    const InkSetRow* row = InkSetRowOf(set);
    if (!row) return kFeBadParams;
    // A set without an alternate silently keeps its standard row.
    if (alternate == 1 && InkSetAltRow(set)) row = InkSetAltRow(set);
    list->count = row->count;
    list->perJobIndex = -1;
    for (int32_t i = 0; i < kInkListChannels; ++i) {
        if (i >= row->count) {
            list->ids[i] = kNoInk;
        } else if (row->ids[i] == 0) {
            list->ids[i] = inkValue;
            list->perJobIndex = i;
        } else {
            list->ids[i] = row->ids[i];
        }
    }
    return kFeOk;
}

void InkListMatch(int32_t index[kInkListChannels], const InkList* list, const int32_t* ids, int32_t n) {
    for (int32_t i = 0; i < kInkListChannels; ++i) index[i] = -1;
    if (!list || !ids || n <= 0) return;
    for (int32_t c = 0; c < list->count && c < kInkListChannels; ++c) {
        const int32_t id = list->ids[c];
        // The index test ends the search at the first match, unlike the fallbacks below, which
        // take the last.
        for (int32_t i = 0; i < n && index[c] < 0; ++i) {
            if (ids[i] == id) index[c] = i;
        }
        // Inks 12 and 13 may borrow the 0 entry, but only when the list holds a per-job ink. Any
        // ink still unmatched takes the last 254 entry. With ids {1, 0, 254, 0}, ink 12 then gives
        // 3 and ink 7 gives 2.
        if (index[c] < 0 && (id == 12 || id == 13) && list->perJobIndex >= 0) index[c] = LastPosition(ids, n, 0);
        if (index[c] < 0) index[c] = LastPosition(ids, n, 254);
    }
}

int32_t InkListCount(const InkList* list) {
    return list ? list->count : 0;
}

int32_t InkListId(const InkList* list, int32_t channel) {
    if (!list || channel < 0 || channel >= list->count || channel >= kInkListChannels) return kNoInk;
    return list->ids[channel];
}

// Returns the first channel holding the id, or -1, also for a null list.
int32_t InkListFind(const InkList* list, int32_t id) {
    for (int32_t c = 0; list && c < list->count && c < kInkListChannels; ++c) {
        if (list->ids[c] == id) return c;
    }
    return -1;
}

}  // namespace familye
