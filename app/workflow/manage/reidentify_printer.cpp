/*
 * Asks the connected printer for its serial and black ink and compares them with those the
 * workflow is working with. The printer must first pass the driver check and have its engine
 * loaded; failing either shows an error and closes the main window. The reported serial is
 * normalised before any comparison, so a printer without a usable one still gets a fixed value. If
 * nothing relevant differs, the user is only informed; otherwise the new serial is stored, the
 * selection marks are reset and the changed printer is taken over.
 */
#include "workflow/manage/reidentify_printer.h"

#include <algorithm>
#include <system_error>

#include "workflow/host/workflow_ui.h"
#include "workflow/manage/calib_list.h"
#include "workflow/state/data_folders.h"

namespace workflow {
namespace {

// Whether the serial's data folder holds calibration files.
bool HasCalibFiles(const ManageContext& context, const std::string& serial) {
    const auto folder = PrinterDataFolder(context.files.dataFolder, context.currentDriver, serial);
    if (!folder) return false;
    std::error_code error;
    for (std::filesystem::directory_iterator it(*folder, error), end; !error && it != end;
         it.increment(error)) {
        // One matching name is enough. A folder that cannot be read counts as holding no
        // calibrations.
        if (IsCalibFileName(it->path().filename().string())) return true;
    }
    return false;
}

}  // namespace

std::string NormalisePrinterSerial(const std::string& reported) {
    // Only a serial of exactly ten 0xFF bytes is taken as unset; nine of them, or a single other
    // character among the ten, is returned unchanged.
    const bool allFF = reported.size() == 10 &&
                       std::all_of(reported.begin(), reported.end(), [](char c) { return c == '\xFF'; });
    return reported.empty() || allFF ? std::string(kUnknownPrinterSerial) : reported;
}

void OnReidentifyPrinter(const ManageContext& context, PrinterIdentifier& printer,
                         SelectionMarks& selection) {
    WorkflowUi& ui = *context.ui;
    if (!printer.IsStatusMonitorDriver(context.currentDriver)) {
        ui.ShowError(kTextDriverNotIdentifiable);
        printer.CloseMainWindow();
        return;
    }
    if (!printer.LoadPrinterEngine()) {
        ui.ShowError(kTextRequiredFile);
        printer.CloseMainWindow();
        return;
    }
    std::string reported;
    if (!printer.GetPrinterSerial(reported)) return;
    const std::string serial = NormalisePrinterSerial(reported);
    const int16_t blackInk = printer.GetDriverBlackInk();
    const bool blackInkChanged =
        !context.models->HasBkInkChange(context.model) && blackInk != context.currentBlackInk;

    int32_t text;
    // With no serial known so far, existing calibrations for the reported one outrank a changed
    // black ink. If neither applies, the serial is still stored, unlike in the last branch, where
    // it is already the current one.
    if (context.currentSerial.empty()) {
        text = HasCalibFiles(context, serial) ? kTextSerialHasCalibrations
               : blackInkChanged              ? kTextOtherBlackInk
                                              : kTextSameSerial;
        if (text == kTextSameSerial) {
            ui.ShowInformation(text);
            printer.StorePrinterSerial(serial);
            return;
        }
    } else if (serial != context.currentSerial) {
        text = kTextOtherSerial;
    } else {
        text = blackInkChanged ? kTextOtherBlackInk : kTextSameSerial;
        if (text == kTextSameSerial) {
            ui.ShowInformation(text);
            return;
        }
    }
    ui.ShowInformation(text);
    printer.StorePrinterSerial(serial);
    selection.state = -2;
    selection.applied = 0;
    printer.TakeChangedPrinter(blackInk);
}

}  // namespace workflow
