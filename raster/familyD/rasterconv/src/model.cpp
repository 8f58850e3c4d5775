// Loading the printer model from the SV resources. Every resource is read through a bounded cursor:
// a block shorter than its counts say, or counts that would make the planner divide by zero, fail
// with the resource's own code (70 model definition, 71 ink table, 72 weave resource).

#include "rasterconv/model.h"

#include "model_read.h"
#include "rasterconv/alloc.h"
#include "rasterconv/sv_layout.h"
#include "weave_math.h"

namespace qoma_model {

// Leaves the cursor just past the header. A format or version foreign to the generation is not
// reported here: it clears `ok`, and the loader turns that into its own resource's code.
SvCursor LoadedResource::Body(QomaGeneration generation, uint16_t* version) const {
    SvCursor cursor{block_, size_};
    const uint16_t format = cursor.U16();
    *version = cursor.U16();
    cursor.Seek(kSvHeaderSize);
    const bool known = generation == kQomaGenerationE
                           ? format == kSvFormatE && (*version == 0 || *version == 1)
                           : format == kSvFormat && (*version == 1 || *version == 2);
    if (!known) cursor.ok = false;
    return cursor;
}

int32_t ReadU32Array(SvCursor& in, ModelAllocator& alloc, size_t count, uint32_t** out, int32_t bad,
                     int32_t noMemory) {
    // An empty list leaves `*out` as it was and succeeds.
    if (count == 0) return kQomaOk;
    // The bytes are tested before the allocation, so a count larger than the resource fails as bad
    // data and not as lack of memory.
    if (!in.Has(4ull * count)) return bad;
    *out = alloc.Array<uint32_t>(count);
    if (*out == nullptr) return noMemory;
    for (size_t i = 0; i < count; ++i) (*out)[i] = in.U32();
    return kQomaOk;
}

}  // namespace qoma_model

namespace qoma_model {

// Reads the fields at fixed places. Some tables hold one value per variant, hence the seeks by 4
// or by the record size times `variant`. Nothing is checked here: ReadWeaveD tests the cursor
// after all its fixed fields.
void ReadWeaveStart(SvCursor& in, QomaModel* model, int variant) {
    QomaHeadTable* head = model->head;
    head->dotResolution = in.U16();
    head->rowResolution = in.U16();
    head->bitsPerDot = in.U16();
    head->passesPerFeedGroup = in.U16();
    in.Seek(kSvWeaveFirstPrintableRows + 4 * variant);
    head->firstPrintableRow = in.U32();
    in.Seek(kSvWeaveBottomRows + 4 * variant);
    head->bottomRows = in.U32();
    in.Seek(kSvWeaveVariantRecords + kSvWeaveVariantRecordSize * variant);
    head->blankSkip = in.U8();
    in.Skip(1);
    head->tailCheck = in.U8();
    head->setupEndFirst = in.U8();
    head->ringHeight = in.U32();
    head->closingOverride = in.U32();
    in.Seek(kSvWeaveSkipWindow);
    head->skipWindowStart = in.U32();
    head->skipWindowEnd = in.U32();
    in.Skip(4);
}

void ReadWeaveCommandPart(SvCursor& in, QomaModel* model, int variant, WeaveCounts* counts) {
    QomaWeaveTable* weave = model->weave;
    QomaCommandTable* command = model->command;
    command->dotSize = in.U8();
    command->method = in.U8();
    // Stored as a signed byte, so 0xFF reads as -1.
    command->runLengthMin = static_cast<int8_t>(in.U8());
    command->modeTableLength = in.U16();
    // The full table is read whatever modeTableLength says, because it has a fixed size in the
    // resource. CheckWeaveHead refuses a length above that size.
    for (uint8_t& byte : command->modeTable) byte = in.U8();
    command->baseUnit = in.U16();
    command->hResolution = in.U16();
    command->vResolution = in.U16();
    // The flag lies far ahead of the lists it announces, so it is carried in `counts` until
    // ReadRemap reaches them.
    counts->remapPresent = in.U8();
    weave->planeCount = in.U16();
    // The skips before and after the chosen variant's slots add up to kQomaVariantCount - 1
    // records, so the cursor ends at the same field for every variant. The first head rows below
    // work alike.
    in.Skip(2 * kSvSlotsPerVariant * variant);
    for (int16_t& slot : weave->slots) slot = static_cast<int16_t>(in.U16());
    in.Skip(2 * kSvSlotsPerVariant * (kQomaVariantCount - 1 - variant));
    counts->entryCount = in.U16();
    in.Skip(4 * variant);
    weave->firstHeadRow = static_cast<int32_t>(in.U32());
    in.Skip(4 * (kQomaVariantCount - 1 - variant));
}

int32_t ReadStagger(SvCursor& in, ModelAllocator& alloc, QomaHeadTable* head) {
    constexpr int32_t bad = kQomaBadWeave;
    // A head that is not staggered has no bytes here, so the next list follows directly.
    if (!head->staggered) return kQomaOk;
    // Each pass is placed by the positions of its row group: a staggered head needs at least one group.
    if (head->staggerGroups == 0) return bad;
    QOMA_TRY(
        ReadU16Array(in, alloc, head->staggerGroups, &head->staggerLengths, bad, kQomaStaggerNotAllocated));
    // One position per group and horizontal phase: 2 groups and 4 phases give 2 lengths and then 8
    // positions. hPhaseCount must have been read by now.
    return ReadU16Array(in, alloc, static_cast<size_t>(head->staggerGroups) * head->hPhaseCount,
                        &head->staggerPositions, bad, kQomaStaggerNotAllocated);
}

int32_t ReadSwitchingCodes(SvCursor& in, ModelAllocator& alloc, QomaHeadTable* head) {
    constexpr int32_t bad = kQomaBadWeave;
    head->switchLookAhead = in.U32();
    head->gapEnd = in.U32();
    head->blackGroupOffset = in.U32();
    head->monoPassesPerCheck = in.U16();
    head->blackCodeCount = in.U16();
    // The count is used as an array size next, so a cursor that ran out must stop here.
    if (!in.ok) return bad;
    return ReadU8Array(in, alloc, head->blackCodeCount, &head->blackCodes, bad, kQomaSwitchCodesNotAllocated);
}

// Each part takes up bytes just when its flag is set, and the two must be read in this order. The
// plane count comes from ReadWeaveCommandPart, which has to run first.
int32_t ReadPlaneCodesAndFeedScaling(SvCursor& in, ModelAllocator& alloc, QomaModel* model) {
    constexpr int32_t bad = kQomaBadWeave;
    QomaHeadTable* head = model->head;
    if (head->planeCodeTablePresent) {
        head->planeCodeWidth = in.U16();
        if (!in.ok) return bad;
        // One row of planeCodeWidth codes per weave plane, row after row. The colour-code
        // functions index it as weave index times width plus column.
        QOMA_TRY(ReadU8Array(in, alloc, static_cast<size_t>(model->weave->planeCount) * head->planeCodeWidth,
                             &head->planeCodes, bad, kQomaPlaneCodesNotAllocated));
    }
    if (head->feedScalingPresent) {
        head->feedUnit = in.U16();
        head->feedScalingCount = in.U16();
        if (!in.ok) return bad;
        QOMA_TRY(ReadU16Array(in, alloc, head->feedScalingCount, &head->feedScaling, bad,
                              kQomaFeedScalingNotAllocated));
    }
    return kQomaOk;
}

int32_t ReadRemap(SvCursor& in, ModelAllocator& alloc, QomaModel* model, bool present) {
    constexpr int32_t bad = kQomaBadWeave;
    QomaCommandTable* command = model->command;
    if (!present) return kQomaOk;
    command->remapCount = in.U16();
    if (!in.ok) return bad;
    // Both lists share one count: all codes come first, then all replacements.
    QOMA_TRY(ReadU8Array(in, alloc, command->remapCount, &command->remapCodes, bad, kQomaRemapNotAllocated));
    return ReadU8Array(in, alloc, command->remapCount, &command->remapReplacements, bad,
                       kQomaRemapNotAllocated);
}

}  // namespace qoma_model

namespace {

using namespace qoma_model;

// The model record with the running size of its arrays beside it.
struct ModelBlock {
    // Must stay the first member: BlockOf and Model_MemorySize turn a model pointer into a block
    // pointer by a cast, which holds only while both have the same address.
    QomaModel model;
    // Its address is handed to the ModelAllocator, and Model_MemorySize adds it to the fixed
    // sizes.
    uint32_t arrayBytes;
};

// Valid only for a model that Model_New made, since a bare QomaModel has no block around it.
ModelBlock* BlockOf(QomaModel* model) {
    return reinterpret_cast<ModelBlock*>(model);
}

// The model definition: the head geometry, the mask data and the weave resource of the mode.
int32_t Model_LoadHead(QomaModel* model, ModelAllocator& alloc, QomaGeneration generation, uint8_t modeNumber,
                       uint32_t* inkNumber, uint32_t* weaveNumber) {
    LoadedResource resource(model->callbacks, kQomaModelDefinitionNumber);
    if (!resource.Loaded()) return kQomaModelDefinitionNotLoadable;
    uint16_t version = 0;
    SvCursor in = resource.Body(generation, &version);
    QomaHeadTable* head = model->head;
    QomaWeaveTable* weave = model->weave;
    // The reads follow the layout of the resource field by field, so changing their order or width
    // moves everything after them. The skips pass over bytes the model does not keep.
    weave->rowUnit = in.U16();
    weave->closingLength = in.U32();
    weave->planePositionCount = in.U16();
    weave->nozzlesPerPlane = in.U16();
    in.Skip(2);
    weave->topValue = in.U16();
    weave->bottomValue = in.U16();
    in.Skip(1);
    head->maskPatternCount = in.U16();
    head->cyclePattern1Count = in.U16();
    head->cyclePattern2Count = in.U16();
    head->shift1Count = in.U16();
    head->shift2Count = in.U16();
    head->maskRowCount = in.U16();
    head->rowShiftCount = in.U16();
    head->maskRowBaseCount = in.U16();
    // Taken as signed: a count of 0xFFFF becomes -1, is treated as no records below, and ends in
    // kQomaModeNotListed.
    const int16_t modeRecords = static_cast<int16_t>(in.U16());
    *inkNumber = in.U32();
    // A row unit of 0 would divide the head size by zero; a head without nozzles prints nothing.
    if (!in.ok || weave->rowUnit == 0 || weave->nozzlesPerPlane == 0) return kQomaBadModelDefinition;
    constexpr int32_t bad = kQomaBadModelDefinition;
    // These lists lie one behind the other in the order of the calls. QOMA_TRY leaves at the first
    // failure, and Model_New then frees the lists already read.
    QOMA_TRY(ReadU16Array(in, alloc, weave->planePositionCount, &weave->planePositions, bad,
                          kQomaPlanePositionsNotAllocated));
    constexpr int32_t noMemory = kQomaModelListsNotAllocated;
    QOMA_TRY(ReadU32Array(in, alloc, head->maskPatternCount, &head->maskPatterns, bad, noMemory));
    QOMA_TRY(ReadU32Array(in, alloc, head->cyclePattern1Count, &head->cyclePatterns1, bad, noMemory));
    QOMA_TRY(ReadU32Array(in, alloc, head->cyclePattern2Count, &head->cyclePatterns2, bad, noMemory));
    QOMA_TRY(ReadU8Array(in, alloc, head->shift1Count, &head->shiftList1, bad, noMemory));
    QOMA_TRY(ReadU8Array(in, alloc, head->shift2Count, &head->shiftList2, bad, noMemory));
    // The bytes are passed over, while the count stays in the head table; without the skip the row
    // shifts would be read from the wrong place.
    in.Skip(head->maskRowCount);
    QOMA_TRY(ReadU8Array(in, alloc, head->rowShiftCount, &head->rowShifts, bad, noMemory));
    QOMA_TRY(ReadU8Array(in, alloc, head->maskRowBaseCount, &head->maskRowBases, bad, noMemory));
    const int32_t records = modeRecords < 0 ? 0 : modeRecords;
    // The whole record list must be there before the search, so a cut-off list fails even when the
    // mode stands in its first record.
    if (!in.ok || !in.Has(uint64_t{kSvModeRecordSize} * static_cast<uint32_t>(records))) return bad;
    for (int32_t i = 0; i < records; ++i) {
        const uint8_t number = in.U8();
        const uint32_t resourceNumber = in.U32();
        // The first record with the mode's number gives the weave resource. The ink table's number
        // was set before and does not depend on the mode.
        if (number == modeNumber) {
            *weaveNumber = resourceNumber;
            return kQomaOk;
        }
    }
    return kQomaModeNotListed;
}

int32_t Model_LoadInkTable(QomaModel* model, ModelAllocator& alloc, QomaGeneration generation,
                           uint32_t number) {
    LoadedResource resource(model->callbacks, number);
    if (!resource.Loaded()) return kQomaInkTableNotLoadable;
    uint16_t version = 0;
    SvCursor in = resource.Body(generation, &version);
    QomaHeadTable* head = model->head;
    head->inkCount = in.U16();
    if (!in.ok) return kQomaBadInkTable;
    // Two lists of inkCount bytes each, the ids first and then the codes.
    QOMA_TRY(
        ReadU8Array(in, alloc, head->inkCount, &head->inkIds, kQomaBadInkTable, kQomaInkListsNotAllocated));
    QOMA_TRY(
        ReadU8Array(in, alloc, head->inkCount, &head->inkCodes, kQomaBadInkTable, kQomaInkListsNotAllocated));
    return kQomaOk;
}

// One section of a weave entry. Generation D's head is 22 bytes in version 1 and 24 in version 2;
// generation E's is 26 bytes with a mask-index list flag before the three start indices.
int32_t Model_ReadSection(SvCursor& in, ModelAllocator& alloc, SectionLayout layout, QomaSection* section) {
    constexpr int32_t bad = kQomaBadWeave;
    const bool generationE = layout.generation == kQomaGenerationE;
    section->kind = static_cast<int16_t>(in.U16());
    section->first = static_cast<int32_t>(in.U32());
    section->last = static_cast<int32_t>(in.U32());
    section->feedCount = static_cast<int16_t>(in.U16());
    section->phaseACount = static_cast<int16_t>(in.U16());
    section->phaseBCount = static_cast<int16_t>(in.U16());
    const bool maskIndexList = generationE && in.U16() != 0;
    section->feedStart = static_cast<int16_t>(in.U16());
    section->phaseAStart = static_cast<int16_t>(in.U16());
    // Version 1 of generation D has no such field: the start is 0 and no bytes are read, which
    // makes up the two bytes between its header sizes.
    section->phaseBStart = generationE || layout.version == 2 ? static_cast<int16_t>(in.U16()) : 0;
    section->cycleFeed = static_cast<int16_t>(in.U16());
    // The planner walks the cyclic lists modulo their counts and steps by their feeds: empty lists,
    // negative starts or a round of feeds that does not advance would divide by zero or never end.
    if (!in.ok || section->kind < 0 || section->kind > 8 || section->feedCount <= 0 ||
        section->phaseACount <= 0 || section->phaseBCount <= 0 || section->feedStart < 0 ||
        section->phaseAStart < 0 || section->phaseBStart < 0)
        return bad;
    const size_t f = static_cast<size_t>(section->feedCount);
    const size_t a = static_cast<size_t>(section->phaseACount);
    const size_t b = static_cast<size_t>(section->phaseBCount);
    // In 16-bit words: one feed and a pair of nozzle bounds per feed step, then the two phase
    // lists and perhaps a mask index per step. With f = 2, a = 3, b = 1 and the list that is 12
    // words, with phase A at 6, phase B at 9 and the mask indices at 10.
    const size_t total = 3 * f + a + b + (maskIndexList ? f : 0);
    if (!in.Has(2ull * total)) return bad;
    int16_t* arrays = alloc.Array<int16_t>(total);
    if (arrays == nullptr) return kQomaSectionArraysNotAllocated;
    for (size_t i = 0; i < total; ++i) arrays[i] = static_cast<int16_t>(in.U16());
    // The block hangs on `feeds`, the pointer Model_FreeSection frees. It is set before the checks
    // below can return, so a refused section is still freed with the model.
    section->feeds = arrays;
    section->nozzleRanges = arrays + f;
    section->phaseA = arrays + 3 * f;
    section->phaseB = arrays + 3 * f + a;
    section->maskIndices = maskIndexList ? arrays + 3 * f + a + b : nullptr;
    int32_t cycle = 0;
    for (size_t i = 0; i < f; ++i) {
        // Single feeds of 0 are allowed; it is the sum over a round that must be above 0 and fit
        // in 16 bits.
        if (section->feeds[i] < 0) return bad;
        cycle += section->feeds[i];
        const int16_t firstNozzle = section->nozzleRanges[2 * i];
        const int16_t endNozzle = section->nozzleRanges[2 * i + 1];
        if (firstNozzle < 0 || endNozzle < 0) return bad;
    }
    if (cycle <= 0 || cycle > INT16_MAX) return bad;
    return kQomaOk;
}

// An empty list gives 0, the same as a list of zeros.
int32_t SumOf(const uint16_t* values, uint16_t count) {
    int32_t sum = 0;
    for (uint16_t i = 0; i < count; ++i) sum += values[i];
    return sum;
}

// Reads the entry's header, then its sections, then its cycle lists. The cursor covers this
// entry's bytes alone, so a wrong count inside it cannot reach into the next entry.
int32_t Model_ReadWeaveEntry(SvCursor& in, ModelAllocator& alloc, SectionLayout layout,
                             QomaWeaveEntry* entry) {
    constexpr int32_t bad = kQomaBadWeave;
    entry->pitch = in.U16();
    entry->positionOffset = in.U16();
    entry->sectionCount = in.U32();
    entry->countA = in.U16();
    entry->secondReportFlag = in.U8();
    entry->reportFlag = in.U8();
    entry->flags = in.U16();
    entry->countB = in.U16();
    entry->countC = in.U16();
    // The smallest size a section can have. Testing the section count against it bounds the
    // allocation below by the bytes that are really there.
    const uint32_t minimumSection =
        layout.generation == kQomaGenerationE ? kSvSectionHeaderSizeE : SvSectionHeaderSize(layout.version);
    // Rows between nozzles and the row cycles are divisors of the plan: none of them may be empty.
    if (!in.ok || entry->pitch == 0 || entry->sectionCount == 0 || entry->countB == 0 ||
        !in.Has(static_cast<uint64_t>(entry->sectionCount) * minimumSection))
        return bad;
    // Model_FreeWeaveEntry later goes over the full section count, also when reading stops
    // halfway, so records not yet read must hold null pointers.
    entry->sections = alloc.Array<QomaSection>(entry->sectionCount);
    if (entry->sections == nullptr) return kQomaEntrySectionsNotAllocated;
    bool runIn = false;
    int32_t nozzles = 0;
    for (uint32_t s = 0; s < entry->sectionCount; ++s) {
        QomaSection& section = entry->sections[s];
        QOMA_TRY(Model_ReadSection(in, alloc, layout, &section));
        if (section.kind == 6) runIn = true;
        // Takes the largest end nozzle over all feed steps of all sections; times the pitch it
        // gives the reach tested below.
        for (int32_t i = 0; i < section.feedCount; ++i)
            if (section.nozzleRanges[2 * i + 1] > nozzles) nozzles = section.nozzleRanges[2 * i + 1];
    }
    // A pass needs at least one nozzle, and a head reaching 2^24 rows is no head.
    if (nozzles == 0 || static_cast<int64_t>(entry->pitch) * nozzles > kWeaveReachLimit) return bad;
    // One block holds list A, four lists of countB and three of countC: counts 2, 3 and 1 give 2 +
    // 12 + 3 = 17 words. CycleB and CycleC pick the lists out of it.
    const size_t total = entry->countA + 4u * entry->countB + 3u * entry->countC;
    if (!in.Has(2ull * total)) return bad;
    entry->cycleArrays = alloc.Array<uint16_t>(total);
    if (entry->cycleArrays == nullptr) return kQomaEntryArraysNotAllocated;
    for (size_t i = 0; i < total; ++i) entry->cycleArrays[i] = in.U16();
    if (SumOf(entry->CycleB(1), entry->countB) == 0) return bad;
    // A run-in plan walks lists c1 and c2 cyclically until their sums pass a remainder.
    if (runIn && (entry->countC == 0 || SumOf(entry->CycleC(1), entry->countC) == 0 ||
                  SumOf(entry->CycleC(2), entry->countC) == 0))
        return bad;
    return kQomaOk;
}

// The index among the kept entries of resource entry `e`, or -1 when no slot names it.
int32_t KeptIndex(const int16_t* slots, uint32_t e) {
    // The rank is the number of distinct smaller indices among the slots. For slots 3, 1, 3, -1
    // entry 1 gets 0, entry 3 gets 1, and entry 2, which no slot names, gets -1.
    bool named = false;
    int32_t rank = 0;
    for (int i = 0; i < kQomaSlotCount; ++i) {
        if (slots[i] < 0) continue;
        const uint32_t index = static_cast<uint32_t>(slots[i]);
        if (index == e) named = true;
        bool seen = false;  // count each distinct smaller index once
        for (int j = 0; j < i; ++j)
            if (slots[j] == slots[i]) seen = true;
        if (index < e && !seen) ++rank;
    }
    return named ? rank : -1;
}

// Generation D's weave resource after its common header.
int32_t ReadWeaveD(SvCursor& in, ModelAllocator& alloc, QomaModel* model, int variant, uint16_t version) {
    // Fixed fields come first, then the check of the head, then the lists whose sizes the fields
    // gave. The lists must be read in resource order, as nothing in the resource says where each
    // one starts.
    constexpr int32_t bad = kQomaBadWeave;
    QomaHeadTable* head = model->head;
    QomaWeaveTable* weave = model->weave;
    ReadWeaveStart(in, model, variant);
    // Version 2 adds this field and the feed-scaling flag below. Version 1 has no bytes for them,
    // so both become 0 without moving the cursor.
    weave->planFlags = version == 2 ? in.U32() : 0;
    weave->correctionEnabled = in.U8();
    head->twoPlanesPerRow = in.U8();
    weave->planeFilter = head->twoPlanesPerRow;
    for (auto& slot : head->planeSlots) {
        slot[0] = in.U8();
        slot[1] = in.U8();
    }
    const uint8_t maskByte = in.U8();
    // One byte carries two values: 0x12 means mask kind 2 and row shifting 1.
    head->maskKind = maskByte & 0x0F;
    head->rowShifting = maskByte >> 4;
    head->mask1RowCount = in.U16();
    head->mask2Present = in.U8();
    head->mask2RowCount = in.U16();
    head->hPhaseCount = in.U16();
    head->shiftTableSize = in.U32();
    head->converterSelector = in.U16();
    head->columnMaskCount = in.U16();
    head->inputDivisor = in.U16();
    head->staggered = in.U8();
    head->staggerScale = in.U16();
    head->staggerGroups = in.U16();
    head->switching = in.U8();
    head->planeCodeTablePresent = in.U8();
    head->feedScalingPresent = version == 2 ? in.U8() : 0;
    WeaveCounts counts;
    ReadWeaveCommandPart(in, model, variant, &counts);
    // A single test covers all the fixed reads above, since none of their values has sized an
    // allocation or served as a divisor so far.
    if (!in.ok || head->maskKind > 3) return bad;
    QOMA_TRY(CheckWeaveHead(model, counts.entryCount));

    // Kinds 0 and 3 have no such list in the resource, even if mask1RowCount is not 0.
    if (head->maskKind == 1 || head->maskKind == 2)
        QOMA_TRY(
            ReadU16Array(in, alloc, head->mask1RowCount, &head->mask1Rows, bad, kQomaMaskRows1NotAllocated));
    if (head->mask2Present)
        QOMA_TRY(
            ReadU16Array(in, alloc, head->mask2RowCount, &head->mask2Rows, bad, kQomaMaskRows2NotAllocated));
    // The size is in bytes and the values are 16 bits wide: 512 bytes make 256 values.
    QOMA_TRY(ReadU16Array(in, alloc, head->shiftTableSize / 2, &head->shiftTables, bad,
                          kQomaShiftTablesArrayNotAllocated));
    QOMA_TRY(ReadU16Array(in, alloc, head->columnMaskCount, &head->columnMasks, bad,
                          kQomaColumnMasksNotAllocated));
    QOMA_TRY(ReadStagger(in, alloc, head));
    if (head->switching) QOMA_TRY(ReadSwitchingCodes(in, alloc, head));
    QOMA_TRY(ReadPlaneCodesAndFeedScaling(in, alloc, model));
    QOMA_TRY(ReadRemap(in, alloc, model, counts.remapPresent));
    return LoadWeaveTail(in, alloc, model, counts.entryCount, {kQomaGenerationD, version});
}

// The weave resource of the mode, in the layout of the model's generation.
int32_t Model_LoadWeave(QomaModel* model, ModelAllocator& alloc, QomaGeneration generation, uint32_t number,
                        int variant) {
    LoadedResource resource(model->callbacks, number);
    if (!resource.Loaded()) return kQomaWeaveNotLoadable;
    uint16_t version = 0;
    // A foreign format still goes to the reader below; ReadWeaveD then finds the cursor failed and
    // returns kQomaBadWeave.
    SvCursor in = resource.Body(generation, &version);
    return generation == kQomaGenerationE ? ReadWeaveE(in, alloc, model, variant, version)
                                          : ReadWeaveD(in, alloc, model, variant, version);
}

// A section's arrays are one block, its mask-index list included.
void Model_FreeSection(const QomaCallbacks* callbacks, QomaSection* section) {
    QomaFree(callbacks, section->feeds);
}

void Model_FreeWeaveEntry(const QomaCallbacks* callbacks, QomaWeaveEntry* entry) {
    // The section count is set before the array is allocated, so it can be nonzero with no array
    // behind it.
    if (entry->sections != nullptr)
        for (uint32_t s = 0; s < entry->sectionCount; ++s) Model_FreeSection(callbacks, &entry->sections[s]);
    QomaFree(callbacks, entry->sections);
    QomaFree(callbacks, entry->cycleArrays);
}

// The head table with every array the three resources gave it.
void Model_FreeHead(const QomaCallbacks* callbacks, QomaHeadTable* head) {
    QomaFree(callbacks, head->mask1Rows);
    QomaFree(callbacks, head->mask2Rows);
    QomaFree(callbacks, head->shiftTables);
    QomaFree(callbacks, head->columnMasks);
    QomaFree(callbacks, head->staggerLengths);
    QomaFree(callbacks, head->staggerPositions);
    QomaFree(callbacks, head->blackCodes);
    QomaFree(callbacks, head->planeCodes);
    QomaFree(callbacks, head->feedScaling);
    QomaFree(callbacks, head->weavePlaneList);
    QomaFree(callbacks, head->inkIds);
    QomaFree(callbacks, head->inkCodes);
    QomaFree(callbacks, head->maskPatterns);
    QomaFree(callbacks, head->cyclePatterns1);
    QomaFree(callbacks, head->cyclePatterns2);
    QomaFree(callbacks, head->shiftList1);
    QomaFree(callbacks, head->shiftList2);
    QomaFree(callbacks, head->rowShifts);
    QomaFree(callbacks, head->maskRowBases);
    // Inner arrays go before the records that point to them. The null tests here and for the
    // density block cover loads that stopped early and heads without these parts.
    if (head->maskSets != nullptr)
        for (uint16_t r = 0; r < head->maskSetCount; ++r) QomaFree(callbacks, head->maskSets[r].values);
    QomaFree(callbacks, head->maskSets);
    QomaFree(callbacks, head->monoCodes);
    QomaFree(callbacks, head->repeatCodes);
    if (head->density != nullptr) {
        QomaFree(callbacks, head->density->codes);
        QomaFree(callbacks, head->density->offsets);
    }
    QomaFree(callbacks, head->density);
    QomaFree(callbacks, head);
}

}  // namespace

namespace qoma_model {

// Checks the fields that later serve as divisors or array indices, derives the input bytes per
// output byte, and hands shared values to the other two tables. It runs before any list of the
// weave resource is read.
int32_t CheckWeaveHead(QomaModel* model, uint16_t entryCount) {
    constexpr int32_t bad = kQomaBadWeave;
    QomaHeadTable* head = model->head;
    QomaWeaveTable* weave = model->weave;
    QomaCommandTable* command = model->command;
    // The quotient is tested as well as the divisor: a dot resolution below the input divisor
    // would give 0 input bytes per output byte.
    if (head->inputDivisor == 0 || head->dotResolution / head->inputDivisor == 0 ||
        command->modeTableLength > kSvModeTableBytes || head->rowResolution == 0 ||
        command->hResolution == 0 || command->vResolution == 0 || head->passesPerFeedGroup == 0)
        return bad;
    // The blank-skip window counts rows from the head's current row: one past any head's reach would
    // wrap the page's row arithmetic.
    if (head->skipWindowStart > kWeaveReachLimit || head->skipWindowEnd > kWeaveReachLimit) return bad;
    head->inputBytesPerOutputByte = head->dotResolution / head->inputDivisor;
    // The row converters exist for 1, 2, 4, 8 and 16 input bytes per output byte only.
    const int32_t n = head->inputBytesPerOutputByte;
    // The division drops a remainder first: 2880 / 720 gives 4 and passes, 1440 / 480 gives 3 and
    // is refused.
    if (n != 1 && n != 2 && n != 4 && n != 8 && n != 16) return bad;
    command->bitsPerDot = head->bitsPerDot;
    weave->rowResolution = head->rowResolution;
    weave->passesPerFeedGroup = head->passesPerFeedGroup;
    // Negative slots are unused and pass. Every other slot must name an entry of the resource,
    // which the renumbering in LoadWeaveTail depends on.
    for (int16_t slot : weave->slots)
        if (slot >= static_cast<int32_t>(entryCount)) return bad;
    return kQomaOk;
}

int32_t LoadWeaveTail(SvCursor& in, ModelAllocator& alloc, QomaModel* model, uint16_t entryCount,
                      SectionLayout layout) {
    constexpr int32_t bad = kQomaBadWeave;
    QomaHeadTable* head = model->head;
    QomaWeaveTable* weave = model->weave;
    // The head-offset correction reads one plane position per weave plane.
    if (weave->planeCount == 0 || (weave->correctionEnabled && weave->planePositionCount < weave->planeCount))
        return bad;
    QOMA_TRY(ReadU8Array(in, alloc, weave->planeCount, &weave->planeList, bad, kQomaPlaneListNotAllocated));
    QOMA_TRY(
        ReadU16Array(in, alloc, weave->planeCount, &weave->rowOffsets, bad, kQomaRowOffsetsNotAllocated));
    // Plane offsets are 16-bit, with room for the head-offset correction and their spread.
    for (uint16_t i = 0; i < weave->planeCount; ++i)
        if (weave->rowOffsets[i] > kWeaveMaxRowOffset) return bad;
    head->weavePlaneCount = weave->planeCount;
    // The head table gets its own copy, because Model_FreeHead and Model_Delete each free their
    // list; a shared pointer would be freed twice.
    head->weavePlaneList = alloc.Array<uint8_t>(weave->planeCount);
    if (head->weavePlaneList == nullptr) return kQomaPlaneListNotAllocated;
    model->callbacks->MemCopy(head->weavePlaneList, weave->planeList, weave->planeCount);

    // The entry sizes are read in place; only the entries the slots name are kept, in resource order,
    // and the slots are renumbered to them.
    if (!in.Has(4ull * entryCount)) return bad;
    // A second cursor stays on the size table while `in` moves on to the entries, so sizes and
    // bodies are walked side by side.
    SvCursor sizes{in.data + in.pos, 4u * entryCount};
    in.Skip(4ull * entryCount);
    uint32_t kept = 0;
    for (uint32_t e = 0; e < entryCount; ++e)
        if (KeptIndex(weave->slots, e) >= 0) ++kept;
    // When every slot is negative no entry is kept, and a weave without a plan is refused.
    if (kept == 0) return bad;
    weave->entries = alloc.Array<QomaWeaveEntry>(kept);
    if (weave->entries == nullptr) return kQomaEntriesNotAllocated;
    // Set once the array exists, because Model_Delete walks this many entries, also after an entry
    // below has failed.
    weave->entryCount = kept;
    for (uint32_t e = 0; e < entryCount; ++e) {
        const uint32_t entrySize = sizes.U32();
        if (!in.Has(entrySize)) return bad;
        // Entries that no slot names are not parsed, but their size still has to be read to find
        // the next one.
        const int32_t index = KeptIndex(weave->slots, e);
        if (index >= 0) {
            // The entry is read through a cursor of its own, so `in` still stands at its start and
            // the skip below lands on the next entry even if this one was not read to its end.
            SvCursor entryIn{in.data + in.pos, entrySize};
            QOMA_TRY(Model_ReadWeaveEntry(entryIn, alloc, layout, &weave->entries[index]));
        }
        in.Skip(entrySize);
    }
    // KeptIndex looks at all the slots, so the new numbers are collected apart. Slots 3, 1, 3, -1
    // become 1, 0, 1, -1; written in place, the third would see 1, 0, 3 and become 2.
    int16_t renumbered[kQomaSlotCount];
    for (int i = 0; i < kQomaSlotCount; ++i)
        renumbered[i] = static_cast<int16_t>(
            weave->slots[i] < 0 ? weave->slots[i]
                                : KeptIndex(weave->slots, static_cast<uint32_t>(weave->slots[i])));
    for (int i = 0; i < kQomaSlotCount; ++i) weave->slots[i] = renumbered[i];
    return kQomaOk;
}

}  // namespace qoma_model

int32_t Model_New(const QomaMode* mode, const QomaCallbacks* callbacks, QomaGeneration generation,
                  QomaModel** out) {
    ModelBlock* block = QomaAllocArray<ModelBlock>(callbacks, 1);
    if (block == nullptr) return kQomaModelNotAllocated;
    QomaModel* model = &block->model;
    // Set before anything can fail, because Model_Delete frees through this pointer.
    model->callbacks = callbacks;
    model->generation = generation;
    model->head = QomaAllocArray<QomaHeadTable>(callbacks, 1);
    model->weave = QomaAllocArray<QomaWeaveTable>(callbacks, 1);
    model->command = QomaAllocArray<QomaCommandTable>(callbacks, 1);
    int32_t code = kQomaOk;
    if (model->head == nullptr || model->weave == nullptr || model->command == nullptr) {
        code = kQomaModelTablesNotAllocated;
    } else {
        // Allocations for the model's lists go through this object, so that their bytes are
        // counted in the block.
        ModelAllocator alloc(model, &block->arrayBytes);
        uint32_t inkNumber = 0;
        uint32_t weaveNumber = 0;
        // This step must be first: the model definition names the ink table and, for the mode, the
        // weave resource. Each later step runs only if the one before succeeded.
        code = Model_LoadHead(model, alloc, generation, static_cast<uint8_t>(mode->modeNumber), &inkNumber,
                              &weaveNumber);
        if (code == kQomaOk) code = Model_LoadInkTable(model, alloc, generation, inkNumber);
        if (code == kQomaOk) code = Model_LoadWeave(model, alloc, generation, weaveNumber, mode->variant);
        if (code == kQomaOk) {
            const QomaWeaveTable* weave = model->weave;
            QomaHeadTable* head = model->head;
            // Head positions are scaled from the model's row unit to the feed unit, or to the row
            // resolution without feed scaling: 90 at a unit of 360 becomes 180 at 720. Both units
            // come from the weave resource, and Model_LoadHead has refused a row unit of 0.
            const int32_t e = head->feedScalingPresent ? head->feedUnit : head->rowResolution;
            head->headTop = static_cast<int16_t>(e * weave->topValue / weave->rowUnit);
            head->headBottom = static_cast<int16_t>(e * weave->bottomValue / weave->rowUnit);
        }
    }
    if (code != kQomaOk) {
        // Frees whatever was made up to the failure; `*out` is not written then.
        Model_Delete(model);
        return code;
    }
    *out = model;
    return kQomaOk;
}

// Also serves a model that Model_New could not finish, so every table is tested before its lists
// are reached. Lists are freed before the table that points to them.
void Model_Delete(QomaModel* model) {
    if (model == nullptr) return;
    const QomaCallbacks* callbacks = model->callbacks;
    if (model->head != nullptr) Model_FreeHead(callbacks, model->head);
    if (QomaWeaveTable* weave = model->weave) {
        QomaFree(callbacks, weave->planeList);
        QomaFree(callbacks, weave->rowOffsets);
        QomaFree(callbacks, weave->planePositions);
        if (weave->entries != nullptr)
            for (uint32_t e = 0; e < weave->entryCount; ++e)
                Model_FreeWeaveEntry(callbacks, &weave->entries[e]);
        QomaFree(callbacks, weave->entries);
        QomaFree(callbacks, model->weave);
    }
    if (QomaCommandTable* command = model->command) {
        QomaFree(callbacks, command->remapCodes);
        QomaFree(callbacks, command->remapReplacements);
        QomaFree(callbacks, model->command);
    }
    // The block goes last, since the model and its table pointers lie inside it. `callbacks` was
    // copied to a local before, so it can still be used here.
    callbacks->Free(BlockOf(model));
}

// The three getters lend tables that belong to the model; Model_Delete frees them, so the pointers
// must not be kept beyond it.
const QomaHeadTable* Model_GetHeadTable(const QomaModel* model) {
    return model->head;
}
const QomaWeaveTable* Model_GetWeaveTable(const QomaModel* model) {
    return model->weave;
}
const QomaCommandTable* Model_GetCommandTable(const QomaModel* model) {
    return model->command;
}

// The block, the three tables and the counted list bytes. Resources are held only while they are
// read and are not part of the sum.
int32_t Model_MemorySize(const QomaModel* model) {
    const ModelBlock* block = reinterpret_cast<const ModelBlock*>(model);
    return static_cast<int32_t>(sizeof(ModelBlock) + sizeof(QomaHeadTable) + sizeof(QomaWeaveTable) +
                                sizeof(QomaCommandTable) + block->arrayBytes);
}
