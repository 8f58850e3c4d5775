// The smaller blocks of the lookup-table engine's sequence (input LUTs, the matrix block) and the
// finishing steps that run once the sequence has ended.

#include <algorithm>

#include "cm_lut_engine.h"
#include "engine/cm_interp.h"
#include "engine/ht_support.h"
#include "engine/le_fields.h"
#include "engine/status.h"

namespace {

// Duty factors count in steps of 1/1024, so 1024 leaves a table as it is.
constexpr int32_t kUnityDuty = 1024;
constexpr uint8_t kClearedInk = 10;

// The product is taken in 64 bits and half a step is added before the shift, so halves round up:
// factor 512 and value 201 give 100.5, stored as 101. Factor 2048 and value 200 give 400, cut to
// the limit.
int32_t ScaleByDuty(int32_t factor, int32_t v, int32_t limit) {
    const int64_t scaled = (static_cast<int64_t>(factor) * v + 512) >> 10;
    return static_cast<int32_t>(std::clamp<int64_t>(scaled, 0, limit));
}

int32_t ApplyDuty(CmTable* table, int32_t factor) {
    // The checks come before the first write, so a refused table keeps its values. The scaleMode
    // of -1 that ReadFixed stores fails this test.
    if ((table->scaleMode != 0 && table->scaleMode != 1) || table->dotGainStart <= 0 ||
        table->dotGainEnd <= 0) {
        return kHtBadData;
    }
    CmSecondaryTable* secondary = table->secondary;
    int32_t limit = 255;
    if (secondary && secondary->values) {
        if (secondary->scaleFlag != 0 && secondary->scaleFlag != 1) return kHtBadData;
        limit = secondary->scaleFlag == 1 ? 255 : 4079;
    }
    const size_t bytes = CmGridBytes(*table);
    for (size_t i = 0; i < bytes; ++i)
        table->grid[i] = static_cast<uint8_t>(ScaleByDuty(factor, table->grid[i], 255));
    if (secondary && secondary->values) {
        const int32_t count = secondary->entryCount * secondary->columnCount;
        for (int32_t i = 0; i < count; ++i) {
            secondary->values[i] = static_cast<uint16_t>(ScaleByDuty(factor, secondary->values[i], limit));
        }
    }
    return kHtOk;
}

void ClearInk(CmTable* table) {
    const int32_t channels = table->channelCount;
    int32_t channel = -1;
    for (int32_t c = 0; c < kCmMaxChannels; ++c) {
        if (table->inkCodes[c] == kClearedInk) {
            channel = c;
            break;
        }
    }
    if (channel < 0 || channel >= channels) return;
    const size_t bytes = CmGridBytes(*table);
    // Channels are interleaved: with 4 channels and channel 2 this clears bytes 2, 6, 10 and so
    // on.
    for (size_t i = static_cast<size_t>(channel); i < bytes; i += static_cast<size_t>(channels))
        table->grid[i] = 0;
    CmSecondaryTable* secondary = table->secondary;
    if (secondary && secondary->values && channel < secondary->columnCount) {
        for (int32_t row = 0; row < secondary->entryCount; ++row) {
            secondary->values[row * secondary->columnCount + channel] = 0;
        }
    }
}

void MakeBlackCurve(CmTable* table, int32_t black) {
    CmGridView view;
    CmTableView(*table, table->grid, &view);
    uint8_t cell[kCmMaxChannels];
    for (int32_t i = 0; i < 256; ++i) {
        // With a fourth axis the curve runs along that axis at (0, 0, 0) and is stored reversed,
        // so input 0 fills entry 255. With three axes it follows the diagonal (i, i, i) and is
        // stored in order.
        if (table->gridSizes[3] > 1) {
            CmTetraInterpolate4(view, 0, 0, 0, i, cell);
            table->blackCurve[255 - i] = cell[black];
        } else {
            CmTetraInterpolate(view, i, i, i, cell);
            table->blackCurve[i] = cell[black];
        }
    }
}

}  // namespace

// The block is released on each way out of the scope, so cells must not be used after the copy is
// gone.
CmWorkCopy::~CmWorkCopy() {
    HtFreeHandle(handle);
}

// The grid passes write their results over table->grid while still interpolating between its
// nodes, so they read from this copy instead.
int32_t CmCopyGrid(const CmTable& table, CmWorkCopy* copy) {
    int32_t status = kHtOk;
    const size_t bytes = CmGridBytes(table);
    copy->cells =
        static_cast<uint8_t*>(HtAllocLocked(&copy->handle, &status, static_cast<int32_t>(bytes), 0));
    if (!copy->cells) return status;
    std::copy_n(table.grid, bytes, copy->cells);
    return kHtOk;
}

void CmDropSecondary(CmTable* table) {
    if (!table->secondary) return;
    // The values handle is stored inside the secondary table, so it has to be released before the
    // table itself.
    HtFreeHandle(table->secondary->valuesHandle);
    HtFreeHandle(table->secondaryHandle);
    table->secondaryHandle = MemHandle{};
    table->secondary = nullptr;
}

// Strictly rising lists from 0 to 255 give each cell a width of at least 1, which the
// interpolation divides by. {0, 128, 255} passes; {0, 128, 128, 255} would hold a cell of width 0
// and fails.
bool CmValidBreakpoints(const uint8_t* list, int32_t count) {
    if (count < 2 || count > kCmMaxGridSize || list[0] != 0 || list[count - 1] != 255) return false;
    for (int32_t i = 1; i < count; ++i) {
        if (list[i] <= list[i - 1]) return false;
    }
    return true;
}

// The view borrows the table's lists, so it must not outlive the table. The cells come separately
// so that a pass can read a copy while it writes the grid.
void CmTableView(const CmTable& table, const uint8_t* cells, CmGridView* view) {
    view->cells = cells;
    for (int32_t k = 0; k < 4; ++k) view->sizes[k] = table.gridSizes[k];
    for (int32_t k = 0; k < 3; ++k) view->breakpoints[k] = table.breakpoints[k];
    view->channels = table.channelCount;
}

bool CmFindTag(const uint8_t* block, size_t length, const char tag[4], size_t* offset) {
    bool found = false;
    // The walk is not stopped at a match, so the last tag of that name wins; offset stays
    // untouched when there is none.
    CmForEachTag(block, length, [&](const char* name, size_t at) {
        if (std::equal(name, name + 4, tag)) {
            *offset = at;
            found = true;
        }
    });
    return found;
}

int32_t CmLutReadInputLut(CmInputLut* lut, const uint8_t* block, size_t length) {
    size_t at = 0;
    const HtBytes bytes{block, length};
    if (!CmFindTag(block, length, "clut", &at) || !bytes.Has(at, 10)) return kHtBadData;
    const int32_t outputs = bytes.U8(at + 5);
    int32_t sizes[3];
    size_t cells = 1;
    for (int32_t k = 0; k < 3; ++k) {
        sizes[k] = bytes.U8(at + 7 + k);
        cells *= static_cast<size_t>(sizes[k]);
    }
    // One byte per output follows the sizes and is skipped; then come the three lists and the
    // grid. Sizes of 9 with 3 outputs need 27 list bytes and 2187 grid bytes.
    size_t pos = at + 10 + static_cast<size_t>(outputs);
    // Three outputs replace the three components, so a LUT must have at least three.
    if (outputs < 3 || !bytes.Has(pos, static_cast<size_t>(sizes[0]) + sizes[1] + sizes[2]))
        return kHtBadData;
    for (int32_t k = 0; k < 3; ++k) {
        if (!CmValidBreakpoints(block + pos, sizes[k])) return kHtBadData;
        std::copy_n(block + pos, sizes[k], lut->breakpoints[k]);
        lut->sizes[k] = sizes[k];
        pos += static_cast<size_t>(sizes[k]);
    }
    const size_t gridBytes = cells * static_cast<size_t>(outputs);
    if (!bytes.Has(pos, gridBytes)) return kHtBadData;
    int32_t status = kHtOk;
    // A slot may be filled more than once, so the former grid is released first.
    HtFreeHandle(lut->gridHandle);
    lut->grid =
        static_cast<uint8_t*>(HtAllocLocked(&lut->gridHandle, &status, static_cast<int32_t>(gridBytes), 0));
    if (!lut->grid) return status;
    std::copy_n(block + pos, gridBytes, lut->grid);
    lut->outputs = outputs;
    return kHtOk;
}

int32_t CmLutReadMatrixBlock(CmLutEngine* engine, const uint8_t* block, size_t length) {
    const HtBytes bytes{block, length};
    size_t coefficients = 0;
    size_t gamma = 0;
    if (!CmFindTag(block, length, "clut", &coefficients) || !CmFindTag(block, length, "gama", &gamma) ||
        !bytes.Has(coefficients + 4, 18) || !bytes.Has(gamma + 4, 1)) {
        return kHtBadData;
    }
    // Nine signed 16-bit coefficients fill the 18 bytes after the tag name.
    for (int32_t k = 0; k < 9; ++k) {
        engine->blockMatrix[k] =
            static_cast<int16_t>(bytes.U16(coefficients + 4 + 2 * static_cast<size_t>(k)));
    }
    engine->blockGamma = bytes.U8(gamma + 4);
    engine->matrixRead = 1;
    return kHtOk;
}

// Runs on a finished grid. The black curve comes last because it is sampled from the grid and has
// to show the duty scaling and the cleared ink; a blackIndex of -1 skips it.
int32_t CmLutFinish(CmLutEngine* engine) {
    CmTable* table = engine->table;
    if (table->tableType == 0 || !table->grid) return kHtBadData;
    if (const auto* duty = static_cast<const int32_t*>(CmGetOption(&engine->cmParam, kCmOptionDuty))) {
        if (*duty != kUnityDuty) {
            const int32_t status = ApplyDuty(table, *duty);
            if (status != kHtOk) return status;
        }
    }
    const auto* clear = static_cast<const uint8_t*>(CmGetOption(&engine->cmParam, kCmOptionClearOff));
    if (clear && *clear == 1) ClearInk(table);
    if (engine->blackIndex >= 0) MakeBlackCurve(table, engine->blackIndex);
    return kHtOk;
}
