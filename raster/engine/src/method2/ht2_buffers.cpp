// The method-2 band buffers, the preparation of 16-bit ink input into pixel-pair words, the
// object's random source and the small byte and statistics helpers the kernel sets call.

#include <cstring>

#include "engine/ht2_object.h"
#include "engine/status.h"

namespace {

// Lays out the memory a band works in, packs 16-bit input lines into words of two pixels, and
// holds the seeding and reset helpers that the resource steps and Ht2SetBand share.
// Ht2AllocLineBuffers carves two blocks into rows and leaves raw pointers to them in the object.
// Ht2PrepareInput writes through those pointers, so the allocation has to come first. Seeding and
// the statistics resets give the object a fixed starting state before its first band.
constexpr int32_t kWorkHead = 120;
constexpr int32_t kPrepLayout = 9;
// Channel k of a pixel goes to this channel buffer.
constexpr int32_t kChannelBuffer[kHt2Channels] = {1, 5, 2, 6, 3, 4, 7, 8};

// Pixels the input moves on after each step, by horizontal conversion; the pattern repeats.
struct StepPattern {
    int32_t length;
    int32_t steps[8];
};
// A step yields two output pixels, so one input pixel covers one of them for code 0, two for 1,
// four for 3, eight for 7 and sixteen for 15. Other codes return false and leave the pattern
// untouched.
bool PatternOf(int32_t conversion, StepPattern* pattern) {
    switch (conversion) {
        case 0:
            *pattern = {4, {2, 2, 2, 2}};
            return true;
        case 1:
            *pattern = {4, {1, 1, 1, 1}};
            return true;
        case 3:
            *pattern = {4, {0, 1, 0, 1}};
            return true;
        case 7:
            *pattern = {4, {0, 0, 0, 1}};
            return true;
        case 15:
            *pattern = {8, {0, 0, 0, 0, 0, 0, 0, 1}};
            return true;
        default:
            return false;
    }
}

}  // namespace

// Succeeds at most once per object, because both slots must still be empty. If the second
// allocation fails, the first block stays in its slot until the object is freed.
int32_t Ht2AllocLineBuffers(Ht2Object* object, int32_t lineWidth) {
    if (lineWidth < 0 || object->buffers[kHt2BufLines].handle != MemHandle{} ||
        object->buffers[kHt2BufWork].handle != MemHandle{}) {
        return kHtBadArgument;
    }
    const int64_t b = lineWidth / 8 + 1;
    // Goes to the next multiple of four bytes, even from an exact multiple: width 1001 gives b =
    // 126 and a row of 128, while b = 128 gives 132. Ht2PrepareInput recomputes this size for its
    // fill, so the two formulas must agree.
    const int64_t bitRow = b + (4 - b % 4);
    const int64_t channel = 4 * int64_t{lineWidth} + 4;
    const int64_t h = (int64_t{lineWidth} + 60) % 4;
    // Entries per error row: the width rounded down to a multiple of four, plus 64, so 1001 gives
    // 1064.
    const int64_t l = lineWidth + 64 - h;
    const int64_t lines = bitRow + kHt2Channels * channel;
    const int64_t work = kWorkHead + 16 * l * 4;
    if (lines > 0x7fffffff || work > 0x7fffffff) return kHtBadArgument;
    if (const int32_t status = HtAllocBuffer(&object->buffers[kHt2BufLines], static_cast<int32_t>(lines), 1)) {
        return status;
    }
    if (const int32_t status = HtAllocBuffer(&object->buffers[kHt2BufWork], static_cast<int32_t>(work), 1)) {
        return status;
    }
    auto* lineBlock = static_cast<uint8_t*>(object->buffers[kHt2BufLines].address);
    object->prepBuffers[0] = lineBlock;
    for (int32_t k = 0; k < kHt2Channels; ++k) object->prepBuffers[1 + k] = lineBlock + bitRow + k * channel;
    object->lineBufferBytes = static_cast<int32_t>(work);
    object->lineBufferBlock = static_cast<uint8_t*>(object->buffers[kHt2BufWork].address);
    auto* arrays = reinterpret_cast<int32_t*>(object->lineBufferBlock + kWorkHead);
    for (int32_t k = 0; k < kHt2Channels; ++k) {
        object->errorRowA[k] = arrays + (2 * k) * l + kHt2ErrorRowLead;
        object->errorRowB[k] = arrays + (2 * k + 1) * l + kHt2ErrorRowLead;
    }
    return kHtOk;
}

int32_t Ht2PrepareInput(Ht2Object* object) {
    StepPattern pattern{};
    if (object->startX != 0 || object->bandWidth % 2 != 0 || object->bandWidth < 0 || object->lineCount != 2 ||
        object->stepCycleMode == -1 || object->inputLayout != kPrepLayout || !PatternOf(object->stepCycleMode, &pattern) ||
        !object->prepBuffers[0] || object->endX > object->lineWidth) {
        return kHtBadData;
    }
    const int32_t flagBytes = ((object->endX / 8 + 1) & ~3) + 4;
    HtMemSet(object->prepBuffers[0], 0xFF, static_cast<size_t>(flagBytes));
    const auto* line1 = reinterpret_cast<const uint16_t*>(object->inputLines[0]);
    const auto* line2 = reinterpret_cast<const uint16_t*>(object->inputLines[1]);
    uint32_t* out[kHt2Channels];
    for (int32_t k = 0; k < kHt2Channels; ++k) out[k] = reinterpret_cast<uint32_t*>(object->prepBuffers[kChannelBuffer[k]]);
    const bool pairs = object->stepCycleMode == 0;
    const int32_t steps = (object->bandWidth + 1) / 2;
    int32_t pixel = 0;
    for (int32_t step = 0; step < steps; ++step) {
        for (int32_t k = 0; k < kHt2Channels; ++k) {
            const uint32_t a1 = line1[8 * pixel + k];
            const uint32_t a2 = line2[8 * pixel + k];
            // Multiplying by 65537 puts the sample in both halves, so 0x1234 becomes 0x12341234.
            // When each step consumes two input pixels, the branch below puts the first in the
            // high half and the second in the low half instead.
            uint32_t w1 = a1 * 65537u;
            uint32_t w2 = a2 * 65537u;
            if (pairs) {
                w1 = a1 << 16 | line1[8 * (pixel + 1) + k];
                w2 = a2 << 16 | line2[8 * (pixel + 1) + k];
            }
            // Words of the two lines alternate, so a band fills bandWidth words per channel, which
            // fits the 4 * lineWidth + 4 bytes allocated.
            out[k][2 * step] = w1;
            out[k][2 * step + 1] = w2;
        }
        pixel += pattern.steps[step % pattern.length];
    }
    return kHtOk;
}

uint32_t Ht2Random(HtMtState* state) {
    return HtMtNext(state);
}

void Ht2InitByArray(const uint32_t* key, int32_t keyLength, HtMtState* state) {
    HtMtInitByArray(key, keyLength, state);
}

void Ht2ViewWideTables(Ht2Object* object, int32_t slot, const Ht2Triple* body) {
    // One zero table is shared by all objects; it must never be written or freed through a slot.
    static const Ht2Triple kNoDots[kHt2WideEntries] = {};
    object->wideTableSets[slot][0] = kNoDots;
    object->wideTableSets[slot][1] = object->wideTableSets[slot][2] = body;
}

void Ht2Seed(Ht2Object* object) {
    // The key is constant, so reseeding restarts the same sequence of draws.
    static const uint32_t kKey[4] = {0x123, 0x234, 0x345, 0x456};
    Ht2InitByArray(kKey, 4, &object->random);
    RandomSeed(&object->noise);
}

void HtMemSet(void* destination, int32_t value, size_t count) {
    if (count != 0) memset(destination, value, count);
}

void HtMemCopy(void* destination, const void* source, size_t count) {
    // memmove allows the two ranges to overlap.
    if (count != 0) memmove(destination, source, count);
}

int32_t HtMemCompare(const void* a, const void* b, size_t count) {
    const auto* p = static_cast<const uint8_t*>(a);
    const auto* q = static_cast<const uint8_t*>(b);
    for (size_t i = 0; i < count; ++i) {
        // Bytes compare as unsigned, so 0x80 against 0x7F gives 1.
        if (p[i] != q[i]) return p[i] - q[i];
    }
    return 0;
}

void Ht2ClearStats(uint8_t stats[32]) {
    HtMemSet(stats, 0, 32);
}

void Ht2ResetMinMax(Ht2MinMax* record) {
    for (int32_t k = 0; k < 3; ++k) {
        record->sums[k] = 0;
        record->minima[k] = 0x7ffffffe;
    }
    for (int32_t k = 0; k < 3; ++k) {
        record->copy[k] = record->sums[k];
        record->copy[3 + k] = record->minima[k];
    }
}
