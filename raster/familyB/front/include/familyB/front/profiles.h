#pragma once
// The three family-B plug-ins on the newer job layer: one code base, three profiles that differ in the
// record versions they accept, the job set-up writer and the prefix of their engine resources.

#include "joblayer/data_input.h"
#include "joblayer/profile.h"

namespace familyB {

// The ten-ink order and complements of a family-B chart: the eight-ink moves and the two extra inks.
extern const joblayer::ChannelMove kTenInkChannelMoves[10];

extern const joblayer::JobProfile kHalftoneB1Profile;
extern const joblayer::JobProfile kHalftoneB2Profile;
extern const joblayer::JobProfile kHalftoneB3Profile;

// The family's colour and halftone objects take their place in the engine; once per process, before
// the first job.
void InstallFrontEnd();

}  // namespace familyB
