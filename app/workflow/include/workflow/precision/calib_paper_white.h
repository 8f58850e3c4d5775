#pragma once
// Scoring support for a measured precision chart: moves the measured colours so
// that the measured paper white meets the target's (within limits), and averages
// the CIE 1976 Delta E of the patches that are not paper white.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace workflow {

// Results of the steps and of Run.
inline constexpr int32_t kPaperWhiteOk = 0;
inline constexpr int32_t kPaperWhiteNoMemory = 2;
inline constexpr int32_t kPaperWhiteBadData = 3;

class CCalibPaperWhite {
public:
    virtual ~CCalibPaperWhite() = default;

    // Logs the Delta E of every patch into this file (appended).
    void SetLogFile(const std::string& path);

    // device: patchCount x channelCount values; target, measured: patchCount x
    // (L*, a*, b*). averageOut and correctedOut may be null. A shift limit of 0
    // means the default 1.5.
    int32_t Run(int32_t patchCount, int32_t channelCount, const int32_t* device, const double* target,
                const double* measured, const double thresholds[4], double* averageOut, double lShiftLimit,
                double* correctedOut);

    // Euclidean distance of two CIELAB triples; -1 when either is null.
    static double DeltaE(const double* lab1, const double* lab2);

    int32_t Allocate();
    int32_t SetPatches(const int32_t* device, const double* target, const double* measured);
    int32_t SetThresholds(const double* thresholds);
    int32_t CorrectPaperWhite();
    int32_t GetDeltaEAverage(double& average);
    int32_t GetCorrected(double* out) const;

private:
    using Lab = std::array<double, 3>;

    std::string logPath_;
    int16_t logFlag_ = 0;
    int32_t patchCount_ = 0;
    int32_t channelCount_ = 0;
    // Entry 0 is the paper white, entry i + 1 patch i.
    std::vector<Lab> target_;
    std::vector<Lab> measured_;
    std::vector<bool> paperWhite_;  // by patch
    double thresholds_[4] = {};
    double lShiftLimit_ = 1.5;
};

}  // namespace workflow
