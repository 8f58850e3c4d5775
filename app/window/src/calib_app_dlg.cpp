/*
 * Runs the application's main window: the panels are built once, and each view (start menu,
 * wizard, manual, management, centre) shows a different set of them on one client area. Requests
 * arrive as numbered messages in OnPanelMessage, whose handlers update step, mode, existing,
 * selState and selApplied and pass the chosen list entry on to the panels. Before step changes,
 * the menu, manual, management and centre views store the old view's choices through
 * RememberSelection, and SaveEverything later writes them out. RunModal ties the life cycle
 * together: OnInitDialog, the event loop, then OnDestroy, which also cleans up after a start that
 * stopped halfway.
 */
#include "app/window/calib_app_dlg.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QMenuBar>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "app/core/calib_app.h"
#include "app/core/font_description.h"
#include "app/panels/about_dlg.h"
#include "app/panels/calib_list_ctrl.h"
#include "app/panels/center_dlg.h"
#include "app/panels/custom_dialog.h"
#include "app/panels/file_info_dlg.h"
#include "app/panels/focus_ring.h"
#include "app/panels/footer_dlg.h"
#include "app/panels/list_dlg.h"
#include "app/panels/manage_dlg.h"
#include "app/panels/manual_dlg.h"
#include "app/panels/menu_dlg.h"
#include "app/panels/setting_dlg.h"
#include "app/panels/wait_cursor.h"
#include "app/panels/wizard_view_dlg.h"
#include "app/window/session_end.h"
#include "common/strings.h"
#include "models/serial_info.h"
#include "platform/clock.h"
#include "platform/ui/document_viewer.h"
#include "platform/ui/instance_activation.h"
#include "platform/ui/message_box.h"
#include "workflow/host/workflow_ui.h"
#include "workflow/manage/calib_list.h"
#include "workflow/manage/manage_commands.h"
#include "workflow/state/data_folders.h"
#include "workflow/state/drying_timer.h"
#include "workflow/state/env_set.h"

namespace {

// Text numbers, given to GetText, SetViewTitle, ShowError or ShowFileError.
constexpr int kTextNoTransferMemory = 702;
constexpr int kTextConfirmClose = 900;
constexpr int kTextRequiredFile = 700;
constexpr int kTextManageView = 45;
constexpr int kTextWizardView = 46;
constexpr int kTextManualView = 47;
constexpr int kTextCenterView = 86;
constexpr uint32_t kSplashMinimumMs = 2000;
// The pause between two looks at fileWriting in OnEndSession, not a limit on the whole wait.
constexpr uint32_t kEndSessionWaitMs = 2000;

constexpr int kTextManual = 48;
constexpr int kTextGuideUnreadable = 740;

// Empty unless a test sets it, and then OpenManual uses the desktop. A function-local static is
// built on first use, so it does not depend on the order of static initialisation.
DocumentOpener& Opener() {
    static DocumentOpener opener;
    return opener;
}

}  // namespace

// Passing an empty opener restores the normal way, because OpenManual tests it before the call.
void SetDocumentOpenerForTesting(DocumentOpener opener) {
    Opener() = std::move(opener);
}

// Creates no panels: until OnInitDialog has run, handlers must expect null panel pointers.
CCalibAppDlg::CCalibAppDlg(CCalibApp& app) : app_(app) {
    setObjectName(QStringLiteral("CCalibAppDlg"));
}

// For a window that is destroyed without RunModal having reached its end. The clean-up has to run
// here, while the members it uses still exist; the base class destructor would come too late.
CCalibAppDlg::~CCalibAppDlg() {
    if (!destroyed_) OnDestroy();
}

std::unique_ptr<MainWindow> MakeCalibAppDlg(CCalibApp& app) {
    return std::make_unique<CCalibAppDlg>(app);
}

// Returns 0 without entering the event loop when the start fails. OnDestroy runs on both paths,
// since a failed start may already have created some of the panels.
int CCalibAppDlg::RunModal() {
    if (!OnInitDialog()) {
        OnDestroy();
        return 0;
    }
    // Comes after a successful start, so until then SIGTERM and SIGHUP act as they did before.
    InstallSessionEndHandlers(*this);
    const int result = exec();
    OnDestroy();
    return result;
}

std::filesystem::path CCalibAppDlg::DataRoot() const {
    std::string common;
    app_.GetCommonDataDir(common);
    return workflow::DataRootOf(common);
}

bool CCalibAppDlg::OnInitDialog() {
    // 1-4: fonts, the splash screen and the running-instance mark.
    app_.DeleteAppFont();
    // Reads the widget's own font, so it has to come before setFont replaces that font below.
    app_.CreateBaseFont(DescriptionOf(font()));
    app_.ShowSplash();
    setFont(app_.GetFont(kBaseFontId));
    platform::ui::MarkWindow(this, kInstanceName);
    // The event loop is not running yet; without this call the splash screen might not be painted
    // during the loading that follows.
    QCoreApplication::processEvents();
    if (app_.splashWindow != nullptr) app_.splashWindow->raise();

    // Shared exit for a failed step. Clearing initOk also means that closeEvent will not ask for
    // confirmation.
    const auto fail = [this] {
        app_.initOk = 0;
        app_.CloseSplash();
        return false;
    };
    // 5: the model table, the printers and the data folder.
    std::string common;
    app_.GetCommonDataDir(common);
    if (app_.LoadModelTable() == kFalse || app_.FindPrinters(this) == kFalse ||
        workflow::MakeDataRoot(common) == kFalse)
        return fail();

    // 6: the environment block, the serial numbers, the menu.
    std::string unit;
    // atoi yields 0 for an empty or non-numeric setting. The unit the program goes on to use is
    // the one LoadEnvironment puts in copies, not this text.
    app_.GetSetting(unit, "Temparature");
    workflow::EnvironmentCopies copies;
    workflow::LoadEnvironment(workflow::EnvSetPath(DataRoot()), std::atoi(unit.c_str()), envSet, copies);
    // The state as loaded, kept apart from later changes to envSet; SaveEnvironment is given both.
    envSetSaved = envSet;
    app_.temperatureUnit = copies.temperatureUnit;
    app_.dryingMinutes = copies.dryingMinutes;
    app_.LoadSerialInfo();
    // A step of -1 means the start menu, 0 to kViewLastWizardStep the wizard, and the other kView
    // values the remaining views. With -1 here, the RememberSelection call inside the first
    // ShowMenuView stores nothing.
    step = -1;
    mode = 0;
    selState = -2;
    selApplied = 0;
    // Must precede CreatePanels, whose layout takes over menuBar_.
    BuildMenu();
    printerChecks = std::make_unique<workflow::CPrinterChecks>(app_, *this);

    // 7: the panels.
    if (!CreatePanels()) return fail();

    // 8: the start menu, the window's size and place, the title.
    ShowMenuView();
    footerPanel->show();
    adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // Centres the frame but never goes below 0, so the top left corner stays reachable on a
        // small screen. With an area 1920 wide starting at 0 and a frame of 900, x is 510; with an
        // area of 800 the sum is -50 and x becomes 0.
        move(std::max(area.left() + (area.width() - frameGeometry().width()) / 2, 0),
             std::max(area.top() + (area.height() - frameGeometry().height()) / 2, 0));
    }
    SetViewTitle(0);

    // 9: the drying countdown now and every 5 s, the splash at least 2 s.
    OnTimer(kDryingTimerId);
    dryingTimer_ = new QTimer(this);
    connect(dryingTimer_, &QTimer::timeout, this, [this] { OnTimer(kDryingTimerId); });
    dryingTimer_->start(kDryingTimerMs);
    // Only the rest of the two seconds is slept: a splash shown for 600 ms gives a sleep of 1400
    // ms. The test against the minimum keeps the subtraction from going below zero.
    const uint32_t shown = platform::CurrentClock().TickCount() - app_.splashShownTick;
    if (app_.splashWindow != nullptr && shown < kSplashMinimumMs)
        platform::CurrentClock().Sleep(kSplashMinimumMs - shown);
    app_.CloseSplash();
    QCoreApplication::processEvents();
    return true;
}

// Takes edges, not a size: left 548 and right 900 make a panel 352 wide. The panel stays hidden
// until ShowPanels picks it.
void CCalibAppDlg::PlacePanel(QWidget* panel, int left, int top, int right, int bottom) {
    // Scripts find a panel by its class name and its controls by their ids.
    panel->setObjectName(QString::fromLatin1(panel->metaObject()->className()));
    panel->setGeometry(left, top, right - left, bottom - top);
    panel->hide();
}

// Builds the panels as children of one fixed-size client widget. Their rectangles overlap on
// purpose, for instance the management panel covers the area of the setting and manual panels, so
// ShowPanels must decide which are visible. On the first failure it returns false and leaves the
// panels made so far to OnDestroy.
bool CCalibAppDlg::CreatePanels() {
    auto* client = new QWidget(this);
    client_ = client;
    client->setObjectName(QStringLiteral("client"));
    client->setFixedSize(kClientWidth, kClientHeight);
    QPalette background = client->palette();
    background.setColor(QPalette::Window,
                        app_.backgroundColour.isValid() ? app_.backgroundColour : Qt::white);
    client->setPalette(background);
    client->setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setMenuBar(menuBar_);
    layout->addWidget(client);
    // Ties the window to the layout's size hint, so the user cannot resize it and the fixed panel
    // rectangles always fit.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Lets a test make the creation of one panel fail, chosen by its focus number. With no hook
    // set the answer is false.
    const auto failed = [this](int number) { return failPanelForTesting && failPanelForTesting(number); };
    if (failed(kFocusMenu)) return false;
    menuPanel = new CMenuDlg(app_, client);
    PlacePanel(menuPanel, 0, 0, 900, 649);
    if (failed(kFocusList)) return false;
    listPanel = new CListDlg(app_, envSet, client);
    PlacePanel(listPanel, 0, 0, 548, 374);
    // The sort reads the list panel's state and the entries' file names.
    app_.listPanelSort = [this] {
        return CalibListSort{listPanel != nullptr ? listPanel->GetListCtrl() : nullptr,
                             listPanel != nullptr ? listPanel->GetSortColumn() : 0,
                             listPanel != nullptr ? listPanel->GetSortOrder() : int16_t{0}};
    };
    // An id is an index into entries. Ids outside the list, such as -1, give an empty string
    // instead of reading past the end. Both callbacks use this window's members, so OnDestroy
    // clears them before it deletes the panels.
    app_.listEntryPath = [this](intptr_t id) {
        return id >= 0 && static_cast<size_t>(id) < entries.size() ? std::string(entries[id]->path)
                                                                   : std::string();
    };
    if (failed(kFocusSetting)) return false;
    settingPanel = new CSettingDlg(app_, envSet, client);
    PlacePanel(settingPanel, 548, 0, 900, 374);
    // Comes after the panel pointer is set and the panel placed; a false result ends the whole
    // start.
    if (!settingPanel->Initialise()) return false;
    if (failed(kFocusManual)) return false;
    manualPanel = new CManualDlg(app_, client);
    PlacePanel(manualPanel, 548, 374, 900, 649);
    if (failed(kFocusWizardView)) return false;
    wizardPanel = new CWizardViewDlg(app_, client);
    PlacePanel(wizardPanel, 0, 374, 900, 649);
    if (failed(kFocusManage)) return false;
    managePanel = new CManageDlg(app_, envSet, client);
    PlacePanel(managePanel, 548, 0, 900, 649);
    if (!managePanel->Initialise()) return false;
    if (failed(kFocusFileInfo)) return false;
    fileInfoPanel = new CFileInfoDlg(app_, client);
    PlacePanel(fileInfoPanel, 0, 374, 548, 649);
    if (failed(kFocusFooter)) {
        ShowError(kTextNoTransferMemory);
        return false;
    }
    footerPanel = new CFooterDlg(app_, step, client);
    PlacePanel(footerPanel, 0, 649, 900, 688);
    return true;
}

// Labels come from the text table, so the object names carry fixed numbers by which an action can
// be found whatever its label says.
void CCalibAppDlg::BuildMenu() {
    menuBar_ = new QMenuBar(this);
    const auto text = [this](int id) { return QString::fromStdString(app_.GetText(id)); };
    QMenu* file = menuBar_->addMenu(text(97));
    file->addAction(text(64), this, [this] { OnCommand(kCommandEnvironment); })->setObjectName("32775");
    file->addSeparator();
    file->addAction(text(99), this, [this] { OnCommand(kCommandExit); })->setObjectName("32776");
    QMenu* help = menuBar_->addMenu(text(98));
    help->addAction(text(48), this, [this] { OnCommand(kCommandHelp); })->setObjectName("57670");
    help->addSeparator();
    help->addAction(text(100), this, [this] { OnCommand(kCommandAbout); })->setObjectName("32777");
}

// The result can be null for a valid number too: before CreatePanels, after OnDestroy, and for
// kFocusCenter while the centre dialog is closed. Callers have to check.
CCustomDialog* CCalibAppDlg::PanelOf(int focusNumber) const {
    switch (focusNumber) {
        case kFocusMenu:
            return menuPanel;
        case kFocusList:
            return listPanel;
        case kFocusSetting:
            return settingPanel;
        case kFocusWizardView:
            return wizardPanel;
        case kFocusFooter:
            return footerPanel;
        case kFocusManual:
            return manualPanel;
        case kFocusManage:
            return managePanel;
        case kFocusFileInfo:
            return fileInfoPanel;
        case kFocusCenter:
            return centerDialog;
        default:
            return nullptr;
    }
}

// Panels not in the list are disabled as well as hidden. The loop relies on the focus numbers
// running without a gap from kFocusMenu to kFocusCenter; a new panel outside that range would be
// neither hidden here nor deleted in OnDestroy. A null pointer in the list does no harm, because
// missing panels are skipped first.
void CCalibAppDlg::ShowPanels(std::initializer_list<QWidget*> visible) {
    for (int n = kFocusMenu; n <= kFocusCenter; ++n) {
        CCustomDialog* panel = PanelOf(n);
        if (panel == nullptr) continue;
        const bool show = std::find(visible.begin(), visible.end(), panel) != visible.end();
        panel->setEnabled(show);
        panel->setVisible(show);
    }
}

// Builds "title - view (mode)"; a textId of 0 leaves out the view part, and an empty mode label
// the brackets.
void CCalibAppDlg::SetViewTitle(int textId) {
    QString title = QString::fromStdString(app_.title);
    if (textId != 0) title += " - " + QString::fromStdString(app_.GetText(textId));
    if (!app_.operationModeLabel.empty())
        title += " (" + QString::fromStdString(app_.operationModeLabel) + ")";
    setWindowTitle(title);
}

// ---- messages ----

intptr_t CCalibAppDlg::OnPanelMessage(unsigned message, uintptr_t wParam, intptr_t lParam) {
    // Back to signed before any narrowing, so that negative ids survive: an entry id of -1 sent as
    // wParam arrives as the largest unsigned value and becomes -1 again here.
    const auto signedW = static_cast<intptr_t>(wParam);
    switch (message) {
        case WM_CLOSE:
            // Posted: the sender finishes before the window closes.
            QTimer::singleShot(0, this, [this] { close(); });
            return 0;
        case WM_WIZARD_RESTART:
            OnWizardRestart();
            return 0;
        case WM_WIZARD_GOTO_STEP:
            OnWizardGoToStep(static_cast<int16_t>(signedW));
            return 0;
        case WM_WIZARD_NEXT:
            // Both parameters are addresses of the sender's variables, so they are valid only
            // while the sender waits for the answer.
            return OnWizardNext(reinterpret_cast<int16_t*>(wParam), reinterpret_cast<int32_t*>(lParam));
        case WM_SHOW_MENU_VIEW:
            ShowMenuView();
            return 0;
        case WM_SHOW_MANAGE_VIEW:
            return ShowManageView(static_cast<int32_t>(signedW));
        case WM_SHOW_WIZARD_VIEW:
            return ShowWizardView(static_cast<int16_t>(signedW), static_cast<int16_t>(lParam));
        case WM_SHOW_MANUAL_VIEW:
            return ShowManualView(static_cast<int16_t>(signedW), static_cast<int32_t>(lParam));
        case WM_OPEN_MANUAL:
            OpenManual(static_cast<int>(signedW), static_cast<int>(lParam));
            return 0;
        case WM_OPEN_CENTER:
            return OpenCenterDialog();
        case WM_CLOSE_CENTER:
            CloseCenterDialog();
            return 0;
        case WM_LIST_SELECT:
            OnListSelect(static_cast<int32_t>(signedW));
            return 0;
        case WM_PRINTER_CHANGED:
            OnPrinterChanged();
            return 0;
        case WM_DEVICE_KIND:
            OnDeviceKind(static_cast<int16_t>(signedW));
            return 0;
        case WM_ENABLE_NEXT:
            // Tests the whole parameter instead of casting it: a value such as 0x10000 would
            // become 0 in 16 bits.
            OnEnableNext(wParam != 0 ? kTrue : kFalse);
            return 0;
        case WM_ENABLE_BACK:
            OnEnableBack(wParam != 0 ? kTrue : kFalse);
            return 0;
        case WM_MANUAL_PRINT:
            // The handler's pointer travels as an integer; the sender casts it back, and 0 means
            // null.
            return reinterpret_cast<intptr_t>(OnManualPrint());
        case WM_MANUAL_MEASURE:
            return reinterpret_cast<intptr_t>(OnManualMeasure());
        case WM_APPLY_ENTRY:
        case WM_TOGGLE_APPLY:
        case WM_DELETE_ENTRY:
        case WM_IMPORT_FILE:
        case WM_EXPORT_FILE:
        case WM_EDIT_COMMENT:
            return OnEntryCommand(message);
        case WM_REIDENTIFY_PRINTER:
            return OnReidentifyPrinter();
        case WM_MEASURE_AND_CALCULATE:
            return MeasureAndCalculate(reinterpret_cast<LIST_DATA*>(wParam),
                                       reinterpret_cast<const int16_t*>(lParam));
        case WM_MAKE_ALL_CHARTS:
            OnMakeAllCharts();
            return 0;
        case WM_RELOAD_ENTRIES:
            ReloadEntries();
            return 0;
        case WM_NOZZLE_CHECK:
            printerChecks->OnNozzleCheck();
            return 0;
        case WM_HEAD_CLEANING:
            printerChecks->OnHeadCleaning();
            return 0;
        case WM_PANEL_FOCUS:
            OnFocusCycle(static_cast<int>(signedW), lParam != 0);
            return 0;
        default:
            return 0;
    }
}

// Runs one list command on copies of the selection marks and stores them back afterwards. The
// result is the applied entry's address for WM_APPLY_ENTRY, the workflow's own value for toggle,
// delete and import, and 0 for export and comment.
intptr_t CCalibAppDlg::OnEntryCommand(unsigned message) {
    const workflow::ManageContext context = MakeManageContext();
    workflow::SelectionMarks selection{selState, selApplied};
    const int32_t selected = SelectedEntryId();
    intptr_t result = 0;
    switch (message) {
        case WM_APPLY_ENTRY:
            // Asks for the selected id again instead of using the one read above, because the
            // command may have changed the list or its selection.
            result = workflow::OnApplyEntry(context, entries, selection) != kFalse
                         ? reinterpret_cast<intptr_t>(GetEntry(SelectedEntryId()))
                         : 0;
            break;
        case WM_TOGGLE_APPLY:
            result = workflow::OnToggleApply(context, entries, selection);
            break;
        case WM_DELETE_ENTRY:
            result = workflow::OnDeleteEntry(context, entries, selected, selection);
            break;
        case WM_IMPORT_FILE:
            result = workflow::OnImportFile(context, entries, selection);
            break;
        case WM_EXPORT_FILE:
            workflow::OnExportFile(context, entries, selected, selection);
            break;
        case WM_EDIT_COMMENT:
            workflow::OnEditComment(context, entries, selected);
            break;
        default:
            break;
    }
    // Overwrites whatever OnListSelect may have put into the members while the command ran: the
    // workflow's marks count.
    selState = selection.state;
    selApplied = selection.applied;
    return result;
}

// ---- views ----

void CCalibAppDlg::RememberSelection() {
    // The start menu and the centre view show neither list nor settings, so there is nothing to
    // store. The null checks cover a start that failed before these panels existed.
    if (step == -1 || step == kViewCenter || listPanel == nullptr || settingPanel == nullptr) return;
    listPanel->SaveState();
    if (step >= 0 && step <= kViewLastWizardStep) {
        const int32_t id = listPanel->GetSelectedEntry();
        // In mode 1 only an entry with state 3 or higher is remembered. With state 2, or with no
        // entry selected, the serial and path stored earlier stay as they are.
        if (LIST_DATA* entry = GetEntry(id); entry != nullptr && (mode != 1 || entry->info.state >= 3)) {
            workflow::SETTING_SET& set = mode == 1 ? envSet.precisionWizard : envSet.calibrationWizard;
            // Clears the whole field first, so that no tail of a longer earlier value is left
            // behind the new terminator.
            std::memset(set.serial, 0, sizeof set.serial);
            StrCpyS(set.serial, sizeof set.serial, entry->info.serial);
            std::memset(set.calibFilePath, 0, sizeof set.calibFilePath);
            StrCpyS(set.calibFilePath, sizeof set.calibFilePath, entry->path);
        }
    }
    // Needs the old step and mode, which is why the views call RememberSelection before they set
    // new ones.
    settingPanel->SaveSelections(step, mode);
}

void CCalibAppDlg::ShowMenuView() {
    if (menuPanel == nullptr) return;
    // Has to come before FreeEntries and before step becomes -1: it reads the selected entry, and
    // with step -1 it would return at once.
    RememberSelection();
    workflow::FreeEntries(MakeManageContext(), entries);
    step = -1;
    if (footerPanel != nullptr) footerPanel->SetMenuView();
    // Comes before ShowPanels, so that the deleted dialog is no longer among the panels.
    CloseCenterDialog();
    ShowPanels({menuPanel, footerPanel});
    menuPanel->raise();
    menuPanel->FocusLastButton();
    SetViewTitle(0);
}

// Mode 1 works with the precision wizard's settings, other modes with the calibration wizard's.
// With newExisting 1 the entry remembered from the last run is selected again. If the panels are
// missing, nothing changes and the current step is returned.
int16_t CCalibAppDlg::ShowWizardView(int16_t newMode, int16_t newExisting) {
    if (settingPanel == nullptr || wizardPanel == nullptr) return step;
    WaitCursor wait;
    // step, mode and existing must be set before ReloadEntries, which derives its filter from
    // them.
    step = 0;
    mode = newMode;
    existing = newExisting;
    selState = -2;
    selApplied = 0;
    settingPanel->SetWizardView(mode);
    ReloadEntries();
    int32_t preselect = -1;
    if (existing == 1) {
        const workflow::SETTING_SET& set = mode == 1 ? envSet.precisionWizard : envSet.calibrationWizard;
        // Looks for the remembered file among the entries just loaded. If the path matches entry
        // 2, preselect is 2; if several match, the last one wins; an empty stored path matches
        // none and leaves -1.
        for (size_t i = 0; i < entries.size(); ++i) {
            if (set.calibFilePath[0] != '\0' &&
                std::strncmp(entries[i]->path, set.calibFilePath, sizeof set.calibFilePath) == 0)
                preselect = static_cast<int32_t>(i);
        }
    }
    listPanel->SetWizardView(mode, existing, preselect);
    listPanel->GetSelectedMarks(&selState, &selApplied);
    // Everything below -1 counts as -2, while -1 and the real states from 0 up are kept.
    if (selState < -1) selState = -2;
    settingPanel->ShowEntry(GetEntry(listPanel->GetSelectedEntry()), selState);
    wizardPanel->SetWizardView(mode, existing, selState, selApplied);
    footerPanel->SetWizardView(mode);
    ShowPanels({listPanel, settingPanel, wizardPanel, footerPanel});
    wizardPanel->UpdateTexts();
    wizardPanel->UpdateButtons();
    settingPanel->raise();
    settingPanel->TakeFocus(kTrue);
    SetViewTitle(kTextWizardView);
    return step;
}

// Opens the manual view on the entry entryId, or reloads the list first when it is -1.
// RememberSelection runs before step and mode change, since it files the choices under the old
// values.
int16_t CCalibAppDlg::ShowManualView(int16_t newMode, int32_t entryId) {
    if (settingPanel == nullptr || manualPanel == nullptr) return step;
    RememberSelection();
    WaitCursor wait;
    step = kViewManual;
    mode = newMode;
    selState = -2;
    int16_t deviceKind = 0;
    // Also fills in deviceKind, which the manual panel needs below.
    settingPanel->SetManualView(mode, &deviceKind);
    // An id of 0 or more refers to the list as it stands, so a filled list is kept; a reload could
    // give the same index to another entry.
    if (entryId == -1 || listPanel->GetListCtrl()->GetItemCount() == 0) ReloadEntries();
    // Gets the address of mode and may change it, so the footer is given mode only afterwards.
    listPanel->SetManualView(&mode, entryId);
    LIST_DATA* entry = GetEntry(listPanel->GetSelectedEntry());
    // With no entry the state is -1 here but -2 in the management view.
    selState = entry != nullptr ? entry->info.state : int16_t{-1};
    selApplied = entry != nullptr ? entry->info.applied : 0;
    settingPanel->ShowEntry(entry, selState);
    manualPanel->SetEntry(entry, deviceKind);
    fileInfoPanel->ShowEntry(entry);
    footerPanel->SetManualView(mode);
    CloseCenterDialog();
    ShowPanels({listPanel, settingPanel, manualPanel, fileInfoPanel, footerPanel});
    settingPanel->raise();
    settingPanel->TakeFocus(kTrue);
    // Must follow CloseCenterDialog, which sets the title back to the plain one.
    SetViewTitle(kTextManualView);
    return step;
}

int16_t CCalibAppDlg::ShowManageView(int32_t entryId) {
    if (managePanel == nullptr || fileInfoPanel == nullptr) return step;
    RememberSelection();
    WaitCursor wait;
    step = kViewManage;
    selState = -2;
    managePanel->InitPrinterSelection();
    // InitPrinterSelection may leave initOk at 0; the list and panels are then not touched any
    // more.
    if (app_.initOk == 0) return step;
    settingPanel->SetManageView();
    // Same rule as in the manual view: reload for -1 or an empty list, otherwise keep the list so
    // that entryId still fits.
    if (entryId == -1 || listPanel->GetListCtrl()->GetItemCount() == 0) ReloadEntries();
    listPanel->SetManageView(&mode, entryId);
    LIST_DATA* entry = GetEntry(listPanel->GetSelectedEntry());
    selState = entry != nullptr ? entry->info.state : int16_t{-2};
    selApplied = entry != nullptr ? entry->info.applied : 0;
    managePanel->SetEntryState(selState);
    fileInfoPanel->ShowEntry(entry);
    footerPanel->SetManageView(mode);
    CloseCenterDialog();
    ShowPanels({listPanel, managePanel, fileInfoPanel, footerPanel});
    managePanel->raise();
    managePanel->TakeFocus(kTrue);
    SetViewTitle(kTextManageView);
    return step;
}

// Unlike the other panels, the centre dialog is created on demand and deleted when the view is
// left. If it is already open, the same one is shown again.
int16_t CCalibAppDlg::OpenCenterDialog() {
    WaitCursor wait;
    RememberSelection();
    if (centerDialog == nullptr) {
        auto* dialog = new CCenterDlg(app_, envSet, client_);
        PlacePanel(dialog, 0, 0, 900, 649);
        // On failure centerDialog stays null and step keeps its value, so the view shown before
        // remains in force.
        if (!dialog->Initialise()) {
            delete dialog;
            return step;
        }
        centerDialog = dialog;
    }
    footerPanel->SetCenterView();
    step = kViewCenter;
    ShowPanels({centerDialog, footerPanel});
    SetViewTitle(kTextCenterView);
    return step;
}

// Does nothing when the dialog is not open, so the views can call it without asking. After the
// dialog is gone, the engine, function flags and temperature range are loaded for the current
// printer and model.
void CCalibAppDlg::CloseCenterDialog() {
    if (centerDialog == nullptr) return;
    centerDialog->SaveState();
    centerDialog->hide();
    // Deleted at once, not later, and the pointer cleared, so that PanelOf stops returning it.
    delete centerDialog;
    centerDialog = nullptr;
    SetViewTitle(0);
    if (app_.LoadPrinterEngine(app_.currentDriver.c_str(), app_.currentPrinter.c_str(), kTrue) == kFalse) {
        ShowError(kTextRequiredFile);
        // With initOk at 0 closeEvent asks nothing. The close is posted, because the caller is
        // often in the middle of switching views and still uses the panels.
        app_.initOk = 0;
        QTimer::singleShot(0, this, [this] { close(); });
        return;
    }
    app_.LoadFunctionFlags(app_.currentModel);
    app_.LoadTemperatureRange(app_.currentModel);
}

// The ring depends on step, and PanelOf may answer null for a panel that does not exist at the
// moment.
void CCalibAppDlg::OnFocusCycle(int sender, bool forward) {
    PassFocusAlongRing(step, sender, forward, [this](int n) { return PanelOf(n); });
}

void CCalibAppDlg::OnListSelect(int32_t entryId) {
    LIST_DATA* entry = GetEntry(entryId);
    if (step == kViewManual || step == kViewManage) {
        // Without an entry the id itself decides: -2 and below give -2, anything else gives -1.
        selState = entry != nullptr ? entry->info.state : static_cast<int16_t>(entryId < -1 ? -2 : -1);
        selApplied = entry != nullptr ? entry->info.applied : 0;
        managePanel->SetEntryState(selState);
        settingPanel->ShowEntry(entry, selState);
        manualPanel->SelectEntry(entry, selState);
        fileInfoPanel->ShowEntry(entry);
        existing = 1;
        // In these two views mode follows the entry: state 2 or higher gives 1, and 1, 0 or a
        // negative state gives 0. Choosing another entry can therefore change what later calls do
        // with mode.
        mode = selState > 1 ? 1 : 0;
        return;
    }
    if (step < 0 || step > kViewLastWizardStep) return;
    // Enabled first and taken back below where needed. Next stays enabled for id -1; it is
    // disabled for -2, and in mode 0 for an entry that is already applied.
    OnEnableNext(kTrue);
    selApplied = 0;
    // With no entry, the negative id is passed on as the state.
    settingPanel->ShowEntry(entry, entry != nullptr ? entry->info.state : static_cast<int16_t>(entryId));
    if (entryId == -1) return;
    if (entryId == -2 || (mode == 0 && entry != nullptr && entry->info.applied == 1)) OnEnableNext(kFalse);
}

void CCalibAppDlg::OnPrinterChanged() {
    // The manual and management views each have a printer choice of their own; the one not in use
    // is brought into line here.
    if (step == kViewManual) managePanel->SelectCurrentPrinter();
    if (step == kViewManage) settingPanel->SelectCurrentPrinter();
    // Management, mode 1 and existing entries start on the first item of the list. Otherwise the
    // wizard goes to -1, and the manual view keeps its selection.
    if (step == kViewManage || mode == 1 || existing == 1) {
        listPanel->SelectEntry(listPanel->GetItemEntry(0));
    } else if (step != kViewManual) {
        listPanel->SelectEntry(-1);
    }
    // Called directly, so that the panels follow even if the selected id is the same as before.
    OnListSelect(listPanel->GetSelectedEntry());
}

void CCalibAppDlg::OnDeviceKind(int16_t kind) {
    if (step == kViewManual) {
        manualPanel->SetDeviceKind(kind);
    } else if (wizardPanel != nullptr) {
        wizardPanel->deviceKind = kind;
    }
}

// The manual view has no Next button; there its print button takes that part.
void CCalibAppDlg::OnEnableNext(Bool16 enable) {
    if (step == kViewManual) {
        manualPanel->EnablePrintButton(enable);
    } else if (wizardPanel != nullptr) {
        wizardPanel->EnableNextButton(enable);
    }
}

void CCalibAppDlg::OnEnableBack(Bool16 enable) {
    if (wizardPanel != nullptr) wizardPanel->EnableBackButton(enable);
}

// a and b are cut to 16 bits and together choose the page; the Help menu uses 0 and 0. An empty
// path means no page, and nothing is opened.
void CCalibAppDlg::OpenManual(int a, int b) {
    std::string path;
    app_.GetManualPath(path, static_cast<uint16_t>(a), static_cast<uint16_t>(b));
    if (path.empty()) return;
    if (Opener()) {
        Opener()(path);
        return;
    }
    // The desktop's browser when it has one, else the program's own window.
    const QString page = QString::fromStdString(path);
    // page is captured by value, because the callback may run after this function has returned.
    platform::ui::OpenWithDesktop(page, this, [this, page] { ShowGuidePage(page); });
}

void CCalibAppDlg::ShowGuidePage(const QString& page) {
    // Text 48 is also the menu label, so its mnemonic mark is removed for use as a title.
    if (platform::ui::ShowHtmlPage(page, QString::fromStdString(app_.GetText(kTextManual)).remove('&'), this) ==
        nullptr)
        app_.ShowFileError(kTextGuideUnreadable, page.toStdString(), 0, this);
}

// Turns the current view into a load request. A new calibration (wizard, mode 0, existing 0) asks
// for the placeholder only, and the manual view asks for it first. The wizard in mode 1 filters by
// precision, existing or new; elsewhere the request's default filter stands. step, mode and
// existing must therefore be up to date before the call.
int32_t CCalibAppDlg::ReloadEntries() {
    workflow::ReloadRequest request;
    request.placeholderOnly = step >= 0 && step <= kViewLastWizardStep && mode == 0 && existing == 0;
    request.placeholderFirst = step == kViewManual;
    if (step >= 0 && step <= kViewLastWizardStep && mode == 1)
        request.filter =
            existing == 1 ? workflow::ListFilter::kPrecisionExisting : workflow::ListFilter::kPrecisionNew;
    request.dryingMinutes = app_.dryingMinutes;
    request.entryDried = [this](int32_t id, int16_t state) { OnEntryDried(id, state); };
    return workflow::ReloadEntries(MakeManageContext(), entries, request);
}

// Negative ids such as -1 and -2 are normal selection values and give null. The entry stays owned
// by entries, so the pointer must not be kept across a reload or FreeEntries.
LIST_DATA* CCalibAppDlg::GetEntry(int32_t index) const {
    if (index < 0 || static_cast<size_t>(index) >= entries.size()) return nullptr;
    return entries[static_cast<size_t>(index)].get();
}

// ---- menu, timer, closing ----

void CCalibAppDlg::OnCommand(int command) {
    switch (command) {
        case kCommandEnvironment:
            workflow::OnEnvironment(envSet, *this);
            break;
        case kCommandExit:
            close();
            break;
        case kCommandHelp:
            OpenManual(0, 0);
            break;
        case kCommandAbout: {
            CAboutDlg about(app_, frameGeometry());
            about.exec();
            break;
        }
        default:
            break;
    }
}

// Also called directly at the start, so the first check does not wait for the timer. Without a
// list panel there is nothing to update.
void CCalibAppDlg::OnTimer(int timerId) {
    if (timerId != kDryingTimerId || listPanel == nullptr) return;
    workflow::OnDryingTimer(entries, app_.dryingMinutes, *this,
                            [this](int32_t id, int16_t state) { OnEntryDried(id, state); });
}

void CCalibAppDlg::closeEvent(QCloseEvent* event) {
    // Code that must close without the question sets initOk to 0 first, as the session end and a
    // failed engine load do. Anything but OK keeps the window open.
    if (app_.initOk != 0 &&
        platform::ui::MessageBox(
            this, QString::fromStdString(app_.GetText(kTextConfirmClose)), QString::fromStdString(app_.title),
            platform::ui::MB_OKCANCEL | platform::ui::MB_ICONINFORMATION) != platform::ui::IDOK) {
        event->ignore();
        return;
    }
    event->accept();
    // Ends exec() in RunModal, which then goes on to OnDestroy and the saving.
    QDialog::done(0);
}

void CCalibAppDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Shown on the start menu, as at the start: the menu has the focus, whatever the window
    // system gave it on the way.
    if (step == -1 && menuPanel != nullptr) menuPanel->FocusLastButton();
}

void CCalibAppDlg::reject() {
    // Esc closes as the window's close button does: with the question.
    close();
}

// Makes three independent saves: the environment, the changed entries and the serial numbers. A
// failure in one is reported and the next is still tried. The entries must still be loaded at this
// point.
void CCalibAppDlg::SaveEverything(bool showFailures) {
    // What could not be saved is told: in a box, or on the error output at the end of a session,
    // where no one answers a box.
    const auto tell = [&](const std::string& where, int error) {
        if (showFailures) {
            app_.ShowFileError(workflow::kTextFileWriteFailed, where, error, nullptr);
        } else {
            std::fprintf(stderr, "%s: %s\n", where.c_str(),
                         error != 0 ? std::generic_category().message(error).c_str() : "not saved");
        }
    };
    const std::filesystem::path envSetPath = workflow::EnvSetPath(DataRoot());
    if (const int error = workflow::SaveEnvironment(envSetPath, envSet, envSetSaved); error != 0)
        tell(envSetPath.string(), error);
    if (const workflow::CalibWriteFailure failure = workflow::WriteBackModified(MakeManageContext(), entries);
        failure.error != 0) {
        tell(failure.where.string(), failure.error);
    }
    // Gives only yes or no, so 0 is passed as the error; on the error output that reads "not
    // saved".
    if (app_.SaveSerialInfo() == kFalse) tell(models::SerialInfoPath().string(), 0);
}

void CCalibAppDlg::OnDestroy() {
    if (destroyed_) return;
    // Set before the work starts, so that a further call, such as the one from the destructor,
    // returns at once.
    destroyed_ = true;
    // The timer's handler reads entries and the list panel, both of which are about to go.
    if (dryingTimer_ != nullptr) dryingTimer_->stop();
    // Before the save, because the dialog's SaveState has to run first.
    CloseCenterDialog();
    // Without a list panel the start failed early, and nothing is written.
    if (listPanel != nullptr) {
        RememberSelection();
        SaveEverything(true);
    }
    app_.DeleteAppFont();
    // Only after SaveEverything, which writes changed entries back from this list.
    entries.clear();
    app_.listPanelSort = nullptr;
    app_.listEntryPath = nullptr;
    setProperty(kInstanceName, QVariant());
    // The panels go before the window; each pointer is cleared.
    for (int n = kFocusMenu; n <= kFocusCenter; ++n) delete PanelOf(n);
    // Handlers such as OnTimer and ShowMenuView test these pointers, so null turns a late call
    // into a no-op.
    menuPanel = nullptr;
    listPanel = nullptr;
    settingPanel = nullptr;
    wizardPanel = nullptr;
    footerPanel = nullptr;
    manualPanel = nullptr;
    managePanel = nullptr;
    fileInfoPanel = nullptr;
    centerDialog = nullptr;
}

void CCalibAppDlg::OnEndSession() {
    while (fileWriting.load() != 0) platform::CurrentClock().Sleep(kEndSessionWaitMs);
    // The first call stores the choices of a list view, the second those of an open centre dialog;
    // only then is there a complete state to save. Closing the window is left to the caller.
    RememberSelection();
    CloseCenterDialog();
    SaveEverything(false);
}
