#pragma once
// A dynamic property of the hand-held measurement dialog that tools driving it
// read: true while the dialog would take a simulated button press (the M key) as
// the next reading, false from a press until that reading has been processed. A
// press in between is merged into the pending one or swallowed as the dialog is
// busy, so a tool that presses once per reading waits for it.

inline constexpr char kAwaitingPressProperty[] = "awaitingPress";
