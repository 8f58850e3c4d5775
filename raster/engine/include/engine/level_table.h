#pragma once
// The level-table block: how each ink level splits into dot-size amounts, per table, and a tone map
// per ink entry. Six forms: headerless, and kinds 0, 2, 3, 4 and 5 behind the signature
// FB 69 F7 DC at bytes 4-7 (kind at bytes 8-11).

#include <cstddef>
#include <cstdint>

inline constexpr int32_t kCmMaxLevelEntries = 17;
inline constexpr int32_t kCmMaxLevelTables = 16;
inline constexpr int32_t kCmAmountSlots = 8;
inline constexpr int32_t kCmInkEveryOther = 254;  // the entry for every ink not named otherwise
inline constexpr int32_t kCmInkUnused = 255;

struct CmLevelEntry {
    int32_t inkCode;
    int32_t tableNumber;
    int32_t toneMap[256];  // segment x 256 + fraction
};

struct CmDotTable {
    int32_t maxLevel;
    int32_t amountCount;  // 1-7
    int32_t amounts[256][kCmAmountSlots];
    int32_t totals[kCmAmountSlots];
};

struct CmLevelTable {
    int32_t tableCount;
    int32_t entryCount;
    int32_t blockKind;  // byte 18 of a sectioned block, else 0
    CmLevelEntry entries[kCmMaxLevelEntries];
    CmDotTable tables[kCmMaxLevelTables];
};

// What a family's reader accepts of the sectioned form (kind 5, the channel table).
struct CmTableRules {
    int32_t highestForm = 5;          // form byte at byte 18
    int32_t highestChannelCode = 15;  // higher channel codes stand for every ink without an entry (254)
};

// Reads any form into the record: 0, 768 (a form check failed) or 992 (unknown form).
int32_t CmReadTableBlock(CmLevelTable* record, const uint8_t* block, size_t length,
                         const CmTableRules& rules = {});
// Reads the sectioned form into a cleared record: 1 when it is read whole, else the code of the
// first failed check: 2 entry count, 3 form, 4 directory, 7 sections 0-3 missing or twice, 8 table
// count, 9 code-entry count, 10 and 11 the marker section, 13 a code entry, 14 a level table.
int32_t CmTableRead(const uint8_t* block, size_t length, CmLevelTable* record, const CmTableRules& rules = {});
// The channel code of a number: kept up to the highest code, every other number 254.
int32_t CmChannelCode(int32_t number, int32_t highestChannelCode);
// One output bit per dot: every table is reduced to one amount, unless the block kind is 5.
bool CmTableCheckChannels(CmLevelTable* record, int32_t outputBits);
// n = 1 stays; n = 3 keeps the third amount (the largest dot); any other n fails.
bool CmTableToOneValue(CmDotTable* table);
// Expands the entry for every ink (254) into the inks of the job's ink kind (0-16).
bool CmTableExpandWildcard(CmLevelTable* record, int32_t inkKind);
// The ink codes of an ink kind (0-16) in channel order: their count, and the codes in *codes; 0 for
// any other kind.
int32_t CmInkKindCodes(int32_t inkKind, const int32_t** codes);
// The entry that serves an ink code, or null.
const CmLevelEntry* CmTableFindEntry(const CmLevelTable* record, int32_t inkCode);
