#include "devices/instruments/eye.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "devices/printer_sim/job.h"

namespace devices::instruments {

Eye::Eye(const printer_sim::Sheet& sheet, ink_model::InkModel model, double apertureMm)
    : sheet_(sheet), model_(std::move(model)), aperture_(apertureMm) {}

double Eye::Coverage(int channel, double x, double y) const {
    if (channel < 0 || channel >= printer_sim::kSheetPlaneCount) return 0.0;
    const printer_sim::SheetPlane* plane = sheet_.PlaneOf(printer_sim::kSheetColourCodes[channel]);
    if (plane == nullptr || sheet_.cellMicrons == 0) return 0.0;
    const double cell = sheet_.cellMicrons / 1000.0;
    const double radius = aperture_ / 2;
    const auto first = [&](double from) {
        return static_cast<int64_t>(std::max(0.0, std::floor(from / cell)));
    };
    const int64_t columnEnd =
        std::min<int64_t>(sheet_.columns, static_cast<int64_t>(std::ceil((x + radius) / cell)));
    const int64_t rowEnd =
        std::min<int64_t>(sheet_.rows, static_cast<int64_t>(std::ceil((y + radius) / cell)));
    double sum = 0.0;
    int64_t cells = 0;
    for (int64_t row = first(y - radius); row < rowEnd; ++row) {
        for (int64_t column = first(x - radius); column < columnEnd; ++column) {
            const double dx = (column + 0.5) * cell - x;
            const double dy = (row + 0.5) * cell - y;
            if (dx * dx + dy * dy > radius * radius) continue;
            sum += plane->coverage[static_cast<size_t>(row) * sheet_.columns + static_cast<size_t>(column)];
            ++cells;
        }
    }
    return cells > 0 ? sum / cells / 65535.0 : 0.0;
}

ink_model::Lab Eye::Read(double x, double y, bool uvCut) const {
    std::vector<double> coverage(static_cast<size_t>(model_.InkCount()), 0.0);
    for (int channel = 0; channel < model_.InkCount(); ++channel) {
        coverage[static_cast<size_t>(channel)] = model_.PrintedCoverage(channel, Coverage(channel, x, y));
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
