// The family-B method-1 resource steps: the grids and line buffers after the first resource, the
// threshold matrix with the dot tables, the optional channel-phase resource, and the finishing step
// that collects the per-ink level tables.

#include <algorithm>
#include <cstring>

#include "engine/ht1_method.h"
#include "engine/ht_resample.h"
#include "engine/status.h"
#include "familyB/ht1_object.h"

namespace familyB {
namespace {

// Runs the resource-loading sequence of one halftone object. Ht1SetResourceStep carries out the
// step under the object's counter, advances the counter on success and names the next resource.
// The first step allocates the buffers, resamples the colour tables to 64 nodes an axis and packs
// them into native words. The matrix step needs the channel count found there and fills the dot
// tables; the phase step scales by the matrix size, so it needs a loaded matrix. Ht1Finish then
// collects one tone map per ink, using the channel ids from the first step.
constexpr int32_t kGridNodes = 64 * 64 * 64;
constexpr int32_t kNodeRoom = 12;  // ten channels packed in three words
constexpr int32_t kFullDot = 4080;
constexpr int32_t kSectionedForm = 5;

// One grid takes 64 * 64 * 64 * 12 + 4 = 3145732 bytes whatever its channel count, so grid t
// starts at t * GridStretch(). PackGrid keeps the nodes within the first 3145728 bytes.
size_t GridStretch() {
    return static_cast<size_t>(kGridNodes) * kNodeRoom + 4;
}

int32_t CheckParam(const HalftoneParam& param) {
    const bool mode = param.mode == 1 || param.mode == 3;
    const bool bits = param.outputBits == 1 || param.outputBits == 2;
    return mode && bits ? kHtOk : kHtBadArgument;
}

// Error rows: 20 rows of (line width + 60) words raised to a multiple of 4, each starting 30 words in.
// Bit buffers: a header of 1 + width / 32 words, then ten stretches of width / 2 + 1 words.
int32_t AllocLineBuffers(Ht1Object* object) {
    Ht1State* state = object->state;
    const int32_t width = std::max(state->lineWidth, 0);
    // A width of 100 gives 163 / 4 * 4 = 160 words, a width of 101 gives 164. With the row pointer
    // 30 words in, an index from -30 to width + 29 stays inside the row.
    const int32_t rowWords = (width + 60 + 3) / 4 * 4;
    HtBuffer& rows = object->buffers[kHt1SlotErrorRows];
    int32_t status = HtAllocBuffer(&rows, rowWords * kHt1ErrorRows * 4, 1);
    if (status != kHtOk) return status;
    auto* words = static_cast<int32_t*>(rows.address);
    for (int32_t r = 0; r < kHt1ErrorRows; ++r) state->errorRows[r] = words + r * rowWords + 30;

    const int32_t headerWords = 1 + (width >> 5);
    // Ht1LineCells stores one word per cell of two columns, and the extra word takes an odd last
    // column: width 101 gives 50 + 1 = 51 words.
    const int32_t stretchWords = ((width * 2) >> 2) + 1;
    HtBuffer& bits = object->buffers[kHt1SlotBitBuffers];
    status = HtAllocBuffer(&bits, (headerWords + kHt1Slots * stretchWords) * 4, 1);
    if (status != kHtOk) return status;
    auto* bitWords = static_cast<uint32_t*>(bits.address);
    state->bitHeader = bitWords;
    for (int32_t c = 0; c < kHt1Slots; ++c) state->bitBuffers[c] = bitWords + headerWords + c * stretchWords;
    return kHtOk;
}

uint32_t BigEndianWord(const uint8_t* b) {
    return static_cast<uint32_t>(b[0]) << 24 | static_cast<uint32_t>(b[1]) << 16 |
           static_cast<uint32_t>(b[2]) << 8 | b[3];
}

// The resampled nodes of one grid as native words: one channel in the top byte of a word; four (and
// eight) channels as one (two) big-endian words; ten as three words, the last holding byte 8 in bits
// 24-31 and byte 9 in bits 8-15. Ten channels grow, so the bytes move to the stretch's end first
// and are packed forwards.
int32_t PackGrid(uint8_t* stretch, int32_t channels) {
    auto* words = reinterpret_cast<uint32_t*>(stretch);
    switch (channels) {
        case 1:
            // Word n covers bytes 4n to 4n + 3, so going down overwrites bytes that have been read
            // already. Going up, word 0 would destroy nodes 1 to 3 before their turn.
            for (int32_t n = kGridNodes - 1; n >= 0; --n) words[n] = static_cast<uint32_t>(stretch[n]) << 24;
            return kHtOk;
        case 4:
        case 8:
            // Input and output have the same size here, so each word is rebuilt in place from its
            // own four bytes.
            for (int32_t w = 0; w < kGridNodes * channels / 4; ++w) words[w] = BigEndianWord(stretch + 4 * w);
            return kHtOk;
        case 10: {
            const size_t bytes = static_cast<size_t>(kGridNodes) * 10;
            // The 2621440 node bytes are moved to end where the packed words end, which puts their
            // start 524288 bytes in. Packing gains two bytes on its source per node and uses up
            // that lead just at the last node, so no word covers bytes still to be read. The two
            // areas overlap, hence memmove.
            uint8_t* moved = stretch + GridStretch() - 4 - bytes;
            std::memmove(moved, stretch, bytes);
            for (int32_t n = 0; n < kGridNodes; ++n) {
                const uint8_t* node = moved + static_cast<size_t>(n) * 10;
                words[3 * n] = BigEndianWord(node);
                words[3 * n + 1] = BigEndianWord(node + 4);
                words[3 * n + 2] = static_cast<uint32_t>(node[8]) << 24 | static_cast<uint32_t>(node[9]) << 8;
            }
            return kHtOk;
        }
        default:
            return kHtBadArgument;
    }
}

// The grid buffer has to exist before the tables are resampled, because Ht1ResampleColourTable
// writes into it. On failure the buffers allocated so far stay in the object's slots; nothing is
// released here.
int32_t FirstStep(Ht1Object* object) {
    Ht1State* state = object->state;
    HtBuffer& grids = object->buffers[kHt1SlotGrids];
    int32_t status = HtAllocBuffer(&grids, static_cast<int32_t>(GridStretch()) * object->tableCount, 0);
    if (status != kHtOk) return status;
    if ((status = AllocLineBuffers(object)) != kHtOk) return status;
    Ht1ResetZones(state);  // every line a body line
    state->ratioMode = HtResolutionRatio(object->param.hRes, object->param.vRes);
    if (state->ratioMode == kRatioOther) return kHtBadData;
    const int32_t type = object->param.inkSetType;
    if (type != 0 && type != 1 && type != 9 && type != 16) return kHtBadArgument;
    state->channelCount = HtInkSetChannels(state->channelIds, kHt1MaxInkIds, type);
    if (state->channelCount < 0) return kHtBadData;

    for (int32_t t = 0; t < object->tableCount; ++t) {
        if ((status = Ht1ResampleColourTable(object, t)) != kHtOk) return status;
    }
    // The copy is made after resampling, so the second table carries the 64-node axes too. Both
    // grid pointers set below then lead to the same stretch.
    if (object->tableCount == 1) object->tables[1] = object->tables[0];
    auto* base = static_cast<uint8_t*>(grids.address);
    // Resampling has matched each table's channel count with the ink-set type, so the count of
    // table 0 also holds for a second table.
    const int32_t channels = object->tables[0].channelCount;
    for (int32_t t = 0; t < object->tableCount; ++t) {
        if ((status = PackGrid(base + t * GridStretch(), channels)) != kHtOk) return status;
    }
    state->grids[0] = reinterpret_cast<const uint32_t*>(base);
    state->grids[1] =
        reinterpret_cast<const uint32_t*>(object->tableCount == 2 ? base + GridStretch() : base);
    // Bytes from node to node, in whole words: 1 and 4 channels give 4, 8 channels give 8 and 10
    // channels give 12.
    state->gridNodeStride = (channels + 3) / 4 * 4;
    // The breakpoints read here are the 64 levels stored by the resampling, not those the table
    // came with, so the map must be made after it.
    Ht1MakeLevelMap(state->gridLevelMap, object->tables[0].breakpoints[0]);
    Ht1MakeRatioCurve(state->diffusionThresholds, state->ratioMode, state->bitsPerDot);
    return kHtOk;
}

// Ht1LoadMatrix picks the header's phase pairs by channel count, so FirstStep must have set it.
// The last two checks refuse a combination after the matrix and dot tables have been replaced; the
// state then keeps the new ones.
int32_t MatrixStep(Ht1Object* object, const uint8_t* block, size_t length) {
    Ht1State* state = object->state;
    int32_t status = Ht1LoadMatrix(&state->wideMatrix, state->channelCount, block, length);
    if (status != kHtOk) return status;
    if ((status = Ht1BuildDotTables(state, object->tables[0].levelTable)) != kHtOk) return status;
    state->levelForm = object->tables[0].levelTable.blockKind;
    if (state->levelForm == kSectionedForm && (state->mode != 1 || state->bitsPerDot != 1)) return kHtBadData;
    if (object->param.extraResource != 0 && state->bitsPerDot == 1) return kHtBadData;
    return kHtOk;
}

// Has to wait for the matrix step, which leaves the level form and the value counts in the state.
// The initializer goes by position and must follow the field order of Ht1FlagInputs.
int32_t SetFlags(Ht1Object* object) {
    const Ht1State& state = *object->state;
    const Ht1FlagInputs inputs{object->param.inkSetType, state.mode,      object->param.subMode,
                               state.bitsPerDot,         state.levelForm, state.channelCount,
                               state.valueCounts};
    return Ht1SetFlags(object->state->outputFlags, inputs);
}

// The entry of the level table that carries exactly this ink id.
const CmLevelEntry* EntryOf(const CmLevelTable& levels, int32_t id) {
    // The stored count is capped at the array size. With a duplicate id the first entry wins, and
    // null means that the ink has no entry.
    for (int32_t e = 0; e < std::min(levels.entryCount, kCmMaxLevelEntries); ++e) {
        if (levels.entries[e].inkCode == id) return &levels.entries[e];
    }
    return nullptr;
}

}  // namespace

// Replaces the table's axes by the 64 target levels and writes the resampled nodes, still as
// bytes, to the stretch of this table. It takes a cubic grid of 2 to kCmMaxGridSize nodes an axis
// whose channel count fits the ink-set type.
int32_t Ht1ResampleColourTable(Ht1Object* object, int32_t which) {
    if (!object || !object->state || which < 0 || which > 1) return kHtBadArgument;
    CmTable& table = object->tables[which];
    static constexpr int32_t kChannelsOfType[][2] = {{0, 1}, {1, 4}, {9, 8}, {16, 10}};
    bool fits = false;
    for (const auto& pair : kChannelsOfType)
        fits = fits || (pair[0] == object->param.inkSetType && pair[1] == table.channelCount);
    const int32_t n = table.gridSizes[0];
    if (!fits || !table.grid || n < 2 || n > kCmMaxGridSize || table.gridSizes[1] != n ||
        table.gridSizes[2] != n)
        return kHtBadData;
    HtToneIndex index{};
    // The index has to be made from the table's own axes, before the loop below overwrites them.
    HtMakeToneIndex(&index, table);
    for (int32_t axis = 0; axis < 3; ++axis) {
        table.gridSizes[axis] = 64;
        std::memcpy(table.breakpoints[axis], kHt1GridLevels, 64);
    }
    auto* grids = static_cast<uint8_t*>(object->buffers[kHt1SlotGrids].address);
    if (!grids) return kHtBadArgument;
    return HtResampleGrid(grids + which * GridStretch(), table, index, kHt1GridLevels);
}

int32_t Ht1BuildDotTables(Ht1State* state, const CmLevelTable& levels) {
    const int32_t bits = state->bitsPerDot;
    if (bits != 1 && bits != 2) return kHtBadArgument;
    const int32_t count = state->channelCount;
    if (count < 1 || count > kHt1Slots) return kHtBadArgument;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t id = state->channelIds[i];
        const int32_t slot = Ht1InkSlot(id);
        const CmLevelEntry* entry = EntryOf(levels, id);
        if (slot < 0 || !entry || entry->tableNumber < 0 ||
            entry->tableNumber >= std::min(levels.tableCount, kCmMaxLevelTables)) {
            return kHtBadData;
        }
        const CmDotTable& source = levels.tables[entry->tableNumber];
        const int32_t total = source.maxLevel;
        if (total <= 0) return kHtBadData;
        const int32_t values = std::clamp(source.amountCount, 1, 3);
        state->valueCounts[slot] = values;
        for (int32_t j = 0; j < 256; ++j) {
            int32_t v[3] = {0, 0, 0};
            // Scales so that maxLevel becomes 4080, rounding to the nearest value: amount 2 of 7
            // gives (8160 + 3) / 7 = 1166.
            for (int32_t k = 0; k < values; ++k) v[k] = (source.amounts[j][k] * kFullDot + total / 2) / total;
            Ht1DotLevel level;
            if (bits == 2) {
                // The levels are running sums from the last value down: 100, 50 and 20 give 170,
                // 70 and 20. One-bit output with two values gives 150, 50 and 0, and otherwise
                // repeats the first value.
                level = {v[0] + v[1] + v[2], v[1] + v[2], v[2]};
            } else if (values == 2) {
                level = {v[0] + v[1], v[1], 0};
            } else {
                level = {v[0], v[0], v[0]};
            }
            state->inkDotTables[slot][0][j] = level;
        }
    }
    // Set 0 is the set filled above. The copy also covers slots without an ink in this ink set,
    // which pass on what they held before.
    for (int32_t slot = 0; slot < kHt1DotSlots; ++slot)
        std::copy_n(state->inkDotTables[slot][0], 256, state->compactDotTables[slot]);
    return kHtOk;
}

int32_t Ht1SetResourceStep(Ht1Object* object, const uint8_t* block, size_t length, int32_t* nextResource) {
    if (!object || !object->state || !nextResource) return kHtBadArgument;
    if (const int32_t status = CheckParam(object->param)) return status;
    // The last index is refused as well, because a successful step advances the counter and then
    // reads steps[] at the new place.
    if (object->stepCounter < 0 || object->stepCounter >= kHt1StepCount - 1) return kHtBadData;
    int32_t status = kHtOk;
    switch (object->steps[object->stepCounter].kind) {
        case kHt1StepFirst:
            status = FirstStep(object);
            break;
        case kHt1StepMatrix:
            status = MatrixStep(object, block, length);
            break;
        case kHt1StepPhases:
            // These phases replace the ones from the matrix header. For channel counts other than
            // 4, 8 and 10 a valid resource is accepted and the header's phases stay.
            status = Ht1ReadPhases(&object->state->wideMatrix, object->state->channelCount, block, length);
            break;
        default:
            status = kHtBadData;
    }
    // A failed step leaves the counter and nextResource as they were, so the next call runs the
    // same step again.
    if (status != kHtOk) return status;
    *nextResource = object->steps[++object->stepCounter].resource;
    return *nextResource == kNoResource ? SetFlags(object) : kHtOk;
}

int32_t Ht1Finish(Ht1Object* object, int32_t value1, int32_t value2) {
    if (!object || !object->state) return kHtBadArgument;
    Ht1State* state = object->state;
    const int32_t count = state->channelCount;
    int32_t ids[kHt1MaxInkIds];
    std::fill(std::begin(ids), std::end(ids), -1);
    for (int32_t i = 0; i < count; ++i) {
        // Id 12 goes to position 0 and other ids to their ink slot, so a set with that ink alone
        // still starts at position 0.
        const int32_t position = Ht1TableSlot(state->channelIds[i]);
        if (position < 0) return kHtBadData;
        ids[position] = state->channelIds[i];
    }
    if (count < 1 || count > 16) return kHtBadArgument;
    const CmLevelTable& levels = object->tables[0].levelTable;
    // The inks must fill positions 0 to count - 1 without a gap. Two inks at one position fail
    // here too, since the later one replaces the earlier and leaves a gap elsewhere. Checking
    // before the allocation means that a refusal has no set to release.
    for (int32_t p = 0; p < count; ++p) {
        if (ids[p] < 0 || !EntryOf(levels, ids[p])) return kHtBadArgument;
    }
    int32_t status = kHtOk;
    int32_t size = 0;
    HtInkTableSet* set = HtInkTableSetAlloc(&status, &size, count);
    if (!set) return kHtBadArgument;
    for (int32_t p = 0; p < count; ++p) {
        std::copy_n(EntryOf(levels, ids[p])->toneMap, 256, set->tables + p * 256);
        set->ids[p] = ids[p];
        set->idList[p] = ids[p];
    }
    set->value = value1;
    set->secondValue = value2;
    set->reserved = 0;
    set->count = count;
    // The state owns the set. A repeated call replaces it, and the old set is freed once the new
    // one is complete.
    if (state->inkTables) HtInkTableSetFree(state->inkTables, 1);
    state->inkTables = set;
    return kHtOk;
}

}  // namespace familyB
