// Generation E's page start, in its order: counters, plane slots, the horizontal set-up with the
// computed page shift tables, the planner's page, the page features, and the closing row that blank
// skipping and the tail check share.

#include "features_e.h"
#include "job_e.h"
#include "page_flow.h"
#include "rasterconv/alloc.h"
#include "rasterconv/tables_e.h"

namespace {

int32_t LastPrintableRow(const QomaJob* job) {
    const int64_t rows =
        static_cast<int64_t>(job->page.pageRows) - job->head->firstPrintableRow - job->head->bottomRows;
    return rows < 0 ? 0 : rows > INT32_MAX / 2 ? INT32_MAX / 2 : static_cast<int32_t>(rows);
}

bool IsBlackCode(const QomaHeadTable* head, uint8_t code) {
    for (int32_t i = 0; i < head->blackCodeCount; ++i)
        if (head->blackCodes[i] == code) return true;
    return false;
}

// Each plane's place in the weave plane list; with the plane code table every plane must be there.
int32_t MapColourSplit(QomaJob* job) {
    const QomaWeaveTable* weave = Model_GetWeaveTable(job->model);
    QomaPageBlock& page = job->page;
    for (int32_t p = 0; p < page.planeCount; ++p) {
        page.weaveIndex[p] = kQomaNotInPlaneList;
        for (int32_t i = 0; i < weave->planeCount; ++i)
            if (weave->planeList[i] == page.colourCodes[p]) page.weaveIndex[p] = i;
        job->e.planeCodeIndex[p] = page.weaveIndex[p];
        if (job->head->planeCodeTablePresent && page.weaveIndex[p] == kQomaNotInPlaneList)
            return kQomaPlaneCodeMissing;
    }
    const QomaHeadTable* head = job->head;
    job->e.subRowCount = head->planeCodeTablePresent && !head->switching ? job->e.colourSplit : 1;
    return kQomaOk;
}

// Each plane of the density block's code list gets its lower and upper offsets.
int32_t StartDensity(QomaJob* job) {
    const QomaHeadTable* head = job->head;
    if (job->e.density == nullptr || head->density == nullptr) return kQomaOk;
    const QomaDensityBlock* block = head->density;
    if (block->offsetWidth == 0) return kQomaDensityWithoutOffsets;
    int32_t* sort = QomaAllocArray<int32_t>(&job->callbacks, block->offsetWidth);
    if (sort == nullptr) return kQomaDensitySortNotAllocated;
    int32_t code = kQomaOk;
    for (int32_t p = 0; p < job->page.planeCount && code == kQomaOk; ++p) {
        QomaDensityRecord& record = job->e.density[p];
        record = {};
        for (int32_t q = 0; q < block->inkCount; ++q) {
            if (block->codes[q] != job->page.colourCodes[p]) continue;
            record.active = 1;
            record.index = static_cast<uint8_t>(q);
            code = Density_PlaneOffsets(block, q, block->offsetWidth, PassPlan_NozzlesPerPlane(job->planner), sort,
                                        &record.lowerOffset, &record.upperOffset);
            break;
        }
        record.leftEdge = record.rightEdge = job->page.ringStride;
    }
    QomaFree(&job->callbacks, sort);
    return code;
}

// The planes switching leaves out of monochrome printing, and the black plane it keeps.
int16_t StartSwitching(QomaJob* job) {
    const QomaHeadTable* head = job->head;
    const QomaPageBlock& page = job->page;
    QomaSwitchingE& switching = job->e.switching;
    switching = {};
    switching.blackPlane = -1;
    switching.nextSwitchRow = kQomaNoSwitchRow;
    int16_t colourMask = 0;
    for (int32_t p = 0; p < page.planeCount; ++p) {
        if (IsBlackCode(head, page.colourCodes[p]))
            switching.blackPlane = p;
        else
            colourMask = static_cast<int16_t>(colourMask | 1 << p);
    }
    if (head->switching && switching.blackPlane >= 0) {
        switching.state = 1;
        switching.gapLength = static_cast<int32_t>(head->gapEnd - head->switchLookAhead);
        switching.nozzlesPerPlane = PassPlan_NozzlesPerPlane(job->planner);
        switching.largestMainFeed = PassPlan_Kind1Feed(job->planner);
    }
    return colourMask;
}

// The page features: colour-split indices, repeat plane, density records, switching state, and the
// colour-code rows filled from them.
int32_t StartFeatures(QomaJob* job, int16_t* colourMask) {
    int32_t code = MapColourSplit(job);
    if (code != kQomaOk) return code;
    const QomaHeadTable* head = job->head;
    QomaPageBlock& page = job->page;
    int32_t repeatPlane = -1;
    if (job->e.repeatPlane != nullptr) {
        repeatPlane = Page_FindRepeatPlane(head, page.planeCount, page.colourCodes);
        *job->e.repeatPlane = static_cast<int16_t>(repeatPlane);
    }
    if ((code = StartDensity(job)) != kQomaOk) return code;
    *colourMask = StartSwitching(job);
    Page_FillColourCodes(head, page.planeCount, page.colourCodes, page.weaveIndex, job->e.subRowCount,
                         repeatPlane, job->e.colourCodeWidth, job->e.colourCodes);
    const int32_t black = job->e.switching.blackPlane;
    if (job->e.monoCodes != nullptr && black >= 0)
        Page_FillMonoCodes(head, page.weaveIndex[black], page.colourCodes[black], job->e.monoCodeWidth,
                           job->e.monoCodes);
    return kQomaOk;
}

}  // namespace

void Page_ResetCounters(QomaJob* job) {
    job->rowsReceived = job->rowsStored = job->nextRow = 0;
    job->lastPrintableRow = LastPrintableRow(job);
    job->setupEndPending = job->head->setupEndFirst != 0;
    job->plannerEnd = job->grow = job->closing = false;
}

int32_t Page_SetUpHorizontal(QomaJob* job, int32_t leftOffset, int32_t* dotShift) {
    QomaPageBlock& page = job->page;
    const int32_t bits = job->head->bitsPerDot;
    const int32_t dotsPerByte = 8 / bits;
    const int32_t stepDots = page.stepBytes * 8 / bits;
    page.leftOffset = leftOffset;
    page.wholeStepLeft = stepDots * (leftOffset / stepDots);
    const int32_t rest = leftOffset % stepDots;
    page.partialByte = rest % dotsPerByte != 0;
    *dotShift = rest % dotsPerByte;
    return rest * bits / 8;
}

int32_t Page_StartOutput(QomaJob* job, int32_t leftRoom, int16_t colourMask, int32_t gapLength,
                         int32_t firstHeadRow) {
    QomaPageBlock& page = job->page;
    LineRing_StartPage(job->lineRing, leftRoom, Model_GetWeaveTable(job->model)->planeFilter, page.planeSet,
                       colourMask, gapLength);
    CmdOut_StartPage(job->cmdOut, firstHeadRow);
    job->feedCounter = 0;
    job->feedLastHeadRow = firstHeadRow;
    Job_AddScaledFeed(job, page.currentHeadRow);
    // Variant 2 may send the set-up end with the page-start feed when the caller asks for that feed.
    const bool setupNow = job->head->setupEndFirst && job->variant == 2 && (job->flags & 1);
    if (setupNow) job->setupEndPending = false;
    return CmdOut_WritePageStart(job->cmdOut, page.currentHeadRow, setupNow);
}

int32_t Job_StartPageE(QomaJob* job, int32_t leftOffset) {
    const QomaHeadTable* head = job->head;
    QomaPageBlock& page = job->page;
    Page_ResetCounters(job);
    job->e.passCounter = 0;
    job->e.blankSkipCycleState = 0;
    job->closingKnown = false;
    // Planes that share a nozzle row print through the merged-plane converters.
    job->mergeInstalled = head->twoPlanesPerRow != 0;
    if (head->twoPlanesPerRow && page.inputBytesPerOutputByte != 1) return kQomaBadWeave;
    int32_t code = Page_OrderPlanes(job);
    if (code != kQomaOk) return code;

    int32_t dotShift = 0;
    const int32_t leftRoom = Page_SetUpHorizontal(job, leftOffset, &dotShift);
    Page_BuildShiftTables(page.inputBytesPerOutputByte, head->bitsPerDot, dotShift, job->e.phaseCount,
                          job->e.byteMasks, job->e.byteMaskCount, job->e.pageTables);

    int32_t firstHeadRow = 0;
    code = PassPlan_StartPage(job->planner, job->lastPrintableRow, page.planeCount, page.colourCodes, page.planeSet,
                              &firstHeadRow);
    if (code != kQomaOk) return code;
    code = PassPlan_SelectEntry(job->planner, 0, &page.currentHeadRow);
    int16_t colourMask = 0;
    if (code == kQomaOk) code = StartFeatures(job, &colourMask);
    if (code == kQomaOk) {
        Job_UpdateFlushLimit(job);
        if (job->pageBlankSkip) {
            code = PassPlan_TailStart(job->planner, &job->closingStart, &job->closingKnown);
            job->e.blankSkipStartRow = PassPlan_MainStart(job->planner);
        }
    }
    if (code == kQomaOk && job->pageTailCheck) {
        PassPlan_ComputePlanEnd(job->planner);
        if (job->pageBlankSkip) {
            const int64_t t = static_cast<int64_t>(PassPlan_PlanEnd(job->planner)) -
                              PassPlan_TailSpan(job->planner, job->e.colourSplit) - 1;
            if (!job->closingKnown || t < job->closingStart) {
                job->closingStart = static_cast<int32_t>(t < INT32_MIN ? INT32_MIN : t);
                job->closingKnown = true;
            }
        }
    }
    if (code == kQomaOk)
        code = Page_StartOutput(job, leftRoom, colourMask, job->e.switching.gapLength, firstHeadRow);
    if (code != kQomaOk) PassPlan_EndPage(job->planner);
    return code;
}
