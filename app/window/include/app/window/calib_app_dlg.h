#pragma once
// The program's main window: it owns the current printer's calibration entries,
// tiles the panels of the current view into a 900 x 688 client area, switches
// between the views (start menu, wizard, manual operations, data management,
// centre dialog) and answers the panels' requests, which arrive as the
// numbered messages of panel_messages.h.

#include <QDialog>
#include <QPointer>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/core/main_window.h"
#include "app/panels/panel_messages.h"
#include "common/calib_file.h"
#include "workflow/calc/calculation_road.h"
#include "workflow/host/list_panel.h"
#include "workflow/host/workflow_ui.h"
#include "workflow/manage/calib_entries.h"
#include "workflow/manage/manage_context.h"
#include "workflow/measure/measuring_road.h"
#include "workflow/printer/printer_checks.h"
#include "workflow/state/check_history.h"
#include "workflow/state/env_set.h"

class CCalibApp;
class CCenterDlg;
class CCustomDialog;
class CExecuteDlg;
class CFileInfoDlg;
class CFooterDlg;
class CListDlg;
class CManageDlg;
class CManualDlg;
class CMenuDlg;
class CSettingDlg;
class CWizardViewDlg;
class QMenuBar;
class QTimer;
namespace workflow {
struct PrintContext;
}

// Client area and panel rectangles (left, top, right, bottom).
inline constexpr int kClientWidth = 900;
inline constexpr int kClientHeight = 688;

// Menu commands.
inline constexpr int kCommandEnvironment = 32775;
inline constexpr int kCommandExit = 32776;
inline constexpr int kCommandHelp = 57670;
inline constexpr int kCommandAbout = 32777;
inline constexpr int kCommandNextPanel = 32771;
inline constexpr int kCommandPreviousPanel = 32772;

// The drying countdown's timer and period.
inline constexpr int kDryingTimerId = 0;
inline constexpr int kDryingTimerMs = 5000;

// Which step Next leads to from step 0, by mode, the selected entry's state and
// its applied flag; 0 when the entry cannot go on in that mode.
int16_t FirstWizardStep(int16_t mode, int16_t selState, int32_t selApplied);
// A printed chart still drying (states 0 and 3): not to be measured yet.
bool IsDrying(int16_t state);
// The size and ink texts of a chart description (text ids; 0 for an empty text).
int ChartSizeTextId(int32_t printSize);
int InkCountTextId(int32_t inkCountCode);

// The program opens documents (the manual) through this; tests record the paths.
using DocumentOpener = std::function<void(const std::string& path)>;
void SetDocumentOpenerForTesting(DocumentOpener opener);

class CCalibAppDlg : public QDialog,
                     public MainWindow,
                     public PanelHost,
                     public workflow::PrinterCheckWindow,
                     public workflow::WorkflowUi,
                     public workflow::ListPanel {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 102;

    explicit CCalibAppDlg(CCalibApp& app);
    ~CCalibAppDlg() override;

    // MainWindow: initialises, shows the window and returns when it has closed.
    int RunModal() override;
    // The ten steps of the initialisation; false when the window must close.
    bool OnInitDialog();

    // PanelHost: the numbered requests of the panels.
    intptr_t OnPanelMessage(unsigned message, uintptr_t wParam, intptr_t lParam) override;

    // Views.
    void ShowMenuView();
    int16_t ShowWizardView(int16_t mode, int16_t existing);
    int16_t ShowManualView(int16_t mode, int32_t entryId);
    int16_t ShowManageView(int32_t entryId);
    int16_t OpenCenterDialog();
    void CloseCenterDialog();
    void RememberSelection();
    void OnFocusCycle(int sender, bool forward);
    // The title for a view text id (0: the title alone).
    void SetViewTitle(int textId);

    // The wizard.
    void OnWizardRestart();
    void OnWizardGoToStep(int16_t newStep);
    int16_t OnWizardNext(int16_t* stateOut, int32_t* appliedOut);
    Bool16 CheckMeasuringDevice(std::string* sizeText, std::string* inkText, int16_t* backColour);
    LIST_DATA* OnManualPrint();
    LIST_DATA* OnManualMeasure();
    void OnListSelect(int32_t entryId);
    void OnPrinterChanged();
    void OnDeviceKind(int16_t kind);
    void OnEnableNext(Bool16 enable);
    void OnEnableBack(Bool16 enable);
    void OpenManual(int a, int b);
    // The guide's page in the program's own window; a page that cannot be read is told with its path.
    void ShowGuidePage(const QString& page);
    int32_t ReloadEntries();
    // The commands on the selected entry (apply, release, delete, import, export,
    // comment); the answer each message gives.
    intptr_t OnEntryCommand(unsigned message);
    // The management view's printer information: the serial number read again.
    // TRUE when the printer answered.
    Bool16 OnReidentifyPrinter();
    // The centre dialog's start: measures and computes the entry, whose path then
    // names the written file. modelAndFlag: the model index and the centre flag.
    Bool16 MeasureAndCalculate(LIST_DATA* entry, const int16_t* modelAndFlag);
    // Operation mode T: the chart images of every device and calibration index.
    Bool16 OnMakeAllCharts();

    // Menu commands and shutdown.
    void OnCommand(int command);
    void OnTimer(int timerId);
    // A log-off or shutdown: waits while a file is written, then saves what the
    // program keeps between runs.
    void OnEndSession();

    LIST_DATA* GetEntry(int32_t index) const;
    CCustomDialog* PanelOf(int focusNumber) const;

    // PrinterCheckWindow.
    QWidget* Owner() override { return this; }
    int16_t WantedBlackInk() override;
    void TakeNewSerial(bool otherPrinter) override;
    void FocusManagePanel() override;
    void ShowPrinterInfo() override;
    void ClosePrinterGone() override;

    // WorkflowUi.
    void ShowError(int32_t textId) override;
    void ShowPlugInError(int32_t code) override;
    void ShowMeasureError(int32_t code, int32_t detailBits) override;
    void ShowCalculationError(int32_t code) override;
    void ShowPrecisionError(int32_t code) override;
    void ShowWarning(int32_t textId) override;
    void ShowFileError(int32_t textId, const std::string& where, int error) override;
    void ShowCalibFileError(int32_t code, const LIST_DATA& entry) override;
    bool Ask(const workflow::Question& question) override;
    void OpenProgress(int32_t textId) override;
    void DispatchPendingMessages() override;
    void CloseProgress() override;
    std::string EditComment(const std::string& comment) override;
    std::optional<std::string> EditFileName(const std::string& name, int32_t limit) override;
    std::optional<std::string> EditEntryComment(const std::string& comment) override;
    void RunEnvironmentDialog(int32_t& temperatureUnit, std::string& dryingMinutes) override;
    void RunApplyDialog(int32_t calibIndexId, int32_t flag) override;
    void ShowInformation(int32_t textId) override;
    std::optional<std::string> OpenFileDialog(const workflow::FileDialogRequest& request) override;
    std::optional<std::string> SaveFileDialog(const workflow::FileDialogRequest& request) override;

    // ListPanel, over the list, settings and information panels.
    void AddNewRow() override;
    void InsertEntry(const LIST_DATA& entry, int32_t entryId) override;
    void DeleteAllRows() override;
    void DeleteSelectedEntry() override;
    void SelectEntry(int32_t entryId) override;
    int32_t GetSelectedEntry() const override;
    void GetSelectedMarks(int16_t& state, int32_t& applied) const override;
    void SetEntryState(int32_t entryId, int16_t state, const std::string& text) override;
    void SetEntryComment(int32_t entryId, const std::string& comment) override;
    void SetAppliedMark(int32_t entryId, int32_t applied) override;
    void ShowEntryInfo(const LIST_DATA* entry) override;
    void ShowSelectionResult(int16_t state, int32_t applied) override;

    // Members.
    CMenuDlg* menuPanel = nullptr;
    CListDlg* listPanel = nullptr;
    CSettingDlg* settingPanel = nullptr;
    CWizardViewDlg* wizardPanel = nullptr;
    CFooterDlg* footerPanel = nullptr;
    CManualDlg* manualPanel = nullptr;
    CManageDlg* managePanel = nullptr;
    CFileInfoDlg* fileInfoPanel = nullptr;
    // Exists only while the centre view is open.
    CCenterDlg* centerDialog = nullptr;
    int16_t step = -1;
    int16_t mode = 0;
    int16_t existing = 0;
    int16_t selState = -2;
    int32_t selApplied = 0;
    workflow::CalibEntries entries;
    workflow::PRNSTS_HISTORY checkHistory{};
    std::atomic<int16_t> fileWriting{0};
    std::string tempFolder;
    int32_t printerAwake = 0;
    workflow::ENV_SET envSet{};
    // The block as loaded or last saved: only what changed since goes to the file.
    workflow::ENV_SET envSetSaved{};
    workflow::MeasureState measureState;
    std::unique_ptr<workflow::CPrinterChecks> printerChecks;
    // Tests make panels fail to be created.
    std::function<bool(int focusNumber)> failPanelForTesting;

    // Enter does not end the window; Esc asks as closing does.
    void accept() override {}
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    bool CreatePanels();
    void PlacePanel(QWidget* panel, int left, int top, int right, int bottom);
    void ShowPanels(std::initializer_list<QWidget*> visible);
    void BuildMenu();
    void OnDestroy();
    void SaveEverything(bool showFailures);
    workflow::ManageContext MakeManageContext();
    workflow::MeasureContext MakeMeasureContext();
    workflow::CalculationContext MakeCalculationContext();
    Bool16 PrintCharts(int32_t entryId);
    // Runs a print road on its context over the settings panel and the printer
    // checks (entryId negative: a new calibration's placeholder row).
    Bool16 RunPrintRoad(int32_t entryId, const std::function<Bool16(workflow::PrintContext&)>& run);
    Bool16 CalibrateSelectedEntry();
    Bool16 MeasurePrecisionOfSelected();
    Bool16 ApplyCalibrationOfSelected();
    // The printer checks of a print step: readiness, the serial and the black ink.
    bool CheckPrinterBeforePrint();
    // Wakes the printer; false (text 703 shown) when that failed.
    bool WakePrinter();
    // After printing: the drying countdown of the printed entry.
    void AfterPrint(int32_t entryId, bool manual);
    void OnEntryDried(int32_t entryId, int16_t state);
    std::filesystem::path DataRoot() const;
    int32_t SelectedEntryId() const;

    CCalibApp& app_;
    QMenuBar* menuBar_ = nullptr;
    QWidget* client_ = nullptr;  // the area the panels tile
    QTimer* dryingTimer_ = nullptr;
    CExecuteDlg* progress_ = nullptr;
    bool destroyed_ = false;
};

// The factory start-up uses for the main window.
std::unique_ptr<MainWindow> MakeCalibAppDlg(CCalibApp& app);
