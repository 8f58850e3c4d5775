// Generation E's row converters, mask sets and converter choice.

#include "rasterconv/convert_e.h"

#include "convert_window.h"
#include "rasterconv/convert.h"

namespace {

// Converts rows by the same window lookup as the state-based converters, but takes its table, mask
// rows and mask phases from a context. Convert_SetTables points the context at the page's table
// sets and Pass_SetMaskShift fills in the values of one pass, while the converters themselves only
// read it. The slot chooses among no mask, a single mask, a constant mask byte and two masks
// together.
constexpr int32_t kMaskRowBytes = 64;

enum class MaskKind { kNone, kSingle, kByte, kDouble };

// Returns the position just past the bytes written, so a caller can go on from there.
template <int N, MaskKind Kind>
uint8_t* Convert(const uint8_t* in, int32_t count, const QomaConvertContext* c, uint8_t* out) {
    const uint16_t* table = c->table;
    auto tablesOf = [table](int32_t) { return table; };
    // Without a mask the context is not read: an implicit capture takes it only where it is used.
    auto mask = [=](int32_t s, uint8_t* high, uint8_t* low) {
        // One byte masks both halves of every window, so no phase is involved.
        if constexpr (Kind == MaskKind::kByte) {
            *high &= *c->maskRow1;
            *low &= *c->maskRow1;
        } else if constexpr (Kind != MaskKind::kNone) {
            // Phase 60 with s = 5 gives 65 and wraps to column 1, with the low byte on column 2.
            // The remainder is not corrected for sign, so the phase must not be negative.
            const int32_t q = (c->maskPhase1 + s) % kMaskRowBytes;
            *high &= c->maskRow1[q];
            *low &= c->maskRow1[(q + 1) % kMaskRowBytes];
            // The second mask has its own row and phase, and a dot stays only if both masks keep
            // it.
            if constexpr (Kind == MaskKind::kDouble) {
                const int32_t q2 = (c->maskPhase2 + s) % kMaskRowBytes;
                *high &= c->maskRow2[q2];
                *low &= c->maskRow2[(q2 + 1) % kMaskRowBytes];
            }
        }
    };
    return out + ConvertGroups<N>(in, count, out, tablesOf, mask);
}

}  // namespace

// Slots 0 and 1 share the unmasked function, and slots 2 and 4 the single mask. Slots that share a
// function can differ only through what the context holds.
#define QOMA_DEFINE_CONVERTERS_E(N)                                                                        \
    uint8_t* PassConvert##N##_0(const uint8_t* in, int32_t n, const QomaConvertContext* c, uint8_t* out) { \
        return Convert<N, MaskKind::kNone>(in, n, c, out);                                                 \
    }                                                                                                      \
    uint8_t* PassConvert##N##_Mask(const uint8_t* in, int32_t n, const QomaConvertContext* c,              \
                                   uint8_t* out) {                                                         \
        return Convert<N, MaskKind::kSingle>(in, n, c, out);                                               \
    }                                                                                                      \
    uint8_t* PassConvert##N##_ByteMask(const uint8_t* in, int32_t n, const QomaConvertContext* c,          \
                                       uint8_t* out) {                                                     \
        return Convert<N, MaskKind::kByte>(in, n, c, out);                                                 \
    }                                                                                                      \
    uint8_t* PassConvert##N##_DoubleMask(const uint8_t* in, int32_t n, const QomaConvertContext* c,        \
                                         uint8_t* out) {                                                   \
        return Convert<N, MaskKind::kDouble>(in, n, c, out);                                               \
    }                                                                                                      \
    const QomaConverterE kPassConvertE##N[kQomaConverterSlotsE] = {                                        \
        PassConvert##N##_0,        PassConvert##N##_0,    PassConvert##N##_Mask,                           \
        PassConvert##N##_ByteMask, PassConvert##N##_Mask, PassConvert##N##_DoubleMask};
QOMA_DEFINE_CONVERTERS_E(1)
QOMA_DEFINE_CONVERTERS_E(2)
QOMA_DEFINE_CONVERTERS_E(4)
QOMA_DEFINE_CONVERTERS_E(8)
QOMA_DEFINE_CONVERTERS_E(16)
#undef QOMA_DEFINE_CONVERTERS_E

const QomaConverterE* PassConvertE_Slots(int32_t n) {
    switch (n) {
        case 1:
            return kPassConvertE1;
        case 2:
            return kPassConvertE2;
        case 4:
            return kPassConvertE4;
        case 8:
            return kPassConvertE8;
        case 16:
            return kPassConvertE16;
        default:
            return nullptr;
    }
}

int32_t Mask_RowShiftE(const QomaHeadTable* head, int32_t group, int32_t counter) {
    // A negative counter means no shift. The rowShifting switch is not consulted on this path.
    return counter < 0 ? 0 : Mask_RowShiftOf(head, group, counter);
}

void Convert_SetTables(QomaConvertContext* context, const uint16_t* pageTables, int64_t setEntries) {
    // Must be set in the context beforehand, as it decides where the sets lie.
    const int32_t n = context->byteMaskCount;
    context->baseSet = pageTables;
    context->setA = n > 0 ? pageTables + setEntries : pageTables;
    // Set B follows the base set and all n A sets: with n = 2 and 1024 entries a set, A starts at
    // 1024 and B at 3072. Without byte masks both fall back to the base set.
    context->setB = n > 0 ? pageTables + (1 + static_cast<int64_t>(n)) * setEntries : pageTables;
    context->table = pageTables;
}

void Pass_SetMaskShift(QomaConvertContext* context, const QomaHeadTable* head, int32_t group,
                       const QomaPass* pass) {
    const int32_t rows = head->maskRowCount;
    // Groups beyond the last mask row use the last one: with 4 rows, group 6 becomes 3.
    context->maskGroup = static_cast<int16_t>(rows < 2 ? 0 : (rows - 1 < group ? rows - 1 : group));
    // The unclamped group is passed because the shift lookup limits it by its own list. The result
    // can be as low as -60, so it has to be wrapped before it serves as a mask phase.
    context->closingRowShift = static_cast<int16_t>(Mask_RowShiftE(head, group, pass->closingCounter));
    context->runInRowShift = static_cast<int16_t>(Mask_RowShiftE(head, group, pass->runInCounter));
}
