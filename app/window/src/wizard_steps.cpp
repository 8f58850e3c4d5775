// The wizard's steps and the manual print and measure: each step's work through
// the printer checks and the print, measuring, calculation and apply roads, and
// the step that follows.

#include <QCoreApplication>
#include <QDateTime>
#include <cstdlib>
#include <cstring>

#include "app/core/calib_app.h"
#include "app/core/measure_discovery.h"
#include "app/panels/apply_dlg.h"
#include "app/panels/focus_ring.h"
#include "app/panels/footer_dlg.h"
#include "app/panels/list_dlg.h"
#include "app/panels/manage_dlg.h"
#include "app/panels/manual_dlg.h"
#include "app/panels/precision_dlg.h"
#include "app/panels/printer_wakeup.h"
#include "app/panels/setting_dlg.h"
#include "app/panels/wait_cursor.h"
#include "app/panels/wizard_view_dlg.h"
#include "app/window/calib_app_dlg.h"
#include "app/window/print_progress.h"
#include "platform/machine_root.h"
#include "workflow/apply/apply_registry.h"
#include "workflow/calc/calculation_road.h"
#include "workflow/manage/calib_list.h"
#include "workflow/precision/precision_scoring.h"
#include "workflow/print/chart_record.h"
#include "workflow/print/print_road.h"
#include "workflow/print/user_temp_folder.h"
#include "workflow/printer/checked_print_host.h"
#include "workflow/state/data_folders.h"
#include "workflow/state/drying_timer.h"

namespace {

constexpr int kTextWakeupFailed = 703;

}  // namespace

// The entry's state decides where the wizard enters its chain of steps; 0 means there is no step
// to go to, and OnWizardNext then stays on step 0. With mode 1, state 2 starts at the printer
// check (3), 3 at drying (5), 4 at measuring (6) and 5 at the score (7). With another mode, -1
// starts at step 1, 0 at drying and 1 at measuring.
int16_t FirstWizardStep(int16_t mode, int16_t selState, int32_t selApplied) {
    if (mode == 1) {
        switch (selState) {
            case 2:
                return 3;
            case 3:
                return 5;
            case 4:
                return 6;
            case 5:
                return 7;
            default:
                return 0;
        }
    }
    if (selState == -1) return 1;
    if (selState == 0) return 5;
    if (selState == 1) return 6;
    // States 2 to 5 all go to the apply step here, unless the entry is already applied. For
    // example, state 3 with selApplied 0 gives 7, while state 3 with selApplied 1 falls through to
    // 0.
    if (selState >= 2 && selState <= 5 && selApplied != 1) return 7;
    return 0;
}

// An unknown size gives 0, which CheckMeasuringDevice turns into an empty text instead of looking
// it up.
int ChartSizeTextId(int32_t printSize) {
    switch (printSize) {
        case 0:
            return 515;
        case 1:
            return 516;
        case 2:
            return 519;
        case 3:
            return 520;
        default:
            return 0;
    }
}

bool IsDrying(int16_t state) {
    return state == kCalibStatePrinted || state == kCalibStatePrecisionPrinted;
}

int InkCountTextId(int32_t inkCountCode) {
    return inkCountCode == 5 ? 102 : 101;
}

// ---- contexts of the roads ----

workflow::ManageContext CCalibAppDlg::MakeManageContext() {
    // The context holds pointers to window and application members, and callbacks that capture
    // this, so it must not outlive the window. Model, serial, black ink and step are set once
    // here; build a new context after they change.
    workflow::ManageContext context;
    context.models = &app_.modelTable();
    context.getText = [this](int32_t id) { return app_.GetText(id); };
    context.model = app_.currentModel;
    context.currentDriver = app_.currentDriver;
    context.currentSerial = app_.currentSerial;
    context.currentBlackInk = static_cast<int16_t>(app_.currentBlackInk);
    context.step = step;
    app_.FindMeasuringDevices(app_.currentDriver.c_str(), context.measuringDevices);
    context.files.dataFolder = DataRoot();
    context.files.fileBusy = &fileWriting;
    context.files.ui = this;
    context.environment = &envSet;
    context.ui = this;
    context.list = this;
    // The serial check runs when the road calls this, not while the context is built.
    context.checkPrinterSerial = [this] { return static_cast<int32_t>(printerChecks->CheckPrinterSerial()); };
    return context;
}

workflow::MeasureContext CCalibAppDlg::MakeMeasureContext() {
    // Mode and step are turned into flags at this moment, so a caller that changes either must do
    // so before building the context or build another one.
    workflow::MeasureContext context;
    context.models = &app_.modelTable();
    context.model = app_.currentModel;
    std::string folder;
    app_.GetAppDir(folder);
    context.programFolder = folder;
    // The service folders lie at the root of the machine's shared state: the root of
    // the program's file system would put them outside every machine root.
    context.serviceDataRoot = platform::MachineRoot();
    context.operationMode = app_.operationMode;
    context.precisionCheckMode = mode == 1;
    context.centreView = step == kViewCenter;
    context.currentSerial = app_.currentSerial;
    context.owner = this;
    context.hostCallback = &MeasureErrorCallback;
    context.ui = this;
    return context;
}

workflow::CalculationContext CCalibAppDlg::MakeCalculationContext() {
    workflow::CalculationContext context;
    context.models = &app_.modelTable();
    context.getText = [this](int32_t id) { return app_.GetText(id); };
    context.operationMode = app_.operationMode;
    context.ui = this;
    context.files.dataFolder = DataRoot();
    context.files.fileBusy = &fileWriting;
    context.files.ui = this;
    return context;
}

// Reads the list directly, without the hand-over to the GUI thread that GetSelectedEntry makes,
// and gives kNoEntry while there is no list panel.
int32_t CCalibAppDlg::SelectedEntryId() const {
    return listPanel != nullptr ? listPanel->GetSelectedEntry() : workflow::kNoEntry;
}

// ---- the wizard ----

void CCalibAppDlg::OnWizardRestart() {
    // The three panels are told separately, so a change of step here must reach each of them or
    // they show different steps.
    step = 0;
    listPanel->SetFirstStep();
    settingPanel->SetFirstStep();
    footerPanel->SetFirstStep();
}

void CCalibAppDlg::OnWizardGoToStep(int16_t newStep) {
    // Jumps without running any step's work or checks; OnWizardNext is the road that makes them.
    step = newStep;
    listPanel->SetStep(step);
    settingPanel->SetStep(step);
    footerPanel->SetStep(step);
}

Bool16 CCalibAppDlg::CheckMeasuringDevice(std::string* sizeText, std::string* inkText, int16_t* backColour) {
    // Builds a chart record from the settings panel, not from the selected list entry, to learn
    // the chart's size, ink count and back colour. When the record cannot be made, the three
    // outputs keep the values the caller gave them.
    LIST_DATA entry{};
    settingPanel->FillEntry(&entry, nullptr);
    std::string dllName;
    settingPanel->GetDeviceDllName(dllName);
    XCR_PARAM block{};
    CHART_TIFF_INFO chart{};
    if (workflow::MakeChartRecord(MakeMeasureContext(), entry, dllName, block, chart) == kFalse)
        return kFalse;
    // Nothing below reads the chart's items, so they are released at once; the texts come from
    // block alone.
    std::free(chart.items);
    const auto text = [this](int id) {
        return id == 0 ? std::string() : QString::fromStdString(app_.GetText(id)).trimmed().toStdString();
    };
    *sizeText = text(ChartSizeTextId(block.printSize));
    *inkText = text(InkCountTextId(block.inkCountCode));
    *backColour = block.backColor;
    return kTrue;
}

bool CCalibAppDlg::CheckPrinterBeforePrint() {
    // The checks run in this order and the first failure ends them, so the serial is not compared
    // for a printer that is not ready.
    if (printerChecks->CheckPrinterReady() == kFalse) return false;
    if (printerChecks->CheckPrinterSerial() < workflow::kSerialSamePrinter) return false;
    // The black ink is compared only when HasBkInkChange answers kFalse for the current model;
    // otherwise that check is skipped.
    if (app_.HasBkInkChange(app_.currentModel) == kFalse &&
        printerChecks->CheckBlackInk(static_cast<int16_t>(app_.currentBlackInk)) == kFalse)
        return false;
    return true;
}

bool CCalibAppDlg::WakePrinter() {
    // A printer the operator went on with unread cannot be read awake or asleep either.
    if (printerChecks->GoneOnUnread()) return true;
    CPrinterWakeup wakeup(app_, this);
    const int result = wakeup.Run(printerAwake != 0 ? kTrue : kFalse);
    if (result == CPrinterWakeup::kAlreadyAwake) return true;
    if (result == CPrinterWakeup::kWokenUp) {
        // The awake state is kept twice, in the window and in the printer checks. Both must change
        // together, as they do where OnWizardNext and OnManualPrint clear them.
        printerAwake = 1;
        printerChecks->printerAwake = kTrue;
        return true;
    }
    ShowError(kTextWakeupFailed);
    return false;
}

Bool16 CCalibAppDlg::PrintCharts(int32_t entryId) {
    return RunPrintRoad(entryId, [entryId](workflow::PrintContext& context) {
        return workflow::PrintCharts(context, entryId);
    });
}

Bool16 CCalibAppDlg::OnMakeAllCharts() {
    return RunPrintRoad(workflow::kNoEntry,
                        [](workflow::PrintContext& context) { return workflow::OnMakeAllCharts(context); });
}

Bool16 CCalibAppDlg::RunPrintRoad(int32_t entryId,
                                  const std::function<Bool16(workflow::PrintContext&)>& run) {
    // Common set-up of the single-entry and all-charts prints; run is the part that differs. The
    // host, progress, manage context and services are locals that context points to, so run has to
    // be finished with them when it returns.
    workflow::PrintContext context;
    context.chart = MakeMeasureContext();
    context.title = app_.title;
    context.currentPrinter = app_.currentPrinter;
    context.currentDriver = app_.currentDriver;
    // The print thread reads the settings from this snapshot, not from the panel.
    const CSettingDlg::PrintSnapshot snapshot = settingPanel->TakePrintSnapshot();
    context.settings.paperSourceId = snapshot.paperSourceId;
    context.settings.paperCode = snapshot.paperCode;
    context.settings.autoCut = snapshot.autoCut;
    context.settings.deviceDllName = snapshot.deviceDllName;
    workflow::CheckedPrintHost host(app_, *printerChecks, *this);
    context.host = &host;
    CExecutePrintProgress progress(app_, this);
    context.progress = &progress;
    context.fillEntry = [this](LIST_DATA& entry, std::vector<int32_t>& ids) {
        settingPanel->FillEntry(&entry, &ids);
    };
    const workflow::ManageContext manage = MakeManageContext();
    context.manage = &manage;
    context.entries = &entries;
    // A negative entryId also gets the means to take the new row out of the list again; for other
    // ids the callback stays unset.
    if (entryId < 0) context.removeNewRow = [this] { listPanel->RemoveNewRow(); };

    workflow::ChartLabelContext label;
    label.models = &app_.modelTable();
    label.model = app_.currentModel;
    label.getText = [this](int32_t id) { return app_.GetText(id); };
    label.currentSerial = app_.currentSerial;
    label.precisionMode = mode == 1;
    label.temperatureUnit = app_.temperatureUnit;
    label.celsiusToFahrenheit = [this](int16_t c) { return app_.CelsiusToFahrenheit(c); };
    label.formatDateTime = [](const CalibDateTime& d) {
        const QDateTime when(QDate(d.year, d.month, d.day), QTime(d.hour, d.minute, d.second));
        return QLocale().toString(when, QLocale::ShortFormat).toStdString();
    };
    tempFolder = workflow::UserTempFolder();
    const workflow::ChartRoadServices services = workflow::MakeChartRoadServices(
        context.chart, label, tempFolder,
        [this](uint16_t h, uint16_t v, int size) { return app_.GetPrintingTime(h, v, size); });
    // The services are made from context.chart and then hung into that same chart context, so this
    // assignment has to follow their creation and precede run.
    context.chart.chartRoad = &services;
    return run(context);
}

void CCalibAppDlg::AfterPrint(int32_t entryId, bool manual) {
    // Sets the state that follows a print: 3 in precision mode, 0 otherwise, while drying time
    // remains. When none remains, the chart counts as dry at once and the state becomes 4 or 1.
    // selState is changed even when the entry is not found.
    selState = mode == 1 ? 3 : 0;
    LIST_DATA* entry = GetEntry(entryId);
    if (entry == nullptr) return;
    const int32_t remaining = workflow::GetRemainingDryingMinutes(*entry, mode == 1, app_.dryingMinutes);
    if (remaining > 0) {
        // The minutes are padded to three places, so 5 becomes two spaces and "5". Even the
        // longest 32-bit number, 11 characters with its sign, fits the 16 bytes with its
        // terminator.
        char text[16];
        std::snprintf(text, sizeof text, "%3d", remaining);
        listPanel->SetEntryState(entryId, selState, text);
        return;
    }
    entry->info.state = mode == 1 ? 4 : 1;
    selState = entry->info.state;
    listPanel->SetEntryState(entryId, selState, "");
    entry->dirty = 1;
    // A manual print leaves the wizard panel alone; in the wizard, Next is enabled because there
    // is no countdown to wait for.
    if (!manual) {
        wizardPanel->entryState = selState;
        OnEnableNext(kTrue);
    }
}

void CCalibAppDlg::OnEntryDried(int32_t entryId, int16_t state) {
    // Another entry may finish drying while this one is shown; its state must not replace that of
    // the selection.
    if (entryId != SelectedEntryId()) return;
    selState = state;
    if (step >= 0 && step <= kViewLastWizardStep && wizardPanel != nullptr) {
        wizardPanel->entryState = state;
        wizardPanel->UpdateButtons();
    }
    // The manual panel follows the dried entry's state (its measure button).
    if (step == kViewManual && manualPanel != nullptr) manualPanel->SelectEntry(GetEntry(entryId), state);
}

Bool16 CCalibAppDlg::CalibrateSelectedEntry() {
    // The id is looked up again on each call, and no selected entry counts as a failed
    // measurement. The entry is passed by reference, so callers read the result from the entry in
    // the list. measureState is shared with MeasurePrecisionOfSelected.
    LIST_DATA* entry = GetEntry(SelectedEntryId());
    if (entry == nullptr) return kFalse;
    std::string dllName;
    settingPanel->GetDeviceDllName(dllName);
    return workflow::MeasureAndCalculate(MakeMeasureContext(), measureState, MakeCalculationContext(), *entry,
                                         dllName, app_.currentModel, kFalse);
}

Bool16 CCalibAppDlg::MeasurePrecisionOfSelected() {
    LIST_DATA* entry = GetEntry(SelectedEntryId());
    if (entry == nullptr) return kFalse;
    std::string dllName;
    settingPanel->GetDeviceDllName(dllName);
    const Bool16 measured = workflow::MeasurePrecision(MakeMeasureContext(), measureState, *entry, dllName);
    // The entries are written back only after a successful measurement. The returned value tells
    // about the measurement alone, not about the writing.
    if (measured != kFalse) workflow::WriteBackModified(MakeManageContext(), entries);
    return measured;
}

Bool16 CCalibAppDlg::ApplyCalibrationOfSelected() {
    return workflow::ApplyCalibration(MakeManageContext(), entries, SelectedEntryId());
}

int16_t CCalibAppDlg::OnWizardNext(int16_t* stateOut, int32_t* appliedOut) {
    // The marks are read afresh from the list, since the selection may have changed since the last
    // press and FirstWizardStep depends on them.
    listPanel->GetSelectedMarks(&selState, &selApplied);
    // Each press starts with the printer taken as not awake, so step 4 has WakePrinter look at it
    // again.
    printerAwake = 0;
    printerChecks->printerAwake = kFalse;
    WaitCursor wait;
    // Run by steps 0 and 1. The device name is shown even if the check fails, but the size, ink
    // and colour are handed to the panel only after it succeeds.
    const auto checkDevice = [this] {
        std::string device;
        settingPanel->GetDeviceName(device);
        wizardPanel->SetDeviceName(device);
        std::string sizeText;
        std::string inkText;
        int16_t backColour = 0;
        if (CheckMeasuringDevice(&sizeText, &inkText, &backColour) == kFalse) return false;
        wizardPanel->SetChartSizeText(sizeText);
        wizardPanel->SetInkCountText(inkText);
        wizardPanel->instrumentFlag = backColour;
        return true;
    };
    // A case moves step on only when its work succeeds; leaving step as it is keeps the wizard in
    // place for another try. A new chart in mode 0, with state -1, goes 0, 1, 2, 3 and so on to 8,
    // while one with state 1 jumps from 0 to 6.
    switch (step) {
        case 0:
            if (checkDevice()) step = FirstWizardStep(mode, selState, selApplied);
            break;
        case 1:
            if (checkDevice()) step = 2;
            break;
        case 3:
            if (CheckPrinterBeforePrint() && printerChecks->PreparePrinter() != kFalse) step = 4;
            break;
        case 4: {
            // Step 3 made the same checks, but this is a later press and the printer may have
            // changed in between.
            if (!CheckPrinterBeforePrint() || !WakePrinter()) break;
            const int32_t printed = SelectedEntryId();
            if (PrintCharts(printed) == kFalse) break;
            step = 5;
            // The selection is read again instead of reusing printed, so the state goes to the row
            // that is selected once the print is over.
            AfterPrint(SelectedEntryId(), false);
            break;
        }
        case 5:
            // The drying step ends once the countdown has marked the chart dry.
            if (!IsDrying(selState)) step = 6;
            break;
        case 6:
            if (mode == 1) {
                if (MeasurePrecisionOfSelected() != kFalse) {
                    step = 7;
                    selState = 5;
                }
            } else if (CalibrateSelectedEntry() != kFalse) {
                selState = 2;
                if (const LIST_DATA* entry = GetEntry(SelectedEntryId()))
                    listPanel->SetEntryComment(SelectedEntryId(), entry->info.comment);
                step = 7;
            }
            break;
        case 7:
            // In precision mode this step only shows the score and stays at 7, so it can be opened
            // repeatedly. Otherwise the serial is checked once more, so that a calibration is not
            // applied when the printer is no longer the same.
            if (mode == 1) {
                if (const LIST_DATA* entry = GetEntry(SelectedEntryId())) {
                    CPrecisionDlg score(app_, entry->info.precisionScore, this);
                    score.exec();
                }
            } else if (printerChecks->CheckPrinterSerial() >= workflow::kSerialSamePrinter &&
                       ApplyCalibrationOfSelected() != kFalse) {
                step = 8;
                selApplied = 1;
                listPanel->SetAppliedMark(SelectedEntryId(), 1);
                if (const LIST_DATA* entry = GetEntry(SelectedEntryId()))
                    RunApplyDialog(entry->info.calibIndexId, 0);
            }
            break;
        default:
            // A step without a case has no work to do and moves on by one, as from 2 to 3.
            ++step;
            break;
    }
    // The panels are refreshed after a failed step too; they then receive the unchanged step with
    // the marks as they now stand.
    listPanel->SetStepResult(step, selState, selApplied);
    settingPanel->SetStepResult(step, selState, selApplied);
    footerPanel->SetStep(step);
    *stateOut = selState;
    *appliedOut = selApplied;
    return step;
}

LIST_DATA* CCalibAppDlg::OnManualPrint() {
    // Does in one go what the wizard spreads over steps 3 and 4. A failed check, preparation,
    // wake-up or print gives null, and AfterPrint is then not reached.
    printerAwake = 0;
    printerChecks->printerAwake = kFalse;
    if (!CheckPrinterBeforePrint() || printerChecks->PreparePrinter() == kFalse) return nullptr;
    if (!WakePrinter()) return nullptr;
    if (PrintCharts(SelectedEntryId()) == kFalse) return nullptr;
    const int32_t printed = SelectedEntryId();
    AfterPrint(printed, true);
    settingPanel->SetResult(selState, selApplied);
    ShowEntryInfo(GetEntry(printed));
    return GetEntry(printed);
}

LIST_DATA* CCalibAppDlg::OnManualMeasure() {
    // Null means that no entry is selected. A drying chart or a failed measurement gives back the
    // entry without touching the panels, so a non-null result does not prove that anything was
    // measured.
    const int32_t id = SelectedEntryId();
    LIST_DATA* entry = GetEntry(id);
    if (entry == nullptr) return nullptr;
    // A chart that is still drying is not measured.
    if (IsDrying(entry->info.state)) return entry;
    if (mode == 1) {
        if (MeasurePrecisionOfSelected() == kFalse) return entry;
        selState = 5;
    } else {
        if (CalibrateSelectedEntry() == kFalse) return entry;
        selState = 2;
        // After a successful calibration the window changes to precision mode, so the next manual
        // print or measurement takes the precision road. This must come after
        // CalibrateSelectedEntry, whose measure context is built from mode.
        mode = 1;
    }
    listPanel->SetEntryState(id, selState, "");
    settingPanel->SetResult(selState, selApplied);
    ShowEntryInfo(entry);
    listPanel->SetEntryComment(id, entry->info.comment);
    return entry;
}

// ---- the printer checks' view of the window ----

int16_t CCalibAppDlg::WantedBlackInk() {
    // The wanted ink is the one chosen in the settings panel, not the one stored with the selected
    // entry.
    LIST_DATA entry{};
    settingPanel->FillEntry(&entry, nullptr);
    return entry.blackInk;
}

void CCalibAppDlg::TakeNewSerial(bool /*otherPrinter*/) {
    // The list is reloaded first, and the selection is read only afterwards, so OnListSelect gets
    // an id that belongs to the new list.
    ReloadEntries();
    OnListSelect(SelectedEntryId());
}

void CCalibAppDlg::FocusManagePanel() {
    if (managePanel != nullptr) managePanel->TakeFocus(kTrue);
}

void CCalibAppDlg::ClosePrinterGone() {
    app_.initOk = 0;
    // The close is queued, so the check that called this can return before the window handles it.
    QMetaObject::invokeMethod(
        this, [this] { close(); }, Qt::QueuedConnection);
}
