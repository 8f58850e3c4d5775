#pragma once
// The charts of the bundled measuring data: one patch layout per base model, its
// media folders and the inks of its chart channels.
//
// Layout: one row of ten patches a chart channel; the first patch of a row is paper
// white (all device values 0), the other nine a ramp of that channel alone at
// 255 x k / 9, k = 1..9. An identification strip of ten patches follows the rows.

#include <cstdint>
#include <string>
#include <vector>

#include "devices/ink_model/ink_model.h"

namespace chart_data {

struct BundledMedia {
    const char* folder;  // the base media's calibration index, "%06d"
    int32_t mediaId;
    // The chart channels the media's print modes put ink down for; the ramps of the channels after
    // them stay paper white, so that a calibration asks for no ink those modes cannot print.
    // 0: every channel.
    int inkedChannels = 0;
};

struct BundledModel {
    const char* name;               // model folder
    std::vector<int32_t> inkCodes;  // the ink of each chart channel, as InkCode of the model
    std::vector<BundledMedia> media;
    // The model folder whose readable files (page layout, chart geometry) this one shares, with
    // its own Grad columns; null for a folder that has its own. A file the folder ships itself
    // is kept.
    const char* layoutFrom = nullptr;
};

inline constexpr int kRowLength = 10;
inline constexpr int kRampSteps = kRowLength - 1;

const std::vector<BundledModel>& BundledModels();

// The extra samples of a chart canvas of this many channels: the rasterizers read a chart of
// more than four samples as four colour samples and the rest extra.
inline uint16_t ExtraSamples(size_t channels) {
    return channels > 4 ? static_cast<uint16_t>(channels - 4) : 0;
}

// Device values of the chart, patch after patch, channels values each; the ramps of the channels
// from inkedChannels on (when it is above 0) are left at 0.
std::vector<int32_t> ChartDeviceValues(int channels, int inkedChannels = 0);
// The text files of a media folder and the model folder.
std::string GradText(const BundledModel& model, const BundledMedia& media);
// Targets: the colour of every patch as a calibrated printer (no dot gain) prints
// it on the media, seen with or without the ultraviolet-cut filter.
std::string TargetText(const BundledModel& model, const BundledMedia& media, bool uvCut);
std::string GradFormat(const BundledModel& model);

}  // namespace chart_data
