/*
 * Builds the flawless print of a chart in memory: a cell whose centre falls inside a patch gets
 * that patch's device values as coverage, and the rest stays blank. LayIdealSheet serializes such
 * a sheet into the sheets folder of a printer's state, where the search for printed sheets looks.
 */
#include "devices/instruments/ideal_sheet.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/atomic_file.h"

namespace devices::instruments {

printer_sim::Sheet IdealSheet(const VirtualOperator& chart, double leftMm) {
    printer_sim::Sheet sheet;
    sheet.geometry.hRes = 1440;
    sheet.geometry.vRes = 720;
    // The left offset is recorded in dots (25.4 mm gives 1440) and moves no ink: the patches
    // follow the chart's own margins.
    sheet.geometry.startX = static_cast<int32_t>(std::lround(leftMm * 1440 / 25.4));
    sheet.columns = 200 * 4;
    sheet.rows = 150 * 4;
    // Chart channel c prints on plane c; a chart of more channels than the sheet has planes keeps the
    // first ones.
    const int channels = std::min(chart.ValueCount(), printer_sim::kSheetPlaneCount);
    for (int c = 0; c < channels; ++c) {
        sheet.planes.push_back(
            {printer_sim::kSheetColourCodes[c], std::vector<uint16_t>(sheet.columns * sheet.rows)});
    }
    // Placing works on a copy, so the caller's chart stays where it was; it needs the resolutions
    // set above.
    VirtualOperator placed = chart;
    placed.PlaceAtMargins(sheet);
    const double cell = sheet.cellMicrons / 1000.0;
    for (int p = 0; p < chart.PatchCount(); ++p) {
        const SheetRect rect = placed.Patch(p);
        for (uint32_t row = 0; row < sheet.rows; ++row) {
            const double y = (row + 0.5) * cell;
            // Half-open bounds give a centre on a shared edge to one patch only.
            if (y < rect.top || y >= rect.bottom) continue;
            for (uint32_t column = 0; column < sheet.columns; ++column) {
                const double x = (column + 0.5) * cell;
                if (x < rect.left || x >= rect.right) continue;
                for (int c = 0; c < channels; ++c) {
                    // Scales 0..255 to 0..65535, a factor of 257: 128 becomes 32896.
                    sheet.planes[static_cast<size_t>(c)].coverage[row * sheet.columns + column] =
                        static_cast<uint16_t>(std::lround(chart.DeviceValues(p)[c] * 65535.0 / 255.0));
                }
            }
        }
    }
    return sheet;
}

bool LayIdealSheet(const VirtualOperator& chart, double leftMm,
                   const std::filesystem::path& printerStateFolder) {
    std::error_code error;
    std::filesystem::create_directories(printerStateFolder / "sheets", error);
    if (error) return false;
    const std::vector<uint8_t> bytes = printer_sim::SerializeSheet(IdealSheet(chart, leftMm));
    // The fixed name makes a later call write to the same file.
    return platform::WriteFileAtomically(printerStateFolder / "sheets" / "0001.sheet", bytes.data(),
                                         bytes.size()) == 0;
}

}  // namespace devices::instruments
