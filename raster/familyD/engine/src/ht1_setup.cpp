// The main resource step's set-up: tone levels, grid and line buffers, the colour grids resampled
// onto the tone levels and unpacked into words, and family D's ink-set table.

#include <algorithm>
#include <cstring>

#include "engine/le_fields.h"
#include "engine/status.h"
#include "engine/tone_grid.h"
#include "fd_engine/ht1_object.h"

namespace familyd {

namespace {

// The default tone levels are the shared 32-position tone grid.
constexpr const uint8_t* kDefaultLevels = kToneGrid32;
// Ht1PickLevels copies kDefaultToneLevels entries from this grid; a shorter grid would be read
// past its end.
static_assert(kToneGrid32Count == kDefaultToneLevels);

// Types 0-10 are the engine's; family D's type 11 has four inks and 12-14 are its own.
struct InkSet {
    int32_t count;
    // Channel order of the set. Unlisted entries are zero, which is also a valid ink, so readers
    // must stop at count.
    int32_t ids[8];
};
constexpr InkSet kOwnInkSets[4] = {
    {4, {1, 2, 3, 0}},
    {7, {1, 2, 3, 0, 8, 14, 10}},
    {6, {1, 2, 3, 0, 8, 14}},
    {8, {1, 2, 3, 12, 8, 14, 10, 13}},
};
constexpr int32_t kFirstOwnInkSet = 11;
constexpr int32_t kInkSetTypes = 15;

// One ink can be taken out of any of the three table layouts, and seven inks use an eight-channel
// table.
int32_t CheckTableKind(int32_t inkCount, int32_t channels) {
    switch (inkCount) {
        case 1:
            return channels == 4 || channels == 6 || channels == 8 ? kHtOk : kHtBadData;
        case 4:
        case 6:
            return channels == inkCount ? kHtOk : kHtBadData;
        case 7:
        case 8:
            return channels == 8 ? kHtOk : kHtBadData;
        default:
            return kHtBadData;
    }
}

// Builds the inverse of the table's ink list: positions[code] is the channel holding that ink, or
// -1. If a code occurs twice the later channel wins, and in an eight-channel table the last
// channel is not entered.
int32_t MapChannelPositions(int32_t positions[kInkCodes], const CmTable& table) {
    std::fill(positions, positions + kInkCodes, -1);
    const int32_t used = table.channelCount == 8 ? 7 : table.channelCount;
    for (int32_t i = 0; i < used; ++i) {
        const int32_t code = table.inkCodes[i];
        if (code > 14) return kHtBadData;
        positions[code] = i;
    }
    return kHtOk;
}

// The first byte becomes the most significant one whatever the machine's byte order: 0x12, 0x34,
// 0x56, 0x78 give 0x12345678.
uint32_t Word(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
    return static_cast<uint32_t>(a) << 24 | static_cast<uint32_t>(b) << 16 | static_cast<uint32_t>(c) << 8 | d;
}

}  // namespace

// Returns the number of inks and fills the rest of the room with -1, or returns -1 for an unknown
// type or too little room. Type 13 with room 8 gives 1, 2, 3, 0, 8, 14, -1, -1 and returns 6.
int32_t HtInkSetChannels(int32_t* ids, int32_t room, int32_t type) {
    if (type < 0 || type >= kInkSetTypes || !ids) return -1;
    int32_t count;
    if (type < kFirstOwnInkSet) {
        // The leading colons select the engine's functions; without them the call in the next line
        // would name this function again.
        count = ::HtInkSetCount(type);
        if (room < count || ::HtInkSetChannels(ids, room, type) < 0) return -1;
    } else {
        const InkSet& set = kOwnInkSets[type - kFirstOwnInkSet];
        count = set.count;
        if (room < count) return -1;
        std::copy(set.ids, set.ids + count, ids);
    }
    std::fill(ids + count, ids + room, -1);
    return count;
}

bool Ht1InkSetAccepted(int32_t type) {
    return type == 0 || type == 1 || type == 3 || (type >= 7 && type <= 14);
}

// Chooses the levels onto which the colour grids are resampled: the first table's curve when it
// has one, otherwise the default grid. It sets toneCount, which sizes the buffers in
// Ht1AllocGrids, so it runs before that.
int32_t Ht1PickLevels(Ht1Object* object) {
    Ht1State* state = object->state;
    const CmTable& first = object->tables[0];
    if (first.curvePresent != 1) {
        state->toneCount = kDefaultToneLevels;
        for (int32_t i = 0; i < kDefaultToneLevels; ++i) state->toneLevels[i] = kDefaultLevels[i];
        return kHtOk;
    }
    if (first.curveCount < 2 || first.curveCount > kMaxToneLevels) return kHtBadData;
    // One set of tone levels serves both grids, so two tables must agree on the curve value by
    // value.
    if (object->tableCount == 2) {
        const CmTable& second = object->tables[1];
        if (second.curveCount != first.curveCount ||
            std::memcmp(second.curve, first.curve, sizeof(int32_t) * first.curveCount) != 0) {
            return kHtBadData;
        }
    }
    state->toneCount = first.curveCount;
    for (int32_t i = 0; i < first.curveCount; ++i) {
        // The levels become grid breakpoints: bytes rising from 0 to 255.
        if (first.curve[i] < 0 || first.curve[i] > 255 || (i > 0 && first.curve[i] <= first.curve[i - 1]))
            return kHtBadData;
        state->toneLevels[i] = first.curve[i];
    }
    return kHtOk;
}

int32_t Ht1AllocGrids(Ht1Object* object) {
    Ht1State* state = object->state;
    const int32_t tables = object->tableCount;
    if (tables != 1 && tables != 2) return kHtBadData;
    const int32_t n = state->toneCount;
    // Eight bytes a node is the widest form, reached after unpacking six or eight channels; n = 32
    // gives 262148 bytes.
    const int32_t gridBytes = 8 * n * n * n + 4;
    if (int32_t status = HtAllocBuffer(&Slot(object, kSlotGrids), tables * gridBytes, 1)) return status;
    auto* grids = static_cast<uint8_t*>(Slot(object, kSlotGrids).address);
    state->grids[0] = reinterpret_cast<uint32_t*>(grids);
    // With a single table both pointers share one grid, so code indexing by table needs no special
    // case.
    state->grids[1] = reinterpret_cast<uint32_t*>(tables == 2 ? grids + gridBytes : grids);
    if (int32_t status = HtAllocBuffer(&Slot(object, kSlotLevelBytes), tables * n, 1)) return status;
    auto* levels = static_cast<uint8_t*>(Slot(object, kSlotLevelBytes).address);
    state->levelBytes[0] = levels;
    state->levelBytes[1] = tables == 2 ? levels + n : levels;

    const int32_t width = object->param.lineCapacity;
    if (width <= 0) return kHtBadArgument;
    // Rounds down to whole words and adds one, so the line has room beyond width / 8 + 1 bytes.
    // Width 100 gives 12 + 4 = 16 bytes here and 200 + 4 = 204 for each two-byte line below, 1648
    // in all.
    const int32_t bitBytes = (width / 8 + 1) / 4 * 4 + 4;
    const int32_t lineBytes = (2 * width) / 4 * 4 + 4;
    if (int32_t status = HtAllocBuffer(&Slot(object, kSlotLines), bitBytes + 8 * lineBytes, 1)) return status;
    auto* lines = static_cast<uint8_t*>(Slot(object, kSlotLines).address);
    state->lines[0] = reinterpret_cast<uint32_t*>(lines);
    for (int32_t k = 0; k < 8; ++k) state->lines[k + 1] = reinterpret_cast<uint32_t*>(lines + bitBytes + k * lineBytes);
    return kHtOk;
}

// Rewrites the object's own table header to the new levels while the resampled nodes go to
// state->grids[t], still as bytes with channelCount of them a node.
int32_t Ht1ResampleColourTable(Ht1Object* object, int32_t t) {
    Ht1State* state = object->state;
    CmTable& table = object->tables[t];
    if (int32_t status = CheckTableKind(state->inkCount, table.channelCount)) return status;
    if (int32_t status = MapChannelPositions(state->channelPos[t], table)) return status;
    const int32_t old = table.gridSizes[0];
    if (old < 2 || old > kCmMaxGridSize || table.gridSizes[1] != old || table.gridSizes[2] != old || !table.grid)
        return kHtBadData;
    // The index is made from the table's old breakpoints, so it must precede the loop that
    // overwrites them.
    HtMakeToneIndex(&state->toneIndex, table);
    const int32_t n = state->toneCount;
    uint8_t levels[kMaxToneLevels];
    for (int32_t i = 0; i < n; ++i) levels[i] = static_cast<uint8_t>(state->toneLevels[i]);
    for (int32_t axis = 0; axis < 3; ++axis) {
        table.gridSizes[axis] = n;
        std::memset(table.breakpoints[axis], 0, kCmMaxGridSize);
        std::memcpy(table.breakpoints[axis], levels, n);
    }
    const int32_t ink = object->param.inkSetType;
    if (ink > 14 || ink == 2 || ink == 5) return kHtBadArgument;
    const bool clearOnes = ink == 3 || ink == 4 || ink == 6 || ink == 9;
    // Only the first table keeps its secondary table for the grey axis; one ink has no grey axis.
    CmTable resampled = table;
    // Clears the pointer in the local copy; the object's table keeps its secondary table.
    if (state->inkCount == 1) resampled.secondary = nullptr;
    return HtResampleGrid(reinterpret_cast<uint8_t*>(state->grids[t]), resampled, state->toneIndex, levels, n,
                          clearOnes ? 1 : 0, state->screen.curve, state->screen.segments);
}

void Ht1UnpackGrid4(uint8_t* grid, int32_t n) {
    const size_t nodes = static_cast<size_t>(n) * n * n;
    auto* words = reinterpret_cast<uint32_t*>(grid);
    for (size_t i = 0; i < nodes; ++i) {
        // Input and output are both four bytes a node, so a word overwrites just the bytes it was
        // made from.
        const uint8_t* b = grid + 4 * i;
        words[i] = Word(b[0], b[1], b[2], b[3]);
    }
}

void Ht1UnpackGrid6(uint8_t* grid, int32_t n) {
    const size_t nodes = static_cast<size_t>(n) * n * n;
    // Moved towards the end first, so that each 8-byte output stays behind the 6-byte input it reads.
    std::memmove(grid + 2 * nodes, grid, 6 * nodes);
    const uint8_t* in = grid + 2 * nodes;
    auto* words = reinterpret_cast<uint32_t*>(grid);
    for (size_t i = 0; i < nodes; ++i) {
        const uint8_t* b = in + 6 * i;
        // Both words are formed before either is stored, because near the end a node's output
        // overlaps its own input. With n = 2 there are 8 nodes: node 7 reads bytes 58 to 63 and
        // writes 56 to 63.
        const uint32_t first = Word(b[0], b[1], b[2], b[3]);
        // The sixth channel goes to the top byte and the fifth below it; the low half stays zero.
        const uint32_t second = Word(b[5], b[4], 0, 0);
        words[2 * i] = first;
        words[2 * i + 1] = second;
    }
}

void Ht1UnpackGrid8(uint8_t* grid, int32_t n) {
    const size_t nodes = static_cast<size_t>(n) * n * n;
    auto* words = reinterpret_cast<uint32_t*>(grid);
    for (size_t i = 0; i < nodes; ++i) {
        const uint8_t* b = grid + 8 * i;
        const uint32_t first = Word(b[0], b[1], b[2], b[3]);
        // Channels five and six are swapped as in the six-channel form, and seven and eight fill
        // the low half.
        const uint32_t second = Word(b[5], b[4], b[6], b[7]);
        words[2 * i] = first;
        words[2 * i + 1] = second;
    }
}

// Takes the tone levels from the first entry whose low flag bit is set. Entries of eight bytes,
// flags then offset, start at byte 16; an offset of 24 means "info" at 24, the level count at 28
// and the levels from 29.
int32_t Ht1ReadGridInfo(Ht1State* state, const uint8_t* block, size_t length) {
    const HtBytes bytes{block, length};
    if (!bytes.Has(0, 16) || std::memcmp(block, "grid", 4) != 0) return kHtBadData;
    // The size stated in the block is capped by the real length, so an overstated size cannot
    // widen the range of offsets.
    const uint32_t limit = std::min<uint64_t>(bytes.U32(4), length);
    if (bytes.U32(8) != 1) return kHtBadData;
    const uint32_t count = bytes.U32(12);
    for (uint32_t i = 0; i < count && bytes.Has(16 + 8 * static_cast<size_t>(i), 8); ++i) {
        const size_t at = 16 + 8 * static_cast<size_t>(i);
        if ((bytes.U32(at) & 1) == 0) continue;
        const uint32_t offset = bytes.U32(at + 4);
        if (offset > limit || !bytes.Has(offset, 5) || std::memcmp(block + offset, "info", 4) != 0)
            return kHtBadData;
        const int32_t levels = block[offset + 4];
        if (levels > kMaxToneLevels || !bytes.Has(offset + 5, static_cast<size_t>(levels))) return kHtBadData;
        state->toneCount = levels;
        for (int32_t k = 0; k < levels; ++k) state->toneLevels[k] = block[offset + 5 + k];
        return kHtOk;
    }
    // Reached when no entry is flagged or the entry list runs past the block.
    return kHtBadData;
}

}  // namespace familyd
