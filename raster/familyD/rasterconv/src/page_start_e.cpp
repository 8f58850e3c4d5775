// Generation E's page start, in its order: counters, plane slots, the horizontal set-up, the planner's
// page, the page features with the computed page shift tables, and the closing row that blank skipping
// and the tail check share.

#include "features_e.h"
#include "job_e.h"
#include "page_flow.h"

namespace {

int32_t LastPrintableRow(const QomaJob* job) {
    const int64_t rows =
        static_cast<int64_t>(job->page.pageRows) - job->head->firstPrintableRow - job->head->bottomRows;
    return rows < 0 ? 0 : rows > INT32_MAX / 2 ? INT32_MAX / 2 : static_cast<int32_t>(rows);
}

// The sub-row count W' of the page (the plane code table's width while switching is off, else 1) and
// each plane's place in the weave plane list; with the plane code table every plane must be there, and
// its row of the table is the plane's place.
int32_t Page_MapColourSplit(QomaJob* job) {
    const QomaHeadTable* head = job->head;
    const QomaWeaveTable* weave = Model_GetWeaveTable(job->model);
    QomaPageBlock& page = job->page;
    const bool table = head->planeCodeTablePresent && head->planeCodeWidth > 0;
    job->passE.subRows = table && !head->switching ? head->planeCodeWidth : 1;
    job->e.subRowCount = job->passE.subRows;
    for (int32_t p = 0; p < page.planeCount; ++p) {
        page.weaveIndex[p] = kQomaNotInPlaneList;
        for (int32_t i = 0; i < weave->planeCount; ++i)
            if (weave->planeList[i] == page.colourCodes[p]) page.weaveIndex[p] = i;
        job->e.planeCodeIndex[p] = table ? page.weaveIndex[p] : kQomaNotInPlaneList;
        if (job->head->planeCodeTablePresent && page.weaveIndex[p] == kQomaNotInPlaneList)
            return kQomaPlaneCodeMissing;
    }
    return kQomaOk;
}

}  // namespace

void Page_ResetCounters(QomaJob* job) {
    job->rowsReceived = job->rowsStored = job->nextRow = 0;
    job->lastPrintableRow = LastPrintableRow(job);
    job->setupEndPending = job->head->setupEndFirst != 0;
    job->plannerEnd = job->grow = job->closing = false;
    job->passesSinceSkip = job->passesSinceSwitch = 0;
    job->writeSwitch = job->readSwitch = 0;
    for (QomaSwitchRecord& record : job->switches) record = {0, kQomaNoSwitchRow, 0, 0};
    job->rowGroup = job->passesInGroup = 0;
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

    // The page shift tables for the sub-byte dot shift are built with the page features.
    int32_t dotShift = 0;
    const int32_t leftRoom = Page_SetUpHorizontal(job, leftOffset, &dotShift);

    int32_t firstHeadRow = 0;
    code = PassPlan_StartPage(job->planner, job->lastPrintableRow, page.planeCount, page.colourCodes, page.planeSet,
                              &firstHeadRow);
    if (code != kQomaOk) return code;
    code = PassPlan_SelectEntry(job->planner, 0, &page.currentHeadRow);
    int16_t colourMask = 0;
    if (code == kQomaOk) code = Page_MapColourSplit(job);
    if (code == kQomaOk) {
        Page_StartSwitching(job, &colourMask);
        colourMask = Band_StartPage(job, colourMask);
        code = Page_StartFeatures(job, dotShift);
    }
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
        code = Page_StartOutput(job, leftRoom, colourMask, job->gapLength, firstHeadRow);
    if (code != kQomaOk) PassPlan_EndPage(job->planner);
    return code;
}
