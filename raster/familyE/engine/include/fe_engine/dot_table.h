#pragma once
// The dot-table resource: for every ink of the job, which level table it uses and its input curve;
// per level table the amount of each dot size at each input level, the sizes and the largest value.
// Four layouts behind the signature FB 69 F7 DC, told apart by the version at byte 8 (2 to 5).

#include <cstddef>
#include <cstdint>

#include "engine/le_fields.h"
#include "fe_engine/ink_set.h"
#include "fe_engine/pool.h"
#include "fe_engine/resource.h"

namespace familye {

inline constexpr int32_t kDotMaxTables = 10;
inline constexpr int32_t kDotMaxSizes = 6;
inline constexpr uint32_t kDotTableSignature = 0xDCF769FB;  // FB 69 F7 DC
inline constexpr int32_t kDotFullAmount = 4080;

// A dot amount of a table whose largest value is `largest` on the kernels' scale (4080 a full dot).
inline int32_t DotAmountRescaled(int64_t v, int32_t largest) {
    return static_cast<int32_t>((largest / 2 + v * kDotFullAmount) / largest);
}

struct DotLevelTable {
    int32_t largest;
    int32_t sizeCount;  // K, 1-6
    int32_t* levels;    // levelCount levels x 6 words: amount of size s at level l in word 6 l + s
    int32_t sizeValues[kDotMaxSizes];
};

struct DotInk {
    int32_t id;
    int32_t table;
    int32_t curve[256];  // i x 256 by default
};

struct DotTable {
    int32_t tableCount;
    int32_t inkCount;
    int32_t columnMode;
    int32_t levelCount;  // L of every level table
    DotInk inks[kInkListChannels];
    DotLevelTable tables[kDotMaxTables];
};

// Where one level table's values lie in the resource.
struct DotLayout {
    int32_t layout;  // 0 level-major, 1 size-major
    int32_t width;   // bytes per value, 1 or 2
    const uint8_t* values;
    size_t bytes;  // bytes available at values
};
struct DotLayoutRecord {
    DotLayout tables[kDotMaxTables];
};

// The parts of the reader a pipeline supplies.
using DotLevelFiller = int32_t (*)(DotTable* table, const DotLayoutRecord* layout, int32_t levels);
using DotColumnFiller = const uint8_t* (*)(DotTable* table, DotLevelTable* level, const uint8_t* values,
                                           int32_t count, int32_t column, int32_t width);
using DotAfterRead = int32_t (*)(DotTable* table);
using DotV2Reader = int32_t (*)(DotTable* table, const HtBytes& resource, DotLevelFiller filler);
struct DotFillSet {
    DotLevelFiller level;
    DotColumnFiller column;
    DotAfterRead after;  // optional, run after a version-5 read
    DotV2Reader readV2;
};

// Pipeline B's fill set.
int32_t DotTableFill(DotTable* table, const DotLayoutRecord* layout, int32_t levels);
const uint8_t* DotTableFillColumn(DotTable* table, DotLevelTable* level, const uint8_t* values, int32_t count,
                                  int32_t column, int32_t width);
int32_t DotTableReadV2(DotTable* table, const HtBytes& resource, DotLevelFiller filler);
inline constexpr DotFillSet kPipelineBDotFill{DotTableFill, DotTableFillColumn, nullptr, DotTableReadV2};

// Ids 0-18, 128-133 and 142-144 stand for themselves; any other id counts as 254.
int32_t DotInkId(int32_t id);

int32_t DotTableAllocLevels(DotTable* table, int32_t levels, EnginePool* pool);
// 0 or 15.
int32_t DotTableParse(DotTable* table, const uint8_t* data, size_t length, const InkList* list,
                      const DotFillSet& fill);
// With one output bit (dot mode's low four bits 1) every level table must have one size or three,
// of which only the third is kept. 1 when the table may be used.
int32_t DotTableSingleSize(DotTable* table, int32_t dotMode, int32_t levels);
// Pipeline B's load: table, 256-level tables, parse, single-size reduction. Null with err on failure.
DotTable* DotTableLoad(int32_t number, const InkList* list, int32_t dotMode, EnginePool* pool,
                       EngineResource* reader, int32_t* err);
// The same with level tables of `levels` levels and another pipeline's fill set.
DotTable* DotTableLoadWith(int32_t number, const InkList* list, int32_t dotMode, int32_t levels,
                           const DotFillSet& fill, EnginePool* pool, EngineResource* reader, int32_t* err);

}  // namespace familye
