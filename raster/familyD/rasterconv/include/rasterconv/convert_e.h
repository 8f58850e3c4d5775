#pragma once
// Generation E's row converters and how a nozzle row picks one. Four kinds per N (plain, single mask,
// byte mask, double mask) read one table pointer and up to two mask rows that the emitter sets in the
// converter context for each nozzle row; the choice follows the nozzle's marking and the mask-set
// record its section assigned to it.

#include <cstdint>

#include "rasterconv/model.h"
#include "rasterconv/pass_plan.h"

// One built mask set (pattern sets hold one table of `tableSize` bytes per mask row of the model
// definition, cycle sets one); the job owns them.
struct QomaMaskSetTables;

struct QomaConvertContext {
    int16_t n;
    const uint16_t* baseSet;
    const uint16_t* setA;  // of the first byte mask; the base set when there is none
    const uint16_t* setB;
    int16_t byteMaskCount;
    const uint16_t* byteMasks;
    const uint16_t* byteMaskComplements;
    const QomaMaskSetTables* maskSets;
    int32_t maskSetCount;
    int16_t maskGroup;
    int16_t closingRowShift;
    int16_t runInRowShift;
    int32_t phaseCount;
    // Of the current nozzle row.
    const uint16_t* table;
    const uint8_t* maskRow1;
    const uint8_t* maskRow2;
    int16_t maskPhase1;
    int16_t maskPhase2;
    // The byte the byte-mask converter ANDs with, maskRow1 pointing at it.
    uint8_t byteMask;
};

// (input row, input byte count, context, output) -> end of output.
using QomaConverterFunctionE = uint8_t*(const uint8_t* in, int32_t count, const QomaConvertContext* context,
                                        uint8_t* out);
using QomaConverterE = QomaConverterFunctionE*;

// Slots 0 and 1 plain, 2 and 4 single mask, 3 byte mask, 5 double mask.
inline constexpr int kQomaConverterSlotsE = 6;
enum QomaConverterSlotE : int32_t {
    kQomaSlotPlain = 0,
    kQomaSlotPlainSet = 1,
    kQomaSlotMask = 2,
    kQomaSlotByteMask = 3,
    kQomaSlotSecondMask = 4,
    kQomaSlotDoubleMask = 5,
};

// The four kinds per N: plain, single mask, byte mask, double mask.
QomaConverterFunctionE PassConvert1_0, PassConvert1_Mask, PassConvert1_ByteMask, PassConvert1_DoubleMask;
QomaConverterFunctionE PassConvert2_0, PassConvert2_Mask, PassConvert2_ByteMask, PassConvert2_DoubleMask;
QomaConverterFunctionE PassConvert4_0, PassConvert4_Mask, PassConvert4_ByteMask, PassConvert4_DoubleMask;
QomaConverterFunctionE PassConvert8_0, PassConvert8_Mask, PassConvert8_ByteMask, PassConvert8_DoubleMask;
QomaConverterFunctionE PassConvert16_0, PassConvert16_Mask, PassConvert16_ByteMask, PassConvert16_DoubleMask;

// The six slots of N (1, 2, 4, 8 or 16); null for any other N, which has no converters.
const QomaConverterE* PassConvertE_Slots(int32_t n);

// Generation E's row shift: as generation D's, without the row-shifting flag; 0 for a negative counter.
int32_t Mask_RowShiftE(const QomaHeadTable* head, int32_t group, int32_t counter);

// Points the context's sets at the page shift tables: the base set, then the n sets A, then the n sets
// B, each of `setEntries` entries.
void Convert_SetTables(QomaConvertContext* context, const uint16_t* pageTables, int64_t setEntries);

// Sets the mask group and the two row shifts of a plane of group `group` for `pass`.
void Pass_SetMaskShift(QomaConvertContext* context, const QomaHeadTable* head, int32_t group,
                       const QomaPass* pass);

// The slot of nozzle `nozzle` of `pass`, whose section gave it mask-set record `maskIndex` (-1: none),
// with the table pointer, mask row and phase set in the context; -1 when the pass's phase A lies
// outside the page shift tables.
int32_t Pass_ChooseConverter(QomaConvertContext* context, const QomaHeadTable* head, const QomaPass* pass,
                             int32_t nozzle, int32_t maskIndex, int32_t columnOffset);

// The slot of one print of a dot-switch pair, after Pass_ChooseConverter gave `firstSlot`.
int32_t Pass_ChooseSwitchConverter(QomaConvertContext* context, const QomaHeadTable* head, int32_t maskRow,
                                   uint8_t code, int32_t firstSlot, int32_t columnOffset, int32_t phaseA);
