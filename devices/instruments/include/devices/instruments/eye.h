#pragma once
// The simulated instruments' eye: reads a spot of the simulated printer's sheet as
// CIELAB. The aperture averages the ink coverage of the sheet's cells, each by the
// share of it that lies inside; the ink model turns the coverages into a colour, with the model's
// dot gains, seen with or without the ultraviolet-cut filter. An instrument reading
// a printed sheet uses SheetInkModel, whose dot gains are those the printer printed
// the sheet with.

#include <cstdint>
#include <filesystem>
#include <vector>

#include "devices/ink_model/ink_model.h"
#include "devices/printer_sim/sheet.h"

namespace devices::instruments {

// The hand-held instrument's aperture in millimetres.
inline constexpr double kHandHeldAperture = 4.5;

// A rectangle in millimetres from the paper's left edge and the page top.
struct SheetRect {
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
    double CentreX() const { return (left + right) / 2; }
    double CentreY() const { return (top + bottom) / 2; }
};

class Eye {
public:
    // The sheet's planes are the printer's inks in plane order (printer_sim's sheet
    // colour codes: the eight inks, then the ten-ink models' two further inks); the
    // model names the same inks in the same order.
    Eye(const printer_sim::Sheet& sheet, ink_model::InkModel model, double apertureMm = kHandHeldAperture);

    // The colour under a round aperture centred at (x, y).
    ink_model::Lab Read(double x, double y, bool uvCut) const;
    ink_model::Lab Read(const SheetRect& patch, bool uvCut) const {
        return Read(patch.CentreX(), patch.CentreY(), uvCut);
    }
    // The mean coverage (0..1) of a channel under the aperture.
    double Coverage(int channel, double x, double y) const;

private:
    // A cell under the aperture and the share of it inside.
    struct CellShare {
        size_t index;
        double share;
    };
    std::vector<CellShare> Cells(double x, double y) const;
    double Coverage(int channel, const std::vector<CellShare>& cells) const;

    const printer_sim::Sheet& sheet_;
    ink_model::InkModel model_;
    double aperture_;
};

// How much a reading of a flat patch may move with where on the patch the aperture falls, in Delta E,
// as a real instrument's does.
inline constexpr double kFlatPatchSpread = 0.2;

// How far the eye's readings of one patch lie apart when the aperture is laid at 50 places a fraction
// of a millimetre apart, from half a millimetre left of and 0.3 mm above its centre to as far right
// and below: the largest Delta E of a reading from the first. A patch too small for the aperture to
// move a millimetre inside it reads 0.
double FlatPatchSpread(const Eye& eye, const SheetRect& patch);

// The ink model of the printer that printed the sheet: inks by code in plane order
// on the paper of mediaId, each with the dot gain the sheet records for its plane
// (an ink the sheet does not show keeps the default).
ink_model::InkModel SheetInkModel(const printer_sim::Sheet& sheet, std::vector<int32_t> inkCodes,
                                  int32_t mediaId);

// The sheet of the simulated printer's last job: false when there is none.
bool ReadLastSheet(const std::filesystem::path& printerStateFolder, printer_sim::Sheet& sheet);

}  // namespace devices::instruments
