#pragma once
// How the main window passes the keyboard focus between its panels: each view
// has a ring of panels (by focus number); a panel that is left hands the focus
// to the next panel of the ring that takes it.

#include <functional>
#include <vector>

class CCustomDialog;

// Views of the main window as the panels know them.
inline constexpr int kViewStartMenu = -1;
inline constexpr int kViewLastWizardStep = 8;
inline constexpr int kViewManual = 9;
inline constexpr int kViewManage = 10;
inline constexpr int kViewCenter = 11;

// The ring of a view in forward order; empty for an unknown view.
std::vector<int> FocusRingOf(int view);

// Answers WM_PANEL_FOCUS from the panel sender: asks the panels after it in the
// ring (before it when going backward) to take the focus until one does. A
// sender outside the ring is ignored, except the file-information panel, which
// hands on to the footer (forward) or the management panel (backward). True
// when a panel took the focus.
bool PassFocusAlongRing(int view, int sender, bool forward,
                        const std::function<CCustomDialog*(int)>& panelOf);
