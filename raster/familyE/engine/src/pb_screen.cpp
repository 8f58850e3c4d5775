// Pipeline B's screen stage: dither tables from the dot table's level tables and the screen set's
// thresholds, the band routine over the cell buffer, and the edge pass.

#include "fe_engine/pb_screen.h"

#include <algorithm>
#include <cstring>

#include "engine/ht1_line_stage.h"
#include "engine/ht_workers.h"
#include "fe_engine/random.h"
#include "fe_engine/status.h"

namespace familye {

namespace {

// Turns bands of cell values into dot patterns by table lookup. ScreenObjectFromSet prepares the
// tables once: LevelTableBuild gives the dot amounts per level, and DitherPositionBuild combines
// them with the thresholds into an index and patterns for each cell of the screen tile. For each
// band, ScreenObjectBand takes every ink's values through the copied curves and a noise value to a
// level, and DitherInk assembles cells of four by two dots from the patterns. The random state is
// reloaded from the caller for every band. EdgePass overwrites dots in lines that are already
// filled.
bool TwoPlaneKind(int32_t kind) {
    return kind == 34 || kind == 66;
}

// Room for the distinct patterns of one cell position. If dots only grow with the level, eight
// dots of n sizes give at most 8 * n + 1 patterns, so 9, 25, 41 and 49 fit into 32, 32, 48 and 56.
// The 0 makes callers refuse any other size count.
int32_t SlotsFor(int32_t sizes) {
    switch (sizes) {
        case 1:
        case 3:
            return 32;
        case 5:
            return 48;
        case 6:
            return 56;
        default:
            return 0;
    }
}

// The bits of dot i (row i / 4, column i % 4) in a pattern of the form.
uint32_t DotMask(PatternForm form, int32_t dot) {
    const int32_t row = dot / kScreenCellWidth, col = dot % kScreenCellWidth;
    switch (form) {
        case PatternForm::kOneBit:
            // One byte holds the cell, with the upper row in the high nibble: dot 5 is row 1,
            // column 1 and lands on bit 7 - 1 - 4 = 2.
            return 1u << (7 - col - 4 * row);
        case PatternForm::kTwoBits:
            return 3u << (14 - 2 * col - 8 * row);
        case PatternForm::kTwoPlanes:
            // From the top byte down: plane A upper row, plane A lower row, plane B upper row,
            // plane B lower row. DitherInk takes the bytes apart in this order.
            return (3u << (6 - 2 * col)) << (8 * (3 - row)) | (3u << (6 - 2 * col)) << (8 * (1 - row));
    }
    return 0;
}

// Dot size s (0 none) as the pattern bits of dot i: sizes above 3 fill plane A and go on in plane B.
uint32_t DotCode(PatternForm form, int32_t dot, int32_t size) {
    if (size <= 0) return 0;
    const int32_t row = dot / kScreenCellWidth, col = dot % kScreenCellWidth;
    // Size 5 becomes code 3 in plane A and code 2 in plane B; the two-bit form without a second
    // plane stops at 3.
    const uint32_t a = static_cast<uint32_t>(std::min(size, 3)),
                   b = static_cast<uint32_t>(std::max(size - 3, 0));
    switch (form) {
        case PatternForm::kOneBit:
            return 1u << (7 - col - 4 * row);
        case PatternForm::kTwoBits:
            return a << (14 - 2 * col - 8 * row);
        case PatternForm::kTwoPlanes:
            return (a << (6 - 2 * col)) << (8 * (3 - row)) | (b << (6 - 2 * col)) << (8 * (1 - row));
    }
    return 0;
}

// The dither tables are kept per whole cell, so the tile has to divide into four by two dots and
// its shifts have to be whole cells too; a partial cell would have no table entry.
bool ScreenTiles(const ScreenSlot& slot) {
    return slot.thresholds && slot.ranks && slot.cellWidth == kScreenCellWidth &&
           slot.cellHeight == kScreenCellHeight && slot.width > 0 && slot.width % 4 == 0 && slot.height > 0 &&
           slot.height % 2 == 0 && slot.xOffset % 4 == 0 && slot.yOffset % 2 == 0 &&
           slot.cellsAcross * kScreenCellWidth == slot.width &&
           slot.cellsDown * kScreenCellHeight == slot.height;
}

// Ranks index the eight entries of sizeOf in DitherPositionBuild. This has to run after
// ScreenTiles, which checks that the ranks exist and the dimensions are positive.
bool RanksValid(const ScreenSlot& slot) {
    const int32_t count = slot.width * slot.height;
    return std::all_of(slot.ranks, slot.ranks + count,
                       [](int32_t r) { return r >= 0 && r < kScreenCellDots; });
}

// For a positive m the result lies in 0..m - 1 even left of the origin: -3 by 8 gives 5, where %
// gives -3.
int32_t FloorMod(int32_t a, int32_t m) {
    const int32_t r = a % m;
    return r < 0 ? r + m : r;
}

int32_t FloorDiv(int32_t a, int32_t m) {
    return (a - FloorMod(a, m)) / m;
}

// The plane an ink (or, with `second`, the second plane of a two-plane ink) writes.
int32_t PlaneOf(int32_t ink, bool second, int32_t kind) {
    if (!TwoPlaneKind(kind)) return ink;
    if (second) return 4 + ink;
    // In two-plane kinds, planes 4 and 5 belong to the second planes of inks 0 and 1, so ink 4
    // moves up to plane 6.
    return ink < 4 ? ink : ink + 2;
}

struct Lines {
    uint8_t* rows[2];
};

// One ink's dither routine over the cells of the band, from the ink's noise start n.
void DitherInk(const Lines& a, const Lines& b, uint32_t n, const DitherTable& table, PatternForm form,
               const int32_t* curve, const uint32_t* words, const uint32_t* detail, int32_t index,
               int32_t end) {
    // Counts whole cells from the first dot of the byte, bit phase included, so dots outside the
    // band are written too and ScreenObjectBand restores them.
    const int32_t cells = (end + 3) / 4;
    const int32_t W = table.cellsAcross, positions = W * table.cellsDown;
    uint32_t masks[kScreenCellDots];
    for (int32_t d = 0; d < kScreenCellDots; ++d) masks[d] = DotMask(form, d);
    auto level = [&](uint32_t v, uint32_t e) { return Ht1InkTableLevel(curve[v], e); };
    auto pattern = [&](int32_t lvl) {
        return table.patterns[index * table.slots + table.index[index * 256 + lvl]];
    };
    for (int32_t cell = 0; cell < cells; ++cell) {
        // The noise follows s = 17 * s - 1 modulo 2^32. A cell spans four steps and uses the top
        // byte of the first for its left half and of the third for its right half: 17 * (17 * (17
        // * n - 1) - 1) - 1 = 4913 * n - 307.
        const uint32_t e[2] = {(17u * n - 1u) >> 24, (4913u * n - 307u) >> 24};
        int32_t levels[kScreenCellDots];
        bool anyDetail = false;
        for (int32_t w = 0; w < 2; ++w) {
            // Each word covers two by two dots. With its detail bit set, its bytes from the top
            // are upper left, upper right, lower left and lower right; otherwise the low byte
            // serves all four.
            const int32_t column = 4 * cell + 2 * w;
            const uint32_t word = words[column / 2];
            const bool isDetail = (detail[column / 64] >> ((column / 2) % 32)) & 1;
            anyDetail = anyDetail || isDetail;
            const uint32_t v[4] = {isDetail ? word >> 24 : word & 255,
                                   isDetail ? (word >> 16) & 255 : word & 255,
                                   isDetail ? (word >> 8) & 255 : word & 255, word & 255};
            levels[2 * w] = level(v[0], e[w]);
            levels[2 * w + 1] = level(v[1], e[w]);
            levels[4 + 2 * w] = level(v[2], e[w]);
            levels[4 + 2 * w + 1] = level(v[3], e[w]);
        }
        uint32_t bits = 0;
        if (!anyDetail) {
            const uint32_t left = pattern(levels[0]), right = pattern(levels[2]);
            for (int32_t d = 0; d < kScreenCellDots; ++d) bits |= ((d % 4) < 2 ? left : right) & masks[d];
        } else {
            for (int32_t d = 0; d < kScreenCellDots; ++d) bits |= pattern(levels[d]) & masks[d];
        }
        switch (form) {
            case PatternForm::kOneBit: {
                // Even cells fill the high nibble and odd cells the low one, so the neighbour's
                // half of the byte has to be kept.
                const int32_t shift = (cell & 1) ? 0 : 4;
                for (int32_t r = 0; r < 2; ++r) {
                    uint8_t& out = a.rows[r][cell / 2];
                    const uint32_t nibble = (r == 0 ? bits >> 4 : bits) & 15;
                    out = static_cast<uint8_t>((out & ~(15u << shift)) | nibble << shift);
                }
                break;
            }
            case PatternForm::kTwoBits:
                a.rows[0][cell] = static_cast<uint8_t>(bits >> 8);
                a.rows[1][cell] = static_cast<uint8_t>(bits);
                break;
            case PatternForm::kTwoPlanes:
                a.rows[0][cell] = static_cast<uint8_t>(bits >> 24);
                a.rows[1][cell] = static_cast<uint8_t>(bits >> 16);
                b.rows[0][cell] = static_cast<uint8_t>(bits >> 8);
                b.rows[1][cell] = static_cast<uint8_t>(bits);
                break;
        }
        ++index;
        // At the tile's right edge index already stands on the next row, hence the - 1: with W =
        // 4, vShift = 2 and row 1 it is 8, and 4 * (1 - 1) + 8 = 8 goes on in row 2. Without a
        // positive vShift the same row repeats.
        if (index % W == 0) {
            index = table.vShift <= 0 ? index - W : FloorMod(W * (table.vShift / 2 - 1) + index, positions);
        }
        // Four noise steps in one: 17^4 = 83521, and 17 * 307 + 1 = 5220.
        n = 83521u * n - 5220u;
    }
}

}  // namespace

CurveRecord* CurveRecordNew(const DotTable* dots, const int32_t options[2], EnginePool* pool, int32_t* err) {
    if (!dots || dots->inkCount < 1 || dots->inkCount > kInkListChannels) {
        *err = kFeMissing;
        return nullptr;
    }
    auto* record = EnginePoolNewArray<CurveRecord>(pool, 1, err);
    if (!record) return nullptr;
    record->dots = dots;
    record->options[0] = options ? options[0] : 0;
    record->options[1] = options ? options[1] : 0;
    record->channels = dots->inkCount;
    CurveRecordRefresh(record);
    return record;
}

// ScreenObjectBand reads the copies, so a changed dot curve counts only after this has run.
void CurveRecordRefresh(CurveRecord* record) {
    for (int32_t k = 0; k < record->channels; ++k) {
        std::memcpy(record->copies[k], record->dots->inks[k].curve, sizeof record->copies[k]);
    }
}

int32_t LevelTableBuild(const DotLevelTable& source, int32_t levels, int32_t outputKind, LevelTable* out) {
    if (!source.levels || source.largest <= 0 || levels < 256) return kFeMissing;
    out->sizes = source.sizeCount;
    for (int32_t l = 0; l < 256; ++l) {
        int32_t* row = out->rows + 6 * l;
        for (int32_t s = 0; s < 6; ++s) {
            const int64_t v = source.levels[6 * l + s];
            row[s] = DotAmountRescaled(v, source.largest);
        }
        if (outputKind == 1) {
            if (out->sizes == 1) row[1] = row[2] = row[0];
            if (out->sizes == 2) row[0] += row[1], row[2] = 0;
        } else {
            // Sums from the largest size down, so each entry becomes the amount for its size or a
            // larger one: 40, 20, 10 become 70, 30, 10. DitherPositionBuild compares its
            // thresholds with these sums.
            for (int32_t s = std::min(out->sizes, 6) - 2; s >= 0; --s) row[s] += row[s + 1];
        }
    }
    return kFeOk;
}

int32_t DitherPositionBuild(const LevelTable& levels, const int32_t thresholds[8], const int32_t ranks[8],
                            PatternForm form, int32_t slots, uint8_t index[256], uint32_t* patterns) {
    const int32_t sizes = levels.sizes;
    if (SlotsFor(sizes) == 0) return kFeMissing;
    int32_t previous[kScreenCellDots] = {};
    int32_t slot = -1;
    for (int32_t L = 0; L < 256; ++L) {
        const int32_t* C = levels.rows + 6 * L;  // C[s - 1] for size s
        int32_t sizeOf[kScreenCellDots] = {};
        for (int32_t j = 0; j < kScreenCellDots; ++j) {
            // Finds the largest size whose summed amount exceeds the threshold: with 70, 30, 10 a
            // threshold of 25 gives size 2, 50 gives size 1 and 80 gives no dot.
            int32_t s = sizes;
            while (s >= 1 && thresholds[j] >= C[s - 1]) --s;
            // The later thresholds get no dot without being tested, which fits a cell whose
            // thresholds are listed in rising order.
            if (s == 0) break;
            sizeOf[j] = s;
        }
        // Neighbouring levels with the same dots share a slot. The comparison is with the previous
        // slot only, so an arrangement that comes back later takes a new one.
        if (slot < 0 || !std::equal(sizeOf, sizeOf + kScreenCellDots, previous)) {
            if (++slot >= slots) return kFeMissing;
            uint32_t bits = 0;
            // The ranks turn threshold order into place: dot d gets the size found for threshold
            // number ranks[d].
            for (int32_t d = 0; d < kScreenCellDots; ++d) bits |= DotCode(form, d, sizeOf[ranks[d]]);
            patterns[slot] = bits;
            std::copy(sizeOf, sizeOf + kScreenCellDots, previous);
        }
        index[L] = static_cast<uint8_t>(slot);
    }
    return kFeOk;
}

ScreenObject* ScreenObjectFromSet(const ScreenSet& set, int32_t outputKind, const DotTable* dots,
                                  int32_t inks, const int32_t* inkIds, EnginePool* pool, int32_t* err) {
    if (outputKind != 1 && outputKind != 2 && !TwoPlaneKind(outputKind)) {
        *err = kFeUnsupported;
        return nullptr;
    }
    *err = kFeMissing;
    if (!dots || !inkIds || inks < 1 || inks > kInkListChannels || dots->inkCount < inks) return nullptr;
    if (TwoPlaneKind(outputKind) && inks < 2) return nullptr;
    for (int32_t k = 0; k < inks; ++k) {
        // Everything after this pairs the inks by position k, so the ids have to agree in order,
        // not just as a set.
        if (dots->inks[k].id != inkIds[k]) return nullptr;
    }
    auto* screen = EnginePoolNewArray<ScreenObject>(pool, 1, err);
    if (!screen) return nullptr;
    screen->inks = inks;
    screen->outputKind = outputKind;
    // One dither table per distinct (screen, level table) pair; a two-plane ink and a one-plane ink
    // never share one, since their patterns differ in form.
    int32_t pairs[kInkListChannels][3];
    for (int32_t k = 0; k < inks; ++k) {
        const int32_t s = set.inkSlot[k], t = dots->inks[k].table;
        if (s < 0 || s >= kScreenSlots || !ScreenTiles(set.slots[s]) || !RanksValid(set.slots[s])) {
            *err = kFeBadThresholds;
            return nullptr;
        }
        if (t < 0 || t >= dots->tableCount) {
            *err = kFeMissing;
            return nullptr;
        }
        screen->forms[k] = outputKind == 1                     ? PatternForm::kOneBit
                           : TwoPlaneKind(outputKind) && k < 2 ? PatternForm::kTwoPlanes
                                                               : PatternForm::kTwoBits;
        screen->offsets[k][0] = set.offsets[k][0];
        screen->offsets[k][1] = set.offsets[k][1];
        int32_t found = -1;
        const auto form = static_cast<int32_t>(screen->forms[k]);
        for (int32_t i = 0; i < screen->tableCount && found < 0; ++i) {
            if (pairs[i][0] == s && pairs[i][1] == t && pairs[i][2] == form) found = i;
        }
        if (found < 0) {
            found = screen->tableCount++;
            pairs[found][0] = s;
            pairs[found][1] = t;
            pairs[found][2] = form;
        }
        screen->inkTable[k] = found;
    }
    auto* levels = EnginePoolNewArray<LevelTable>(pool, 1, err);
    if (!levels) return nullptr;
    for (int32_t i = 0; i < screen->tableCount; ++i) {
        const ScreenSlot& slot = set.slots[pairs[i][0]];
        if ((*err = LevelTableBuild(dots->tables[pairs[i][1]], dots->levelCount, outputKind, levels)) !=
            kFeOk) {
            return nullptr;
        }
        int32_t firstInk = 0;
        while (screen->inkTable[firstInk] != i) ++firstInk;
        DitherTable& table = screen->tables[i];
        table.slots = SlotsFor(levels->sizes);
        if (table.slots == 0) {
            *err = kFeMissing;
            return nullptr;
        }
        const int32_t positions = slot.cellsAcross * slot.cellsDown;
        table.index = EnginePoolNewArray<uint8_t>(pool, positions * 256, err);
        table.patterns =
            table.index ? EnginePoolNewArray<uint32_t>(pool, positions * table.slots, err) : nullptr;
        if (!table.patterns) return nullptr;
        table.cellsAcross = slot.cellsAcross;
        table.cellsDown = slot.cellsDown;
        table.cellWidth = slot.cellWidth;
        table.cellHeight = slot.cellHeight;
        table.hShift = slot.xOffset;
        table.vShift = slot.yOffset;
        for (int32_t p = 0; p < positions; ++p) {
            *err = DitherPositionBuild(*levels, slot.thresholds + kScreenCellDots * p,
                                       slot.ranks + kScreenCellDots * p, screen->forms[firstInk], table.slots,
                                       table.index + 256 * p, table.patterns + table.slots * p);
            if (*err != kFeOk) return nullptr;
        }
    }
    EnginePoolFree(pool, levels);
    screen->random = RandomNew(pool, err);
    return screen->random ? screen : nullptr;
}

ScreenObject* ScreenObjectOpen(const DitherSource& source, int32_t outputKind, const DotTable* dots,
                               int32_t inks, const int32_t* inkIds, EnginePool* pool, EngineResource* reader,
                               int32_t* err) {
    if (outputKind != 1 && outputKind != 2 && !TwoPlaneKind(outputKind)) {
        *err = kFeUnsupported;
        return nullptr;
    }
    ScreenSet* set = ScreenSetLoad(source.dither, inks, kScreenAsStored, pool, reader, err);
    if (!set) return nullptr;
    if (source.vinfo != -1 && (*err = ScreenOffsetsLoad(set, source.vinfo, inks, reader)) != kFeOk)
        return nullptr;
    ScreenObject* screen = ScreenObjectFromSet(*set, outputKind, dots, inks, inkIds, pool, err);
    // The screen has its own tables and offsets by now, so the set can go, also when the build
    // failed.
    ScreenSetDelete(set, pool);
    return screen;
}

int32_t ScreenObjectBand(uint8_t* const* out, ScreenObject* screen, const RandomState* random,
                         const CellBuffer* cells, const CurveRecord* curves, int32_t x, int32_t count,
                         int32_t rows, int32_t bitPhase, int32_t row, int32_t planeStride,
                         HtWorkerPool* workers, const InkFirstStage* first) {
    if (!out || !out[0] || (rows == 2 && !out[1]) || !screen || !random || !cells || !curves ||
        !screen->random) {
        return kFeMissing;
    }
    const int32_t kind = screen->outputKind;
    if (bitPhase < 0 || bitPhase > (kind == 1 ? 7 : 3)) return kFeBadBand;
    if (count <= 0) return kFeOk;
    if (cells->planes < screen->inks || curves->channels < screen->inks) return kFeMissing;
    *screen->random = *random;
    const int32_t end = bitPhase + count;
    const int32_t bitsPerDot = kind == 1 ? 1 : 2;
    const int32_t firstByte = 0, lastByte = (end * bitsPerDot - 1) / 8;
    const int32_t planes = TwoPlaneKind(kind) ? screen->inks + 2 : screen->inks;
    // Bytes the routines cover only in part: kept to restore the bits outside the band.
    const int32_t headBits = bitPhase * bitsPerDot, tailBits = (end * bitsPerDot) % 8;
    uint8_t head[2][kInkListChannels + 2] = {}, tail[2][kInkListChannels + 2] = {};
    auto rowOf = [&](int32_t plane, int32_t r) { return out[rows == 2 ? r : 0] + plane * planeStride; };
    for (int32_t p = 0; p < planes; ++p) {
        for (int32_t r = 0; r < rows; ++r) {
            head[r][p] = rowOf(p, r)[firstByte];
            tail[r][p] = rowOf(p, r)[lastByte];
        }
    }
    // The inks draw their noise starts in ink order; then each ink writes only its own planes, so the
    // inks run at once on the workers.
    uint32_t starts[kInkListChannels];
    // The draws advance the screen's copy, so the caller's state stays as it was and the same
    // state gives the same starts again.
    for (int32_t k = 0; k < screen->inks; ++k) starts[k] = RandomDitherStart(screen->random);
    auto ditherInk = [&](int32_t k) {
        // Runs before this ink's cells are read, on the same thread. With workers it can run for
        // several inks at once, so it mustn't change state they share without a guard.
        if (first) first->run(first->context, k);
        const DitherTable& table = screen->tables[screen->inkTable[k]];
        const int32_t W = table.cellsAcross, H = table.cellsDown;
        // Cells begin at the byte boundary, bitPhase dots before x.
        const int32_t X = x - bitPhase + screen->offsets[k][0], Y = row + screen->offsets[k][1];
        // Each tile to the right shifts by vShift lines and each tile down by hShift dots. For a
        // tile of 4 by 4 cells with vShift 2, X = 20 and Y = 5, the line is (5 + 1 * 2) mod 8 = 7,
        // so cell row 3, and the column is 20 mod 16 = 4, so cell column 1; the index is 3 * 4 + 1
        // = 13.
        const int32_t cellRow = (FloorMod(Y + FloorDiv(X, 4 * W) * table.vShift, 2 * H) & ~1) / 2;
        const int32_t cellColumn = FloorMod(X + FloorDiv(Y, 2 * H) * table.hShift, 4 * W) / 4;
        const Lines a{{rowOf(PlaneOf(k, false, kind), 0), rowOf(PlaneOf(k, false, kind), 1)}};
        const Lines b = screen->forms[k] == PatternForm::kTwoPlanes
                            ? Lines{{rowOf(PlaneOf(k, true, kind), 0), rowOf(PlaneOf(k, true, kind), 1)}}
                            : a;
        DitherInk(a, b, starts[k], table, screen->forms[k], curves->copies[k],
                  cells->words + k * cells->wordsPerPlane, cells->detail, cellRow * W + cellColumn, end);
    };
    if (workers) {
        workers->ForEach(screen->inks, ditherInk);
    } else {
        for (int32_t k = 0; k < screen->inks; ++k) ditherInk(k);
    }
    for (int32_t p = 0; p < planes; ++p) {
        for (int32_t r = 0; r < rows; ++r) {
            uint8_t* line = rowOf(p, r);
            if (headBits > 0) {
                // headBits = 2 gives 0xC0, the two leading bits. When the band begins and ends in
                // the same byte, both restores act on it, and their masks don't overlap.
                const uint8_t keep = static_cast<uint8_t>(0xFF00u >> headBits);
                line[firstByte] = static_cast<uint8_t>((head[r][p] & keep) | (line[firstByte] & ~keep));
            }
            if (tailBits > 0) {
                const uint8_t keep = static_cast<uint8_t>(0xFFu >> tailBits);
                line[lastByte] = static_cast<uint8_t>((tail[r][p] & keep) | (line[lastByte] & ~keep));
            }
        }
    }
    return kFeOk;
}

EdgeRecord EdgeRecordFor(int32_t edgeValue, int32_t scaleCode, int32_t outputKind, int32_t inks,
                         int32_t black) {
    EdgeRecord edge{TwoPlaneKind(outputKind) ? inks + 2 : inks, black, 0};
    // One-bit output is left out, since EdgePass writes two-bit codes.
    const bool kindOk = outputKind == 2 || TwoPlaneKind(outputKind);
    edge.enabled =
        edgeValue == 3 && scaleCode == -1 && kindOk && (inks == 1 || inks == 4 || inks == 5) ? 1 : 0;
    return edge;
}

void EdgePass(uint8_t* const* out, const EdgeRecord& edge, const uint8_t* const* in, int32_t count,
              int32_t bitPhase, int32_t planeStride, int32_t rows, int32_t outputKind) {
    if (!edge.enabled || edge.black < 0 || !out || !in) return;
    const int32_t black = PlaneOf(edge.black, false, outputKind);
    auto setCode = [&](uint8_t* line, int32_t column, uint32_t code) {
        // Column 5 is byte 1 with a shift of 4; the other three dots of the byte are kept.
        const int32_t shift = 6 - 2 * (column % 4);
        uint8_t& byte = line[column / 4];
        byte = static_cast<uint8_t>((byte & ~(3u << shift)) | code << shift);
    };
    for (int32_t r = 0; r < rows; ++r) {
        const uint8_t* input = in[r];
        uint8_t* output = out[r];
        if (!input || !output) continue;
        for (int32_t i = 0; i < count; ++i) {
            const int32_t column = bitPhase + i;
            // The input has two samples per output dot, one byte each for a single plane and three
            // bytes each otherwise. Only a pair of exactly 0 and exactly 255 counts as an edge.
            if (edge.group == 1) {
                const uint8_t p0 = input[2 * i], p1 = input[2 * i + 1];
                if ((p0 == 0 && p1 == 255) || (p0 == 255 && p1 == 0))
                    setCode(output + black * planeStride, column, 2);
                continue;
            }
            const uint8_t* p = input + 6 * i;
            const bool dark0 = p[0] == 0 && p[1] == 0 && p[2] == 0,
                       light0 = p[0] == 255 && p[1] == 255 && p[2] == 255;
            const bool dark1 = p[3] == 0 && p[4] == 0 && p[5] == 0,
                       light1 = p[3] == 255 && p[4] == 255 && p[5] == 255;
            if (!((dark0 && light1) || (light0 && dark1))) continue;
            // The other planes are cleared, second planes included, so that black alone marks the
            // edge.
            for (int32_t plane = 0; plane < edge.group; ++plane) {
                setCode(output + plane * planeStride, column, plane == black ? 2 : 0);
            }
        }
    }
}

}  // namespace familye
