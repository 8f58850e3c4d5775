#include "devices/instruments/eye.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "devices/printer_sim/job.h"

namespace devices::instruments {

Eye::Eye(const printer_sim::Sheet& sheet, ink_model::InkModel model, double apertureMm)
    : sheet_(sheet), model_(std::move(model)), aperture_(apertureMm) {}

namespace {

// Points a side of a cell the aperture's rim crosses, sampled for the share of the cell inside it.
constexpr int kRimSamples = 16;

// The share of the square cell [left, left + size) x [top, top + size) inside the circle of radius r
// about the origin: 1 or 0 when the cell lies wholly inside or outside, else sampled.
double ShareInside(double left, double top, double size, double r) {
    // The cell's nearest and farthest points from the centre.
    const double nearX = std::clamp(0.0, left, left + size), nearY = std::clamp(0.0, top, top + size);
    if (nearX * nearX + nearY * nearY >= r * r) return 0.0;
    const double farX = std::max(std::abs(left), std::abs(left + size));
    const double farY = std::max(std::abs(top), std::abs(top + size));
    if (farX * farX + farY * farY <= r * r) return 1.0;
    int inside = 0;
    for (int i = 0; i < kRimSamples; ++i) {
        const double dy = top + (i + 0.5) * size / kRimSamples;
        for (int j = 0; j < kRimSamples; ++j) {
            const double dx = left + (j + 0.5) * size / kRimSamples;
            if (dx * dx + dy * dy < r * r) ++inside;
        }
    }
    return inside / double(kRimSamples * kRimSamples);
}

}  // namespace

// The aperture weighs each cell by the share of it that lies inside: a cell the rim cuts counts in
// part, so that the reading of a flat patch does not move with where the rim falls on the sheet's
// cells and the printed screen's dots in them.
std::vector<Eye::CellShare> Eye::Cells(double x, double y) const {
    std::vector<CellShare> cells;
    if (sheet_.cellMicrons == 0) return cells;
    const double cell = sheet_.cellMicrons / 1000.0;
    const double radius = aperture_ / 2;
    const auto first = [&](double from) {
        return static_cast<int64_t>(std::max(0.0, std::floor(from / cell)));
    };
    const int64_t columnEnd =
        std::min<int64_t>(sheet_.columns, static_cast<int64_t>(std::ceil((x + radius) / cell)));
    const int64_t rowEnd =
        std::min<int64_t>(sheet_.rows, static_cast<int64_t>(std::ceil((y + radius) / cell)));
    for (int64_t row = first(y - radius); row < rowEnd; ++row) {
        for (int64_t column = first(x - radius); column < columnEnd; ++column) {
            const double share = ShareInside(column * cell - x, row * cell - y, cell, radius);
            if (share > 0.0)
                cells.push_back(
                    {static_cast<size_t>(row) * sheet_.columns + static_cast<size_t>(column), share});
        }
    }
    return cells;
}

double Eye::Coverage(int channel, const std::vector<CellShare>& cells) const {
    if (channel < 0 || channel >= printer_sim::kSheetPlaneCount) return 0.0;
    const printer_sim::SheetPlane* plane = sheet_.PlaneOf(printer_sim::kSheetColourCodes[channel]);
    if (plane == nullptr) return 0.0;
    double sum = 0.0, weight = 0.0;
    for (const CellShare& cell : cells) {
        sum += cell.share * plane->coverage[cell.index];
        weight += cell.share;
    }
    return weight > 0 ? sum / weight / 65535.0 : 0.0;
}

double Eye::Coverage(int channel, double x, double y) const {
    return Coverage(channel, Cells(x, y));
}

double FlatPatchSpread(const Eye& eye, const SheetRect& patch) {
    constexpr int kPlaces = 50;
    if (std::min(patch.right - patch.left, patch.bottom - patch.top) < kHandHeldAperture + 1.0) return 0;
    const double x = patch.CentreX() - 0.5, y = patch.CentreY() - 0.3;
    const ink_model::Lab first = eye.Read(x, y, false);
    double largest = 0;
    for (int k = 1; k < kPlaces; ++k)
        largest = std::max(largest, ink_model::DeltaE(first, eye.Read(x + 0.02 * k, y + 0.012 * k, false)));
    return largest;
}

ink_model::Lab Eye::Read(double x, double y, bool uvCut) const {
    const std::vector<CellShare> cells = Cells(x, y);
    std::vector<double> coverage(static_cast<size_t>(model_.InkCount()), 0.0);
    for (int channel = 0; channel < model_.InkCount(); ++channel) {
        coverage[static_cast<size_t>(channel)] = model_.PrintedCoverage(channel, Coverage(channel, cells));
    }
    return model_.CellColour(coverage.data(), uvCut);
}

ink_model::InkModel SheetInkModel(const printer_sim::Sheet& sheet, std::vector<int32_t> inkCodes,
                                  int32_t mediaId) {
    ink_model::InkModel model(std::move(inkCodes), mediaId);
    for (int channel = 0; channel < std::min(model.InkCount(), printer_sim::kSheetPlaneCount); ++channel) {
        if (const printer_sim::SheetPlane* plane = sheet.PlaneOf(printer_sim::kSheetColourCodes[channel]))
            model.SetDotGain(channel, plane->dotGain / static_cast<double>(printer_sim::kDotGainScale));
    }
    return model;
}

bool ReadLastSheet(const std::filesystem::path& printerStateFolder, printer_sim::Sheet& sheet) {
    std::error_code ec;
    std::filesystem::path last;
    for (const auto& entry : std::filesystem::directory_iterator(printerStateFolder / "sheets", ec)) {
        if (entry.path().extension() == ".sheet" && entry.path() > last) last = entry.path();
    }
    return !last.empty() && printer_sim::ReadSheet(last, sheet) == printer_sim::SheetResult::kOk;
}

}  // namespace devices::instruments
