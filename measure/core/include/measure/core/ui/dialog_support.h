#pragma once
// What the measuring plug-ins' dialogs share: texts and fonts of the settings
// object on controls, the host callback that shows a dialog's error, the ΔE
// tolerance of the settings, and the dialog's placement over the owner window.

#include <QFont>
#include <QString>
#include <QWidget>

#include "common/xcr_param.h"
#include "measure/core/ini_ctrl.h"
#include "measure/core/measure_device.h"

QFont ToQFont(const FontDescription* description, const QFont& fallback);
QString LocalizedText(const CIniCtrl& settings, int textId);

// Gives the control with controlId (at any depth in dialog) the text and font of
// textId.
void SetControlTextAndFont(CIniCtrl& settings, QWidget* dialog, int controlId, int textId);

// The host shows the error through its callback: 1 when it did not (the caller ends
// with the code itself), otherwise what the host answered. No callback counts as 1.
int CallHostCallback(const XCR_PARAM* param, int code, QWidget* window);
// The result a dialog ends with after an error: the code when the host did not show
// it, else -1.
int HostHandledResult(const XCR_PARAM* param, int code, QWidget* window);

// The result a dialog ends with after its worker's error, through the callback the
// application object holds: the code when the program did not show it, else -1.
int ReportToHost(int code, QWidget* window);

// After the chart identification check: a mismatch (-18) asks the operator whether
// to use the readings anyway (text 800, No the default): 0 for Yes, -1 for No.
// Any other result is returned as it is.
int ConfirmChartID(int verified, CIniCtrl& settings, QWidget* owner);

// The ΔE tolerance: ConfirmRange (default 8.0) for a check chart, else CalibRange
// (default 10.0) of the printer model's section of Settings.ini; an empty or
// negative value keeps the default.
double ReadTolerance(const CIniCtrl& settings, const XCR_PARAM* param);

// CIE 1976 colour difference.
double DeltaE76(const double* target, double L, double a, double b);

// Centres a dialog of the given outer size over the owner window (or the screen).
void CentreOver(QWidget* dialog, const QWidget* owner, int width, int height);

// The owner window of the block's dialogs.
inline QWidget* OwnerOf(const XCR_PARAM* param) {
    return param == nullptr ? nullptr : static_cast<QWidget*>(param->owner);
}

// Runs a dialog modally as the application object's active dialog.
template <typename Dialog>
int RunAsActiveDialog(Dialog& dialog) {
    TheMeasureApp().activeDialog = &dialog;
    const int result = dialog.DoModal();
    TheMeasureApp().activeDialog = nullptr;
    return result;
}

// Swallows Alt+F4; used as an event filter on a dialog.
bool IsAltF4(const QEvent* event);
