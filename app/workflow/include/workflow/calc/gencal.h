#pragma once
// One calibration computation: the measured chart in, the file's header and
// tables out.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/calib_file.h"
#include "workflow/calc/compute_correction.h"

namespace workflow {

// Results of CGencal.
inline constexpr int32_t kGencalOk = 0;
inline constexpr int32_t kGencalOutOfMemory = 2;
inline constexpr int32_t kGencalFailed = 3;
inline constexpr int32_t kGencalRefused = 4;  // GetHeader, ExportTables
// The chart cannot give a calibration: its paper white is near black, or a ramp
// did not print. Reported as "could not be calculated" rather than as an internal error.
inline constexpr int32_t kGencalUnusableChart = 5;

class CGencal {
public:
    CGencal() = default;
    virtual ~CGencal() { Release(); }
    CGencal(const CGencal&) = delete;
    CGencal& operator=(const CGencal&) = delete;

    // 0, 2 out of memory, 5 unusable chart, 3 any other failure (readings or
    // results that are not finite numbers among them).
    int32_t Run(int32_t inkCountCode, const int32_t* inkCodes, int32_t resolution, int32_t patchCount,
                const int32_t* targetDevice, const double* targetLab, const int32_t* measuredDevice,
                const double* measuredLab, const double thresholds[4]);
    // The average nearest-colour distance of the last run; -1 before any run.
    double GetMatchError() const { return matchError_; }
    // How far the farthest target colour of the last run lies beyond the darkest
    // colour its channel prints; 0 when every target is reached.
    double GetReachShortfall() const { return reach_.shortfall; }
    int32_t GetChannelCount() const { return channelCount_; }
    // 0, or 4 when header is null.
    int32_t GetHeader(CALIB_LUT_HEADER* header) const;
    // The 256-entry tables, channel after channel: 0, or 4 when the buffer is null,
    // there are no tables or byteSize is below channel count x 512.
    int32_t ExportTables(uint16_t* buffer, size_t byteSize) const;
    void Release();

private:
    struct PatchSet {
        std::vector<double> lab;      // patch count x 3
        std::vector<int32_t> device;  // patch count x channel count
    };

    int32_t Setup(int32_t inkCountCode, const int32_t* inkCodes, int32_t resolution, int32_t patchCount);
    int32_t SetTarget(const int32_t* device, const double* lab);
    int32_t SetMeasured(const int32_t* device, const double* lab);
    int32_t SetThresholds(const double thresholds[4]);
    void BuildHeader();
    static int32_t MapResult(int32_t result);

    int32_t inkCountCode_ = 0;
    int32_t channelCount_ = 0;
    int32_t resolution_ = 16;
    int32_t components_ = 3;
    int32_t patchCount_ = 0;
    PatchSet target_;
    PatchSet measured_;
    double thresholds_[4] = {};
    int32_t inkCodes_[kCalibMaxTables] = {};
    std::vector<int32_t> tables_;  // channel count x 4096
    CALIB_LUT_HEADER header_{};
    double matchError_ = -1.0;
    ReachReport reach_;
};

}  // namespace workflow
