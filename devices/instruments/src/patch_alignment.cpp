#include "devices/instruments/patch_alignment.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace devices::instruments {
namespace {

// The shifts tried, in millimetres: far finer than a sheet cell.
constexpr double kShiftStep = 0.01;

// The cells whose centres lie in [from, to): first and end indices.
struct CellSpan {
    int64_t first = 0, end = 0;
    bool Empty() const { return end <= first; }
};
CellSpan CentresIn(double from, double to, double cell, int64_t count) {
    const int64_t first = std::clamp<int64_t>(static_cast<int64_t>(std::ceil(from / cell - 0.5)), 0, count);
    const int64_t end = std::clamp<int64_t>(static_cast<int64_t>(std::ceil(to / cell - 0.5)), first, count);
    return {first, end};
}

double Overlap(double from, double to, double otherFrom, double otherTo) {
    return std::max(0.0, std::min(to, otherTo) - std::max(from, otherFrom));
}

// A patch along the axis and across it, in millimetres.
struct Span {
    double from, to, acrossFrom, acrossTo;
};

// The ink profile along the axis through the middle of one patch, past its ends by the reach, and the
// patches that lie across that profile.
struct Profile {
    int64_t first = 0;                          // the first cell along the axis
    std::vector<std::vector<double>> coverage;  // [plane][cell from first]
    std::vector<size_t> patches;
};

}  // namespace

double PrintedPatchShift(const printer_sim::Sheet& sheet, const std::vector<SheetRect>& patches, bool vertical,
                         double reach) {
    const double cell = sheet.cellMicrons / 1000.0;
    if (cell <= 0 || sheet.planes.empty() || patches.empty() || reach <= 0) return 0;
    const size_t cells = static_cast<size_t>(sheet.rows) * sheet.columns;
    for (const printer_sim::SheetPlane& plane : sheet.planes)
        if (plane.coverage.size() < cells) return 0;
    const int64_t alongCount = vertical ? sheet.rows : sheet.columns;
    const int64_t acrossCount = vertical ? sheet.columns : sheet.rows;
    const auto at = [&](const printer_sim::SheetPlane& plane, int64_t along, int64_t across) {
        const int64_t row = vertical ? along : across, column = vertical ? across : along;
        return plane.coverage[static_cast<size_t>(row) * sheet.columns + static_cast<size_t>(column)] / 65535.0;
    };
    // Whatever the shift, a patch's ink is read inside it by the reach and a cell.
    const double inside = reach + cell;
    std::vector<Span> spans;
    for (const SheetRect& r : patches) {
        spans.push_back(vertical ? Span{r.top, r.bottom, r.left, r.right} : Span{r.left, r.right, r.top, r.bottom});
    }
    const size_t planes = sheet.planes.size();
    // The ink of each patch by plane; a patch too small to be read inside has none to offer.
    std::vector<std::vector<double>> level(spans.size());
    std::vector<bool> readable(spans.size(), false);
    for (size_t p = 0; p < spans.size(); ++p) {
        const Span& s = spans[p];
        const CellSpan along = CentresIn(s.from + inside, s.to - inside, cell, alongCount);
        const CellSpan across = CentresIn(s.acrossFrom + inside, s.acrossTo - inside, cell, acrossCount);
        if (along.Empty() || across.Empty()) continue;
        readable[p] = true;
        level[p].assign(planes, 0.0);
        const double count = static_cast<double>((along.end - along.first) * (across.end - across.first));
        for (size_t i = 0; i < planes; ++i) {
            double sum = 0;
            for (int64_t a = along.first; a < along.end; ++a)
                for (int64_t c = across.first; c < across.end; ++c) sum += at(sheet.planes[i], a, c);
            level[p][i] = sum / count;
        }
    }
    std::vector<Profile> profiles;
    for (size_t p = 0; p < spans.size(); ++p) {
        if (!readable[p]) continue;
        const Span& s = spans[p];
        const CellSpan along = CentresIn(s.from - inside, s.to + inside, cell, alongCount);
        const CellSpan across = CentresIn(s.acrossFrom + inside, s.acrossTo - inside, cell, acrossCount);
        Profile profile;
        profile.first = along.first;
        profile.coverage.assign(planes, std::vector<double>(static_cast<size_t>(along.end - along.first), 0.0));
        for (size_t i = 0; i < planes; ++i) {
            for (int64_t a = along.first; a < along.end; ++a) {
                double sum = 0;
                for (int64_t c = across.first; c < across.end; ++c) sum += at(sheet.planes[i], a, c);
                profile.coverage[i][static_cast<size_t>(a - along.first)] =
                    sum / static_cast<double>(across.end - across.first);
            }
        }
        const double from = along.first * cell - reach, to = along.end * cell + reach;
        const double acrossFrom = (across.first + 0.5) * cell, acrossTo = (across.end - 0.5) * cell;
        for (size_t q = 0; q < spans.size(); ++q) {
            const Span& o = spans[q];
            if (readable[q] && o.acrossFrom <= acrossFrom && o.acrossTo >= acrossTo && o.to > from && o.from < to)
                profile.patches.push_back(q);
        }
        profiles.push_back(std::move(profile));
    }
    // The squared difference between the ink and the patches laid at a shift.
    const auto misfit = [&](double shift) {
        double sum = 0;
        for (const Profile& profile : profiles) {
            for (size_t k = 0; k < profile.coverage[0].size(); ++k) {
                const double from = (profile.first + static_cast<int64_t>(k)) * cell, to = from + cell;
                for (size_t i = 0; i < planes; ++i) {
                    double expected = 0;
                    for (size_t q : profile.patches)
                        expected += Overlap(from, to, spans[q].from + shift, spans[q].to + shift) / cell * level[q][i];
                    const double d = profile.coverage[i][k] - expected;
                    sum += d * d;
                }
            }
        }
        return sum;
    };
    // Nearer shifts first: one further away must fit better to be taken.
    double best = 0, bestMisfit = misfit(0);
    const int steps = static_cast<int>(std::floor(reach / kShiftStep + 1e-9));
    for (int n = 1; n <= steps; ++n) {
        for (const double shift : {n * kShiftStep, -n * kShiftStep}) {
            const double m = misfit(shift);
            if (m < bestMisfit * (1 - 1e-9)) {
                best = shift;
                bestMisfit = m;
            }
        }
    }
    return best;
}

}  // namespace devices::instruments
