#pragma once
// The simulated scanning table: the hand-held instrument's state file and control
// client drive it too. Its own keys:
//   tableConnected   1, or 0 for no table on the cable (the hand-held's connected 0,
//                    no measuring head, answers the same)
//   integrationTime  the instrument's integration time, "0.01"
//   points           without a chart, the three corners the person registers,
//                    "10,20;10,200;210,200"
//   pitch            without a chart, the sampling pitch of a scan, 18
//   scanScript       answers of the next scans in turn, then 0: a number is the
//                    scan's answer, "short" a scan that reads one patch too few
// The button's keys (autoPress, pressAfterMs, presses) are the hand-held's; keyError
// counts registered points. The table's units are tenths of a millimetre, with the
// sheet's top left corner at kSheetOnTable (millimetres).

#include <filesystem>

#include "platform/machine_root.h"

namespace devices::eyeone_io_sim {

inline constexpr double kSheetOnTableX = 20.0;
inline constexpr double kSheetOnTableY = 10.0;
inline constexpr double kTableUnitsPerMm = 10.0;

// One line a scan: "speed=<s> delay=<d> from=<x>,<y> to=<x>,<y> answer=<a> samples=<n>".
inline std::filesystem::path TableLogFile() {
    const std::filesystem::path root = platform::MachineRoot();
    return root.empty() ? std::filesystem::path{} : root / "instruments" / "eyeone" / "table.log";
}

}  // namespace devices::eyeone_io_sim
