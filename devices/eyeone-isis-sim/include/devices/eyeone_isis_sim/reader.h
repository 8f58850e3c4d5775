#pragma once
// The simulated chart reader. The hand-held instrument's state file and control
// client drive it too; its own keys:
//   readerConnected  1, or 0 for no reader on the cable
//   insertAfterMs    the person inserts the sheet this long after the polling
//                    starts, 30; -1 never (then only the control client's word)
//   inserts          a counter the control client raises to insert the sheet
//   insertAnswer     n: the chart query answers n (a reader error) instead
//   refuseOption     the key of an option the reader refuses
//   preScanFails, measureFails, readFails   1 fails that call
// The readings come from the hand-held's sheet keys (printerState, ...). The reader
// draws the sheet in top edge first; the chart definition's rows lie across it from
// the paper's left edge, its columns down it.

#include <filesystem>
#include <map>
#include <string>

#include "platform/machine_root.h"

namespace devices::eyeone_isis_sim {

// The chart definition the reader was given, in millimetres.
struct ReaderChart {
    int rows = 0;
    int columns = 0;
    double patchWidth = 0;       // PatchSizeX, across the sheet
    double patchHeight = 0;      // PatchSizeY, down the sheet
    double barHeight = 0;        // LargeBarSizeY
    double edgeToBar = 0;        // DistToLargeBar, from the top edge
    double barToFirstLine = 0;   // DistToFirstLineY
    double toFirstField = 0;     // DistToFirstField, from the left edge
};

// Where the centre of patch (row, column) lies on the sheet, in millimetres from the
// paper's left edge and top.
inline void PatchCentre(const ReaderChart& chart, int row, int column, double& x, double& y) {
    x = chart.toFirstField + (row + 0.5) * chart.patchWidth;
    y = chart.edgeToBar + chart.barHeight + chart.barToFirstLine + (column + 0.5) * chart.patchHeight;
}

// One line a call: "set <key>=<value>", "prescan", "measure", "home", "read <row>,<column>".
inline std::filesystem::path ReaderLogFile() {
    const std::filesystem::path root = platform::MachineRoot();
    return root.empty() ? std::filesystem::path{} : root / "instruments" / "eyeone" / "reader.log";
}

}  // namespace devices::eyeone_isis_sim
