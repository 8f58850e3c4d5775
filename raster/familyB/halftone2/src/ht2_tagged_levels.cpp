// Level resources of sub-format 5: a sectioned block whose first section names, per ink code, a
// table record {level block, two descriptive entries, curve}. Its header is the level container's
// (u32 size, the signature, u32 sub-format 5) followed by the u32 offset of the section directory,
// u16 256 and the level-mode byte at 18. Layout, all offsets from the block start and within its
// size:
//   section 0 entries {ink code, u32 offset of the table record};
//   table record: four u32 offsets (level block, two descriptive entries of at least four bytes,
//   curve or 0);
//   level block: 2, u16 scale (4080, 65280 or 65535), three u16 base values in tenths, 512 triples
//   of u16, then u16 table mode and a u16 kept;
//   curve: a shift below 9 and 256 u16 values of at most 255 << shift.

#include <algorithm>
#include <cstring>

#include "engine/status.h"
#include "familyB/ht2_resources.h"

namespace familyB {
namespace {

constexpr uint8_t kSignature[4] = {0xFB, 0x69, 0xF7, 0xDC};
constexpr size_t kLevelBlockBytes = 1 + 2 + 6 + 6 * kHt2LevelEntries + 4;
constexpr size_t kCurveBytes = 1 + 2 * 256;
constexpr int32_t kFullDot = 4080;

class TaggedLevelsReader {
public:
    TaggedLevelsReader(const HtBytes& bytes, int32_t bitsPerDot, int32_t inkSetType, Ht2Levels* levels)
        : bytes_{bytes.data, bytes.size}, bits_(bitsPerDot), inkSetType_(inkSetType), levels_(levels) {}

    int32_t Read() {
        if (!bytes_.Has(0, 19) || memcmp(bytes_.data + 4, kSignature, 4) != 0 || bytes_.U32(8) != 5) {
            return kHtBadData;
        }
        const uint32_t size = bytes_.U32(0);
        if (size > bytes_.size) return kHtBadData;
        bytes_.size = size;  // nothing past the stated size is read
        const size_t directory = bytes_.U32(12);
        if (directory > size || bytes_.U16(16) != 256) return kHtBadData;
        levelMode_ = bytes_.U8(18);
        if (const int32_t status = ReadDirectory(directory)) return status;
        int32_t ids[kHt2Inks];
        const int32_t inks = inkSetType_ == 16 ? kHt2Inks : inkSetType_ == 9 ? 8 : 0;
        if (inks == 0) return kHtBadData;
        static constexpr int32_t kInkIds[kHt2Inks] = {0, 1, 2, 3, 4, 5, 7, 11, 14, 15};
        std::copy(kInkIds, kInkIds + kHt2Inks, ids);
        uint32_t filled = 0;
        size_t tablesUsed[kHt2Inks];
        int32_t tableCount = 0;
        for (int32_t e = 0; e < section0Count_; ++e) {
            const size_t item = section0_ + 5 * static_cast<size_t>(e);
            const int32_t code = bytes_.U8(item);
            if (std::find(ids, ids + inks, code) == ids + inks) continue;
            const int32_t slot = Ht2LevelSlotOfCode(code);
            if (filled & 1u << slot) return kHtBadData;
            const size_t record = bytes_.U32(item + 1);
            if (std::find(tablesUsed, tablesUsed + tableCount, record) == tablesUsed + tableCount) {
                if (tableCount == kHt2Inks) return kHtBadData;
                tablesUsed[tableCount++] = record;
            }
            if (const int32_t status = ReadTable(record, slot)) return status;
            filled |= 1u << slot;
        }
        const uint32_t required = (1u << inks) - 1;
        if (filled != required) return kHtBadData;
        levels_->levelMode = levelMode_;
        return kHtOk;
    }

private:
    int32_t ReadDirectory(size_t at) {
        if (!bytes_.Has(at, 1)) return kHtBadData;
        const int32_t count = bytes_.U8(at);
        if (count < 4) return kHtBadData;
        size_t p = at + 1;
        for (int32_t s = 0; s < count; ++s) {
            if (!bytes_.Has(p, 3) || bytes_.U8(p) != s) return kHtBadData;
            const size_t entrySize = bytes_.U8(p + 1);
            const int32_t entries = bytes_.U8(p + 2);
            if (!bytes_.Has(p + 3, entrySize * entries)) return kHtBadData;
            if (s == 0) {
                if (entrySize != 5) return kHtBadData;
                section0_ = p + 3;
                section0Count_ = entries;
            }
            p += 3 + entrySize * entries;
        }
        return kHtOk;
    }

    int32_t ReadTable(size_t record, int32_t slot) {
        if (!bytes_.Has(record, 16)) return kHtBadData;
        const size_t level = bytes_.U32(record);
        const size_t curve = bytes_.U32(record + 12);
        for (const size_t entry : {size_t{bytes_.U32(record + 4)}, size_t{bytes_.U32(record + 8)}}) {
            if (!bytes_.Has(entry, 4)) return kHtBadData;
        }
        if (!bytes_.Has(level, kLevelBlockBytes) || bytes_.U8(level) != 2) return kHtBadData;
        const int32_t scale = bytes_.U16(level + 1);
        if (scale != 4080 && scale != 65280 && scale != 65535) return kHtBadData;
        auto rescale = [&](int32_t v) {
            return static_cast<int32_t>((int64_t{v} * kFullDot + scale / 2) / scale);
        };
        Ht2LevelTriple* table = levels_->tables[slot];
        for (int32_t e = 0; e < kHt2LevelEntries; ++e) {
            const size_t at = level + 9 + 6 * static_cast<size_t>(e);
            table[e] = {rescale(bytes_.U16(at)), rescale(bytes_.U16(at + 2)), rescale(bytes_.U16(at + 4))};
        }
        levels_->inkBase[slot] = {bytes_.U16(level + 3) / 10, bytes_.U16(level + 5) / 10,
                                  bytes_.U16(level + 7) / 10};
        const int32_t mode = bytes_.U16(level + 9 + 6 * kHt2LevelEntries);
        const bool modeFits = bits_ == 1 ? mode == 1 || (mode == 2 && levelMode_ != 0) : mode == 3;
        if (!modeFits) return kHtBadData;
        levels_->inkTableMode[slot] = mode;
        if (curve == 0) return kHtOk;
        if (!bytes_.Has(curve, kCurveBytes)) return kHtBadData;
        const int32_t shift = bytes_.U8(curve);
        if (shift >= 9) return kHtBadData;
        for (int32_t i = 0; i < 256; ++i) {
            const int32_t v = bytes_.U16(curve + 1 + 2 * static_cast<size_t>(i));
            if (v > 255 << shift) return kHtBadData;
            levels_->curves[slot][i] = v;
        }
        levels_->curveShift[slot] = shift;
        levels_->hasCurves = 1;
        return kHtOk;
    }

    HtBytes bytes_;
    int32_t bits_;
    int32_t inkSetType_;
    Ht2Levels* levels_;
    int32_t levelMode_ = 0;
    size_t section0_ = 0;
    int32_t section0Count_ = 0;
};

}  // namespace

int32_t Ht2LoadTaggedLevels(const HtBytes& bytes, int32_t bitsPerDot, int32_t inkSetType, Ht2Levels* levels) {
    levels->hasCurves = 0;
    return TaggedLevelsReader(bytes, bitsPerDot, inkSetType, levels).Read();
}

}  // namespace familyB
