// The exported operations of the raster-conversion library and the job's state machine:
// 1 job open, 2 page open, 3 page failed inside DrawData, 4 job failed.

#include <climits>
#include <cstdint>
#include <initializer_list>

#include "job.h"
#include "job_e.h"
#include "page_flow.h"
#include "rasterconv/alloc.h"

namespace {

// The caller has to rule out a null pointer first. A single null entry among the eleven tested
// here makes the job start fail before anything is allocated.
bool RequiredCallbacksPresent(const QomaCallbacks* c) {
    return c->Alloc && c->Realloc && c->Free && c->MemCopy && c->MemMove && c->MemSet &&
           c->CountLeadingZeros && c->CountTrailingZeros && c->Write && c->LoadResource && c->FreeResource;
}

// The pointers are tested before anything is read through them, and planeCount is bounded before
// the loop below uses it as the number of perPlane entries to read. The first failing test decides
// the code returned.
int32_t CheckArguments(const QomaMode* mode, const QomaGeometry* geometry, const QomaOptions* options,
                       const void* headSize) {
    if (mode == nullptr || geometry == nullptr || options == nullptr || headSize == nullptr ||
        options->perPlane == nullptr)
        return kQomaNullArgument;
    if (mode->variant < 0 || mode->variant >= kQomaVariantCount || geometry->bytesPerRow <= 0 ||
        geometry->pageRows <= 0 || geometry->planeCount < 1 || geometry->planeCount > kQomaMaxPlanes ||
        options->correction < -128 || options->correction > 127)
        return kQomaBadArgument;
    // perPlane must hold at least planeCount entries. Both ends of the range are accepted, so 16
    // passes and 17 does not.
    for (int32_t p = 0; p < geometry->planeCount; ++p)
        if (options->perPlane[p] < -16 || options->perPlane[p] > 16) return kQomaBadPlaneByte;
    return kQomaOk;
}

// The page rows the planner works in: counted from the head's first printable row, up to the rows the
// head never prints at the bottom.
int32_t LastPrintableRow(const QomaJob* job) {
    // The sum is done in 64 bits so that large margins cannot overflow it. 100 page rows with 30
    // unprintable at the top and 20 at the bottom give 50; a page shorter than its margins gives
    // 0, not a negative count.
    const int64_t rows =
        static_cast<int64_t>(job->page.pageRows) - job->head->firstPrintableRow - job->head->bottomRows;
    return rows < 0 ? 0 : static_cast<int32_t>(rows);
}

}  // namespace

// Both job builders refuse the job when this returns true. The answer depends on blankSkip and
// head->switching, so both must have their final values before the call; generation E may still
// clear switching during set-up.
bool Job_SkipsBlankRowsOnInterleavedWeave(const QomaJob* job) {
    if (!job->blankSkip) return false;
    const QomaWeaveTable* weave = Model_GetWeaveTable(job->model);
    for (const int32_t slot : {0, 1, 2}) {
        // Slot 1 counts only while the head switches.
        if (slot == 1 && !job->head->switching) continue;
        const int16_t index = weave->slots[slot];
        // A slot may hold an index outside the entry table, which means there is no entry to look
        // at. A pitch of 1 puts neighbouring rows in one pass, so only a larger pitch counts as
        // interleaved.
        if (index >= 0 && static_cast<uint32_t>(index) < weave->entryCount && weave->entries[index].pitch > 1)
            return true;
    }
    return false;
}

namespace {

// Builds every object of the job after the checks; on failure the caller ends the job.
int32_t BuildJob(QomaJob* job, const QomaGeometry* geometry) {
    const QomaCallbacks* callbacks = &job->callbacks;
    const QomaMode mode{job->modeNumber, job->variant};
    int32_t code = Model_New(&mode, callbacks, job->generation, &job->model);
    if (code != kQomaOk) return code;
    const QomaHeadTable* head = Model_GetHeadTable(job->model);
    job->head = head;
    // Sets the ring stride and the band row size that Job_CreateOutput uses at the end, so it has
    // to come before that call.
    code = Job_SizeRows(job, geometry);
    if (code != kQomaOk) return code;
    code = PassPlan_New(callbacks, &job->correction, job->model, &job->planner);
    if (code != kQomaOk) return code;
    job->blankSkip = head->blankSkip;
    if (Job_SkipsBlankRowsOnInterleavedWeave(job)) return kQomaBadWeave;
    job->tailCheck = head->tailCheck;
    // The cap is applied before narrowing, so a very large table value becomes INT32_MAX and not a
    // negative height.
    job->ringHeight = static_cast<int32_t>(head->ringHeight > INT32_MAX ? INT32_MAX : head->ringHeight);
    const int32_t span = PassPlan_HeadSpan(job->planner);
    // Flag value 2 gives up the tail check and replaces the table's ring height with the head's
    // span. It has no effect on a head without a tail check.
    if ((job->flags & 2) && job->tailCheck) {
        job->tailCheck = 0;
        job->ringHeight = span;
    }
    // A ring lower than the passes reach would hand a slot to a new row before a pass has printed the old
    // one.
    if (job->ringHeight < PassPlan_RowsNeeded(job->planner)) return kQomaBadWeave;
    code = Job_InstallConverters(job);
    if (code != kQomaOk) return code;
    // The line ring is allocated with job->ringHeight, so every change to that height has to come
    // before this call.
    return Job_CreateOutput(job, geometry);
}

// This also runs on a job whose build stopped halfway, so members not yet set must be null and the
// delete calls must accept that.
void FreeJob(QomaJob* job) {
    // A copy is taken because the table lives inside the job, which is itself released through it
    // at the end.
    const QomaCallbacks callbacks = job->callbacks;
    CmdOut_Delete(job->cmdOut);
    LineRing_Delete(job->lineRing);
    PassPlan_Delete(job->planner);
    Model_Delete(job->model);
    // Runs for both generations and reads job->callbacks, so it must come before the job's own
    // memory is released.
    Job_FreeE(job);
    QomaFree(&callbacks, job->page.bandBuffer);
    QomaFree(&callbacks, job->page.blankRow);
    QomaFree(&callbacks, job->convert.pageTables);
    Mask_FreeSets(&callbacks, &job->convert);
    callbacks.Free(job);
}

// Each row is counted as its band bytes plus one byte for every 128 begun, and each plane adds 19.
// With 4 planes, 180 rows a pass and 1000 band bytes, a row takes 1008, the planes 725836 and the
// sum 791383, which rounds down to 786432. Because 65547 is more than one 65536 block, the rounded
// result still exceeds what the planes need.
int32_t ThirdMemorySize(const QomaJob* job) {
    const QomaWeaveTable* weave = Model_GetWeaveTable(job->model);
    int64_t rowsPerPass = weave->nozzlesPerPlane;
    if (job->head->twoPlanesPerRow) rowsPerPass /= 2;
    const int64_t b = job->page.bandBytesPerRow;
    const int64_t size = job->page.planeCount * (rowsPerPass * (b + (b + 127) / 128) + 19) + 65547;
    const int64_t rounded = size / 65536 * 65536;
    // The cap is the largest multiple of 65536 an int32_t can hold, so the result stays a whole
    // number of blocks.
    return rounded > INT32_MAX ? INT32_MAX / 65536 * 65536 : static_cast<int32_t>(rounded);
}

// The row comes back through planner->pass, so it must be read before the next Weave_PassRows
// call. On failure *row keeps its old value.
int32_t HeadRowOfPass(QomaJob* job, int32_t n, int32_t* row) {
    QomaPassPlan* planner = job->planner;
    if (!Weave_PassRows(planner, n, planner->planeOffsets[planner->minPlane])) return -1;
    *row = planner->pass.headRow;
    return 0;
}

// Works out the head row where the tail begins and, in one case, the feed leading into it, from
// the lengths of the current page's plan. The plan belongs to a page, which is why QOMA_GetValue
// allows this only while one is open.
int32_t ReportTail(QomaJob* job, QomaValue* value) {
    const QomaPagePlan& plan = job->planner->plan;
    const QomaWeaveEntry* entry = &Model_GetWeaveTable(job->model)->entries[0];
    const int32_t l1 = plan.lengths[0], l2 = plan.lengths[1], l3 = plan.lengths[2], l4 = plan.lengths[3];
    const bool entryFlag = (entry->flags & 1) != 0;
    const bool fourth = PassPlan_HasFourthSlot(job->planner);
    const bool second = PassPlan_EntryFlagB(job->planner);
    int32_t first = 0;
    if (l3 == 0) {
        if (!(entryFlag || fourth || l4 == 0) &&
            HeadRowOfPass(job, second ? l1 + l2 : l1 + l2 - 1, &first) != 0)
            return kQomaNoKindOnePosition;
        // Generation E reports the row before the tail's first pass.
        if (!(entryFlag || fourth || l4 == 0) && second && job->generation == kQomaGenerationE) --first;
    } else {
        // Steps back to the first pass of the last feed group begun. With l1 = 4, l2 = 10 and f =
        // 4, (10 - 1) % 4 is 1, so the pass is 14 - 1 - 1 = 12, the groups having begun at 4, 8
        // and 12. Without a second section f is 1 and the last pass, 13, is taken.
        const int32_t f = plan.sectionCount > 1 ? plan.sections[1].feedCount : 1;
        if (HeadRowOfPass(job, l1 + l2 - ((l2 - 1) % f) - 1, &first) != 0) return kQomaNoKindOnePosition;
    }
    // The reported row is rounded up to an even one: 7 becomes 8, and 8 stays.
    if (first % 2 != 0) ++first;
    value->first = first;
    value->third = 0;
    if (l3 == 0 && !entryFlag && second && !fourth) {
        int32_t feed = 0;
        for (uint32_t s = 0; s < plan.sectionCount; ++s) {
            const QomaSection& section = plan.sections[s];
            if (section.kind != 1) continue;
            // The feed list is cyclic. With feedStart 1, l2 = 10 and 4 feeds, the index is 11 % 4
            // = 3. Only the first section of kind 1 is used; if there is none, feed stays 0.
            feed = section.feeds[(section.feedStart + l2) % section.feedCount];
            break;
        }
        int32_t after = 0, before = 0;
        if (HeadRowOfPass(job, l1 + l2, &after) != 0 || HeadRowOfPass(job, l1 + l2 - 1, &before) != 0)
            return kQomaNoFeedPositions;
        // The feed is corrected by how far the head row moves between the last of the l1 + l2
        // passes and the one after it.
        const int32_t third = feed + after - before;
        if (third < 0) return kQomaNegativeFeed;
        value->third = third;
    }
    return kQomaOk;
}

}  // namespace

// The callbacks are checked first because everything later allocates through them. The handle and
// headSize are written only on success, so after a failure the caller has nothing to end.
int32_t Qoma_StartJobOf(QomaGeneration generation, QomaJob** handle, const QomaMode* mode,
                        const QomaGeometry* geometry, const QomaOptions* options, QomaHeadSize* headSize,
                        const QomaCallbacks* callbacks) {
    if (callbacks == nullptr) return kQomaNoCallbacks;
    if (!RequiredCallbacksPresent(callbacks)) return kQomaMissingCallback;
    if (handle == nullptr) return kQomaNullArgument;
    int32_t code = CheckArguments(mode, geometry, options, headSize);
    if (code != kQomaOk) return code;
    QomaJob* job = QomaAllocArray<QomaJob>(callbacks, 1);
    if (job == nullptr) return kQomaJobNotAllocated;
    job->state = kQomaJobOpen;
    job->callbacks = *callbacks;
    job->modeNumber = mode->modeNumber;
    job->variant = mode->variant;
    job->generation = generation;
    job->correction = options->correction;
    // Only the pointer is kept, so the caller's array has to stay valid for as long as the job
    // uses it.
    job->perPlane = options->perPlane;
    job->flags = options->flags;
    job->page.bytesPerRow = geometry->bytesPerRow;
    job->page.pageRows = geometry->pageRows;
    job->page.planeCount = geometry->planeCount;
    code = generation == kQomaGenerationE ? Job_BuildE(job, geometry) : BuildJob(job, geometry);
    if (code != kQomaOk) {
        FreeJob(job);
        return code;
    }
    // Needs job->head, which the builder sets.
    job->lastPrintableRow = LastPrintableRow(job);
    headSize->top = job->head->headTop;
    headSize->bottom = job->head->headBottom;
    *handle = job;
    return kQomaOk;
}

// The sizes are measured on a real job that is started and then ended, so this call makes the same
// allocations and can return the same errors as a job start. sizes must have room for three
// entries.
int32_t Qoma_GetMemorySizeOf(QomaGeneration generation, const QomaMode* mode, const QomaGeometry* geometry,
                             const QomaOptions* options, int32_t* sizes, const QomaCallbacks* callbacks) {
    if (sizes == nullptr) return kQomaNullSizes;
    QomaJob* job = nullptr;
    QomaHeadSize headSize{};
    const int32_t code = Qoma_StartJobOf(generation, &job, mode, geometry, options, &headSize, callbacks);
    if (code != kQomaOk) return code;
    const QomaPageBlock& page = job->page;
    sizes[0] = LineRing_DataSize(job->lineRing);
    const int64_t work = generation == kQomaGenerationE
                             ? Job_WorkSize(job)
                             : static_cast<int64_t>(sizeof(QomaJob)) + page.bandBytesPerRow +
                                   static_cast<int64_t>(page.inputBytesPerOutputByte) * page.bandBytesPerRow;
    const int64_t second = work + LineRing_MemorySize(job->lineRing) + CmdOut_MemorySize(job->cmdOut) +
                           Model_MemorySize(job->model) +
                           PassPlan_MemorySize(job->planner, job->lastPrintableRow);
    sizes[1] = second > INT32_MAX ? INT32_MAX : static_cast<int32_t>(second);
    sizes[2] = ThirdMemorySize(job);
    // The job is still in the open state here, which is one of the states QOMA_EndJob accepts.
    QOMA_EndJob(job);
    return kQomaOk;
}

extern "C" {

int32_t QOMA_StartJob(QomaJob** handle, const QomaMode* mode, const QomaGeometry* geometry,
                      const QomaOptions* options, QomaHeadSize* headSize, const QomaCallbacks* callbacks) {
    return Qoma_StartJobOf(kQomaGenerationD, handle, mode, geometry, options, headSize, callbacks);
}

int32_t QOMA_GetMemorySize(const QomaMode* mode, const QomaGeometry* geometry, const QomaOptions* options,
                           int32_t* sizes, const QomaCallbacks* callbacks) {
    return Qoma_GetMemorySizeOf(kQomaGenerationD, mode, geometry, options, sizes, callbacks);
}

// A call in the wrong state changes nothing, but a bad argument or an unknown ink fails the whole
// job. inkIds must hold one id for each plane.
int32_t QOMA_StartPage(QomaJob* job, int32_t leftOffset, const uint8_t* inkIds) {
    if (job == nullptr) return kQomaStartPageNoJob;
    if (job->state != kQomaJobOpen) return kQomaStartPageState;
    int32_t code = kQomaOk;
    if (leftOffset < 0 || inkIds == nullptr) code = kQomaBadPageArgument;
    const QomaHeadTable* head = job->head;
    // The test of code also keeps a null inkIds from being read.
    for (int32_t p = 0; p < job->page.planeCount && code == kQomaOk; ++p) {
        int32_t ink = -1;
        // The search does not stop at a match, so if the head lists an id twice the later entry
        // wins.
        for (int32_t i = 0; i < head->inkCount; ++i)
            if (head->inkIds[i] == inkIds[p]) ink = i;
        if (ink < 0) code = kQomaUnknownInk;
        else job->page.colourCodes[p] = head->inkCodes[ink];
    }
    if (code == kQomaOk)
        code = job->generation == kQomaGenerationE ? Job_StartPageE(job, leftOffset) : Job_StartPageFlow(job, leftOffset);
    job->state = code == kQomaOk ? kQomaPageOpen : kQomaJobFailed;
    return code;
}

// An error in the block or while drawing leaves the page failed, and further calls are refused
// until QOMA_EndPage has been called.
int32_t QOMA_DrawData(QomaJob* job, const QomaLineBlock* block) {
    if (job == nullptr) return kQomaDrawDataNoJob;
    if (job->state != kQomaPageOpen) return kQomaDrawDataState;
    int32_t code = Draw_CheckBlock(job, block);
    if (code != kQomaOk) {
        job->state = kQomaPageFailed;
        return code;
    }
    code = Job_DrawRows(job, block);
    if (code != kQomaOk) job->state = kQomaPageFailed;
    return code;
}

int32_t QOMA_EndPage(QomaJob* job) {
    if (job == nullptr) return kQomaEndPageNoJob;
    if (job->state == kQomaPageOpen) {
        const int32_t code = Job_EndPageFlow(job);
        job->state = code == kQomaOk ? kQomaJobOpen : kQomaJobFailed;
        return code;
    }
    // A failed page is closed in the planner without running the normal end of page. The call
    // succeeds, yet the job ends up failed: no new page can start, and QOMA_EndJob will now
    // release it.
    if (job->state == kQomaPageFailed) {
        PassPlan_EndPage(job->planner);
        job->state = kQomaJobFailed;
        return kQomaOk;
    }
    return kQomaEndPageState;
}

// Does nothing while a page is open or failed; QOMA_EndPage has to come first, or QOMA_AbortJob
// for an open page.
void QOMA_EndJob(QomaJob* job) {
    if (job == nullptr || job->state == kQomaPageOpen || job->state == kQomaPageFailed) return;
    FreeJob(job);
}

void QOMA_AbortJob(QomaJob* job) {
    if (job == nullptr || job->state == kQomaPageFailed || job->state == kQomaJobFailed) return;
    if (job->state == kQomaPageOpen) {
        PassPlan_EndPage(job->planner);
        // QOMA_EndJob refuses a job with an open page, so the state is set back before it is
        // called.
        job->state = kQomaJobOpen;
    }
    QOMA_EndJob(job);
}

// Kind 0 describes the job and is answered with or without a page; kind 1 needs an open page. The
// answer is built in a local, so *value is untouched on any error.
int32_t QOMA_GetValue(QomaJob* job, int32_t kind, QomaValue* value) {
    if (job == nullptr || value == nullptr || (kind != 0 && kind != 1)) return kQomaBadValueRequest;
    const bool allowed =
        kind == 0 ? (job->state == kQomaJobOpen || job->state == kQomaPageOpen) : job->state == kQomaPageOpen;
    if (!allowed) return kQomaGetValueState;
    if (!PassPlan_EntryFlagA(job->planner)) return kQomaEntryDoesNotReport;
    if (job->blankSkip) return kQomaHeadSkipsBlankRows;
    QomaValue result{};
    if (kind == 0) {
        result.hasStartSection = PassPlan_HasKind0(job->planner);
        result.hasFourthSlot = PassPlan_HasFourthSlot(job->planner);
        result.hasClosingSection = PassPlan_HasKind2(job->planner) || result.hasFourthSlot;
        result.second = job->variant == 2 ? static_cast<int32_t>(job->head->firstPrintableRow) : 0;
    } else {
        const int32_t code = ReportTail(job, &result);
        if (code != kQomaOk) return code;
    }
    *value = result;
    return kQomaOk;
}

}  // extern "C"
