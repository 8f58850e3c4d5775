#pragma once
// The person who holds the instrument: knows where the chart's patches lie on the
// printed sheet. The chart is the one the measuring plug-in describes for the sheet's
// printer and media (read by the plug-ins' own core from the plug-in's model
// folder), drawn at the chart canvas's resolution and placed on the sheet at the
// print's margins: the description's top and left margins in whole millimetres from
// the page top and the paper's left edge, which the print road hands to the
// rasterizer in the job record; the person then lines the instrument up with the
// patches as printed, within the half millimetre that whole millimetres leave.

#include <cstdint>
#include <string>
#include <vector>

#include "devices/instruments/eye.h"
#include "devices/printer_sim/sheet.h"

namespace devices::instruments {

struct OperatorChart {
    std::string moduleFolder;  // PlugIns/Spectrophotometer
    std::string printerModel;  // the printer driver name
    std::string calibIndex;    // the base media's calibration index, "%06d"
    int32_t chartIdFlag = 0;
    std::string entryIndex = "000000";
    std::string serial = "0000000000";
};

class VirtualOperator {
public:
    // Reads the chart: 0, or the plug-in core's result code.
    int Load(const OperatorChart& chart);
    // Puts the canvas's top left corner at the print's margins, each on the sheet's
    // dot grid as the rasterizer places it (whole dots, truncated).
    void PlaceAtMargins(const printer_sim::Sheet& sheet);
    // As PlaceAtMargins, then moves the canvas by as much as half a millimetre each way to
    // where the patches are printed, as the person laying the instrument on them does.
    void PlaceOnSheet(const printer_sim::Sheet& sheet);

    // The print's margins from the chart description, in millimetres.
    int32_t TopMargin() const { return topMargin_; }
    int32_t LeftMargin() const { return leftMargin_; }

    int32_t PatchCount() const { return patchCount_; }  // printed, with identification patches
    int32_t RowLength() const { return rowLength_; }
    int32_t Rows() const { return rowLength_ > 0 ? (patchCount_ + rowLength_ - 1) / rowLength_ : 0; }
    int32_t ValueCount() const { return valueCount_; }
    // Device values of printed patch i (ValueCount of them).
    const int32_t* DeviceValues(int32_t patch) const {
        return &values_[static_cast<size_t>(patch * valueCount_)];
    }
    // Where printed patch i, or a whole row, lies on the sheet.
    SheetRect Patch(int32_t patch) const;
    SheetRect Row(int32_t row) const;

private:
    int32_t patchCount_ = 0;
    int32_t rowLength_ = 0;
    int32_t valueCount_ = 0;
    std::vector<int32_t> values_;
    // Edges of the patch grid in canvas pixels, and the canvas's pixels per inch.
    std::vector<int64_t> columnStart_, columnEnd_, rowStart_, rowEnd_;
    bool runsAreRows_ = true;
    double dpiX_ = 0, dpiY_ = 0;
    double originX_ = 0, originY_ = 0;  // millimetres on the sheet
    int32_t topMargin_ = 0, leftMargin_ = 0;
};

}  // namespace devices::instruments
