// The band pipeline ends as the loop on one thread does: every band read, halftoned and written once
// and in order, the first stop in the one-thread order decides the result, nothing after it is
// written, and a stage's exception comes out of the call. A band halftoned beside the next band's
// slot finds that band's input read there.

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

#include "engine/ht_band_pipeline.h"

namespace {

// Stages over `bands` bands that record what they saw; `stopStage`/`stopBand` make one stage stop
// (or throw) there.
class RecordingStages final : public HtBandStages {
public:
    enum Stage { kRead, kHalftone, kWrite, kNone };

    explicit RecordingStages(int64_t bands, Stage stopStage = kNone, int64_t stopBand = 0,
                             bool throws = false)
        : bands_(bands), stopStage_(stopStage), stopBand_(stopBand), throws_(throws) {}

    int32_t Read(int64_t band, int32_t slot) override {
        if (band == bands_) return kNoMoreBands;
        if (const int32_t stop = StopAt(kRead, band)) return stop;
        slots_[slot] = band * 10;  // the band's "input"
        return 0;
    }
    int32_t Halftone(int64_t band, int32_t slot) override {
        if (const int32_t stop = StopAt(kHalftone, band)) return stop;
        EXPECT_EQ(slots_[slot], band * 10) << "band " << band << " read into its slot";
        slots_[slot] = band * 10 + 1;
        halftoned_.push_back(band);
        return 0;
    }
    int32_t HalftoneBesideNext(int64_t band, int32_t slot, int32_t nextSlot) override {
        if (nextSlot >= 0) {
            EXPECT_EQ(nextSlot, (band + 1) % kHtBandSlots);
            EXPECT_EQ(slots_[nextSlot], (band + 1) * 10)
                << "band " << band + 1 << " read before band " << band;
        }
        return Halftone(band, slot);
    }
    int32_t Write(int64_t band, int32_t slot) override {
        if (const int32_t stop = StopAt(kWrite, band)) return stop;
        EXPECT_EQ(slots_[slot], band * 10 + 1) << "band " << band << " halftoned in its slot";
        written_.push_back(band);
        return 0;
    }

    const std::vector<int64_t>& halftoned() const { return halftoned_; }
    const std::vector<int64_t>& written() const { return written_; }

private:
    int32_t StopAt(Stage stage, int64_t band) {
        if (stage != stopStage_ || band != stopBand_) return 0;
        if (throws_) throw std::runtime_error("stage failed");
        return 100 + stage;
    }

    int64_t bands_;
    Stage stopStage_;
    int64_t stopBand_;
    bool throws_;
    std::atomic<int64_t> slots_[kHtBandSlots]{};
    std::vector<int64_t> halftoned_;  // only the halftone stage writes it
    std::vector<int64_t> written_;    // only the write stage writes it
};

std::vector<int64_t> Bands(int64_t count) {
    std::vector<int64_t> bands;
    for (int64_t b = 0; b < count; ++b) bands.push_back(b);
    return bands;
}

TEST(HtBandPipeline, EveryBandPassesEveryStageOnceInOrder) {
    for (int32_t workers : {1, 2, 8}) {
        for (int64_t count : {0, 1, 3, 500}) {
            RecordingStages stages(count);
            int64_t written = -1;
            EXPECT_EQ(HtRunBands(stages, workers, &written), 0);
            EXPECT_EQ(written, count);
            EXPECT_EQ(stages.written(), Bands(count)) << workers << " workers, " << count << " bands";
            EXPECT_EQ(stages.halftoned(), Bands(count));
        }
    }
}

TEST(HtBandPipeline, FirstStopInBandOrderDecidesAndNothingLaterIsWritten) {
    struct Case {
        RecordingStages::Stage stage;
        int64_t band;
        int32_t result;
        int64_t written;  // bands written before the stop
    };
    const Case cases[] = {{RecordingStages::kRead, 0, 100, 0},
                          {RecordingStages::kRead, 37, 100, 37},
                          {RecordingStages::kHalftone, 37, 101, 37},
                          {RecordingStages::kWrite, 37, 102, 37},
                          {RecordingStages::kWrite, 199, 102, 199}};
    for (int32_t workers : {1, 4}) {
        for (const Case& c : cases) {
            RecordingStages stages(200, c.stage, c.band);
            int64_t written = -1;
            EXPECT_EQ(HtRunBands(stages, workers, &written), c.result) << workers << " workers";
            EXPECT_EQ(written, c.written);
            EXPECT_EQ(stages.written(), Bands(c.written));
        }
    }
}

TEST(HtBandPipeline, StageExceptionLeavesTheCall) {
    for (int32_t workers : {1, 4}) {
        for (auto stage : {RecordingStages::kRead, RecordingStages::kHalftone, RecordingStages::kWrite}) {
            RecordingStages stages(100, stage, 50, true);
            EXPECT_THROW(HtRunBands(stages, workers), std::runtime_error) << workers << " workers";
            EXPECT_EQ(stages.written(), Bands(50));
        }
    }
}

}  // namespace
