/*
 * Works out where each patch of a bundled chart lies on a printed sheet, in millimetres. Load has
 * the instrument plug-in make the chart and keeps its margins, values and pixel grid;
 * PlaceAtMargins or PlaceOnSheet then sets the origin, and Patch and Row add the two together.
 * Load must succeed before the other methods are used, and a placement belongs to the sheet it was
 * made for.
 */
#include "devices/instruments/virtual_operator.h"

#include <tiffio.h>

#include <cmath>
#include <cstring>

#include "common/chart_items.h"
#include "common/chart_tiff_info.h"
#include "common/xcr_param.h"
#include "devices/instruments/patch_alignment.h"
#include "measure/core/measure_device.h"

namespace devices::instruments {
namespace {

constexpr PlugInTraits kHandHeld = {"OXTRi1", "Eye-One", "i1.tif", "eye-one", 1};

bool CanvasResolution(const char* path, double& dpiX, double& dpiY) {
    // Silences libtiff warnings for the whole process, not just this file.
    TIFFSetWarningHandler(nullptr);
    TIFF* tiff = TIFFOpen(path, "r");
    if (tiff == nullptr) return false;
    float x = 0, y = 0;
    // The unit applies when the tag is absent, as the lookup then leaves the variable alone.
    uint16_t unit = RESUNIT_INCH;
    const bool ok =
        TIFFGetField(tiff, TIFFTAG_XRESOLUTION, &x) == 1 && TIFFGetField(tiff, TIFFTAG_YRESOLUTION, &y) == 1;
    TIFFGetField(tiff, TIFFTAG_RESOLUTIONUNIT, &unit);
    TIFFClose(tiff);
    // Dots per centimetre become dots per inch: 100 gives 254.
    const double scale = unit == RESUNIT_CENTIMETER ? 2.54 : 1.0;
    dpiX = x * scale;
    dpiY = y * scale;
    // Both must be positive because Patch divides by them.
    return ok && dpiX > 0 && dpiY > 0;
}

// The renderer's grid along one axis: patch k spans [start(k), end(k)) pixels.
void Grid(const ChartPatchBlock& block, bool columns, int64_t count, double dpi, std::vector<int64_t>& starts,
          std::vector<int64_t>& ends) {
    const uint16_t unit = block.sizeUnit;
    const double size = columns ? block.patchWidth : block.patchHeight;
    const uint32_t first = columns ? block.firstColumn : block.firstRow;
    const int16_t gap = columns ? block.gapAfterPatch : block.gapAfterRun;
    const int64_t origin = ChartUnitsToPixels(block.startUnit, columns ? block.startX : block.startY, dpi);
    // Edges are converted from the distance to the block's start, not summed from rounded sizes,
    // so rounding errors do not build up. Subtracting the first edge puts patch 0 exactly on the
    // origin.
    const auto edge = [&](int64_t k) {
        return ChartUnitsToPixels(unit, (first + k) * size, dpi) -
               ChartUnitsToPixels(unit, first * size, dpi);
    };
    for (int64_t k = 0; k < count; ++k) {
        // The gap is already in pixels: with a gap of 2, patch 3 moves on by 6.
        starts.push_back(origin + edge(k) + k * gap);
        ends.push_back(origin + edge(k + 1) + k * gap);
    }
}

}  // namespace

int VirtualOperator::Load(const OperatorChart& chart) {
    XCR_PARAM param{};
    param.blockSize = kXcrBlockSize;
    // Copying one byte less than the field into a zeroed struct keeps the terminator; longer names
    // are cut.
    std::strncpy(param.printerModel, chart.printerModel.c_str(), sizeof param.printerModel - 1);
    std::strncpy(param.baseCalibIndex, chart.calibIndex.c_str(), sizeof param.baseCalibIndex - 1);
    std::strncpy(param.calibIndex, chart.entryIndex.c_str(), sizeof param.calibIndex - 1);
    std::memcpy(param.printerSerial, chart.serial.data(),
                std::min(chart.serial.size(), sizeof param.printerSerial));
    param.blackInkFlag = chart.chartIdFlag;
    CHART_TIFF_INFO info{};
    param.chartInfo = &info;
    CEyeOne device(kHandHeld, chart.moduleFolder);
    if (const int result = device.Open(&param); result != 0) return result;
    if (const int result = device.MakeChart(&param); result != 0) return result;
    if (!CanvasResolution(param.chartImagePath, dpiX_, dpiY_)) return kXcrMissingFile;
    topMargin_ = param.topMargin;
    leftMargin_ = param.leftMargin;

    ChartItemWalker walker(info.items, info.itemBytes);
    ChartItem item;
    while (walker.Next(item) == 1) {
        // Uses the first patch block without an outline and skips other items.
        if (item.type != kChartItemPatchBlock || item.patchBlock.outlineWidth != 0) continue;
        const ChartPatchBlock& block = item.patchBlock;
        patchCount_ = block.patchCount;
        rowLength_ = block.runLength;
        valueCount_ = block.valueCount;
        values_ = block.values;
        // Rounds up so that a short last run counts: 51 patches in runs of 10 make 6.
        const int64_t runs = (block.patchCount + block.runLength - 1) / block.runLength;
        const bool runsAreRows = block.runsAreRows == 1;
        // Grid appends, so a repeated Load must first drop the old edges.
        columnStart_.clear();
        columnEnd_.clear();
        rowStart_.clear();
        rowEnd_.clear();
        Grid(block, true, runsAreRows ? block.runLength : runs, dpiX_, columnStart_, columnEnd_);
        Grid(block, false, runsAreRows ? runs : block.runLength, dpiY_, rowStart_, rowEnd_);
        runsAreRows_ = runsAreRows;
        return 0;
    }
    return kXcrFileFormat;
}

void VirtualOperator::PlaceAtMargins(const printer_sim::Sheet& sheet) {
    // Cuts a margin down to whole printer dots: 5 mm at 1440 dpi is 283.46, so 283 dots or 4.992
    // mm. Without a resolution the millimetres are kept, which avoids dividing by zero.
    const auto onGrid = [](int32_t millimetres, int32_t dpi) {
        if (dpi <= 0) return static_cast<double>(millimetres);
        return std::trunc(millimetres * static_cast<double>(dpi) / 25.4) * 25.4 / dpi;
    };
    // Sets the origin instead of adding to it, so placing again discards an earlier shift.
    originX_ = onGrid(leftMargin_, sheet.geometry.hRes);
    originY_ = onGrid(topMargin_, sheet.geometry.vRes);
}

void VirtualOperator::PlaceOnSheet(const printer_sim::Sheet& sheet) {
    PlaceAtMargins(sheet);
    // The person lays the instrument on the patches as printed, down first, then across.
    const auto patches = [&] {
        std::vector<SheetRect> rects;
        for (int32_t p = 0; p < patchCount_; ++p) rects.push_back(Patch(p));
        return rects;
    };
    originY_ += PrintedPatchShift(sheet, patches(), true);
    // The rectangles are computed anew here, so the fit across already includes the shift down.
    originX_ += PrintedPatchShift(sheet, patches(), false);
}

SheetRect VirtualOperator::Patch(int32_t patch) const {
    // In run order: patch i is position i % RowLength of run i / RowLength.
    const size_t run = static_cast<size_t>(patch / rowLength_);
    // With runs of 10, patch 23 is position 3 of run 2: column 3, row 2 if runs are rows,
    // otherwise column 2, row 3.
    const size_t position = static_cast<size_t>(patch % rowLength_);
    const size_t column = runsAreRows_ ? position : run;
    const size_t row = runsAreRows_ ? run : position;
    return {originX_ + columnStart_[column] * 25.4 / dpiX_, originY_ + rowStart_[row] * 25.4 / dpiY_,
            originX_ + columnEnd_[column] * 25.4 / dpiX_, originY_ + rowEnd_[row] * 25.4 / dpiY_};
}

// Spans one run, which is a column on the sheet when runs go down. The minimum handles a short
// last run: with 53 patches in runs of 10, row 5 ends at patch 52.
SheetRect VirtualOperator::Row(int32_t row) const {
    const SheetRect first = Patch(row * rowLength_);
    const SheetRect last = Patch(std::min(patchCount_, (row + 1) * rowLength_) - 1);
    return {first.left, first.top, last.right, last.bottom};
}

}  // namespace devices::instruments
