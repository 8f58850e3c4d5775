#include "bundled_charts.h"

#include <cstdio>

namespace chart_data {
namespace {

std::string Format(const char* format, double a, double b, double c) {
    char line[96];
    std::snprintf(line, sizeof line, format, a, b, c);
    return line;
}

const char* InkName(int32_t inkCode) {
    switch (inkCode) {
        case 0:
            return "INK_K";
        case 1:
            return "INK_C";
        case 2:
            return "INK_M";
        case 3:
            return "INK_Y";
        case 4:
            return "INK_LC";
        case 5:
            return "INK_LM";
        case 6:
            return "INK_MK";
        case 7:
            return "INK_LK";
        case 11:
            return "INK_LLK";
        case 8:
        case 14:
            return "INK_X1";
        case 9:
        case 15:
            return "INK_X2";
        default:
            return "INK";
    }
}

// INK_TYPE of a channel count: the program derives the channel count from it.
int InkType(size_t channels) {
    switch (channels) {
        case 4:
            return 1;
        case 6:
            return 2;
        case 10:
            return 5;
        default:
            return 4;
    }
}

// The inks the family's method-2 print modes halftone: the ninth and tenth planes stay blank.
constexpr int kMethod2Inks = 8;

}  // namespace

const std::vector<BundledModel>& BundledModels() {
    // The base media folders of the eight-ink models that print four-sample charts.
    static const std::vector<BundledMedia> kLumino8Media = {
        {"001511", 15}, {"001521", 15}, {"001531", 15}, {"001120", 11}, {"001130", 11}, {"001320", 13},
        {"001321", 13}, {"001330", 13}, {"001331", 13}, {"001620", 16}, {"001621", 16}, {"001630", 16},
        {"001631", 16}, {"003830", 38}, {"000211", 2},  {"000221", 2},  {"000231", 2},  {"001021", 10},
        {"001031", 10}, {"001121", 11}, {"001131", 11}};
    // The eight-ink models' chart image reaches the rasterizer as a four-sample separated
    // image, whose samples print cyan, magenta, yellow and black; the models' InkCode
    // lists begin with the same four inks. Their light inks are not on the charts.
    static const std::vector<BundledModel> models = {
        {"Lumino6", {1, 2, 3, 0}, {{"001511", 15}, {"001521", 15}, {"001121", 11}}},
        {"Lumino8", {1, 2, 3, 0}, kLumino8Media},
        // The same charts for the eight-ink models whose page starts the chart below its top (the
        // cut-sheet page set-up of their rasterizer), with a page layout of their own that says so.
        {"Lumino8TopFeed", {1, 2, 3, 0}, kLumino8Media, "Lumino8"},
        // The eight-ink models whose rasterizers read eight-sample charts: one ramp for every
        // ink, in the order those rasterizers print the chart's samples.
        {"Lumino8Samples",
         {1, 2, 3, 0, 4, 5, 7, 11},
         {{"001511", 15},
          {"001521", 15},
          {"001531", 15},
          {"001121", 11},
          {"001131", 11},
          {"002521", 25},
          {"002531", 25},
          {"001621", 16},
          {"001631", 16},
          {"000211", 2},
          {"000221", 2},
          {"000231", 2},
          {"001211", 12},
          {"001221", 12},
          {"001231", 12},
          {"001021", 10},
          {"001031", 10}}},
        // The same chart on the media of the models whose charts have a folder set of their own.
        {"Lumino8SamplesLLK",
         {1, 2, 3, 0, 4, 5, 7, 11},
         {{"001120", 11},
          {"001130", 11},
          {"002920", 29},
          {"002921", 29},
          {"001531", 15},
          {"001110", 11},
          {"001111", 11},
          {"001121", 11},
          {"001131", 11},
          {"001150", 11},
          {"001151", 11},
          {"001160", 11},
          {"001161", 11}},
         "Lumino8Samples"},
        // The ten-ink models: a ten-sample chart, one ramp for every ink, in the order the
        // family's rasterizers print the chart's samples. Media 2 and 3 are their own base media,
        // one folder for each of their print modes; those modes halftone the first eight inks
        // only, so their charts ramp those eight.
        {"Lumino10",
         {1, 2, 3, 0, 4, 5, 7, 11, 14, 15},
         {{"000111", 1},
          {"000121", 1},
          {"000131", 1},
          {"000211", 2, kMethod2Inks},
          {"000221", 2, kMethod2Inks},
          {"000231", 2, kMethod2Inks},
          {"000241", 2, kMethod2Inks},
          {"000311", 3, kMethod2Inks},
          {"000321", 3, kMethod2Inks}}},
    };
    return models;
}

std::vector<int32_t> ChartDeviceValues(int channels, int inkedChannels) {
    std::vector<int32_t> values(static_cast<size_t>(channels * kRowLength * channels), 0);
    const int ramps = inkedChannels > 0 && inkedChannels < channels ? inkedChannels : channels;
    for (int row = 0; row < ramps; ++row) {
        for (int k = 1; k <= kRampSteps; ++k) {
            const size_t patch = static_cast<size_t>(row * kRowLength + k);
            values[patch * static_cast<size_t>(channels) + static_cast<size_t>(row)] = 255 * k / kRampSteps;
        }
    }
    return values;
}

std::string GradFormat(const BundledModel& model) {
    std::string names;
    for (int32_t ink : model.inkCodes) names += (names.empty() ? "" : " ") + std::string(InkName(ink));
    return names;
}

std::string GradText(const BundledModel& model, const BundledMedia& media) {
    const int channels = static_cast<int>(model.inkCodes.size());
    const int patches = channels * kRowLength;
    std::string text = "ORVEX_GRAD\nNUMBER_OF_SETS " + std::to_string(patches) + "\nNUMBER_OF_GRAD " +
                       std::to_string(kRampSteps) + "\nINK_TYPE " +
                       std::to_string(InkType(model.inkCodes.size())) + "\nBEGIN_DATA_FORMAT\n" +
                       GradFormat(model) + "\nEND_DATA_FORMAT\nBEGIN_DATA\n";
    const std::vector<int32_t> values = ChartDeviceValues(channels, media.inkedChannels);
    for (int p = 0; p < patches; ++p) {
        for (int c = 0; c < channels; ++c) {
            text += std::to_string(values[static_cast<size_t>(p * channels + c)]) +
                    (c + 1 < channels ? " " : "\n");
        }
    }
    return text + "END_DATA\n";
}

std::string TargetText(const BundledModel& model, const BundledMedia& media, bool uvCut) {
    const int channels = static_cast<int>(model.inkCodes.size());
    const int patches = channels * kRowLength;
    const devices::ink_model::InkModel inks(model.inkCodes, media.mediaId);
    std::string text = "ORVEX_TARGET\nINSTRUMENTATION \"Eye-One\"\nNUMBER_OF_SETS " +
                       std::to_string(patches) + "\nLGOROWLENGTH " + std::to_string(kRowLength) +
                       "\nMEASUREMENT_SOURCE \"Illumination=D50 ObserverAngle=2 WhiteBase=Abs Filter=" +
                       (uvCut ? "UVcut" : "No") +
                       "\"\nBEGIN_DATA_FORMAT\nSAMPLE_ID LAB_L LAB_A LAB_B\nEND_DATA_FORMAT\nBEGIN_DATA\n";
    const std::vector<int32_t> values = ChartDeviceValues(channels, media.inkedChannels);
    for (int p = 0; p < patches; ++p) {
        const auto lab = inks.PatchColour(&values[static_cast<size_t>(p * channels)], uvCut, true);
        text += std::to_string(p + 1) + Format(" %.2f %.2f %.2f\n", lab.L, lab.a, lab.b);
    }
    return text + "END_DATA\n";
}

}  // namespace chart_data
