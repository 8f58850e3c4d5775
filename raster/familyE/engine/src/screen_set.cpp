// Screen sets and their matrices. Threshold matrices and offsets resources have the layouts of family
// D's screen and phase resources and are read with its readers; what family E adds is checked here.

#include "fe_engine/screen_set.h"

#include <cstring>

#include "engine/ht_support.h"
#include "engine/le_fields.h"
#include "engine/status.h"
#include "fd_engine/screen.h"
#include "fe_engine/status.h"

namespace familye {

namespace {

// A stored entry holds its threshold in the low 12 bits and its rank above them, so 0x5123 splits
// into threshold 0x123 and rank 5. The maximum of 4080 fits under the resulting mask of 4095.
constexpr int32_t kThresholdBits = 12;
constexpr int32_t kLargestThreshold = 4080;

// Family D's screen record, lent to its readers for one resource.
class BorrowedScreen {
public:
    explicit BorrowedScreen(EnginePool* pool) : pool_(pool) {
        screen_ = EnginePoolNewArray<familyd::Screen>(pool, 1, &err_);
    }
    // The record and its buffer end with this object, so the readers below copy the values they
    // keep before they return.
    ~BorrowedScreen() {
        HtFreeHandle(buffer_.handle);
        EnginePoolFree(pool_, screen_);
    }
    familyd::Screen* screen() { return screen_; }
    HtBuffer* buffer() { return &buffer_; }
    int32_t err() const { return err_; }

private:
    EnginePool* pool_;
    int32_t err_ = kFeOk;
    familyd::Screen* screen_ = nullptr;
    HtBuffer buffer_{};
};

// Interleaves each pair of rows, upper and lower entries alternating. With width 4, (0,0), (0,1)
// and (1,0) go to 0, 1 and 2, and (0,2) opens the next pair of rows at 8. The height must be even:
// a lone last row would be spread over twice its length and run past width * height.
int32_t RowPairIndex(int32_t x, int32_t y, int32_t width) {
    return (y & ~1) * width + 2 * x + (y & 1);
}

bool Even(int32_t v) {
    return v % 2 == 0;
}

// The checks family E adds to a version-2 threshold matrix.
bool Version2HeaderOk(const HtBytes& r) {
    if (!r.Has(0, 72)) return false;
    const uint32_t perCell = r.U32(16), cw = r.U32(20), ch = r.U32(24), cells = r.U32(28);
    const uint32_t w = r.U32(32), h = r.U32(36);
    // The length is compared in 64 bits so that a large field at 68 cannot wrap round to a match.
    // Even sides up to 32766 bound w * h at 1,073,610,756, which keeps the int32_t count in
    // ReadThresholdMatrix in range.
    return r.U32(12) == static_cast<uint64_t>(r.U32(68)) + 72 && (perCell == 8 || perCell == 16) && cw >= 1 &&
           cw <= 4 && ch >= 1 && ch <= 4 && w > 0 && h > 0 && Even(static_cast<int32_t>(w)) &&
           Even(static_cast<int32_t>(h)) && w <= 0x7FFF && h <= 0x7FFF &&
           static_cast<uint64_t>(cells) * cw * ch == static_cast<uint64_t>(w) * h &&
           r.U32(40) == kLargestThreshold && !(r.U32(52) > 0 && r.U32(56) > 0);
}

// Fills the slot from a family D screen record. Row-pair mode rearranges the thresholds and drops
// the ranks; otherwise both arrays stay in stored order. Each array is attached to the slot as
// soon as it is allocated, so after a failure the caller can still free it through
// ScreenSetDelete.
int32_t ReadThresholdMatrix(ScreenSlot* slot, const HtBytes& r, int32_t mode, EnginePool* pool) {
    if (!r.Has(0, 12)) return kFeBadMatrix;
    const uint32_t version = r.U32(8);
    if (version != 1 && version != 2) return kFeBadThresholds;
    if (version == 2 && !Version2HeaderOk(r)) return kFeBadThresholds;
    BorrowedScreen borrowed(pool);
    if (!borrowed.screen()) return borrowed.err();
    familyd::Screen& screen = *borrowed.screen();
    const int32_t read = familyd::ReadScreenResource(&screen, borrowed.buffer(), r.data, r.size);
    // Memory trouble inside family D's reader keeps its own status. Other read failures count as
    // bad thresholds for version 2 and as a bad matrix for version 1.
    if (read == kHtAllocFailed || read == kHtLockFailed) return kFeNoMemory;
    if (read != kHtOk) return version == 2 ? kFeBadThresholds : kFeBadMatrix;

    const int32_t w = screen.width, h = screen.height, cw = screen.subWidth, ch = screen.subHeight;
    *slot = ScreenSlot{nullptr, w, h, screen.xShift, screen.yShift, nullptr, w / cw, h / ch, cw, ch};
    if (!Even(w) || !Even(h) || !Even(slot->xOffset) || !Even(slot->yOffset)) return kFeBadMatrix;
    const int32_t count = w * h;
    int32_t err = kFeOk;
    // The two extra entries hold the repeat of the first pair that row-pair mode appends.
    slot->thresholds = EnginePoolNewArray<int32_t>(pool, count + 2, &err);
    slot->ranks = slot->thresholds ? EnginePoolNewArray<int32_t>(pool, count, &err) : nullptr;
    // One test covers both allocations, because ranks stays null when the thresholds could not be
    // allocated.
    if (!slot->ranks) return err;
    for (int32_t i = 0; i < count; ++i) {
        slot->thresholds[i] = screen.thresholds[i] & ((1 << kThresholdBits) - 1);
        slot->ranks[i] = screen.thresholds[i] >> kThresholdBits;
    }
    if (mode != kScreenRowPairs) return kFeOk;

    // Cell by cell: position i of a cell takes the cell's stored threshold numbered by entry i's rank.
    const int32_t n = cw * ch;
    for (int32_t cell = 0; cell < count / n; ++cell) {
        // Cells run left to right, then down. With 3 cells across, each 4 wide and 2 high, cell 4
        // starts at x0 = 4, y0 = 2.
        const int32_t x0 = (cell % slot->cellsAcross) * cw, y0 = (cell / slot->cellsAcross) * ch;
        for (int32_t i = 0; i < n; ++i) {
            const int32_t rank = slot->ranks[cell * n + i];
            // A larger rank would fetch a threshold from another cell or from beyond the array.
            if (rank >= n) return kFeBadMatrix;
            // The source is the borrowed record, not slot->thresholds, because that array is being
            // overwritten in a different order.
            slot->thresholds[RowPairIndex(x0 + i % cw, y0 + i / cw, w)] =
                screen.thresholds[cell * n + rank] & ((1 << kThresholdBits) - 1);
        }
    }
    // A read that runs one pair past the end thus continues with the first pair.
    slot->thresholds[count] = slot->thresholds[0];
    slot->thresholds[count + 1] = slot->thresholds[1];
    // The ranks are now expressed by the order of the thresholds. Clearing the pointer keeps
    // ScreenSetDelete from freeing the array again.
    EnginePoolFree(pool, slot->ranks);
    slot->ranks = nullptr;
    return kFeOk;
}

// Where the per-ink offset pairs of a packed type-2 matrix start, by ink count; -1 when the count has
// no table. Ten inks take eight pairs from 100 and two fixed ones.
int32_t PackedInkTableAt(int32_t inks) {
    // The tables lie back to back at four bytes a pair: 4 inks fill 32 to 47, 6 inks 48 to 71, 7
    // inks 72 to 99. Five inks read the first five pairs of the six-ink table.
    switch (inks) {
        case 4: return 32;
        case 5:
        case 6: return 48;
        case 7: return 72;
        case 8:
        case 10: return 100;
        default: return -1;
    }
}

// Reads a type-2 or type-3 matrix, whose headers differ from byte 24 on, and unpacks its
// bit-packed values. Ink offsets come out only for type 2 with 25 in byte 26; otherwise inkOffsets
// is left alone and the flag stays as the caller set it.
int32_t ReadPackedMatrix(ScreenSlot* slot, const HtBytes& r, int32_t inks, int32_t mode, EnginePool* pool,
                         int32_t inkOffsets[kInkListChannels][2], bool* inkOffsetsSet) {
    if (!r.Has(0, 28)) return kFeBadMatrix;
    const int32_t type = r.U8(9);
    const size_t dataAt = r.U16(10);
    const int32_t w = r.U16(12), h = r.U16(14);
    // A 1 in byte 22 and a 4 in byte 23 make 12 bits. The upper limit of 32 lets a value survive
    // the cast to uint32_t below.
    const int32_t bits = 8 * r.U8(22) + r.U8(23);
    if ((type != 2 && type != 3) || bits < 1 || bits > 32 || w <= 0 || h <= 0) return kFeBadMatrix;
    int32_t offset = 0;
    bool alongX = false;
    if (type == 2) {
        if (r.U8(25) != 0 || (r.U8(26) != 0 && r.U8(26) != 25)) return kFeBadMatrix;
        offset = r.U8(24);
        alongX = r.U8(27) != 0;
        if (r.U8(26) == 25) {
            // Clearing all channels first gives a single ink, and channels beyond the table, a
            // zero offset.
            for (int32_t k = 0; k < kInkListChannels; ++k) inkOffsets[k][0] = inkOffsets[k][1] = 0;
            if (inks != 1) {
                const int32_t at = PackedInkTableAt(inks);
                const int32_t pairs = inks == 10 ? 8 : inks;
                if (at < 0 || !r.Has(at, 4 * static_cast<size_t>(pairs))) return kFeBadMatrix;
                for (int32_t k = 0; k < pairs; ++k) {
                    // Pair k belongs directly to ink k here; the reordering of ScreenListInk
                    // applies to set and offsets resources, not to this table.
                    inkOffsets[k][0] = r.U16(at + 4 * k);
                    inkOffsets[k][1] = r.U16(at + 4 * k + 2);
                }
                if (inks == 10) {
                    inkOffsets[8][0] = 100, inkOffsets[8][1] = 70;
                    inkOffsets[9][0] = 250, inkOffsets[9][1] = 110;
                }
            }
            *inkOffsetsSet = true;
        }
    } else {
        if (r.U8(27) != 0) return kFeBadMatrix;
        // Type 3 has a 16-bit offset, which takes up byte 25 as well, and so its direction flag
        // sits at 26 instead of 27.
        offset = r.U16(24);
        alongX = r.U8(26) != 0;
    }
    *slot = ScreenSlot{nullptr, w, h, alongX ? offset : 0, alongX ? 0 : offset, nullptr, 0, 0, 0, 0};
    if (!Even(w) || !Even(h) || !Even(offset)) return kFeBadMatrix;
    const uint64_t count = static_cast<uint64_t>(w) * h;
    // Rounds up to whole bytes: 8 by 8 values of 12 bits need 768 bits, or 96 bytes. The check
    // must precede the unpacking loop, which reads r.data without further tests.
    if (!r.Has(dataAt, (count * bits + 7) / 8)) return kFeBadMatrix;
    int32_t err = kFeOk;
    slot->thresholds = EnginePoolNewArray<int32_t>(pool, static_cast<int32_t>(count) + 2, &err);
    if (!slot->thresholds) return err;
    // Values least significant bit first, each spread over consecutive bytes.
    uint64_t bit = 0;
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x, bit += bits) {
            uint64_t value = 0;
            for (int32_t b = 0; b < bits; ++b) {
                const uint64_t at = bit + b;
                // With 12-bit values, the bytes 0x34 0x12 0xAB yield 0x234 and then 0xAB1, the
                // second value starting at bit 4 of the second byte.
                value |= static_cast<uint64_t>((r.data[dataAt + at / 8] >> (at % 8)) & 1) << b;
            }
            const int32_t index = mode == kScreenRowPairs ? RowPairIndex(x, y, w) : y * w + x;
            slot->thresholds[index] = static_cast<int32_t>(static_cast<uint32_t>(value));
        }
    }
    if (mode == kScreenRowPairs) {
        slot->thresholds[count] = slot->thresholds[0];
        slot->thresholds[count + 1] = slot->thresholds[1];
    }
    return kFeOk;
}

// Several matrices may each bring a full offset table, so an ink takes its pair only from the
// matrix in its own slot.
void CopyInkOffsets(ScreenSet* set, int32_t slot, int32_t inks, const int32_t offsets[kInkListChannels][2]) {
    for (int32_t k = 0; k < inks; ++k) {
        if (set->inkSlot[k] != slot) continue;
        set->offsets[k][0] = offsets[k][0];
        set->offsets[k][1] = offsets[k][1];
    }
}

// Reads the per-ink matrix numbers of a set resource; false for a bad header.
bool ReadSetResource(const HtBytes& r, int32_t inks, int32_t numbers[kInkListChannels]) {
    // The stated size must cover the 16-byte header and two bytes per ink, 24 bytes for four inks,
    // and must itself lie within the resource.
    if (!r.Has(0, 16) || r.U32(0) < 2u * inks + 16 || r.U32(0) > r.size || r.U8(8) != 1 || r.U8(9) < inks) {
        return false;
    }
    for (int32_t i = 0; i < inks; ++i) numbers[ScreenListInk(i, inks)] = r.U16(16 + 2 * i);
    return true;
}

}  // namespace

// Turns a position in a resource's ink list into an ink index. From four inks up, the first entry
// is for ink 3 and the next three are for inks 0 to 2; shorter lists are already in ink order. The
// entry must be below kInkListChannels.
int32_t ScreenListInk(int32_t entry, int32_t inks) {
    static constexpr int32_t kOrder[kInkListChannels] = {3, 0, 1, 2, 4, 5, 6, 7, 8, 9};
    return inks >= 4 ? kOrder[entry] : entry;
}

int32_t ScreenMatrixRead(ScreenSlot* slot, const uint8_t* data, size_t length, int32_t inks, int32_t mode,
                         EnginePool* pool, int32_t inkOffsets[kInkListChannels][2], bool* inkOffsetsSet) {
    *inkOffsetsSet = false;
    const HtBytes r{data, length};
    if (!data || !r.Has(0, 8)) return kFeBadMatrix;
    if (r.U32(4) == kThresholdMatrixSignature) return ReadThresholdMatrix(slot, r, mode, pool);
    if (r.U32(4) == kPackedMatrixSignature) return ReadPackedMatrix(slot, r, inks, mode, pool, inkOffsets, inkOffsetsSet);
    return kFeBadMatrix;
}

// Loads either a set resource, which names one matrix per ink, or a lone matrix that serves all
// inks. Inks with the same matrix number share a slot, so each matrix is read once. The caller
// owns the returned set and frees it with ScreenSetDelete; on failure the result is null and err
// has the reason.
ScreenSet* ScreenSetLoad(int32_t number, int32_t inks, int32_t mode, EnginePool* pool, EngineResource* reader,
                         int32_t* err) {
    int32_t status = inks >= 1 && inks <= kInkListChannels && reader ? kFeOk : kFeMissing;
    ScreenSet* set = status == kFeOk ? EnginePoolNewArray<ScreenSet>(pool, 1, &status) : nullptr;
    ResourceBytes resource{};
    if (set) status = EngineResourceLoad(reader, number, &resource);
    int32_t numbers[kInkListChannels];
    int32_t offsets[kInkListChannels][2] = {};
    bool offsetsSet = false;
    bool slotZeroRead = false;
    if (status == kFeOk) {
        const HtBytes r{resource.data, resource.size};
        if (r.Has(0, 8) && r.U32(4) == kScreenSetSignature) {
            if (!ReadSetResource(r, inks, numbers)) status = kFeBadScreenSet;
        } else {
            // Giving all inks the same number makes the slot search below assign them all to slot
            // 0, which is filled here already.
            for (int32_t k = 0; k < inks; ++k) numbers[k] = number;
            status = ScreenMatrixRead(&set->slots[0], r.data, r.size, inks, mode, pool, offsets, &offsetsSet);
            if (offsetsSet) std::memcpy(set->offsets, offsets, sizeof offsets);
            slotZeroRead = true;
        }
    }
    // The matrix numbers have been copied out by now, so the reader can be released and used again
    // for the single matrices.
    if (reader && reader->file) EngineResourceRelease(reader);

    // Slot s holds the s-th distinct resource number in ink order.
    int32_t slotNumbers[kScreenSlots];
    for (int32_t k = 0; status == kFeOk && k < inks; ++k) {
        int32_t s = 0;
        while (s < set->slotCount && slotNumbers[s] != numbers[k]) ++s;
        // Numbers 7, 7, 9, 7 give the inks slots 0, 0, 1, 0 and a slotCount of 2.
        if (s == set->slotCount) slotNumbers[set->slotCount++] = numbers[k];
        set->inkSlot[k] = s;
    }
    if (status == kFeOk && set->slotCount == 0) status = kFeMissing;
    for (int32_t s = slotZeroRead ? 1 : 0; status == kFeOk && s < set->slotCount; ++s) {
        status = EngineResourceLoad(reader, slotNumbers[s], &resource);
        if (status == kFeOk) {
            status = ScreenMatrixRead(&set->slots[s], resource.data, resource.size, inks, mode, pool, offsets,
                                      &offsetsSet);
        }
        if (status == kFeOk && offsetsSet) CopyInkOffsets(set, s, inks, offsets);
        if (reader->file) EngineResourceRelease(reader);
    }
    if (err) *err = status;
    if (status == kFeOk) return set;
    // Also frees the arrays of slots that were read before the failure.
    ScreenSetDelete(set, pool);
    return nullptr;
}

// Replaces the offsets of a loaded set. The slots and inkSlot must be filled beforehand, because
// the fractions in the resource are taken of each ink's own matrix size.
int32_t ScreenOffsetsRead(ScreenSet* set, const uint8_t* data, size_t length, int32_t inks, EnginePool* pool) {
    if (!set || inks < 1 || inks > kInkListChannels) return kFeMissing;
    BorrowedScreen borrowed(pool);
    if (!borrowed.screen()) return borrowed.err();
    familyd::Screen& screen = *borrowed.screen();
    const int32_t read = familyd::ReadPhaseResource(&screen, borrowed.buffer(), data, length);
    if (read == kHtAllocFailed || read == kHtLockFailed) return kFeNoMemory;
    if (read != kHtOk || screen.phaseCount < inks) return kFeBadOffsets;
    // Cleared only after the resource has passed its checks, so a rejected one leaves the earlier
    // offsets in place.
    std::memset(set->offsets, 0, sizeof set->offsets);
    for (int32_t i = 0; i < inks; ++i) {
        const int32_t k = ScreenListInk(i, inks);
        const uint8_t* b = screen.phases + 6 * i;
        const ScreenSlot& slot = set->slots[set->inkSlot[k]];
        // A constant plus a fraction of the matrix side: width 128 with bytes 1, 4, 3 gives 3 +
        // 128 * 1 / 4 = 35. Multiplying first avoids losing the fraction to integer division, and
        // a zero denominator leaves just the constant.
        set->offsets[k][0] = b[2] + (b[1] ? slot.width * b[0] / b[1] : 0);
        set->offsets[k][1] = b[5] + (b[4] ? slot.height * b[3] / b[4] : 0);
    }
    return kFeOk;
}

int32_t ScreenOffsetsLoad(ScreenSet* set, int32_t number, int32_t inks, EngineResource* reader) {
    if (!set || !reader) return kFeMissing;
    ResourceBytes resource{};
    int32_t status = EngineResourceLoad(reader, number, &resource);
    // The bytes are parsed before the release below, and scratch memory comes from the reader's
    // pool.
    if (status == kFeOk) status = ScreenOffsetsRead(set, resource.data, resource.size, inks, reader->pool);
    if (reader->file) EngineResourceRelease(reader);
    return status;
}

void ScreenSetDelete(ScreenSet* set, EnginePool* pool) {
    if (!set) return;
    for (ScreenSlot& slot : set->slots) {
        EnginePoolFree(pool, slot.thresholds);
        EnginePoolFree(pool, slot.ranks);
    }
    EnginePoolFree(pool, set);
}

}  // namespace familye
