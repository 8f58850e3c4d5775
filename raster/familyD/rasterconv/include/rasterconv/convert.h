#pragma once
// Row converters: one stored raster row becomes the bytes one nozzle prints in one pass. A converter
// keeps the dots its horizontal phase selects (N input bytes make one output byte), moves them right by
// the page's sub-byte left offset and, for shared rows, removes the dots another pass prints through a
// column mask or a 64-byte cyclic mask row. Every table is built before the first pass.

#include <cstdint>

#include "rasterconv/model.h"

// The tables and selectors the converters read. The page shift tables hold (2 x extra + 1) sets of
// `setEntries` entries: the base set, one set A and one set B per extra column mask; each set holds, for
// each phase p and input byte k, 256 16-bit windows.
struct QomaConverterState {
    uint16_t* pageTables;
    int32_t setEntries;
    int32_t phaseCount;
    int32_t inputBytesPerOutputByte;
    int32_t extraCount;
    // Mask sets 1 and 2: tables A and B of `maskGroups` groups of `maskStride[s]` bytes.
    uint8_t* maskTableA[2];
    uint8_t* maskTableB[2];
    int32_t maskStride[2];
    int32_t maskGroups[2];
    // Set by the emitter per plane and row.
    int32_t maskGroup;
    int32_t maskRowOffset;
    int32_t closingRowShift;
    int32_t runInRowShift;
};

// (state, table index, source row, byte offset, byte count, output) -> bytes written.
using QomaConverter = int32_t (*)(const QomaConverterState* state, int32_t tableIndex, const uint8_t* source,
                                  int32_t byteOffset, int32_t count, uint8_t* out);
// (state, source rows, their count 1 to 3, byte offset, byte count, output) -> bytes written.
using QomaMergeConverter = int32_t (*)(const QomaConverterState* state, const uint8_t* const* sources,
                                       int32_t byteOffset, int32_t count, uint8_t* out);

inline constexpr int kQomaConverterSlots = 7;
inline constexpr int kQomaMergeSlots = 3;

// The seven converters of family N (1, 2, 4, 8 or 16); null for any other N.
const QomaConverter* PassConvert_Family(int32_t n);
extern const QomaMergeConverter kPassConvertMerge[kQomaMergeSlots];

#define QOMA_DECLARE_CONVERTERS(N)                                                                         \
    int32_t PassConvert##N##_0(const QomaConverterState*, int32_t, const uint8_t*, int32_t, int32_t, uint8_t*); \
    int32_t PassConvert##N##_1(const QomaConverterState*, int32_t, const uint8_t*, int32_t, int32_t, uint8_t*); \
    int32_t PassConvert##N##_2(const QomaConverterState*, int32_t, const uint8_t*, int32_t, int32_t, uint8_t*); \
    int32_t PassConvert##N##_3(const QomaConverterState*, int32_t, const uint8_t*, int32_t, int32_t, uint8_t*); \
    int32_t PassConvert##N##_4(const QomaConverterState*, int32_t, const uint8_t*, int32_t, int32_t, uint8_t*); \
    int32_t PassConvert##N##_5(const QomaConverterState*, int32_t, const uint8_t*, int32_t, int32_t, uint8_t*); \
    int32_t PassConvert##N##_6(const QomaConverterState*, int32_t, const uint8_t*, int32_t, int32_t, uint8_t*);
QOMA_DECLARE_CONVERTERS(1)
QOMA_DECLARE_CONVERTERS(2)
QOMA_DECLARE_CONVERTERS(4)
QOMA_DECLARE_CONVERTERS(8)
QOMA_DECLARE_CONVERTERS(16)
#undef QOMA_DECLARE_CONVERTERS

int32_t PassConvertMerge_0(const QomaConverterState*, const uint8_t* const*, int32_t, int32_t, uint8_t*);
int32_t PassConvertMerge_1(const QomaConverterState*, const uint8_t* const*, int32_t, int32_t, uint8_t*);
int32_t PassConvertMerge_2(const QomaConverterState*, const uint8_t* const*, int32_t, int32_t, uint8_t*);

// Allocates the page shift tables for the head (33 when that fails; 72 when the weave's source tables
// are shorter than its phases need).
int32_t Page_AllocShiftTables(const QomaCallbacks* callbacks, const QomaHeadTable* head,
                              QomaConverterState* state);
// Fills the page shift tables for a sub-byte shift of `shift` dots at `bitsPerDot` bits a dot.
void Page_BuildShiftTables(QomaConverterState* state, const QomaHeadTable* head, int32_t shift,
                           int32_t bitsPerDot);
// One set: every entry of the source tables AND `mask`, moved by the shift's per-phase bit count.
void Page_BuildShiftTableSet(uint16_t* set, const uint16_t* source, const QomaConverterState* state,
                             int32_t shift, int32_t bitsPerDot, uint16_t mask);

// Builds the mask sets the head asks for into the state (36 when an allocation fails, 70 when the model
// definition lacks the patterns a row list names).
int32_t Mask_BuildSets(const QomaCallbacks* callbacks, const QomaHeadTable* head, int32_t cycleLength,
                       QomaConverterState* state);
// Fills tables A and B (B the complement of A) of `maskRows` x `rowCount` rows of 64 bytes from the
// row list's patterns, rotated by shift list `kind` (1 or 2).
void Mask_BuildTable(const QomaHeadTable* head, int32_t kind, int32_t maskRows, const uint16_t* rowList,
                     int32_t rowCount, uint8_t* tableA, uint8_t* tableB);
// The cycle mask: `cycleLength` rows of 64 bytes from the first cycle pattern.
void Mask_BuildTableAlt(const QomaHeadTable* head, int32_t cycleLength, uint8_t* tableA, uint8_t* tableB);
// The row shift, in bytes, of a mask row of group `group` at pass counter `counter`.
int32_t Mask_RowShift(const QomaHeadTable* head, int32_t group, int32_t counter);
// The same shift whatever the head's row-shifting flag says.
int32_t Mask_RowShiftOf(const QomaHeadTable* head, int32_t group, int32_t counter);
void Mask_FreeSets(const QomaCallbacks* callbacks, QomaConverterState* state);
