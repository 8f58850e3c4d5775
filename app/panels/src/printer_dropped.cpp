/*
 * Warns the user, in a box with only an OK button, that the named printer was dropped; the name is
 * filled into the text.
 */
#include "app/panels/printer_dropped.h"

#include "app/core/calib_app.h"
#include "app/panels/popup_layout.h"
#include "platform/ui/message_box.h"

namespace {

constexpr int kPrinterDroppedText = 777;

}  // namespace

void ShowPrinterDropped(const CCalibApp& app, QWidget* owner, const std::string& name) {
    platform::ui::MessageBox(owner, popup::Filled(app, kPrinterDroppedText, name),
                             QString::fromStdString(app.title),
                             platform::ui::MB_OK | platform::ui::MB_ICONWARNING);
}
