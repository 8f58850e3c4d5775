#pragma once
// Calibration curves applied by the family-D plug-in itself: the curves of a calibration file become
// tables of output levels, and a line modifier maps every inked sample of a chart line through the
// curve of its ink, resolving the fraction with a 16-step ordered dither.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "joblayer/data_input.h"

namespace familyD {

class CalibTable {
public:
    static constexpr int kEntries = 256;
    static constexpr int kMaxChannels = 16;
    static constexpr size_t kHeaderBytes = 508;

    // Reads and checks the file: 0, kRasterMissing (a header check, or the header or a curve past the
    // file's end), kRasterNoMemory, kRasterInternal.
    int Load(const uint8_t* data, size_t size);
    // Maps line `lineNumber` (bytes of `channels` samples a pixel, in the chart's ink order) in place:
    // 0, kRasterMissing (an ink of the line without a curve, or a curve without a dither column),
    // kRasterNoMemory.
    int ApplyLine(uint8_t* line, int lineNumber, size_t size, int channels) const;

    int channelCount() const { return channels_; }
    double Level(int channel, int entry) const { return levels_[static_cast<size_t>(channel) * kEntries + entry]; }

private:
    int ReadHeader(const uint8_t* data, size_t size, uint32_t* header) const;
    int ReadCurves(const uint8_t* data, size_t size, const uint32_t* header);
    int BuildLut(const std::vector<uint16_t>& values);

    std::vector<double> levels_;
    int channels_ = 0;
    int32_t inkIds_[kMaxChannels] = {};
};

// The first modifier of a calibrated family-D job: the table's curves on every source line.
class CDataModifyApplyClb : public joblayer::CDataModify {
public:
    CDataModifyApplyClb(int width, int inBytesPerPixel, int outBytesPerPixel, std::shared_ptr<const CalibTable> table);
    int Apply(uint8_t* line) override;

private:
    std::shared_ptr<const CalibTable> table_;
    int lineCounter_ = 0;
};

// Loads a calibration file's contents into a table and wraps it in a modifier for lines of `width`
// pixels; throws the load's result code.
std::unique_ptr<joblayer::CDataModify> MakeCalibrationModifier(const std::vector<uint8_t>& file, int width);

}  // namespace familyD
