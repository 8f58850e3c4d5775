/*
 * Brings measured Lab patches closer to their targets by the difference between the two paper
 * whites, then averages the colour difference over the remaining patches. Run drives the steps in
 * a fixed order on shared member arrays: allocate, load, set thresholds, correct, average, copy
 * out, and the first failing step ends the chain with its code. In target_ and measured_, slot 0
 * holds the mean paper white and patch i sits in slot i + 1, while paperWhite_ is indexed by i
 * directly. The correction overwrites measured_, so the average and the copied values both reflect
 * it.
 */
#include "workflow/precision/calib_paper_white.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>

#include "common/colour_difference.h"
#include "platform/own_files.h"

namespace workflow {
namespace {

inline constexpr double kDefaultLShiftLimit = 1.5;
inline constexpr double kChromaShiftLimit = 0.8;

}  // namespace

void CCalibPaperWhite::SetLogFile(const std::string& path) {
    logPath_ = path;
    logFlag_ = 1;
}

// A null argument gives -1, a value no real distance can take.
double CCalibPaperWhite::DeltaE(const double* lab1, const double* lab2) {
    if (lab1 == nullptr || lab2 == nullptr) return -1.0;
    return DeltaE1976(lab1, lab2);
}

// averageOut and correctedOut are optional: a null pointer skips that step. A failure before them
// leaves both outputs unwritten.
int32_t CCalibPaperWhite::Run(int32_t patchCount, int32_t channelCount, const int32_t* device,
                              const double* target, const double* measured, const double thresholds[4],
                              double* averageOut, double lShiftLimit, double* correctedOut) {
    target_.clear();
    measured_.clear();
    paperWhite_.clear();
    patchCount_ = patchCount;
    channelCount_ = channelCount;
    // Zero selects the default of 1.5. The limit is later used as both -limit and +limit, so it
    // must not be negative.
    lShiftLimit_ = lShiftLimit != 0.0 ? lShiftLimit : kDefaultLShiftLimit;

    int32_t result = Allocate();
    if (result == kPaperWhiteOk) result = SetPatches(device, target, measured);
    if (result == kPaperWhiteOk) result = SetThresholds(thresholds);
    if (result == kPaperWhiteOk) result = CorrectPaperWhite();
    if (result == kPaperWhiteOk && averageOut != nullptr) result = GetDeltaEAverage(*averageOut);
    if (result == kPaperWhiteOk && correctedOut != nullptr) result = GetCorrected(correctedOut);
    return result;
}

int32_t CCalibPaperWhite::Allocate() {
    if (patchCount_ < 1) return kPaperWhiteBadData;
    try {
        // The extra element is slot 0. Zero filling matters because SetPatches adds the white
        // patches onto it.
        target_.assign(static_cast<size_t>(patchCount_) + 1, Lab{});
        measured_.assign(static_cast<size_t>(patchCount_) + 1, Lab{});
        paperWhite_.assign(static_cast<size_t>(patchCount_), false);
    } catch (const std::bad_alloc&) {
        return kPaperWhiteNoMemory;
    }
    return kPaperWhiteOk;
}

int32_t CCalibPaperWhite::SetPatches(const int32_t* device, const double* target, const double* measured) {
    if (device == nullptr || target == nullptr || measured == nullptr || patchCount_ < 1 || channelCount_ < 0)
        return kPaperWhiteBadData;
    int32_t whites = 0;
    for (int32_t i = 0; i < patchCount_; ++i) {
        const int32_t* values = device + static_cast<size_t>(i) * channelCount_;
        // A patch counts as paper white when all its device values are 0. With a channel count of
        // 0 the range is empty, all_of returns true and every patch is white.
        const bool white = std::all_of(values, values + channelCount_, [](int32_t v) { return v == 0; });
        paperWhite_[i] = white;
        for (int c = 0; c < 3; ++c) {
            target_[i + 1][c] = target[3 * i + c];
            measured_[i + 1][c] = measured[3 * i + c];
            if (white) {
                target_[0][c] += target[3 * i + c];
                measured_[0][c] += measured[3 * i + c];
            }
        }
        whites += white ? 1 : 0;
    }
    // Without a white patch there is no reference to correct against, and the division below would
    // be by zero.
    if (whites == 0) return kPaperWhiteBadData;
    for (int c = 0; c < 3; ++c) {
        target_[0][c] /= whites;
        measured_[0][c] /= whites;
    }
    return kPaperWhiteOk;
}

int32_t CCalibPaperWhite::SetThresholds(const double* thresholds) {
    if (thresholds == nullptr) return kPaperWhiteBadData;
    std::copy(thresholds, thresholds + 4, thresholds_);
    return kPaperWhiteOk;
}

int32_t CCalibPaperWhite::CorrectPaperWhite() {
    double t0 = thresholds_[0], t1 = thresholds_[1];
    const double t2 = thresholds_[2], t3 = thresholds_[3];
    // A zero in either of the last two thresholds switches the correction off. That is a success,
    // and the average is then taken from the values as measured.
    if (t2 == 0.0 || t3 == 0.0) return kPaperWhiteOk;
    if (t0 < 0.0 || t1 < 0.0 || t2 < 0.0 || t2 > 200.0 || t3 < 0.0 || t3 > 200.0) return kPaperWhiteBadData;
    // Zero in the first two thresholds means 100, which also keeps t0 and t1 usable as divisors
    // below.
    if (t0 == 0.0) t0 = 100.0;
    if (t1 == 0.0) t1 = 100.0;

    // p and q are copies, so the loop goes on dividing by the original whites even when it
    // rewrites slot 0.
    const Lab p = target_[0];
    const Lab q = measured_[0];
    // The shift is target minus measured, held within the limits. With a limit of 1.5, whites of
    // 95 and 92 give dL = 1.5, not 3.
    const double dL = std::clamp(p[0] - q[0], -lShiftLimit_, lShiftLimit_);
    const double da = std::clamp(p[1] - q[1], -kChromaShiftLimit, kChromaShiftLimit);
    const double db = std::clamp(p[2] - q[2], -kChromaShiftLimit, kChromaShiftLimit);
    // The white itself is corrected last: every patch is scaled by the white as measured.
    for (int32_t i = patchCount_; i >= 0; --i) {
        Lab& lab = measured_[i];
        const double f = lab[0] / q[0];
        // The shift fades as the patch grows more chromatic and is gone at t0. For a = 10, f = 1,
        // da = 0.5, dL = 1, t0 = 100 and t2 = 100, a gains 0.5 * 90 / 100 + 1 * 10 / 100 = 0.55.
        if (std::fabs(lab[1]) < t0) lab[1] += f * da * (t0 - std::fabs(lab[1])) / t0 + f * dL * lab[1] / t2;
        if (std::fabs(lab[2]) < t1) lab[2] += f * db * (t1 - std::fabs(lab[2])) / t1 + f * dL * lab[2] / t3;
        // Lightness moves in proportion to the target: a patch with half the white's target L gets
        // half of dL.
        lab[0] += dL * target_[i][0] / p[0];
    }
    return kPaperWhiteOk;
}

int32_t CCalibPaperWhite::GetDeltaEAverage(double& average) {
    FILE* log = nullptr;
    if (logFlag_ != 0) {
        log = platform::OpenOwnStream(logPath_, "ab");
        // A log that cannot be opened turns logging off for later calls too, but the average is
        // still computed.
        if (log == nullptr) logFlag_ = 0;
    }
    if (log != nullptr) std::fputs("  start GetDeltaEAverage\n\tNo\tDeltaE\tlab_L\tlab_a\tlab_b\n", log);
    double sum = 0.0;
    int32_t count = 0;
    for (int32_t i = 0; i < patchCount_; ++i) {
        if (paperWhite_[i]) {
            if (log != nullptr) std::fprintf(log, "\t%d\tPaperWhite\n", i + 1);
            continue;
        }
        const Lab& m = measured_[i + 1];
        const double deltaE = DeltaE(target_[i + 1].data(), m.data());
        sum += deltaE;
        ++count;
        if (log != nullptr)
            std::fprintf(log, "\t%d\t%.3f\t%.3f\t%.3f\t%.3f\n", i + 1, deltaE, m[0], m[1], m[2]);
    }
    // When every patch is paper white there is nothing to average: the call fails and average
    // keeps its old value.
    if (count == 0) {
        if (log != nullptr) std::fclose(log);
        return kPaperWhiteBadData;
    }
    average = sum / count;
    if (log != nullptr) {
        std::fprintf(log, "    deltaEAve(%.3f) = sumDeltaE(%.3f) / num(%d)\n  end GetDeltaEAverage\n",
                     average, sum, count);
        std::fclose(log);
    }
    return kPaperWhiteOk;
}

int32_t CCalibPaperWhite::GetCorrected(double* out) const {
    if (out == nullptr) return kPaperWhiteBadData;
    for (int32_t i = 0; i < patchCount_; ++i)
        for (int c = 0; c < 3; ++c) out[3 * i + c] = measured_[i + 1][c];
    return kPaperWhiteOk;
}

}  // namespace workflow
