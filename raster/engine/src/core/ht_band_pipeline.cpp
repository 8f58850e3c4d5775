// The band pipeline: the read and write stages on threads of their own, the halftone stage on the
// caller's. Each stage counts the bands it finished; a stage waits (a short spin, then a sleep) for
// the count of the stage before it, and the read stage for the write stage to free the band's slot.
// A stop is a point in the one-thread order (band x 3 + stage): the stages run every step before it
// and none after it.

#include "engine/ht_band_pipeline.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <limits>
#include <mutex>
#include <system_error>
#include <thread>

#include "engine/ht_wait.h"

namespace {

enum Stage : int32_t { kRead = 0, kHalftone = 1, kWrite = 2, kStages = 3 };

constexpr int64_t kNever = std::numeric_limits<int64_t>::max();

int64_t StepOf(int64_t band, int32_t stage) {
    return band * kStages + stage;
}

class Pipeline {
public:
    explicit Pipeline(HtBandStages& stages) : stages_(stages) {}

    // Runs one stage over the bands until the stop point.
    void RunStage(int32_t stage) {
        for (int64_t band = 0;; ++band) {
            const int64_t step = StepOf(band, stage);
            {
                const auto lock = ht_wait::SpinThenLock(
                    mutex_, wake_, [&] { return stopAt_.load() <= step || Ready(stage, band); });
                if (stopAt_.load() <= step) return;
            }
            int32_t result = 0;
            std::exception_ptr thrown;
            try {
                result = Call(stage, band);
            } catch (...) {
                thrown = std::current_exception();
            }
            std::lock_guard<std::mutex> lock(mutex_);
            if (result != 0 || thrown) {
                Stop(step, result == HtBandStages::kNoMoreBands && stage == kRead ? 0 : result, thrown);
            } else {
                finished_[stage].store(band + 1);
            }
            wake_.notify_all();
            if (result != 0 || thrown) return;
        }
    }

    // Ends the loop before any band is read: a stage's thread could not be started.
    void Cancel() {
        std::lock_guard<std::mutex> lock(mutex_);
        Stop(0, 0, nullptr);
        wake_.notify_all();
    }

    int32_t Finish(int64_t* bandsWritten) {
        if (bandsWritten) *bandsWritten = finished_[kWrite].load();
        if (thrown_) std::rethrow_exception(thrown_);
        return result_;
    }

private:
    bool Ready(int32_t stage, int64_t band) const {
        if (stage == kRead) return finished_[kWrite].load() >= band + 1 - kHtBandSlots;
        return finished_[stage - 1].load() >= band + 1;
    }

    int32_t Call(int32_t stage, int64_t band) {
        const auto slot = static_cast<int32_t>(band % kHtBandSlots);
        switch (stage) {
            case kRead:
                return stages_.Read(band, slot);
            case kHalftone: {
                const bool nextRead = finished_[kRead].load() >= band + 2;
                return stages_.HalftoneBesideNext(
                    band, slot, nextRead ? static_cast<int32_t>((band + 1) % kHtBandSlots) : -1);
            }
            default:
                return stages_.Write(band, slot);
        }
    }

    // Under the mutex: the earliest stop in the one-thread order wins.
    void Stop(int64_t step, int32_t result, std::exception_ptr thrown) {
        if (step >= stopAt_.load()) return;
        stopAt_.store(step);
        result_ = result;
        thrown_ = thrown;
    }

    HtBandStages& stages_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::atomic<int64_t> finished_[kStages]{};
    std::atomic<int64_t> stopAt_{kNever};
    int32_t result_ = 0;
    std::exception_ptr thrown_;
};

int32_t RunOnOneThread(HtBandStages& stages, int64_t* bandsWritten) {
    int64_t band = 0;
    int32_t result = 0;
    for (;; ++band) {
        const auto slot = static_cast<int32_t>(band % kHtBandSlots);
        result = stages.Read(band, slot);
        if (result == HtBandStages::kNoMoreBands) {
            result = 0;
            break;
        }
        if (result != 0 || (result = stages.Halftone(band, slot)) != 0 ||
            (result = stages.Write(band, slot)) != 0) {
            break;
        }
    }
    if (bandsWritten) *bandsWritten = band;
    return result;
}

}  // namespace

int32_t HtRunBands(HtBandStages& stages, int32_t workers, int64_t* bandsWritten) {
    if (workers <= 1) return RunOnOneThread(stages, bandsWritten);
    Pipeline pipeline(stages);
    // The writer first: it waits for a halftoned band, so it can be sent home while nothing is read.
    std::thread writer;
    std::thread reader;
    try {
        writer = std::thread([&pipeline] { pipeline.RunStage(kWrite); });
    } catch (const std::system_error&) {
        return RunOnOneThread(stages, bandsWritten);
    }
    try {
        reader = std::thread([&pipeline] { pipeline.RunStage(kRead); });
    } catch (const std::system_error&) {
        pipeline.Cancel();
        writer.join();
        return RunOnOneThread(stages, bandsWritten);
    }
    pipeline.RunStage(kHalftone);
    reader.join();
    writer.join();
    return pipeline.Finish(bandsWritten);
}
