/*
 * Holds the state of one calibration run around ComputeCorrection and hands out its results. Run
 * empties the object, copies the caller's patches and settings into members, has the tables
 * computed in place and maps the outcome to a kGencal code. Setup must precede SetTarget and
 * SetMeasured because it sizes the buffers they fill. A failure in Run releases the tables, and
 * ExportTables takes empty tables as the sign that there is nothing to export.
 */
#include "workflow/calc/gencal.h"

#include <algorithm>
#include <exception>
#include <new>

#include "workflow/calc/compute_correction.h"
#include "workflow/calc/curve_types.h"
#include "workflow/calc/table_finish.h"

namespace workflow {

// clear alone would keep the capacity, hence the request to shrink. The header, thresholds and
// reach are not touched here.
void CGencal::Release() {
    tables_.clear();
    tables_.shrink_to_fit();
    target_ = {};
    measured_ = {};
}

int32_t CGencal::Setup(int32_t inkCountCode, const int32_t* inkCodes, int32_t resolution,
                       int32_t patchCount) {
    // A negative count would turn into a huge size in the casts below.
    if (patchCount < 0) return kGencalFailed;
    inkCountCode_ = inkCountCode;
    channelCount_ = workflow::GetChannelCount(inkCountCode);
    resolution_ = resolution;
    patchCount_ = patchCount;
    std::fill(std::begin(inkCodes_), std::end(inkCodes_), 0);
    // The caller's array must hold at least channelCount_ codes; a null pointer leaves all codes
    // 0.
    if (inkCodes != nullptr) std::copy(inkCodes, inkCodes + channelCount_, inkCodes_);
    // Reads the members set above, so it must come after them.
    BuildHeader();
    try {
        // The zeros remain for a channel that has no ramp, since ComputeCorrection skips it.
        tables_.assign(static_cast<size_t>(channelCount_) * kCurveSamples, 0);
        for (PatchSet* set : {&target_, &measured_}) {
            set->lab.assign(static_cast<size_t>(patchCount) * kLabComponents, 0.0);
            set->device.assign(static_cast<size_t>(patchCount) * channelCount_, 0);
        }
    } catch (const std::bad_alloc&) {
        return kGencalOutOfMemory;
    } catch (const std::exception&) {
        // Covers, for one, the length_error a vector throws when asked for more than its maximum
        // size.
        return kGencalFailed;
    }
    return kGencalOk;
}

int32_t CGencal::SetTarget(const int32_t* device, const double* lab) {
    if (patchCount_ > 0 && (device == nullptr || lab == nullptr)) return kGencalFailed;
    // The sizes set by Setup decide how much is read: 20 patches on 4 channels mean 20 Lab
    // readings and 80 device values.
    std::copy_n(lab, target_.lab.size(), target_.lab.begin());
    std::copy_n(device, target_.device.size(), target_.device.begin());
    return kGencalOk;
}

int32_t CGencal::SetMeasured(const int32_t* device, const double* lab) {
    if (patchCount_ > 0 && (device == nullptr || lab == nullptr)) return kGencalFailed;
    std::copy_n(lab, measured_.lab.size(), measured_.lab.begin());
    std::copy_n(device, measured_.device.size(), measured_.device.begin());
    return kGencalOk;
}

int32_t CGencal::SetThresholds(const double thresholds[4]) {
    if (thresholds == nullptr) return kGencalFailed;
    std::copy_n(thresholds, 4, thresholds_);
    return kGencalOk;
}

void CGencal::BuildHeader() {
    header_ = BuildCalibHeader(patchCount_, channelCount_, inkCodes_);
}

int32_t CGencal::MapResult(int32_t result) {
    switch (result) {
        case kCalcOk:
            return kGencalOk;
        case kCalcOutOfMemory:
            return kGencalOutOfMemory;
        case kCalcUnusableChart:
            return kGencalUnusableChart;
        // Bad grouping, bad thresholds, a missing paper white and non-finite values are no longer
        // told apart from here on.
        default:
            return kGencalFailed;
    }
}

int32_t CGencal::Run(int32_t inkCountCode, const int32_t* inkCodes, int32_t resolution, int32_t patchCount,
                     const int32_t* targetDevice, const double* targetLab, const int32_t* measuredDevice,
                     const double* measuredLab, const double thresholds[4]) {
    Release();
    reach_ = {};
    int32_t setup = Setup(inkCountCode, inkCodes, resolution, patchCount);
    if (setup == kGencalOk) setup = SetTarget(targetDevice, targetLab);
    if (setup == kGencalOk) setup = SetMeasured(measuredDevice, measuredLab);
    if (setup == kGencalOk) setup = SetThresholds(thresholds);
    if (setup != kGencalOk) {
        Release();
        return setup;
    }
    // The records only point into the member vectors, which must not be resized until
    // ComputeCorrection returns.
    const PatchRecord target{patchCount_, target_.lab.data(), target_.device.data()};
    const PatchRecord measured{patchCount_, measured_.lab.data(), measured_.device.data()};
    const int32_t result =
        ComputeCorrection(tables_.data(), inkCountCode_, resolution_, channelCount_, components_, target,
                          measured, thresholds_, &matchError_, &reach_);
    if (result != kCalcOk) Release();
    return MapResult(result);
}

int32_t CGencal::GetHeader(CALIB_LUT_HEADER* header) const {
    if (header == nullptr) return kGencalRefused;
    *header = header_;
    return kGencalOk;
}

// byteSize counts bytes, not entries, and must cover all channels. The stored tables are only
// read, so an export can be repeated.
int32_t CGencal::ExportTables(uint16_t* buffer, size_t byteSize) const {
    if (buffer == nullptr || tables_.empty() ||
        byteSize < static_cast<size_t>(channelCount_) * kCalibTableBytes)
        return kGencalRefused;
    for (int32_t c = 0; c < channelCount_; ++c)
        FinishTable(tables_.data() + static_cast<size_t>(c) * kCurveSamples, buffer + c * kCalibTableEntries,
                    reach_.lastEntry[c]);
    return kGencalOk;
}

}  // namespace workflow
