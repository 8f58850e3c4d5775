// Generation E's computed converter tables. A window is 16 bits: its high byte completes the current
// output byte and its low byte begins the next, so a dot moved right past bit 7 lands in the next byte.

#include "rasterconv/tables_e.h"

#include <numeric>

namespace {

// A byte placed in the window's high byte and moved right by `shift` bits.
uint16_t Placed(uint32_t byte, int32_t shift) {
    return static_cast<uint16_t>(((byte & 0xFF) << 8) >> shift);
}

// The dots of `value` that phase `phase` takes from input byte position t, packed from output dot
// position `*q` on; `*p` is the bit position of the phase's next dot counted over the group.
uint32_t CollectDots(uint32_t value, int32_t t, int32_t a, int32_t phases, int32_t n, int32_t* p,
                     int32_t* q) {
    const int32_t step = a * phases;
    uint32_t window = 0;
    const uint32_t dotMask = a == 1 ? 0x1u : 0x3u;
    int32_t u = *p - 8 * t;
    while (u < 8) {
        const uint32_t dot = (value >> (8 - a - u)) & dotMask;
        const int32_t to = *q;  // output bit position from the window's top
        if (to + a <= 16) window |= dot << (16 - a - to);
        u += step;
        *p += step;
        *q += step / n;
    }
    return window;
}

}  // namespace

void Page_BuildShiftTables(int32_t n, int32_t bitsPerDot, int32_t dotShift, int32_t phases,
                           const uint16_t* byteMasks, int32_t byteMaskCount, uint16_t* tables) {
    const int32_t a = bitsPerDot;
    const int64_t setEntries = PageShiftSetEntries(n, phases);
    const int32_t d = dotShift > 0 ? dotShift : 0;
    for (int32_t j = 0; j < phases; ++j) {
        int32_t from = j;
        int32_t shift = 0;
        if (phases == 1) {
            shift = a * (d / n);
        } else if (d > 0) {
            from = (j - d % phases + phases) % phases;
            shift = a * (d / n + (j < d % n ? 1 : 0));
        }
        int32_t p = from * a;
        int32_t q = 0;
        for (int32_t t = 0; t < n; ++t) {
            uint16_t* base = tables + (int64_t{j} * n + t) * 256;
            const bool inside = phases == 1 || (p >= 8 * t && p < 8 * t + 8);
            int32_t pAfter = p;
            int32_t qAfter = q;
            for (uint32_t value = 0; value < 256; ++value) {
                uint16_t entry = 0;
                if (phases == 1) {
                    entry = Placed(value, shift);
                } else if (inside) {
                    pAfter = p;
                    qAfter = q;
                    entry =
                        static_cast<uint16_t>(CollectDots(value, t, a, phases, n, &pAfter, &qAfter) >> shift);
                }
                base[value] = entry;
                for (int32_t m = 0; m < byteMaskCount; ++m) {
                    base[(1 + m) * setEntries + value] = entry & Placed(byteMasks[m], shift);
                    base[(1 + byteMaskCount + m) * setEntries + value] = entry & Placed(~byteMasks[m], shift);
                }
            }
            p = pAfter;
            q = qAfter;
        }
    }
}

int32_t Mask_CycleRows(int32_t set, const uint8_t* shifts, int32_t count, int32_t limit) {
    const int32_t m = 64 / set;
    int64_t sum = 0;
    for (int32_t i = 0; i < count; ++i) sum += static_cast<int8_t>(shifts[i]);
    if (sum < 0) return -1;
    const int32_t t = static_cast<int32_t>(sum % m);
    const int64_t period = t == 0 ? 1 : m / std::gcd(t, m);
    const int64_t rows = count * period;
    return static_cast<int32_t>(rows < limit ? rows : limit);
}

void Mask_BuildCycleTable(int32_t set, uint64_t pattern, const uint8_t* shifts, int32_t count, int32_t rows,
                          uint8_t* table, uint8_t* inverted) {
    constexpr int32_t kChunkRows = 180;
    if (count <= 0) return;
    for (int64_t j = 0; j < int64_t{rows} + 7 * kChunkRows; ++j) {
        const int32_t bits = (set * static_cast<int8_t>(shifts[j % count])) & 63;
        if (bits != 0) pattern = pattern >> bits | pattern << (64 - bits);
        for (int32_t k = 0; k < 8; ++k) {
            const int64_t r = j - int64_t{kChunkRows} * k;
            if (r < 0 || r >= rows) continue;
            for (int32_t i = 0; i < 8; ++i) {
                const auto byte = static_cast<uint8_t>(pattern >> (56 - 8 * i));
                table[r * 64 + 8 * k + i] = byte;
                inverted[r * 64 + 8 * k + i] = static_cast<uint8_t>(~byte);
            }
        }
    }
}
