#pragma once
// The private messages panels send to the window that owns them. A panel or
// control finds its receiver by walking up its parents to the first widget that
// implements PanelHost; the call returns the receiver's answer, as a sent (never
// posted) message does.

#include <cstdint>

class QWidget;

inline constexpr unsigned WM_USER = 0x0400;
// A panel is left by Tab (lParam 1) or Shift+Tab (lParam 0); wParam is its focus number.
inline constexpr unsigned WM_PANEL_FOCUS = WM_USER + 132;

class PanelHost {
public:
    virtual ~PanelHost() = default;
    virtual intptr_t OnPanelMessage(unsigned message, uintptr_t wParam, intptr_t lParam) = 0;
};

// Sends a message to the first ancestor of from that is a PanelHost; 0 when there is none.
intptr_t SendPanelMessage(const QWidget* from, unsigned message, uintptr_t wParam, intptr_t lParam);
