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

// The set-up steps, each its own code on failure.
int32_t Job_InstallConvertersE(QomaJob* job);
int32_t Job_AllocShiftTables(QomaJob* job);
int32_t Mask_AllocSets(QomaJob* job);
int32_t Job_AllocFeatureBuffers(QomaJob* job);
int32_t Job_AllocColourCodes(QomaJob* job);

// The step bytes, ring stride and band buffer both generations size alike.
int32_t Job_SizeRows(QomaJob* job, const QomaGeometry* geometry);
// The line ring, the command writer and the blank-row buffer, made alike in both generations.
int32_t Job_CreateOutput(QomaJob* job, const QomaGeometry* geometry);
