// How a nozzle row of a generation-E pass picks its converter, page shift tables and mask.

#include "job.h"
#include "rasterconv/convert_e.h"

namespace {

// Picks the converter slot for one nozzle row and leaves what that converter reads in the shared
// convert context: the shift table, the mask rows and their phases. Pass_ChooseConverter decides
// from the nozzle's marking and the flags of its mask record; for a dot-switch print
// Pass_ChooseSwitchConverter then refines that slot. The second call builds on the context the
// first one filled, so their order matters, and the converter has to run before the next nozzle is
// chosen. A result of -1 means that no converter applies.
constexpr int32_t kMaskRowBytes = 64;

// The C++ remainder keeps the sign of the dividend, so a negative one is lifted by m: Mod(-3, 64)
// gives 61. m must be above zero.
int32_t Mod(int64_t value, int32_t m) {
    const int64_t r = value % m;
    return static_cast<int32_t>(r < 0 ? r + m : r);
}

bool HasPatternOrCycle(uint16_t flags) {
    return (flags & (kQomaMaskSetPattern | kQomaMaskSetCycle)) != 0;
}

const QomaMaskSetRecord* RecordAt(const QomaHeadTable* head, int32_t index) {
    return index >= 0 && index < head->maskSetCount ? &head->maskSets[index] : nullptr;
}

// The built set of record `index`, or null when the record has none.
const QomaMaskSetTables* SetAt(const QomaConvertContext* c, int32_t index) {
    if (c->maskSets == nullptr || index < 0 || index >= c->maskSetCount) return nullptr;
    // Treating a set without rows as absent also keeps PointMask from taking a remainder by zero.
    return c->maskSets[index].rows > 0 ? &c->maskSets[index] : nullptr;
}

// A set holds n * 256 entries per phase and phaseA counts from 1: with n = 2 and phaseA = 3 the
// table starts at entry 1024. Callers check the phase range first.
const uint16_t* PhaseTable(const QomaConvertContext* c, const uint16_t* set, int32_t phaseA) {
    return set + static_cast<int64_t>(phaseA - 1) * c->n * 256;
}

// Mask row `row` of `set` (the inverted table when `inverted`) and its phase for the column offset.
void PointMask(const QomaConvertContext* c, const QomaMaskSetTables* set, uint16_t flags, bool pattern, int32_t row,
               bool inverted, int32_t columnOffset, const uint8_t** maskRow, int16_t* phase) {
    const uint8_t* table = inverted ? set->inverted : set->table;
    int64_t at = static_cast<int64_t>(Mod(row, set->rows)) * kMaskRowBytes;
    // Pass_SetMaskShift keeps the group below the model's mask-row count, the groups of a pattern set.
    if (pattern) at += static_cast<int64_t>(c->maskGroup) * set->tableSize;
    *maskRow = table + at;
    // The phase is a byte position inside the 64-byte mask row: column offset 130 with n = 2 and a
    // shift of 3 gives 68, which wraps to 4.
    int32_t r = 0;
    if ((flags & kQomaMaskSetRowShift) != 0) r = inverted ? c->runInRowShift : c->closingRowShift;
    *phase = static_cast<int16_t>(Mod(static_cast<int64_t>(columnOffset / c->n) + r, kMaskRowBytes));
}

}  // namespace

int32_t Pass_ChooseConverter(QomaConvertContext* c, const QomaHeadTable* head, const QomaPass* pass,
                             int32_t nozzle, int32_t maskIndex, int32_t columnOffset) {
    if (pass->phaseA < 1 || pass->phaseA > c->phaseCount) return -1;
    const int32_t v = pass->markings[nozzle] & 0x7F;
    // Marking 1 ignores its mask record, so it ends in the plain slot with the base set.
    const QomaMaskSetRecord* record = v != 1 ? RecordAt(head, maskIndex) : nullptr;
    const uint16_t flags = record != nullptr ? record->flags : 0;
    const QomaMaskSetTables* set = HasPatternOrCycle(flags) ? SetAt(c, maskIndex) : nullptr;
    // The alternating flag is tested first and excludes byteOnly, so a record that has both counts
    // as alternating.
    const bool alternating = (flags & kQomaMaskSetByteMaskAlternating) != 0;
    const bool byteOnly = !alternating && (flags & kQomaMaskSetByteMask) != 0;
    const uint16_t* byParity = pass->parity == 0 ? c->setA : c->setB;

    int32_t slot = kQomaSlotPlain;
    const uint16_t* chosen = c->baseSet;
    bool inverted = false;
    switch (v) {
        case 2:
        case 6:
            if (set != nullptr) {
                // A built mask set wins over the byte flags, and the table stays the base set.
                // Without one, marking 6 takes set A whatever the record says, while marking 2
                // needs a byte flag to leave the plain slot.
                slot = kQomaSlotMask;
            } else if (v == 6 || byteOnly) {
                slot = kQomaSlotPlainSet, chosen = c->setA;
            } else if (alternating) {
                slot = kQomaSlotPlainSet, chosen = byParity;
            }
            break;
        case 3:
        case 7:
            if (set != nullptr) {
                slot = kQomaSlotMask, inverted = true;
            } else if (v == 7 || byteOnly) {
                slot = kQomaSlotPlainSet, chosen = c->setB;
            } else if (alternating) {
                slot = kQomaSlotPlainSet, chosen = byParity;
            }
            break;
        case 5:
            slot = kQomaSlotPlainSet, chosen = pass->phaseA == pass->phaseB ? c->setA : c->setB;
            break;
        default: break;
    }
    c->table = PhaseTable(c, chosen, pass->phaseA);
    if (slot == kQomaSlotMask)
        PointMask(c, set, flags, (flags & kQomaMaskSetPattern) != 0, pass->rowOffsets[nozzle], inverted,
                  columnOffset, &c->maskRow1, &c->maskPhase1);
    return slot;
}

int32_t Pass_ChooseSwitchConverter(QomaConvertContext* c, const QomaHeadTable* head, int32_t maskRow,
                                   uint8_t code, int32_t firstSlot, int32_t columnOffset, int32_t phaseA) {
    // The trigger code reads the table as built and the other code the inverted one, which makes
    // the two prints of a pair complementary.
    const QomaMaskSetRecord* record = RecordAt(head, head->dotSwitchRecord);
    const uint16_t flags = record != nullptr ? record->flags : 0;
    const QomaMaskSetTables* set = (flags & kQomaMaskSetCycle) != 0 ? SetAt(c, head->dotSwitchRecord) : nullptr;
    const bool byteKind = (flags & kQomaMaskSetCycle) == 0 &&
                          (flags & (kQomaMaskSetByteMask & ~kQomaMaskSetByteMaskAlternating)) != 0;
    const bool trigger = code == head->dotSwitchTrigger;
    if (set == nullptr && !byteKind) return kQomaSlotPlain;
    if (byteKind) {
        if (firstSlot == kQomaSlotPlainSet) {
            const uint8_t first = c->byteMaskCount > 0 ? static_cast<uint8_t>(c->byteMasks[0]) : 0xFF;
            // The complement is cut back to a byte after integer promotion: 0x0F becomes 0xF0.
            // maskRow1 then points into this same context, so the byte lives only as long as the
            // context does.
            c->byteMask = trigger ? first : static_cast<uint8_t>(~first);
            c->maskRow1 = &c->byteMask;
            return kQomaSlotByteMask;
        }
        if (firstSlot != kQomaSlotPlain && firstSlot != kQomaSlotMask) return kQomaSlotPlain;
        if (phaseA < 1 || phaseA > c->phaseCount) return -1;
        c->table = PhaseTable(c, trigger ? c->setA : c->setB, phaseA);
        return firstSlot == kQomaSlotPlain ? kQomaSlotPlainSet : kQomaSlotSecondMask;
    }
    if (firstSlot == kQomaSlotMask) {
        // The first choice already occupies maskRow1, so the switch mask goes into the second pair
        // of fields.
        PointMask(c, set, flags, false, maskRow, !trigger, columnOffset, &c->maskRow2, &c->maskPhase2);
        return kQomaSlotDoubleMask;
    }
    PointMask(c, set, flags, false, maskRow, !trigger, columnOffset, &c->maskRow1, &c->maskPhase1);
    return firstSlot == kQomaSlotPlain ? kQomaSlotMask
           : firstSlot == kQomaSlotPlainSet ? kQomaSlotSecondMask
                                            : kQomaSlotPlain;
}
