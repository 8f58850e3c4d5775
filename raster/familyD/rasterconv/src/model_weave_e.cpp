// Generation E's weave resource: the family-D fixed head with the mask data replaced by mask-set
// records, four more optional blocks (repeat plane, dot switch, density split, the switching block's
// monochrome codes) and sections that carry a mask-index list. Every count is checked against the
// block before anything is read or allocated.

#include "model_read.h"
#include "rasterconv/sv_layout.h"

namespace qoma_model {
namespace {

constexpr int32_t kBad = kQomaBadWeave;

// R records: flags, count, and the count's values unless the record is a cycle set.
int32_t ReadMaskSets(SvCursor& in, ModelAllocator& alloc, QomaHeadTable* head) {
    if (head->maskSetCount == 0) return kQomaOk;
    head->maskSets = alloc.Array<QomaMaskSetRecord>(head->maskSetCount);
    if (head->maskSets == nullptr) return kQomaMaskRows1NotAllocated;
    for (uint16_t r = 0; r < head->maskSetCount; ++r) {
        QomaMaskSetRecord& record = head->maskSets[r];
        record.flags = in.U16();
        record.count = in.U16();
        if (!in.ok) return kBad;
        if ((record.flags & kQomaMaskSetCycle) == 0)
            QOMA_TRY(ReadU16Array(in, alloc, record.count, &record.values, kBad, kQomaMaskRows1NotAllocated));
    }
    return kQomaOk;
}

// The density block's offset table is K wide: the plane code table's width, else the repeat-plane
// count; a resource with neither has no width to give it.
int32_t ReadDensity(SvCursor& in, ModelAllocator& alloc, QomaHeadTable* head) {
    uint16_t width = 0;
    if (head->planeCodeTablePresent)
        width = head->planeCodeWidth;
    else if (head->repeatPlanePresent)
        width = head->repeatCount;
    else
        return kQomaDensityWithoutWidth;
    head->density = alloc.Array<QomaDensityBlock>(1);
    if (head->density == nullptr) return kQomaDensityNotAllocated;
    QomaDensityBlock& density = *head->density;
    for (uint8_t& weight : density.weights) weight = in.U8();
    density.lowerThreshold = in.U32();
    density.upperThreshold = in.U32();
    density.runLength = in.U16();
    density.window = in.U16();
    density.splitCount = in.U16();
    density.inkCount = in.U8();
    density.offsetWidth = width;
    // A split into no sub-passes would divide the nozzles of a pass by zero.
    if (!in.ok || density.splitCount == 0) return kBad;
    QOMA_TRY(ReadU8Array(in, alloc, density.inkCount, &density.codes, kBad, kQomaDensityNotAllocated));
    return ReadU32Array(in, alloc, size_t{density.inkCount} * width, &density.offsets, kBad,
                        kQomaDensityNotAllocated);
}

}  // namespace

int32_t ReadWeaveE(SvCursor& in, ModelAllocator& alloc, QomaModel* model, int variant, uint16_t version) {
    QomaHeadTable* head = model->head;
    QomaWeaveTable* weave = model->weave;
    ReadWeaveStart(in, model, variant);
    weave->planFlags = in.U32();
    weave->correctionEnabled = in.U8();
    head->twoPlanesPerRow = in.U8();
    weave->planeFilter = head->twoPlanesPerRow;
    for (auto& slot : head->planeSlots) {
        slot[0] = in.U8();
        slot[1] = in.U8();
    }
    head->maskSetCount = in.U16();
    head->hPhaseCount = in.U16();
    head->inputDivisor = in.U16();
    head->staggered = in.U8();
    head->staggerScale = in.U16();
    head->staggerGroups = in.U16();
    head->switching = in.U8();
    head->planeCodeTablePresent = in.U8();
    head->feedScalingPresent = in.U8();
    head->repeatPlanePresent = in.U8();
    head->dotSwitchPresent = version == 1 ? in.U8() : 0;
    head->densityPresent = in.U8();
    WeaveCounts counts;
    ReadWeaveCommandPart(in, model, variant, &counts);
    // The page shift tables have one set of phases per horizontal phase.
    if (!in.ok || head->hPhaseCount == 0) return kBad;
    QOMA_TRY(CheckWeaveHead(model, counts.entryCount));

    QOMA_TRY(ReadMaskSets(in, alloc, head));
    QOMA_TRY(ReadStagger(in, alloc, head));
    if (head->switching) {
        head->switchFlags = in.U8();
        QOMA_TRY(ReadSwitchingCodes(in, alloc, head));
        head->monoCodeCount = in.U16();
        if (!in.ok) return kBad;
        QOMA_TRY(ReadU8Array(in, alloc, head->monoCodeCount, &head->monoCodes, kBad,
                             kQomaSwitchCodesNotAllocated));
    }
    QOMA_TRY(ReadPlaneCodesAndFeedScaling(in, alloc, model));
    if (head->repeatPlanePresent) {
        head->repeatPlaneCode = in.U8();
        head->repeatCount = in.U16();
        if (!in.ok) return kBad;
        QOMA_TRY(ReadU8Array(in, alloc, head->repeatCount, &head->repeatCodes, kBad,
                             kQomaRepeatPlaneNotAllocated));
    }
    if (head->dotSwitchPresent) {
        head->dotSwitchTrigger = in.U8();
        head->dotSwitchReplacement = in.U8();
        head->dotSwitchRecord = in.U16();
        // The switched rows take their masks from a record of this resource.
        if (!in.ok || head->dotSwitchRecord >= head->maskSetCount) return kBad;
    }
    if (head->densityPresent) QOMA_TRY(ReadDensity(in, alloc, head));
    QOMA_TRY(ReadRemap(in, alloc, model, counts.remapPresent));
    QOMA_TRY(LoadWeaveTail(in, alloc, model, counts.entryCount, {kQomaGenerationE, version}));
    // A nozzle's mask-set index names a record of this resource.
    for (uint32_t e = 0; e < weave->entryCount; ++e) {
        const QomaWeaveEntry& entry = weave->entries[e];
        for (uint32_t s = 0; s < entry.sectionCount; ++s) {
            const QomaSection& section = entry.sections[s];
            if (section.maskIndices == nullptr) continue;
            for (int16_t f = 0; f < section.feedCount; ++f)
                if (section.maskIndices[f] >= head->maskSetCount) return kBad;
        }
    }
    return kQomaOk;
}

}  // namespace qoma_model
