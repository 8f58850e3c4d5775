// The requests of the management, manual and centre panels that the main window
// answers: the printer identified again, the centre dialog's measurement and
// calculation, and the panels the workflow updates.

#include <QTimer>

#include "app/core/calib_app.h"
#include "app/core/printer_discovery.h"
#include "app/panels/center_dlg.h"
#include "app/panels/file_info_dlg.h"
#include "app/panels/gui_thread.h"
#include "app/panels/list_dlg.h"
#include "app/panels/manage_dlg.h"
#include "app/panels/manual_dlg.h"
#include "app/window/calib_app_dlg.h"
#include "workflow/manage/reidentify_printer.h"

namespace {

// The identification's view of the application and the window.
class WindowPrinterIdentifier : public workflow::PrinterIdentifier {
public:
    // Both references must outlive this object; OnReidentifyPrinter keeps it on the stack for one
    // call.
    WindowPrinterIdentifier(CCalibApp& app, CCalibAppDlg& window) : app_(app), window_(window) {}

    bool IsStatusMonitorDriver(const std::string& driver) override {
        // The leading :: is needed: without it the name would find this member function instead of
        // the free one.
        return ::IsStatusMonitorDriver(driver.c_str()) != kFalse;
    }
    bool LoadPrinterEngine() override {
        return app_.LoadPrinterEngine(app_.currentDriver.c_str(), app_.currentPrinter.c_str(), kTrue) !=
               kFalse;
    }
    bool GetPrinterSerial(std::string& serial) override {
        // Remembers whether the latest query succeeded; OnReidentifyPrinter returns this to the
        // panel.
        answered = window_.printerChecks->GetPrinterSerial(serial) != kFalse;
        return answered;
    }
    int16_t GetDriverBlackInk() override { return app_.GetDriverBlackInk(app_.currentPrinter.c_str()); }
    void StorePrinterSerial(const std::string& serial) override {
        // Updates the value in memory as well as the one stored under the printer's name, so the
        // two agree.
        app_.currentSerial = serial;
        app_.StorePrinterSerial(app_.currentPrinter.c_str(), serial.c_str());
    }
    void TakeChangedPrinter(int16_t blackInk) override {
        // The ink and the media data are updated before the entries are loaded again and shown.
        app_.currentBlackInk = static_cast<uint16_t>(blackInk);
        app_.LoadMediaNames(app_.currentModel, app_.currentPrinter.c_str());
        app_.LoadMediaPaperSources(app_.currentModel, app_.currentPrinter.c_str());
        window_.ReloadEntries();
        // The management view again, on its first entry.
        int16_t hasResult = 0;
        // The panel reports the new mode through hasResult. It is stored before OnListSelect,
        // which sets mode once more from the selected entry's state.
        window_.listPanel->SetManageView(&hasResult, -1);
        window_.mode = hasResult;
        window_.OnListSelect(window_.listPanel->GetSelectedEntry());
    }
    void CloseMainWindow() override {
        app_.initOk = 0;
        // Posted, so that the identification can return before the window closes.
        QTimer::singleShot(0, &window_, [window = &window_] { window->close(); });
    }

    bool answered = false;

private:
    CCalibApp& app_;
    CCalibAppDlg& window_;
};

}  // namespace

// Works on copies of the selection marks and writes them back afterwards, so they replace what
// OnListSelect set in TakeChangedPrinter. The result tells whether the printer gave its serial
// number, not whether it had changed.
Bool16 CCalibAppDlg::OnReidentifyPrinter() {
    WindowPrinterIdentifier printer(app_, *this);
    workflow::SelectionMarks selection{selState, selApplied};
    workflow::OnReidentifyPrinter(MakeManageContext(), printer, selection);
    selState = selection.state;
    selApplied = selection.applied;
    return printer.answered ? kTrue : kFalse;
}

Bool16 CCalibAppDlg::MeasureAndCalculate(LIST_DATA* entry, const int16_t* modelAndFlag) {
    // The centre dialog must be open, because it supplies the name of the measuring device's
    // library.
    if (entry == nullptr || modelAndFlag == nullptr || centerDialog == nullptr) return kFalse;
    std::string dllName;
    centerDialog->GetDeviceDllName(dllName);
    // modelAndFlag points to two values: the model, then a flag where anything but 0 means true.
    const auto model = static_cast<uint16_t>(modelAndFlag[0]);
    workflow::MeasureContext measure = MakeMeasureContext();
    measure.model = model;
    return workflow::MeasureAndCalculate(measure, measureState, MakeCalculationContext(), *entry, dllName,
                                         model, modelAndFlag[1] != 0 ? kTrue : kFalse);
}

void CCalibAppDlg::ShowPrinterInfo() {
    if (managePanel != nullptr) managePanel->ShowPrinterInfo();
}

void CCalibAppDlg::ShowEntryInfo(const LIST_DATA* entry) {
    // Qt widgets may be touched only on the GUI thread, so the update runs there whichever thread
    // calls. The panel pointer is checked inside, at the time of use.
    RunOnGuiThread(this, [&] {
        if (fileInfoPanel != nullptr) fileInfoPanel->ShowEntry(entry);
    });
}
