// The three screen resources: thresholds with their cell geometry, per-ink phases, and the optional
// dot order. Every field and table is read only inside the block's own length.

#include <cstring>

#include "engine/le_fields.h"
#include "engine/status.h"
#include "fd_engine/screen.h"

namespace familyd {

namespace {

// Checks a resource block, copies its table into a buffer and points the Screen at the copy. The
// threshold resource sets the geometry that the dot order is checked against, so it must be read
// first; the phases stand alone. The Ht1Read functions supply the object's own screen and buffer
// slots. A block that fails a check gives kHtBadData, and an allocation failure passes on its own
// status.
constexpr int32_t kMaxSubcellPixels = 16;  // the order code of a threshold has four bits

// The upper bound keeps later products small: with n at most 16, 2 * n * s stays near one million
// and fits the int32_t allocation size.
bool Positive(int64_t v) {
    return v > 0 && v <= 0x7FFF;
}

// Gives the bits needed to number the pixels, but at least 2: 4 pixels give 2, 8 give 3 and 16
// give 4.
int32_t CodeWidth(int32_t pixels) {
    int32_t width = 2;
    for (int32_t m = 4; m < pixels; m *= 2) ++width;
    return width;
}

}  // namespace

// Drops the pointers without freeing their buffers, and leaves the geometry and counts as they
// are.
void Ht1ClearScreen(Screen* screen) {
    screen->reserved1 = 0;
    screen->dotOrder = nullptr;
    screen->phases = nullptr;
    screen->reserved2 = 0;
    screen->topLevel = 255;
}

int32_t ReadScreenResource(Screen* screen, HtBuffer* thresholds, const uint8_t* block, size_t length) {
    const HtBytes bytes{block, length};
    if (!block || !bytes.Has(0, 36) || bytes.U32(4) != kScreenSignature) return kHtBadData;
    const uint32_t version = bytes.U32(8);
    int64_t n, g, h, s, w, hh;
    size_t dataOffset;
    if (version == 1) {
        n = bytes.U32(12), g = bytes.U32(16), h = bytes.U32(20), s = bytes.U32(24), w = bytes.U32(28);
        hh = bytes.U32(32);
        dataOffset = 36;
        screen->xShift = 0;
        screen->yShift = 0;
        screen->levelTotal = 4080;
    } else if (version == 2) {
        if (!bytes.Has(0, 64)) return kHtBadData;
        dataOffset = bytes.U32(12);
        n = bytes.U32(16), g = bytes.U32(20), h = bytes.U32(24), s = bytes.U32(28), w = bytes.U32(32);
        hh = bytes.U32(36);
        screen->levelTotal = static_cast<int32_t>(bytes.U32(40));
        screen->xShift = static_cast<int32_t>(bytes.U32(52));
        screen->yShift = static_cast<int32_t>(bytes.U32(56));
        screen->reserved2 = static_cast<int32_t>(bytes.U32(60));
        // The packers apply one shift or the other, so a screen may not have both.
        if (screen->xShift > 0 && screen->yShift > 0) return kHtBadData;
        // Shifts move by pixels inside a cell; negative or huge ones are not a geometry.
        if (screen->xShift < 0 || screen->yShift < 0 || screen->xShift > 0x7FFF || screen->yShift > 0x7FFF)
            return kHtBadData;
        if (screen->levelTotal <= 0 || screen->levelTotal > 65535) return kHtBadData;
    } else {
        return kHtBadData;
    }
    // Positive comes first so that no division here meets a zero. Sub-cells must tile the screen
    // exactly: with g 4, h 2, w 16 and hh 8, n must be 8 and s 16, which makes a table of 256
    // bytes.
    if (!Positive(n) || !Positive(g) || !Positive(h) || !Positive(s) || !Positive(w) || !Positive(hh) ||
        n > kMaxSubcellPixels || n != g * h || s != w * hh / n || w % g != 0 || hh % h != 0) {
        return kHtBadData;
    }
    const size_t tableBytes = static_cast<size_t>(2 * n * s);
    if (version == 2 && bytes.U32(0) != dataOffset + tableBytes) return kHtBadData;
    if (!bytes.Has(dataOffset, tableBytes)) return kHtBadData;
    screen->pixelsPerSub = static_cast<int32_t>(n);
    screen->subWidth = static_cast<int32_t>(g);
    screen->subHeight = static_cast<int32_t>(h);
    screen->subcells = static_cast<int32_t>(s);
    screen->width = static_cast<int32_t>(w);
    screen->height = static_cast<int32_t>(hh);
    screen->subsPerRow = static_cast<int32_t>(w / g);
    screen->codeWidth = CodeWidth(screen->pixelsPerSub);
    if (int32_t status = HtAllocBuffer(thresholds, static_cast<int32_t>(tableBytes), 0)) return status;
    auto* out = static_cast<uint16_t*>(thresholds->address);
    for (size_t i = 0; i < static_cast<size_t>(n * s); ++i) out[i] = bytes.U16(dataOffset + 2 * i);
    screen->thresholds = out;
    return kHtOk;
}

int32_t ReadPhaseResource(Screen* screen, HtBuffer* phases, const uint8_t* block, size_t length) {
    const HtBytes bytes{block, length};
    if (!block || !bytes.Has(0, 20) || bytes.U32(4) != kPhaseSignature || bytes.U32(8) != 1) return kHtBadData;
    const uint64_t offset = bytes.U32(12);
    const uint64_t count = bytes.U32(16);
    if (count > 255 || bytes.U32(0) != offset + 6 * count || !bytes.Has(offset, 6 * count)) return kHtBadData;
    // A count of zero is valid: nothing is allocated and phases keeps its value, which is null
    // after Ht1ClearScreen.
    if (count > 0) {
        if (int32_t status = HtAllocBuffer(phases, static_cast<int32_t>(6 * count), 0)) return status;
        std::memcpy(phases->address, block + offset, 6 * count);
        screen->phases = static_cast<const uint8_t*>(phases->address);
    }
    screen->phaseCount = static_cast<int32_t>(count);
    return kHtOk;
}

int32_t ReadDotOrderResource(Screen* screen, HtBuffer* order, const uint8_t* block, size_t length) {
    const HtBytes bytes{block, length};
    if (!block || !bytes.Has(0, 84) || bytes.U32(4) != kDotOrderSignature || bytes.U32(8) != 1) return kHtBadData;
    const int32_t n = screen->pixelsPerSub;
    if (n <= 0 || n > kMaxSubcellPixels || !screen->thresholds) return kHtBadData;
    int64_t sum = 0;
    // n is at most 16, so the step bytes stay within offsets 64-79, before the sum at 80.
    for (int32_t i = 0; i < n; ++i) {
        screen->extraSteps[i] = bytes.U8(64 + i);
        sum += screen->extraSteps[i];
    }
    if (sum != bytes.U32(80) || static_cast<int64_t>(bytes.U32(60)) != screen->codeWidth) return kHtBadData;
    const uint64_t offset = bytes.U32(12);
    // Each sub-cell has n entries plus the extra steps: with n 8, a sum of 2 and 16 sub-cells that
    // is 160 entries, 480 bytes in the block and 640 in the buffer.
    const uint64_t entries = static_cast<uint64_t>(n + sum) * screen->subcells;
    if (bytes.U32(0) != offset + 3 * entries || !bytes.Has(offset, 3 * entries)) return kHtBadData;
    // Limits the dot order to sub-cells of 5 to 8 pixels, the sizes for which CodeWidth gives 3.
    if (screen->codeWidth != 3) return kHtBadData;
    if (int32_t status = HtAllocBuffer(order, static_cast<int32_t>(4 * entries), 0)) return status;
    auto* words = static_cast<uint32_t*>(order->address);
    for (uint64_t i = 0; i < entries; ++i) {
        const size_t at = offset + 3 * i;
        // The low byte comes first, so 01 02 03 becomes 0x030201.
        words[i] = bytes.U8(at) | bytes.U8(at + 1) << 8 | bytes.U8(at + 2) << 16;
    }
    // Set only after the whole table is copied, so a failed read leaves dotOrder pointing where it
    // did.
    screen->extraSum = static_cast<int32_t>(sum);
    screen->dotOrder = words;
    return kHtOk;
}

int32_t Ht1ReadScreen(Ht1Object* object, const uint8_t* block, size_t length) {
    return ReadScreenResource(&object->state->screen, &Slot(object, kSlotThresholds), block, length);
}

int32_t Ht1ReadScreenPhases(Ht1Object* object, const uint8_t* block, size_t length) {
    return ReadPhaseResource(&object->state->screen, &Slot(object, kSlotPhases), block, length);
}

// Relies on the geometry that Ht1ReadScreen left in the same object.
int32_t Ht1ReadDotOrder(Ht1Object* object, const uint8_t* block, size_t length) {
    return ReadDotOrderResource(&object->state->screen, &Slot(object, kSlotDotOrder), block, length);
}

}  // namespace familyd
