#pragma once
// A band loop in three stages: reading a band's input, halftoning it and writing its output. With
// more than one worker the stages run at once on their own threads, the next band's input and the
// previous band's output beside this band's halftoning; each stage takes the bands in order, so
// every byte goes where the loop on one thread puts it. With one worker the caller's thread runs
// read, halftone and write band after band, as the loop always did.

#include <cstdint>

// Slots of band buffers the stages pass round: a band's stages use slot band % kHtBandSlots, and a
// band is read only when the band that had its slot before is written.
inline constexpr int32_t kHtBandSlots = 4;

class HtBandStages {
public:
    // What Read returns when the input is used up: the band does not exist. No result code of a
    // plug-in has this value.
    static constexpr int32_t kNoMoreBands = INT32_MIN;

    virtual ~HtBandStages() = default;
    // Each stage returns 0 to go on; any other value stops the loop. Halftone runs on the caller's
    // thread, the one that drives the halftone library; Read and Write may run on others.
    virtual int32_t Read(int64_t band, int32_t slot) = 0;
    virtual int32_t Halftone(int64_t band, int32_t slot) = 0;
    virtual int32_t Write(int64_t band, int32_t slot) = 0;
    // Halftone, told whether the next band is read already (its slot, else -1), so that the stage may
    // start on it; its slot is not read again before that band is written.
    virtual int32_t HalftoneBesideNext(int64_t band, int32_t slot, int32_t /*nextSlot*/) {
        return Halftone(band, slot);
    }
};

// Runs bands 0, 1, ... until Read reports kNoMoreBands or a stage stops the loop. The result is
// what the loop on one thread would end with: 0, or the value of the stage that stopped first in
// the order read 0, halftone 0, write 0, read 1, ... Stages after that point in this order may
// have run (reading or halftoning ahead), but nothing after it is written. An exception thrown by
// a stage comes out of the call the same way. `bandsWritten` receives the bands written.
int32_t HtRunBands(HtBandStages& stages, int32_t workers, int64_t* bandsWritten = nullptr);
