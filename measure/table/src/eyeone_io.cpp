/*
 * Measures one chart on the scanning table, from finding the device to showing the result. Measure
 * checks the request and turns exceptions into result codes; MeasureChart takes the steps in
 * order: load, calibrate, pick filter and targets, register three corners, scan, check the
 * identification, display. The corners travel in one TABLE_SCAN_PARAM, which the registration
 * dialog fills and the scan dialog copies. In a simulation the library is not loaded, the dialogs
 * merely wait, and the targets stand in as the measured values.
 */
#include "measure/table/eyeone_io.h"

#include <QApplication>
#include <cstring>
#include <exception>
#include <new>
#include <vector>

#include "measure/core/ui/dialog_support.h"
#include "measure/core/ui/result_disp_dlg.h"
#include "measure/handheld/eyeone_sdk.h"
#include "measure/handheld/i1pro2.h"
#include "measure/table/eyeone_io_dlg.h"
#include "measure/table/table_sdk.h"
#include "platform/ui/message_box.h"

namespace {

constexpr int32_t kDetailUnknownFilter = 0x8;
constexpr int kTextTitle = 0;
constexpr int kTextPrepare = 100;
constexpr int kTextScanQuestion = 102;

// The wait cursor from the table's preparation until the registration.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { Hide(); }
    void Hide() {
        // Qt keeps override cursors on a stack. Hide runs once by hand and again from the
        // destructor, so the flag keeps the second run from popping a cursor that belongs to
        // somebody else.
        if (shown_) QApplication::restoreOverrideCursor();
        shown_ = false;
    }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    bool shown_ = true;
};

// The table is released on every way out once it was loaded.
class TableSession {
public:
    ~TableSession() { Release(); }
    // Called after LoadTableSdk has returned 0. When its binding or device check fails, that
    // function releases the table itself.
    void Loaded() { loaded_ = true; }
    void Release() {
        if (loaded_) ReleaseTable();
        loaded_ = false;
    }

private:
    bool loaded_ = false;
};

}  // namespace

int CEyeOneiO::ProbeGeneration() {
    return ProbeInstrumentGeneration(GetPlugInFolder() + "/i1Pro.so");
}

int CEyeOneiO::Measure(XCR_PARAM* param) {
    if (param == nullptr || !identification_ || param->deviceValues == nullptr || param->targetValues == nullptr ||
        param->measuredValues == nullptr) {
        return kXcrInvalidCall;
    }
    try {
        return MeasureChart(param, TheMeasureApp().IsSimulation() == 1);
    } catch (const std::bad_alloc&) {
        // bad_alloc derives from std::exception, so it has to be caught first to keep its own
        // result code.
        return kXcrOutOfMemory;
    } catch (const std::exception&) {
        return kXcrInternal;
    }
}

int CEyeOneiO::MeasureChart(XCR_PARAM* param, bool simulation) {
    CMeasureApp& app = TheMeasureApp();
    CIniCtrl& settings = app.Settings();
    QWidget* owner = OwnerOf(param);
    const QString title = LocalizedText(settings, kTextTitle);
    if (simulation) platform::ui::MessageBox(owner, "Demo mode", title, platform::ui::MB_ICONINFORMATION);
    // The table is looked for before the operator is asked to lay the chart, so an
    // unplugged table is reported as such instead of after work done for nothing.
    TableSession table;
    if (!simulation) {
        const std::string library = GetPlugInFolder() + "/EyeOneIO.so";
        if (LoadTableSdk(library.c_str()) != 0) return kXcrNoInstrumentLibrary;
        table.Loaded();
        NameChartToInstrument(param, library);
    }
    platform::ui::MessageBox(owner, LocalizedText(settings, kTextPrepare), title, platform::ui::MB_OK);

    WaitCursor cursor;
    // Calibration sends the head home, so it must come before PrepareRegistration, which moves the
    // head to the middle and frees the arm.
    if (!simulation && CalibrateTable() != 0) return kXcrInstrumentError;

    char info[kInfoSlots][kInfoSlotBytes] = {};
    if (simulation) {
        // Slot 2 is the text SelectFilterTargets reads below; the simulation fills it by hand
        // because there is no instrument to ask.
        std::strcpy(info[2], "UV");
    } else {
        OXi1_GetInfo(info);
    }
    int filterKind = 0;
    if (!SelectFilterTargets(info[2], &param->filter, &filterKind)) {
        param->errorDetail = kDetailUnknownFilter;
        return kXcrUnknownFilter;
    }

    int rowLength = -1;
    if (const int result = LoadTargets(param, filterKind, &rowLength); result != 0) return result;
    CopyTargets(param);
    CopyDeviceValues(param->deviceValues);
    const int total = identification_->TotalCount(patchCount_, &rowLength);
    // A negative total would turn into a huge size in the casts below.
    if (total < 0 || total < patchCount_) return kXcrSampleCount;

    std::vector<double> chartTargets(static_cast<size_t>(total) * 3, 0.0);
    std::vector<double> chartScan(static_cast<size_t>(total) * 3, 0.0);
    // Three values a patch, so patch 2 fills entries 6 to 8. Entries beyond the loaded targets
    // stay 0 at this point.
    for (size_t p = 0; p < targets_.size(); ++p)
        std::copy(targets_[p].begin(), targets_[p].end(), chartTargets.begin() + static_cast<std::ptrdiff_t>(p * 3));
    if (!simulation) PrepareRegistration();
    cursor.Hide();

    TABLE_SCAN_PARAM record{};
    app.hostCallback = param->hostCallback;
    {
        ExecuteDialog registration(&record, owner);
        if (const int result = WaitingDialogResult(RunAsActiveDialog(registration)); result != 0) return result;
    }
    if (platform::ui::MessageBox(owner, LocalizedText(settings, kTextScanQuestion), title, platform::ui::MB_YESNO) !=
        platform::ui::IDYES) {
        return kXcrCancelled;
    }
    // The registration has set just the corners. Pitch and speeds are still 0 and are worked out
    // by PrepareTableScan in the scan dialog's copy.
    record.patchCount = static_cast<uint32_t>(total);
    record.rowLength = static_cast<uint32_t>(rowLength);
    {
        CEyeOneiODialog scan(chartScan.data(), record, owner);
        if (const int result = WaitingDialogResult(RunAsActiveDialog(scan)); result != 0) return result;
    }
    // Sends the head home before the operator studies the result; the destructor then finds
    // nothing left to do.
    table.Release();

    RESULT_DISP_PARAM display{};
    CopyField(display.deviceName, traits_.deviceName);
    display.uvFilter = param->filter != 1 ? 1 : 0;
    display.rowLength = rowLength;
    const uint8_t flags[kDisplayFlagCount] = {0, 1, 0, 0, 1, 1, 0, 1, 1, 0};
    std::copy(std::begin(flags), std::end(flags), display.displayFlags);
    display.patchCount = total;
    display.targets = chartTargets.data();
    // The display and the request below hold plain pointers into the two vectors, which must
    // therefore outlive the result dialog.
    display.measured = simulation ? chartTargets.data() : chartScan.data();

    ScanRequest request;
    request.param = param;
    request.totalCount = total;
    request.rowLength = rowLength;
    request.sheetTargets = chartTargets.data();
    request.sheetMeasured = display.measured;
    request.identification = identification_.get();
    // Has to run before VerifyChartID, which gets the same request. In a simulation both sheet
    // pointers name one buffer, so targets and measured values agree.
    if (const int result = InsertIdentificationTargets(request); result != 0) return result;
    if (const int confirmed = ConfirmChartID(VerifyChartID(request), settings, owner); confirmed != 0)
        return confirmed;

    app.hostCallback = param->hostCallback;
    int shown = 0;
    {
        CResultDispDlg dialog(param, display, &settings, owner);
        dialog.SetLabProfile(GetModuleResourceFolder() + "/oxtrLabProfile.icm");
        shown = RunAsActiveDialog(dialog);
    }
    return ResultDialogOutcome(shown, request);
}
