#pragma once
// Pipeline B's screen stage: the cell buffer's 8-bit ink values become 1-bit or 2-bit dots by
// ordered dither with a 4 x 2 dot cell. Each cell position of a screen has eight thresholds; a table
// built once per job maps every level to the cell's dot pattern, and noise from the random source is
// added to the level before the lookup. Output kinds 34 and 66 drive the first two inks over two
// planes each. The edge pass can put a medium black dot where a black pixel meets a white one.

#include <cstdint>

#include "engine/shift_register.h"
#include "fe_engine/dot_table.h"
#include "fe_engine/pb_cells.h"
#include "fe_engine/pool.h"
#include "fe_engine/resource.h"
#include "fe_engine/screen_set.h"

class HtWorkerPool;

namespace familye {

inline constexpr int32_t kScreenCellWidth = 4;
inline constexpr int32_t kScreenCellHeight = 2;
inline constexpr int32_t kScreenCellDots = 8;

// Each ink's 256-entry curve, copied from the dot table before every band (level = curve[v] / 256).
struct CurveRecord {
    int32_t copies[kInkListChannels][256];
    const DotTable* dots;
    int32_t options[2];
    int32_t channels;
};
// 19 without dot table or for a channel count outside 1-10.
CurveRecord* CurveRecordNew(const DotTable* dots, const int32_t options[2], EnginePool* pool, int32_t* err);
void CurveRecordRefresh(CurveRecord* record);

// The numbers of the screen resources the selection row names.
struct DitherSource {
    int32_t dither;
    int32_t vinfo;
    int32_t extraTable;
    int32_t htId;
};

enum class PatternForm { kOneBit, kTwoBits, kTwoPlanes };

struct DitherTable {
    uint8_t* index;      // 256 levels per cell position: the pattern slot of the level
    int32_t slots;       // pattern slots per position: 32, 48 or 56
    uint32_t* patterns;  // slots per position x positions
    int32_t cellsAcross;
    int32_t cellsDown;
    int32_t cellWidth;
    int32_t cellHeight;
    int32_t hShift;
    int32_t vShift;
};

struct ScreenObject {
    DitherTable tables[kInkListChannels];
    int32_t tableCount;
    int32_t inkTable[kInkListChannels];
    int32_t offsets[kInkListChannels][2];
    PatternForm forms[kInkListChannels];
    int32_t inks;
    int32_t outputKind;
    RandomState* random;
};

// Amounts of one level table rescaled to 0-4080 and made cumulative from the largest size (kinds
// other than 1): C_s of level l in row[6 l + s - 1].
struct LevelTable {
    int32_t sizes;
    int32_t rows[256 * 6];
};
// 19 for a table without a largest value or a row count below 256.
int32_t LevelTableBuild(const DotLevelTable& source, int32_t levels, int32_t outputKind, LevelTable* out);
// One position of a dither table from its eight thresholds in stored order and each dot's rank;
// 19 for a size count other than 1, 3, 5 or 6, or more patterns than slots.
int32_t DitherPositionBuild(const LevelTable& levels, const int32_t thresholds[8], const int32_t ranks[8],
                            PatternForm form, int32_t slots, uint8_t index[256], uint32_t* patterns);

// 20 for an output kind other than 1, 2, 34, 66; 19 for ink ids that differ from the dot table's or
// two-plane kinds with one ink; 22 for a screen the stage cannot tile.
ScreenObject* ScreenObjectOpen(const DitherSource& source, int32_t outputKind, const DotTable* dots,
                               int32_t inks, const int32_t* inkIds, EnginePool* pool, EngineResource* reader,
                               int32_t* err);
// Builds the object from a screen set already read (what ScreenObjectOpen does after the loads).
ScreenObject* ScreenObjectFromSet(const ScreenSet& set, int32_t outputKind, const DotTable* dots,
                                  int32_t inks, const int32_t* inkIds, EnginePool* pool, int32_t* err);

// Work an ink's dithering needs done first (its cells), run by the worker that dithers the ink.
struct InkFirstStage {
    void (*run)(void* context, int32_t ink);
    void* context;
};

// With workers, the inks are dithered at once; the bytes are those of one ink after the other. A
// first stage runs for each ink just before it is dithered.
int32_t ScreenObjectBand(uint8_t* const* out, ScreenObject* screen, const RandomState* random,
                         const CellBuffer* cells, const CurveRecord* curves, int32_t x, int32_t count,
                         int32_t rows, int32_t bitPhase, int32_t row, int32_t planeStride,
                         HtWorkerPool* workers = nullptr, const InkFirstStage* first = nullptr);

struct EdgeRecord {
    int32_t group;
    int32_t black;  // the black channel's index, -1 when none
    int32_t enabled;
};
EdgeRecord EdgeRecordFor(int32_t edgeValue, int32_t scaleCode, int32_t outputKind, int32_t inks,
                         int32_t black);
void EdgePass(uint8_t* const* out, const EdgeRecord& edge, const uint8_t* const* in, int32_t count,
              int32_t bitPhase, int32_t planeStride, int32_t rows, int32_t outputKind);

}  // namespace familye
