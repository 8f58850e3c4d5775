#pragma once
// A sheet holding exactly a chart's device values as coverage in each patch, as a printer without dot
// gain and without halftone grain would print it: what tests and the simulated instrument software
// measure when the print itself is not the point.

#include "devices/instruments/virtual_operator.h"
#include "devices/printer_sim/printer_sim.h"
#include "devices/printer_sim/sheet.h"

namespace devices::instruments {

// The canvas's left edge lies at leftMm from the paper's edge.
printer_sim::Sheet IdealSheet(const VirtualOperator& chart, double leftMm);

}  // namespace devices::instruments
