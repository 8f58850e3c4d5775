#pragma once
// Generation E's job set-up: the order in which a job's objects are made, the buffers the job owns
// beyond generation D's, and the work size the caller is told.

#include <cstdint>

#include "job.h"

// Builds every object of a generation-E job after the argument checks, in the set-up order; on failure
// the caller ends the job, which frees what was made.
int32_t Job_BuildE(QomaJob* job, const QomaGeometry* geometry);
// Frees what Job_BuildE made beyond the objects both generations share.
void Job_FreeE(QomaJob* job);
// Bytes of the job record and the buffers it owns.
int64_t Job_WorkSize(const QomaJob* job);

// Generation E's page start after the argument checks and the ink mapping; on failure the planner's
// page is ended.
int32_t Job_StartPageE(QomaJob* job, int32_t leftOffset);
// The page counters, the last printable row, the pending set-up end and the pass-loop state, at every
// page start.
void Page_ResetCounters(QomaJob* job);
// Whole steps of the left offset go into the position; returns the line ring's left room and gives the
// sub-byte dot shift of the rest.
int32_t Page_SetUpHorizontal(QomaJob* job, int32_t leftOffset, int32_t* dotShift);

// Starts the line ring's and the command writer's page at the planner's first head row and writes the
// page-start commands.
int32_t Page_StartOutput(QomaJob* job, int32_t leftRoom, int16_t colourMask, int32_t gapLength,
                         int32_t firstHeadRow);

// The set-up steps, each its own code on failure.
int32_t Job_InstallConvertersE(QomaJob* job);
int32_t Job_AllocShiftTables(QomaJob* job);
int32_t Mask_AllocSets(QomaJob* job);
int32_t Job_AllocFeatureBuffers(QomaJob* job);
int32_t Job_AllocColourCodes(QomaJob* job);

// The step bytes, ring stride and band buffer both generations size alike.
int32_t Job_SizeRows(QomaJob* job, const QomaGeometry* geometry);
// Whether the job skips blank rows with a plan whose passes print rows apart (an entry's pitch above 1).
// Skipping moves a plan past a gap as if every pass printed neighbouring rows and restarts it at the next
// row with data below the passes already written, so an interleaved entry loses rows after a gap or
// prints inked rows twice. The entries concerned are those of the plans a skip moves or restarts: slot 0
// (from the page start) and slot 2 (after blank rows), with switching also slot 1 (monochrome); the
// closing entry and entries no slot names take no part. Both generations refuse such a weave at the job
// start.
bool Job_SkipsBlankRowsOnInterleavedWeave(const QomaJob* job);
// The line ring, the command writer and the blank-row buffer, made alike in both generations.
int32_t Job_CreateOutput(QomaJob* job, const QomaGeometry* geometry);
