#pragma once
// A DialogDriver step that presses OK on the result dialog once it is the
// application object's active dialog and shows.

#include <QPushButton>

#include "measure/core/measure_device.h"
#include "measure/core/ui/result_disp_dlg.h"
#include "platform/ui/control_id.h"

inline bool AcceptResultDialog() {
    auto* dialog = dynamic_cast<CResultDispDlg*>(static_cast<QDialog*>(TheMeasureApp().activeDialog));
    if (dialog == nullptr || !dialog->isVisible()) return false;
    static_cast<QPushButton*>(platform::ui::FindControl(dialog, kIdResultOk))->click();
    return true;
}
