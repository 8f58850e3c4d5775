#pragma once
// A sheet holding exactly a chart's device values as coverage in each patch, as a printer without dot
// gain and without halftone grain would print it: what tests and the simulated instrument software
// measure when the print itself is not the point.

#include <filesystem>

#include "devices/instruments/virtual_operator.h"
#include "devices/printer_sim/printer_sim.h"
#include "devices/printer_sim/sheet.h"

namespace devices::instruments {

// The canvas's left edge lies at leftMm from the paper's edge.
printer_sim::Sheet IdealSheet(const VirtualOperator& chart, double leftMm);

// Lays the chart's ideal sheet into a simulated printer's state folder as its only printed sheet, where
// the simulated instruments read the last sheet; false when it cannot be written.
bool LayIdealSheet(const VirtualOperator& chart, double leftMm,
                   const std::filesystem::path& printerStateFolder);

}  // namespace devices::instruments
