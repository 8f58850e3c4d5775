#pragma once
// The private messages panels send to the window that owns them. A panel or
// control finds its receiver by walking up its parents to the first widget that
// implements PanelHost; the call returns the receiver's answer, as a sent (never
// posted) message does.

#include <cstdint>

class QWidget;

inline constexpr unsigned WM_USER = 0x0400;
inline constexpr unsigned WM_CLOSE = 0x0010;
// A panel is left by Tab (lParam 1) or Shift+Tab (lParam 0); wParam is its focus number.
inline constexpr unsigned WM_PANEL_FOCUS = WM_USER + 132;

// The main window's requests, by number (wParam and lParam as each handler says).
inline constexpr unsigned WM_WIZARD_RESTART = WM_USER + 101;
inline constexpr unsigned WM_WIZARD_GOTO_STEP = WM_USER + 102;
inline constexpr unsigned WM_WIZARD_NEXT = WM_USER + 103;
inline constexpr unsigned WM_SHOW_MENU_VIEW = WM_USER + 104;
inline constexpr unsigned WM_SHOW_MANAGE_VIEW = WM_USER + 105;
inline constexpr unsigned WM_SHOW_WIZARD_VIEW = WM_USER + 106;
inline constexpr unsigned WM_SHOW_MANUAL_VIEW = WM_USER + 107;
inline constexpr unsigned WM_OPEN_MANUAL = WM_USER + 108;
inline constexpr unsigned WM_OPEN_CENTER = WM_USER + 109;
inline constexpr unsigned WM_CLOSE_CENTER = WM_USER + 110;
inline constexpr unsigned WM_LIST_SELECT = WM_USER + 111;
inline constexpr unsigned WM_PRINTER_CHANGED = WM_USER + 112;
inline constexpr unsigned WM_DEVICE_KIND = WM_USER + 113;
inline constexpr unsigned WM_ENABLE_NEXT = WM_USER + 115;
inline constexpr unsigned WM_MANUAL_PRINT = WM_USER + 116;
inline constexpr unsigned WM_MANUAL_MEASURE = WM_USER + 117;
inline constexpr unsigned WM_APPLY_ENTRY = WM_USER + 118;
inline constexpr unsigned WM_REIDENTIFY_PRINTER = WM_USER + 120;
inline constexpr unsigned WM_TOGGLE_APPLY = WM_USER + 121;
inline constexpr unsigned WM_DELETE_ENTRY = WM_USER + 122;
inline constexpr unsigned WM_IMPORT_FILE = WM_USER + 123;
inline constexpr unsigned WM_EXPORT_FILE = WM_USER + 124;
inline constexpr unsigned WM_EDIT_COMMENT = WM_USER + 125;
inline constexpr unsigned WM_NOZZLE_CHECK = WM_USER + 126;
inline constexpr unsigned WM_HEAD_CLEANING = WM_USER + 127;
inline constexpr unsigned WM_RELOAD_ENTRIES = WM_USER + 128;
inline constexpr unsigned WM_MEASURE_AND_CALCULATE = WM_USER + 131;
inline constexpr unsigned WM_MAKE_ALL_CHARTS = WM_USER + 133;
inline constexpr unsigned WM_ENABLE_BACK = WM_USER + 135;

class PanelHost {
public:
    virtual ~PanelHost() = default;
    virtual intptr_t OnPanelMessage(unsigned message, uintptr_t wParam, intptr_t lParam) = 0;
};

// Sends a message to the first ancestor of from that is a PanelHost; 0 when there is none.
intptr_t SendPanelMessage(const QWidget* from, unsigned message, uintptr_t wParam, intptr_t lParam);

// A signed wParam (an entry id, -1 or -2) as the message carries it.
inline uintptr_t SignedParam(intptr_t value) {
    return static_cast<uintptr_t>(value);
}
