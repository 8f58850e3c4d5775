// The information block of a method-1 object: its converted grid, grid levels, threshold matrix,
// per-ink dot levels and matrix start offsets as tagged little-endian entries; an object made back
// from such a block, and the band layout such an object then needs.

#include <algorithm>
#include <cstring>
#include <memory>

#include "engine/ht1_method.h"
#include "engine/le_fields.h"
#include "engine/status.h"

namespace {

// Writes a method-1 object's tables into one tagged block and builds a working object from such a
// block. Ht1GetInfo sizes the block and fills it through InfoWriter. In the other direction
// Ht1NewFromInfo lets ParseInfo check and locate the entries before FillFromInfo copies them into
// a new object, and Ht1SetBand then supplies the resolution, mode and line buffers. Writer and
// reader share the tags, field positions and byte order, so a format change has to be made on both
// sides.
constexpr uint32_t kTagGrid = 1;
constexpr uint32_t kTagGridLevels = 0x20001;
constexpr uint32_t kTagMatrix = 0x30001;
constexpr uint32_t kTagFirstLevels = 0x10001;
constexpr uint32_t kTagFirstOffsets = 0x30003;
constexpr int32_t kFullDot = 4080;
constexpr size_t kGridBytes = static_cast<size_t>(kHt1GridNodes) * 8;

// Slot 0 (black) follows slots 1-3 in the tag order.
uint32_t LevelsTag(int32_t slot) {
    // Slots 1, 2, 3, 0 take tags 0x10001 to 0x10004, and slots 4 to 7 take 0x10005 to 0x10008.
    return slot == 0 ? 0x10004 : slot <= 3 ? 0x10000 + slot : 0x10001 + slot;
}
// The offsets entry of a slot holds the pair of the matrix channel its tag names.
int32_t OffsetsChannel(int32_t slot) {
    // Slot 0 gives channel 3, slots 1 to 3 give 0 to 2, and slots 4 to 7 keep their number.
    return static_cast<int32_t>(LevelsTag(slot) - kTagFirstLevels);
}

size_t Padded(size_t size) {
    return HtRoundUp4(static_cast<uint32_t>(size));
}

// Appends entries one after another without checking for room, so the caller's total must count
// the same entries and padding. The stored size is the padded one, which lets ParseInfo step from
// entry to entry.
class InfoWriter {
public:
    explicit InfoWriter(uint8_t* block) : block_(block) {}
    // Writes an entry head and gives the entry's data.
    uint8_t* Entry(uint32_t tag, size_t size) {
        HtWriteLe32(block_ + at_, tag);
        HtWriteLe32(block_ + at_ + 4, static_cast<uint32_t>(Padded(size)));
        uint8_t* data = block_ + at_ + 8;
        at_ += 8 + Padded(size);
        return data;
    }

private:
    uint8_t* block_;
    size_t at_ = 0;
};

// The pointers lead into the caller's block and own nothing, so the block must outlive this
// record. The entry counters let ParseInfo refuse missing and repeated entries.
struct ParsedInfo {
    int32_t type = 0, nodeSize = 0, inkSetType = 0, gridSize = 0;
    const uint8_t* nodes = nullptr;
    int32_t grids = 0;
    int32_t levelCount = 0;
    const uint8_t* levels = nullptr;
    int32_t levelEntries = 0;
    int32_t columns = 0, rows = 0, flag = 0, kept = 0;
    const uint8_t* samples = nullptr;
    int32_t matrices = 0;
    int32_t amounts[8] = {};
    const uint8_t* dotLevels[8] = {};
    int32_t dotEntries[8] = {};
    int32_t offsets[8][2] = {};
    int32_t offsetEntries[8] = {};
};

// Walks the entries up to one with tag 0; a block that ends without it is bad data. Entries with
// unknown tags are stepped over. Only sizes and counts are settled here, while most of the values
// are judged in FillFromInfo.
int32_t ParseInfo(ParsedInfo* p, const uint8_t* info, size_t length) {
    const HtBytes bytes{info, length};
    size_t at = 0;
    for (;;) {
        if (!bytes.Has(at, 8)) return kHtBadData;
        const uint32_t tag = bytes.U32(at);
        const size_t size = bytes.U32(at + 4);
        if (tag == 0) break;
        if (!bytes.Has(at + 8, size)) return kHtBadData;
        const HtBytes data{info + at + 8, size};
        if (tag == 1 || tag == 2) {
            if (!data.Has(0, 16)) return kHtBadData;
            p->type = static_cast<int32_t>(tag);
            p->nodeSize = data.U8(4);
            p->inkSetType = data.U8(5);
            p->gridSize = data.U16(6);
            p->nodes = data.data + 16;
            // The node data has to fit the entry, so later reads can index it freely: 64 levels an
            // axis and 8 bytes a node need 2097152 bytes after the 16-byte head.
            if (!data.Has(16, static_cast<size_t>(p->gridSize) * p->gridSize * p->gridSize * p->nodeSize)) {
                return kHtBadData;
            }
            ++p->grids;
        } else if (tag >= kTagFirstLevels && tag < kTagFirstLevels + 8) {
            const int32_t i = static_cast<int32_t>(tag - kTagFirstLevels);
            const bool counted = data.Has(0, 16) && data.U32(0) == 1 && data.U8(5) == 2 && data.U8(6) == 0 &&
                                 data.U16(8) == kFullDot && (data.U16(10) == 256 || data.U16(10) == 512);
            // A level entry with another head is passed over rather than refused at once. Its
            // channel then stays uncounted, and the check at the end fails unless a valid entry
            // for it follows.
            if (counted) {
                p->amounts[i] = data.U8(4);
                // Room is required for 256 levels of 16-bit amounts even when the head says 512,
                // since only the first 256 are read.
                if (!data.Has(16, 2 * 256 * static_cast<size_t>(p->amounts[i]))) return kHtBadData;
                p->dotLevels[i] = data.data + 16;
                ++p->dotEntries[i];
            }
        } else if (tag == kTagGridLevels) {
            // This entry's head is 6 bytes long, not 16, and its levels are single bytes.
            if (!data.Has(0, 6)) return kHtBadData;
            p->levelCount = data.U16(4);
            if (!data.Has(6, static_cast<size_t>(p->levelCount))) return kHtBadData;
            p->levels = data.data + 6;
            ++p->levelEntries;
        } else if (tag == kTagMatrix) {
            if (!data.Has(0, 16)) return kHtBadData;
            p->columns = data.U16(4);
            p->rows = data.U16(6);
            p->flag = data.U8(9);
            p->kept = data.U16(10);
            if (!data.Has(16, 2 * static_cast<size_t>(p->columns) * p->rows)) return kHtBadData;
            p->samples = data.data + 16;
            ++p->matrices;
        } else if (tag >= kTagFirstOffsets && tag < kTagFirstOffsets + 8) {
            const int32_t k = static_cast<int32_t>(tag - kTagFirstOffsets);
            // The pairs are signed 16-bit values. Ht1GetInfo fills in this leading 1 only for
            // eight inks.
            if (data.Has(0, 8) && data.U32(0) == 1) {
                p->offsets[k][0] = static_cast<int16_t>(data.U16(4));
                p->offsets[k][1] = static_cast<int16_t>(data.U16(6));
                ++p->offsetEntries[k];
            }
        }
        at += 8 + size;
    }
    // Exactly one of each entry is needed, with eight level and eight offset entries, so a block
    // written for fewer than eight inks cannot be read back.
    if (p->grids != 1 || p->levelEntries != 1 || p->matrices != 1) return kHtBadData;
    for (int32_t i = 0; i < 8; ++i) {
        if (p->dotEntries[i] != 1 || p->offsetEntries[i] != 1) return kHtBadData;
    }
    return kHtOk;
}

bool PowerOfTwo(int32_t v) {
    // A power of two has a single bit set: 8 & 7 is 0, while 12 & 11 leaves 8. Zero and negative
    // values are refused first.
    return v > 0 && (v & (v - 1)) == 0;
}

// Copies the parsed data into buffers held by the object, so nothing points into the block
// afterwards. A failure can leave the object half filled; its buffers are already recorded there,
// and the caller deletes it.
int32_t FillFromInfo(Ht1Object* object, const ParsedInfo& p) {
    object->tableCount = 1;
    if (int32_t status = HtAllocBuffer(&object->buffers[kHt1BufState], sizeof(Ht1State), 1)) return status;
    Ht1State* s = static_cast<Ht1State*>(object->buffers[kHt1BufState].address);
    object->state = s;

    // ParseInfo accepts other grid shapes, but the loop below reads exactly 64 x 64 x 64 nodes of
    // 8 bytes.
    if (p.type != 1 || p.nodeSize != 8 || p.gridSize != 64) return kHtBadData;
    object->gridStride = static_cast<int32_t>(kGridBytes) + 4;
    if (int32_t status = HtAllocBuffer(&object->buffers[kHt1BufGrids], object->gridStride, 0)) return status;
    auto* words = static_cast<uint32_t*>(object->buffers[kHt1BufGrids].address);
    for (int32_t node = 0; node < kHt1GridNodes; ++node) {
        const uint8_t* c = p.nodes + 8 * static_cast<size_t>(node);
        words[2 * node] = uint32_t{c[0]} << 24 | uint32_t{c[1]} << 16 | uint32_t{c[2]} << 8 | c[3];
        // Bytes 4 and 5 change places in the second word: node bytes 1 to 8 become 0x01020304 and
        // 0x06050708. Ht1GetInfo undoes the same swap.
        words[2 * node + 1] = uint32_t{c[5]} << 24 | uint32_t{c[4]} << 16 | uint32_t{c[6]} << 8 | c[7];
    }
    // There is one colour table, so both grid pointers share its nodes.
    s->grids[0] = s->grids[1] = words;
    s->gridNodeBytes = 8;
    s->inkCount = 8;
    object->param.inkSetType = p.inkSetType;

    // At least two rows also means at least two samples, which the copy of matrix[1] below needs
    // when there is a single column.
    if (p.flag > 1 || p.kept != 2 || !PowerOfTwo(p.columns) || !PowerOfTwo(p.rows) || p.rows < 2) {
        return kHtBadData;
    }
    const size_t count = static_cast<size_t>(p.columns) * p.rows;
    HtBuffer& samples = object->buffers[kHt1BufMatrix];
    if (int32_t status = HtAllocBuffer(&samples, static_cast<int32_t>(2 * (count + 2)), 0)) return status;
    auto* matrix = static_cast<int16_t*>(samples.address);
    for (size_t i = 0; i < count; ++i) matrix[i] = static_cast<int16_t>(HtReadLe16(p.samples + 2 * i));
    // The first two samples are repeated after the last, so a read that runs up to two samples
    // past the end gets the start of the matrix again.
    matrix[count] = matrix[0];
    matrix[count + 1] = matrix[1];
    s->matrix = matrix;
    s->matrixHeader[0] = p.columns;
    s->matrixHeader[1] = p.rows;
    s->matrixHeader[4] = p.kept;

    // The first channel's amount count sets the depth for the whole object: 1 means one-bit
    // output, 3 means two-bit. A channel that differs is refused.
    const int32_t amounts = p.amounts[0];
    if (amounts != 1 && amounts != 3) return kHtBadData;
    for (int32_t slot = 0; slot < 8; ++slot) {
        const int32_t i = static_cast<int32_t>(LevelsTag(slot) - kTagFirstLevels);
        if (p.amounts[i] != amounts) return kHtBadData;
        for (int32_t j = 0; j < 256; ++j) {
            int32_t v[3] = {};
            for (int32_t k = 0; k < amounts; ++k) {
                // The block holds separate amounts, already scaled to 4080 for a full dot, so they
                // need no scaling here. The sums in the records are rebuilt as in
                // Ht1BuildDotTables.
                v[k] = HtReadLe16(p.dotLevels[i] + 2 * (static_cast<size_t>(j) * amounts + k));
                s->inkLevelTables[slot][j][k] = v[k];
            }
            const Ht1LevelRecord record = amounts == 1
                                              ? Ht1LevelRecord{v[0], v[0], v[0], v[0], v[0], v[0]}
                                              : Ht1LevelRecord{v[0] + v[1] + v[2], v[1] + v[2], v[2],
                                                               v[0] + v[1] + v[2], v[1] + v[2], v[2]};
            s->dotTables[slot][1][j] = record;
        }
    }
    object->param.outputBits = amounts == 1 ? 1 : 2;
    object->kind = Ht1KindFromBits(object->param.outputBits);
    s->bitsPerDot = object->param.outputBits;

    // The grid levels must run from 0 to 255 without falling. Equal neighbours are allowed.
    if (p.levelCount != 64 || p.levels[0] != 0 || p.levels[63] != 255) return kHtBadData;
    for (int32_t i = 1; i < 64; ++i) {
        if (p.levels[i] < p.levels[i - 1]) return kHtBadData;
    }
    Ht1MakeLevelMap(s->gridLevelMap, p.levels);
    CmTable& table = object->tables[0];
    table.channelCount = 8;
    // The block carries one list of levels, which serves the three axes alike.
    for (int32_t axis = 0; axis < 3; ++axis) {
        table.gridSizes[axis] = 64;
        std::memcpy(table.breakpoints[axis], p.levels, 64);
    }
    table.gridSizes[3] = 1;
    object->tables[1] = table;

    for (int32_t k = 0; k < 8; ++k) {
        // Channel k's pair sits at header places 5 + 2k and 6 + 2k, so channel 7 uses 19 and 20.
        // The index is the channel, not the ink slot.
        s->matrixHeader[5 + 2 * k] = p.offsets[k][0];
        s->matrixHeader[6 + 2 * k] = p.offsets[k][1];
    }
    return kHtOk;
}

}  // namespace

// Returns a block that belongs to the object and lasts until the next call, which frees it. On
// failure the result is null and the length, if given, is 0.
void* Ht1GetInfo(Ht1Object* object, int32_t* length) {
    if (length) *length = 0;
    if (!object || !length || !object->state) return nullptr;
    const int32_t bits = object->param.outputBits;
    if (bits != 1 && bits != 2) return nullptr;
    const Ht1State& s = *object->state;
    if (s.gridNodeBytes != 8) return nullptr;
    const int32_t amounts = bits == 1 ? 1 : 3;
    const int32_t inks = std::clamp(HtInkSetCount(object->param.inkSetType), 0, 8);
    const int32_t columns = s.matrixHeader[0];
    const int32_t rows = s.matrixHeader[1];

    const size_t levelsSize = static_cast<size_t>(amounts) * 512 + 16;
    const size_t matrixSize = 2 * static_cast<size_t>(columns) * rows + 16;
    // This sum mirrors the entries written below, with 8 bytes of head for each and 8 for the
    // closing entry. An entry added below must be added here too, or the writer runs past the
    // buffer.
    const size_t total = inks * (8 + Padded(levelsSize)) + 8 + Padded(64 + 6) + 8 + Padded(matrixSize) +
                         inks * (8 + Padded(8)) + 8 + Padded(kGridBytes + 16) + 8;
    HtBuffer& record = object->buffers[kHt1BufInfo];
    if (record.handle != MemHandle{}) {
        HtFreeHandle(record.handle);
        record = HtBuffer{};
    }
    if (HtAllocBuffer(&record, static_cast<int32_t>(total), 1) != kHtOk) return nullptr;
    auto* block = static_cast<uint8_t*>(record.address);
    InfoWriter writer(block);

    for (int32_t slot = 0; slot < inks; ++slot) {
        uint8_t* d = writer.Entry(LevelsTag(slot), levelsSize);
        HtWriteLe32(d, 1);
        // ParseInfo counts this entry only if byte 6 is 0. Nothing here sets that byte, so the
        // block has to start out zeroed.
        d[4] = static_cast<uint8_t>(amounts);
        d[5] = 2;
        HtWriteLe16(d + 8, kFullDot);
        HtWriteLe16(d + 10, 256);
        for (int32_t j = 0; j < 256; ++j) {
            for (int32_t k = 0; k < amounts; ++k) {
                HtWriteLe16(d + 16 + 2 * (j * amounts + k),
                            static_cast<uint16_t>(s.inkLevelTables[slot][j][k]));
            }
        }
    }
    uint8_t* d = writer.Entry(kTagGridLevels, 64 + 6);
    HtWriteLe32(d, 1);
    HtWriteLe16(d + 4, 64);
    // Only the first axis is stored, and an object made from the block uses its levels for the
    // other two as well.
    std::memcpy(d + 6, object->tables[0].breakpoints[0], 64);

    d = writer.Entry(kTagMatrix, matrixSize);
    const int32_t kept = s.matrixHeader[4];
    HtWriteLe32(d, 1);
    HtWriteLe16(d + 4, static_cast<uint16_t>(columns));
    HtWriteLe16(d + 6, static_cast<uint16_t>(rows));
    d[8] = 1;
    // Byte 9 only tells whether kept is non-zero. FillFromInfo accepts a kept value of 2 and no
    // other.
    d[9] = kept != 0 ? 1 : 0;
    HtWriteLe16(d + 10, static_cast<uint16_t>(kept));
    for (size_t i = 0; i < static_cast<size_t>(columns) * rows; ++i) {
        HtWriteLe16(d + 16 + 2 * i, static_cast<uint16_t>(s.matrix[i]));
    }

    for (int32_t slot = 0; slot < inks; ++slot) {
        const int32_t channel = OffsetsChannel(slot);
        d = writer.Entry(kTagFirstOffsets + channel, 8);
        // For other ink counts the entry still takes its place, as the total expects, but its data
        // is left unwritten.
        if (inks != 8) continue;
        HtWriteLe32(d, 1);
        HtWriteLe16(d + 4, static_cast<uint16_t>(s.matrixHeader[5 + 2 * channel]));
        HtWriteLe16(d + 6, static_cast<uint16_t>(s.matrixHeader[6 + 2 * channel]));
    }

    d = writer.Entry(kTagGrid, kGridBytes + 16);
    HtWriteLe32(d, 1);
    d[4] = 8;
    d[5] = static_cast<uint8_t>(object->param.inkSetType);
    HtWriteLe16(d + 6, 64);
    // A four-ink grid holds one word a node; its second word reads as 0.
    const int32_t words = s.inkCount == 4 ? 1 : 2;
    uint8_t* node = d + 16;
    for (int32_t n = 0; n < kHt1GridNodes; ++n, node += 8) {
        const uint32_t w0 = s.grids[0][words * n];
        const uint32_t w1 = words == 2 ? s.grids[0][2 * n + 1] : 0;
        const uint8_t bytes[8] = {uint8_t(w0 >> 24), uint8_t(w0 >> 16), uint8_t(w0 >> 8), uint8_t(w0),
                                  uint8_t(w1 >> 16), uint8_t(w1 >> 24), uint8_t(w1 >> 8), uint8_t(w1)};
        std::memcpy(node, bytes, 8);
    }
    // Tag 0 closes the block; ParseInfo stops there.
    writer.Entry(0, 0);
    *length = static_cast<int32_t>(total);
    return block;
}

// The block is parsed before anything is allocated for the object, and may be released after the
// call. *object is set only on success, and the caller then owns the result.
int32_t Ht1NewFromInfo(const uint8_t* info, size_t length, Ht1Object** object) {
    if (!info || !object) return kHtBadArgument;
    auto parsed = std::make_unique<ParsedInfo>();
    if (int32_t status = ParseInfo(parsed.get(), info, length)) return status;
    MemHandle handle{};
    int32_t status = kHtOk;
    auto* made = static_cast<Ht1Object*>(HtAllocLocked(&handle, &status, sizeof(Ht1Object), 1));
    if (!made) return status;
    made->handle = handle;
    made->workers = nullptr;
    made->family = nullptr;
    // The tables are filled only once the workers have started. Either failure goes through
    // Ht1Delete, so no partial object reaches the caller.
    status = Ht1StartWorkers(made) ? FillFromInfo(made, *parsed) : kHtAllocFailed;
    if (status != kHtOk) {
        Ht1Delete(made);
        return status;
    }
    *object = made;
    return kHtOk;
}

// Needs an object that already has its state, and must succeed before the first band of an object
// made from a block. The layout is stored as given; mode, ratio and alignment are checked with
// each band.
int32_t Ht1SetBand(Ht1Object* object, const HalftoneBandLayout& layout) {
    if (!object || !object->state) return kHtBadArgument;
    Ht1State* s = object->state;
    s->ratioMode = HtResolutionRatio(layout.hRes, layout.vRes);
    s->halftoneMode = layout.mode;
    s->stepCycleMode = layout.replicationMode;
    s->verticalConversion = 0;
    s->inputLayout = layout.inputKind;
    s->lineWidth = layout.lineCapacity;
    object->param.hRes = layout.hRes;
    object->param.vRes = layout.vRes;
    object->param.mode = layout.mode;
    // A second layout replaces the line buffers of the first.
    for (int32_t record : {kHt1BufErrorLines, kHt1BufHistory}) {
        HtFreeHandle(object->buffers[record].handle);
        // Clearing the record keeps a freed handle from being freed again if a later step fails.
        object->buffers[record] = HtBuffer{};
    }
    // If this fails, the new layout is already stored but the old line buffers are gone, so a
    // layout has to be set successfully before halftoning again.
    if (int32_t status = Ht1AllocLineBuffers(object)) return status;
    // The curve depends on the ratio stored above. The random seed and zones are then reset, so
    // bands under the new layout start afresh.
    Ht1MakeRatioCurve(s->diffusionThresholds, s->ratioMode, s->bitsPerDot);
    Ht1SeedRandom(object);
    Ht1ResetZones(s);
    return kHtOk;
}
