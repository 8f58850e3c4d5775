// The method-2 information block: the object's level table, dot tables, dither matrix and plane
// shifts as sections {id, size, payload}, and an object made back from such a block.

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/ht2_object.h"
#include "engine/ht_buffer_set.h"
#include "engine/le_fields.h"
#include "engine/status.h"

namespace {

// Saves a finished object as one block of sections and builds a working object back from such a
// block, without running the resource sequence again. Ht2GetInfo puts the level columns, dot
// tables and matrix rows into the block's own order through the permutation tables below, and
// Ht2NewFromInfo applies the same tables in reverse. A change to a table or a section layout
// therefore has to hold for both directions. The rebuilt object has its lookup tables and workers
// but no line buffers, so Ht2SetBand must run before its first band.
constexpr uint32_t kLevelSection = 2;
constexpr uint32_t kDotSection = 0x10001;
constexpr uint32_t kMapSection = 0x20001;
constexpr uint32_t kMatrixSection = 0x30001;
constexpr uint32_t kShiftSection = 0x30003;
constexpr int32_t kInkKind = 9;
// The ink kind's codes, and the level-table column that holds each of them in the object's copy.
constexpr int32_t kCodeOrder[kCmIcColumns] = {1, 4, 2, 5, 3, 0, 7, 11};
// The three code tables must stay consistent: kFinishedCodes[kColumnOfCode[k]] equals
// kCodeOrder[k]. For k = 1 the column is 5, and kFinishedCodes[5] is 4, the code at kCodeOrder[1].
constexpr int32_t kColumnOfCode[kCmIcColumns] = {1, 5, 0, 4, 3, 2, 7, 6};
constexpr int32_t kFinishedCodes[kCmIcColumns] = {2, 1, 0, 3, 5, 4, 11, 7};
// Dot sections i = 0-7 carry slots 1, 2, 3, 0, 4, 5, 6, 7.
constexpr int32_t kSectionSlot[kCmIcColumns] = {1, 2, 3, 0, 4, 5, 6, 7};

class Writer {
public:
    // The stored size is the rounded one and the zero padding matches it, so a reader can step by
    // 8 + size. A payload of 10 bytes is written with size 12 and two zero bytes.
    void Section(uint32_t id, const std::vector<uint8_t>& payload) {
        U32(id);
        U32(HtRoundUp4(static_cast<uint32_t>(payload.size())));
        bytes_.insert(bytes_.end(), payload.begin(), payload.end());
        bytes_.resize(HtRoundUp4(static_cast<uint32_t>(bytes_.size())), 0);
    }
    // The reader stops at id 0, so no real section may use that id.
    void End() {
        U32(0);
        U32(0);
    }
    const std::vector<uint8_t>& Bytes() const { return bytes_; }

private:
    void U32(uint32_t v) {
        const size_t at = bytes_.size();
        bytes_.resize(at + 4);
        HtWriteLe32(&bytes_[at], v);
    }
    std::vector<uint8_t> bytes_;
};

void Put16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    // Taking the address of the high byte through at() checks both bytes of the field; a position
    // outside the payload throws instead of writing past it.
    HtWriteLe16(&b.at(at + 1) - 1, static_cast<uint16_t>(v));
}

bool CodesAreTheInkKinds(const int32_t* codes) {
    // The order of the codes does not matter here, but a repeated or absent code fails.
    return std::is_permutation(codes, codes + kCmIcColumns, kCodeOrder);
}

}  // namespace

// The returned block belongs to the object: it is replaced by the next call and freed with the
// object, so the caller copies it and never frees it. On failure the result is null and the length
// stays 0. The resource sequence must have ended, since only then are the tables final.
void* Ht2GetInfo(Ht2Object* object, int32_t* length) {
    if (length) *length = 0;
    if (!object || !length || object->inkCount != kHt2Channels || !object->channelCodes ||
        !CodesAreTheInkKinds(object->channelCodes) || !object->sequenceEnded || !object->matrix) {
        return nullptr;
    }
    Writer w;
    const auto* levels = static_cast<const uint16_t*>(object->buffers[kHt2BufLevels].address);
    std::vector<uint8_t> p(16 + 256 * kCmIcColumns * 2, 0);
    HtWriteLe32(p.data(), 1);
    p[4] = kCmIcColumns;
    p[5] = kInkKind;
    Put16(p, 6, 256);
    for (int32_t n = 0; n < 256; ++n) {
        // Row n keeps its place while its columns move into code order; position k = 1 is taken
        // from column 5.
        for (int32_t k = 0; k < kCmIcColumns; ++k) Put16(p, 16 + 2 * (n * kCmIcColumns + k), levels[n * kCmIcColumns + kColumnOfCode[k]]);
    }
    w.Section(kLevelSection, p);
    // One-bit output uses only the large dot, so its sections hold one value per entry instead of
    // three.
    const int32_t values = object->bitsPerDot == 1 ? 1 : 3;
    for (int32_t i = 0; i < kCmIcColumns; ++i) {
        // Index 0 holds the tables that Ht2CalibrateDotTables writes, index 1 the tables as they
        // were read.
        const CmIcDotEntry* table = object->dotTables[kSectionSlot[i]][object->calibrated ? 0 : 1];
        p.assign(12 + 2 * static_cast<size_t>(values) * kHt2DotEntries, 0);
        HtWriteLe32(p.data(), 1);
        p[4] = static_cast<uint8_t>(values);
        p[5] = 2;
        Put16(p, 8, 4080);
        Put16(p, 10, kHt2DotEntries);
        for (int32_t e = 0; e < kHt2DotEntries; ++e) {
            const int32_t entry[3] = {table[e].small, table[e].medium, table[e].large};
            for (int32_t k = 0; k < values; ++k) Put16(p, 12 + 2 * (e * values + k), values == 1 ? entry[2] : entry[k]);
        }
        w.Section(kDotSection + i, p);
    }
    p.assign(8 + 256, 0);
    HtWriteLe32(p.data(), 1);
    Put16(p, 4, 256);
    // An identity map; Ht2NewFromInfo has no branch for this section and steps over it.
    for (int32_t v = 0; v < 256; ++v) p[8 + v] = static_cast<uint8_t>(v);
    w.Section(kMapSection, p);
    const int32_t width = object->matrixHeader[0];
    const int32_t height = object->matrixHeader[1];
    p.assign(12 + 2 * static_cast<size_t>(width) * height, 0);
    HtWriteLe32(p.data(), 1);
    Put16(p, 4, width);
    Put16(p, 6, height);
    p[8] = 1;
    p[9] = object->matrixHeader[2] != 0;
    Put16(p, 10, object->matrixHeader[2]);
    for (int32_t r = 0; r < height; ++r) {
        for (int32_t j = 0; j < width; ++j) {
            // Undoes the paired storage, in which two neighbouring rows alternate sample by
            // sample. With width 16, row 3 and column 5, the sample sits at 2 * 16 + 10 + 1 = 43.
            const size_t stored = static_cast<size_t>(r & ~1) * width + 2 * j + (r & 1);
            Put16(p, 12 + 2 * (static_cast<size_t>(r) * width + j), static_cast<uint16_t>(object->matrix[stored]));
        }
    }
    w.Section(kMatrixSection, p);
    for (int32_t i = 0; i < kCmIcColumns; ++i) {
        p.assign(8, 0);
        HtWriteLe32(p.data(), 1);
        Put16(p, 4, static_cast<uint16_t>(object->matrixHeader[3 + 2 * i]));
        Put16(p, 6, static_cast<uint16_t>(object->matrixHeader[4 + 2 * i]));
        w.Section(kShiftSection + i, p);
    }
    w.End();
    HtBuffer& slot = object->buffers[kHt2BufInfo];
    if (slot.handle != MemHandle{} && HtFreeHandle(slot.handle) != kHtOk) return nullptr;
    // The old handle is already freed; clearing the slot keeps a failed allocation from leaving it
    // there to be freed again with the object.
    slot = HtBuffer{};
    if (HtAllocBuffer(&slot, static_cast<int32_t>(w.Bytes().size()), 0) != kHtOk) return nullptr;
    memcpy(slot.address, w.Bytes().data(), w.Bytes().size());
    *length = static_cast<int32_t>(w.Bytes().size());
    return slot.address;
}

// Writes the object pointer only on success; after a failure the caller has nothing to delete.
// Sections may come in any order, and unknown ids are skipped by their size.
int32_t Ht2NewFromInfo(const uint8_t* info, size_t length, Ht2Object** object) {
    if (!info || !object) return kHtBadArgument;
    MemHandle handle{};
    int32_t status = kHtOk;
    auto* made = static_cast<Ht2Object*>(HtAllocLocked(&handle, &status, sizeof(Ht2Object), 1));
    if (!made) return status;
    made->handle = handle;
    made->inkCount = kHt2Channels;
    made->param.inkSetType = kInkKind;
    // This order describes the level columns as the loop below stores them, not the order in which
    // the block holds them.
    made->channelCodes = kFinishedCodes;
    made->vBlendBounds[3] = made->vBlendBounds[4] = made->vBlendBounds[5] = 0x7ffffffe;
    made->vZoneBounds[3] = made->vZoneBounds[4] = made->vZoneBounds[5] = 0x7ffffffe;
    // Frees the buffers and the object's block but does not stop workers, which is why the workers
    // are started as the last step that can fail.
    auto fail = [&](int32_t code) {
        HtFreeBuffersAndSelf(made->buffers, made->handle);
        return code;
    };
    const HtBytes bytes{info, length};
    bool levelsRead = false, matrixRead = false;
    int32_t dotSections = 0, shiftSections = 0;
    // The loop also ends when fewer than eight bytes are left, so a closing zero section is not
    // required.
    for (size_t at = 0; bytes.Has(at, 8);) {
        const uint32_t id = bytes.U32(at);
        const uint32_t size = bytes.U32(at + 4);
        if (id == 0) break;
        if (!bytes.Has(at + 8, size)) return fail(kHtBadData);
        // Limits the reads below to this section's payload, so a short section cannot borrow bytes
        // from the next one.
        const HtBytes p{info + at + 8, size};
        if (id == kLevelSection) {
            if (!p.Has(0, 16 + 4096) || p.U8(4) != kCmIcColumns || p.U8(5) != kInkKind || p.U16(6) != 256) {
                return fail(kHtBadArgument);
            }
            if (HtAllocBuffer(&made->buffers[kHt2BufLevels], 4096, 1) != kHtOk) return fail(kHtAllocFailed);
            auto* levels = static_cast<uint16_t*>(made->buffers[kHt2BufLevels].address);
            for (int32_t n = 0; n < 256; ++n) {
                for (int32_t k = 0; k < kCmIcColumns; ++k) levels[n * kCmIcColumns + kColumnOfCode[k]] = p.U16(16 + 2 * (n * kCmIcColumns + k));
            }
            levelsRead = true;
        } else if (id >= kDotSection && id < kDotSection + kCmIcColumns) {
            if (!p.Has(0, 12)) return fail(kHtBadData);
            const int32_t values = p.U8(4);
            if (values != 1 && values != 3) return fail(kHtBadArgument);
            made->bitsPerDot = values == 1 ? 1 : 2;
            if (p.U16(10) != kHt2DotEntries || !p.Has(12, 2 * static_cast<size_t>(values) * kHt2DotEntries)) {
                return fail(kHtBadData);
            }
            // The tables go to index 1 even if they were calibrated before saving, because no
            // calibration runs on this path and the expansion below reads index 1.
            CmIcDotEntry* table = made->dotTables[kSectionSlot[id - kDotSection]][1];
            for (int32_t e = 0; e < kHt2DotEntries; ++e) {
                if (values == 1) {
                    table[e] = {0, 0, p.U16(12 + 2 * static_cast<size_t>(e))};
                } else {
                    const size_t v = 12 + 6 * static_cast<size_t>(e);
                    table[e] = {p.U16(v), p.U16(v + 2), p.U16(v + 4)};
                }
            }
            ++dotSections;
        } else if (id == kMatrixSection) {
            if (!p.Has(0, 12)) return fail(kHtBadData);
            const int32_t width = p.U16(4), height = p.U16(6);
            // Powers of two let the matrix be indexed with masks, and storage in row pairs needs
            // at least two rows. The handle test refuses a second matrix section.
            if (width < 1 || (width & (width - 1)) || height < 2 || (height & (height - 1)) ||
                !p.Has(12, 2 * static_cast<size_t>(width) * height) || made->buffers[kHt2BufMatrix].handle != MemHandle{}) {
                return fail(kHtBadData);
            }
            const size_t cells = static_cast<size_t>(width) * height;
            if (HtAllocBuffer(&made->buffers[kHt2BufMatrix], static_cast<int32_t>(2 * (cells + 2)), 1) != kHtOk) {
                return fail(kHtAllocFailed);
            }
            auto* stored = static_cast<int16_t*>(made->buffers[kHt2BufMatrix].address);
            for (int32_t r = 0; r < height; ++r) {
                for (int32_t j = 0; j < width; ++j) {
                    stored[static_cast<size_t>(r & ~1) * width + 2 * j + (r & 1)] =
                        static_cast<int16_t>(p.U16(12 + 2 * (static_cast<size_t>(r) * width + j)));
                }
            }
            // Repeats the first pair after the last one, so a read one pair past the end meets the
            // start of the matrix again.
            stored[cells] = stored[0];
            stored[cells + 1] = stored[1];
            made->matrix = stored;
            made->matrixHeader[0] = width;
            made->matrixHeader[1] = height;
            made->matrixHeader[2] = p.U16(10);
            matrixRead = true;
        } else if (id >= kShiftSection && id < kShiftSection + kCmIcColumns) {
            if (!p.Has(0, 8)) return fail(kHtBadData);
            const int32_t i = static_cast<int32_t>(id - kShiftSection);
            made->matrixHeader[3 + 2 * i] = static_cast<int16_t>(p.U16(4));
            made->matrixHeader[4 + 2 * i] = static_cast<int16_t>(p.U16(6));
            ++shiftSections;
        }
        at += 8 + static_cast<size_t>(size);
    }
    if (!levelsRead || !matrixRead || dotSections != kCmIcColumns || shiftSections != kCmIcColumns) {
        return fail(kHtBadArgument);
    }
    if (HtAllocBuffer(&made->buffers[kHt2BufWide], kHt2Slots * kHt2WideEntries * static_cast<int32_t>(sizeof(Ht2Triple)),
                      1) != kHtOk) {
        return fail(kHtAllocFailed);
    }
    for (int32_t s = 0; s < kHt2Slots; ++s) {
        auto* wide = static_cast<Ht2Triple*>(made->buffers[kHt2BufWide].address) + static_cast<size_t>(s) * kHt2WideEntries;
        if (s < kCmIcColumns) Ht2ExpandTable(made->dotTables[s][1], wide);
        Ht2ViewWideTables(made, s, wide);
    }
    made->slotsFilled = kCmIcColumns;
    // Needs the level table, the expanded tables and the views set just above. It also marks the
    // sequence as ended, which Ht2Halftone requires.
    if (const int32_t built = Ht2BuildLevelLookup(made)) return fail(built);
    if (!Ht2StartWorkers(made)) return fail(kHtAllocFailed);
    *object = made;
    return kHtOk;
}
