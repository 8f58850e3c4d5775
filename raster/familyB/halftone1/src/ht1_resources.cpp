#include "familyB/ht1_resources.h"

#include "engine/ht1_method.h"
#include "engine/le_fields.h"
#include "engine/status.h"

namespace familyB {
namespace {

constexpr uint8_t kMatrixSignature[4] = {0xCF, 0xF9, 0x2E, 0x47};
constexpr uint8_t kPhaseSignature[4] = {0xE7, 0xCB, 0x0D, 0xFF};
// The ninth and tenth inks of a two-bit header, which lists eight pairs only.
constexpr int32_t kTenInkPhases[2][2] = {{100, 70}, {250, 110}};

bool HasSignature(const HtBytes& bytes, const uint8_t (&signature)[4]) {
    if (!bytes.Has(4, 4)) return false;
    for (int32_t i = 0; i < 4; ++i) {
        if (bytes.U8(4 + i) != signature[i]) return false;
    }
    return true;
}

// Byte offset and count of the header's phase pairs for the channel count; offset -1: no pairs, -2:
// the header cannot serve the ink set.
struct PairList {
    int32_t offset;
    int32_t pairs;
};
PairList PhasePairs(int32_t headerType, int32_t channels) {
    const int32_t shift = headerType == 1 ? -1 : 0;  // the one-bit header is a byte shorter
    switch (channels) {
        case 1:
            return {-1, 0};
        case 4:
            return {32 + shift, 4};
        case 6:
            return {48 + shift, 6};
        case 7:
            return {72 + shift, 7};
        case 8:
        case 10:
            return headerType == 2 ? PairList{100, 8} : PairList{-2, 0};
        default:
            return {-2, 0};
    }
}

}  // namespace

int32_t Ht1LoadMatrix(Ht1Matrix* matrix, int32_t channels, const uint8_t* block, size_t length) {
    const HtBytes bytes{block, block ? length : 0};
    if (!HasSignature(bytes, kMatrixSignature) || !bytes.Has(0, 27) || bytes.U8(8) != 3) return kHtBadData;
    const int32_t type = bytes.U8(9);
    if (type != 1 && type != 2) return kHtBadData;
    if (type == 1 && channels >= 8) return kHtBadData;
    if (type == 2 && bytes.U8(25) != 0) return kHtBadData;
    const PairList list = PhasePairs(type, channels);
    if (list.offset == -2) return kHtBadData;
    if (list.offset >= 0 && !bytes.Has(static_cast<size_t>(list.offset), 4 * static_cast<size_t>(list.pairs)))
        return kHtBadData;

    const int32_t width = bytes.U16(12);
    const int32_t height = bytes.U16(14);
    const bool straight = bytes.U8(25) == 1;
    if (width <= 0 || height <= 0 || bytes.U8(22) != 2 || (straight && bytes.U8(23) != 0)) return kHtBadData;
    // Interleaved rows are stored in pairs: an odd last row would have no place in the buffer.
    if (!straight && height % 2 != 0) return kHtBadData;
    const size_t count = static_cast<size_t>(width) * height;
    const size_t offset = bytes.U16(10);
    if (!bytes.Has(offset, 2 * (straight ? count + 2 : count))) return kHtBadData;

    HtBuffer samples{};
    if (const int32_t status = HtAllocBuffer(&samples, static_cast<int32_t>(2 * (count + 2)), 0))
        return status;
    HtFreeHandle(matrix->samples.handle);
    *matrix = Ht1Matrix{};
    matrix->width = width;
    matrix->height = height;
    matrix->keptBytes[0] = bytes.U8(24);
    matrix->keptBytes[1] = bytes.U8(26);
    for (int32_t slot = 0; slot < list.pairs; ++slot) {
        matrix->phases[slot][0] = static_cast<int16_t>(bytes.U16(list.offset + 4 * slot));
        matrix->phases[slot][1] = static_cast<int16_t>(bytes.U16(list.offset + 4 * slot + 2));
    }
    if (channels == 10) {
        for (int32_t i = 0; i < 2; ++i) {
            matrix->phases[8 + i][0] = kTenInkPhases[i][0];
            matrix->phases[8 + i][1] = kTenInkPhases[i][1];
        }
    }
    matrix->samples = samples;
    auto* out = static_cast<int16_t*>(samples.address);
    Ht1ReadMatrixSamples(block + offset, width, height, straight, out);
    matrix->values = out;
    return kHtOk;
}

int32_t Ht1ReadPhases(Ht1Matrix* matrix, int32_t channels, const uint8_t* block, size_t length) {
    const HtBytes bytes{block, block ? length : 0};
    if (!HasSignature(bytes, kPhaseSignature) || !bytes.Has(8, 12) || bytes.U32(8) != 1) return kHtBadData;
    const uint32_t offset = bytes.U32(12);
    const uint32_t records = bytes.U32(16);
    if (channels < 0 || records < static_cast<uint32_t>(channels)) return kHtBadData;
    if (channels != 4 && channels != 8 && channels != 10) return kHtOk;
    if (!bytes.Has(offset, 6 * static_cast<size_t>(channels))) return kHtBadData;
    // The first four records go to the slots of inks 0, 1, 2, 3 in the order 3, 0, 1, 2.
    static constexpr int32_t kSlots[kHt1Slots] = {3, 0, 1, 2, 4, 5, 6, 7, 8, 9};
    for (int32_t r = 0; r < channels; ++r) {
        const size_t at = offset + 6 * static_cast<size_t>(r);
        int32_t a[6];
        for (int32_t i = 0; i < 6; ++i) a[i] = bytes.U8(at + i);
        int32_t* phase = matrix->phases[kSlots[r]];
        phase[0] = a[2] + (a[1] != 0 ? matrix->width * a[0] / a[1] : 0);
        phase[1] = a[5] + (a[4] != 0 ? matrix->height * a[3] / a[4] : 0);
    }
    return kHtOk;
}

int32_t Ht1InkSlot(int32_t inkId) {
    // The engine's slots for ids 0-13, and the two slots of the ten-ink sets' extra inks.
    if (inkId == 14) return 8;
    if (inkId == 15) return 9;
    return ::Ht1InkSlot(inkId);
}

int32_t Ht1TableSlot(int32_t inkId) {
    return inkId == 12 ? 0 : Ht1InkSlot(inkId);
}

int32_t Ht1SetFlags(int32_t flags[kHt1Slots], const Ht1FlagInputs& in) {
    // Mode 1 per ink-set type: dot-size variant 1, then the other variants; slots from 0.
    struct Row {
        int32_t type;
        int32_t first;  // first slot the row fills
        int32_t count;
        int32_t variant1[kHt1Slots];
        int32_t other[kHt1Slots];
    };
    static constexpr Row kRows[] = {
        {0, 3, 1, {0}, {0}},
        {1, 0, 4, {0, 0, 1, 1}, {0, 0, 1, 1}},
        {9, 0, 8, {0, 0, 1, 0, 1, 1, 0, 1}, {0, 1, 1, 1, 0, 0, 0, 1}},
        {16, 0, 10, {0, 0, 1, 0, 1, 1, 0, 1, 1, 1}, {0, 1, 1, 1, 0, 0, 0, 1, 1, 1}},
    };
    const Row* row = nullptr;
    for (const Row& r : kRows) {
        if (r.type == in.inkSetType) row = &r;
    }
    if (!row || (in.mode != 1 && in.mode != 3)) return kHtBadArgument;
    for (int32_t i = 0; i < kHt1Slots; ++i) flags[i] = 0;
    for (int32_t i = 0; i < row->count; ++i) {
        flags[row->first + i] = in.mode == 3 ? 1 : in.dotSizeVariant == 1 ? row->variant1[i] : row->other[i];
    }
    // One bit with the level-table form 5: a slot with two values a level prints as two dot sizes.
    if (in.outputBits == 1 && in.levelForm == 5 && in.mode == 1 && in.valuesPerLevel) {
        auto twoOrOne = [&](int32_t slot) { return in.valuesPerLevel[slot] == 2 ? 2 : 1; };
        if (in.channels == 1) {
            flags[3] = twoOrOne(0);
        } else {
            static constexpr int32_t kOrder[kHt1Slots] = {1, 2, 3, 0, 4, 5, 6, 7, 8, 9};
            for (int32_t i = 0; i < kHt1Slots; ++i) flags[i] = twoOrOne(kOrder[i]);
        }
    }
    return kHtOk;
}

}  // namespace familyB
