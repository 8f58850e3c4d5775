#pragma once
// Where the simulated instrument's readings come from: the eye on a sheet of the
// simulated printers' output trays, with the virtual operator placing the instrument on
// the strips and patches in the order a measurement asks for them. The sheet is the one
// the state's printer names, else the one the operator laid on this instrument by hand,
// else the newest carrying a chart of the printer the measuring plug-in asks for;
// without one, made-up readings that tell the patches apart.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "devices/eyeone_sim/state.h"
#include "devices/ink_model/ink_model.h"

#include "devices/instruments/last_chart.h"

namespace devices::eyeone_sim {

class SheetReadings {
public:
    SheetReadings();
    ~SheetReadings();
    SheetReadings(const SheetReadings&) = delete;
    SheetReadings& operator=(const SheetReadings&) = delete;
    // The patches of printed strip `strip` (count of them), or patch `patch` alone.
    std::vector<ink_model::Lab> Strip(const State& state, int strip, int count);
    ink_model::Lab Patch(const State& state, int patch);
    // Patches of a strip on the sheet; 0 without a chart.
    int RowLength(const State& state);
    // Strips and patches of the chart on the sheet; 0 without a chart.
    int Rows(const State& state);
    int PatchCount(const State& state);
    // The colour under the aperture at (x, y) millimetres on the sheet; without a
    // sheet, made-up readings that follow the position.
    ink_model::Lab ReadAt(const State& state, double x, double y);
    // Where the chart's patches lie on the sheet; null without a chart.
    const instruments::VirtualOperator* Operator(const State& state);

    // The chart the measuring plug-in is about to measure: its printer's driver and serial and its base
    // calibration index.
    static void AskFor(std::string driver, std::string serial, std::string calibIndex);

private:
    struct Chart;
    Chart* Load(const State& state);
    Chart* LoadFromTrays(const State& state);
    static std::unique_ptr<Chart> MakeChart(const State& state, const instruments::OperatorChart& description,
                                            printer_sim::Sheet sheet, const std::string& inkCodes,
                                            int32_t mediaId);
    ink_model::Lab Read(const State& state, int patch);

    std::unique_ptr<Chart> chart_;
    bool tried_ = false;
    // What the chart on the trays was last found from: the sheet wanted and the trays' sheets.
    instruments::WantedSheet wanted_;
    std::vector<instruments::LastSheet> trays_;
};

}  // namespace devices::eyeone_sim
