// The centre dialog's controls, settings lists and input checks.

#include "app/panels/center_dlg.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimeEdit>
#include <algorithm>
#include <cstring>

#include "app/core/calib_app.h"
#include "app/panels/beep.h"
#include "app/panels/calib_list_ctrl.h"
#include "app/panels/number_fields.h"
#include "app/panels/popup_layout.h"
#include "app/panels/printer_dropped.h"
#include "app/panels/title_bar.h"
#include "app/panels/wait_cursor.h"
#include "common/strings.h"
#include "platform/spooler.h"
#include "platform/ui/control_id.h"
#include "platform/ui/message_box.h"
#include "workflow/state/env_set.h"

namespace {

constexpr int kDefaultCelsius = 20;
constexpr int kDefaultHumidity = 50;
constexpr int kMaxHumidity = 100;
constexpr int kFieldDigits = 3;
constexpr int kNoPrinterText = 701;
constexpr int kRequiredFileText = 700;
constexpr int kPrinterGoneText = 732;
constexpr int kMissingQueueText = 805;
constexpr int kMeasureText = 23;
constexpr int kReadText = 24;
constexpr int kToolTipLength = 79;

bool SameName(const std::string& a, const std::string& b) {
    return StrICmp(a.c_str(), b.c_str()) == 0;
}

// Text that does not start with a number gives 0, and anything after the digits is ignored.
int ToInt(const std::string& text) {
    return static_cast<int>(std::strtol(text.c_str(), nullptr, 10));
}

// The closed list is one line high; the rectangles include the drop-down part.
QRect ListRect(int left, int top, int right) {
    return popup::Rect(left, top, right, top + 24);
}

// Inserts text where a sorted list (letter case aside) keeps it; returns the position.
int InsertSorted(QComboBox* list, const QString& text, const QVariant& data = {}) {
    // Equal names count as smaller, so a duplicate lands after the one already there. With "alpha"
    // and "Gamma" present, "Beta" goes to position 1.
    int at = 0;
    while (at < list->count() &&
           StrICmp(list->itemText(at).toStdString().c_str(), text.toStdString().c_str()) <= 0)
        ++at;
    list->insertItem(at, text, data);
    return at;
}

// SetLabelTexts pairs these ids with text numbers, so a new label needs an entry in both places.
const struct {
    int id;
    QRect rect;
} kLabels[] = {
    {1199, popup::Rect(12, 4, 543, 22)},     {1043, popup::Rect(556, 14, 886, 32)},
    {1086, popup::Rect(556, 73, 750, 94)},   {1092, popup::Rect(556, 124, 750, 142)},
    {1076, popup::Rect(556, 174, 886, 192)}, {1085, popup::Rect(556, 232, 704, 250)},
    {1077, popup::Rect(556, 265, 704, 283)}, {1079, popup::Rect(556, 315, 783, 336)},
    {1081, popup::Rect(556, 347, 783, 368)}, {1089, popup::Rect(556, 383, 886, 401)},
};
const struct {
    int id;
    QRect rect;
} kSeparators[] = {{1150, popup::Rect(556, 108, 886, 110)},
                   {1155, popup::Rect(556, 157, 886, 159)},
                   {1152, popup::Rect(556, 298, 886, 300)},
                   {1153, popup::Rect(556, 445, 886, 447)}};

}  // namespace

CCenterDlg::CCenterDlg(CCalibApp& app, workflow::ENV_SET& environment, QWidget* parent)
    : CCustomDialog(kTemplateId, parent, kFocusCenter), app_(app), environment_(environment) {
    MakeTitleBar(this, popup::Rect(7, 4, 548, 22), QColor(164, 167, 166), QColor(187, 189, 188));
    for (const auto& l : kLabels) popup::MakeControl<QLabel>(this, l.id, l.rect);
    platform::ui::FindControl(this, 1199)->setStyleSheet("color: white;");
    for (const auto& s : kSeparators) {
        auto* line = popup::MakeControl<QFrame>(this, s.id, s.rect);
        line->setFrameShape(QFrame::HLine);
        line->setFrameShadow(QFrame::Sunken);
    }
    // Creation order is the tab order.
    folderEdit = popup::MakeControl<QLineEdit>(this, kFolderId, popup::Rect(7, 28, 453, 49));
    folderEdit->setReadOnly(true);
    folderEdit->setFocusPolicy(Qt::NoFocus);
    browseButton = popup::MakeControl<QPushButton>(this, kBrowseId, popup::Rect(457, 28, 547, 49));
    fileList = popup::MakeControl<CCalibListCtrl>(this, kFileListId, popup::Rect(7, 54, 548, 639));
    modelList = popup::MakeControl<QComboBox>(this, kModelListId, ListRect(556, 39, 886));
    serialEdit = popup::MakeControl<QLineEdit>(this, kSerialEditId, popup::Rect(750, 73, 886, 94));
    deviceList = popup::MakeControl<QComboBox>(this, kDeviceListId, ListRect(750, 124, 886));
    mediaList = popup::MakeControl<QComboBox>(this, kMediaListId, ListRect(556, 199, 886));
    blackInkList = popup::MakeControl<QComboBox>(this, kBlackInkListId, ListRect(704, 232, 886));
    modeList = popup::MakeControl<QComboBox>(this, kModeListId, ListRect(704, 265, 886));
    temperatureEdit =
        popup::MakeControl<QLineEdit>(this, kTemperatureEditId, popup::Rect(787, 315, 836, 336));
    MakeSpin(this, kTemperatureSpinId, popup::Rect(836, 315, 853, 336),
             [this](int d) { StepTemperature(d); });
    humidityEdit = popup::MakeControl<QLineEdit>(this, kHumidityEditId, popup::Rect(787, 347, 836, 368));
    MakeSpin(this, kHumiditySpinId, popup::Rect(836, 347, 853, 368), [this](int d) { StepHumidity(d); });
    temperatureImage = popup::MakeControl<QLabel>(this, kTemperatureImageId, popup::Rect(861, 319, 882, 331));
    auto* humidityImage = popup::MakeControl<QLabel>(this, kHumidityImageId, popup::Rect(861, 351, 882, 363));
    humidityImage->setPixmap(UnitPicture(QStringLiteral("%"), 0));
    dateEdit = popup::MakeControl<QDateEdit>(this, kDateId, popup::Rect(556, 409, 720, 432));
    timeEdit = popup::MakeControl<QTimeEdit>(this, kTimeId, popup::Rect(720, 409, 885, 432));
    timeEdit->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    startButton = popup::MakeControl<QPushButton>(this, kStartId, popup::Rect(740, 516, 875, 548));
    // In a dialog Qt would otherwise pick one of these as the button that Return presses;
    // OnPanelMessage sets the default mark itself.
    for (QPushButton* button : {browseButton, startButton}) button->setAutoDefault(false);
    for (QLineEdit* edit : {temperatureEdit, humidityEdit}) edit->setAlignment(Qt::AlignRight);
    for (QLineEdit* edit : {serialEdit, temperatureEdit, humidityEdit}) edit->installEventFilter(this);

    popup::ApplyBaseFont(app, this);
    popup::UseAppBackground(app, this);
    CollectTabList();
    // The callback holds this dialog's pointer, so the destructor clears it; it reads the sort
    // column and order when called, not now.
    app_.centerPanelSort = [this] { return CalibListSort{fileList, sortColumn, sortOrder}; };

    // activated fires only for the user's own choice. The fill routines change these lists by code
    // and the dependent steps are called directly, so a refill does not set off the chain a second
    // time.
    connect(modelList, &QComboBox::activated, this, &CCenterDlg::OnModelChanged);
    connect(deviceList, &QComboBox::activated, this, &CCenterDlg::OnDeviceChanged);
    connect(mediaList, &QComboBox::activated, this, &CCenterDlg::OnMediaChanged);
    connect(blackInkList, &QComboBox::activated, this, &CCenterDlg::OnBlackInkChanged);
    for (QComboBox* list : {modelList, deviceList, mediaList, blackInkList, modeList}) {
        // currentIndexChanged also fires for changes made by code, so the tip follows refills as
        // well; it is held to 79 characters.
        connect(list, &QComboBox::currentIndexChanged, this,
                [list] { list->setToolTip(list->currentText().left(kToolTipLength)); });
    }
    connect(serialEdit, &QLineEdit::textChanged, this, &CCenterDlg::OnSerialUpdate);
    connect(temperatureEdit, &QLineEdit::textChanged, this, &CCenterDlg::OnTemperatureUpdate);
    connect(humidityEdit, &QLineEdit::textChanged, this, &CCenterDlg::ValidateInputs);
    connect(dateEdit, &QDateEdit::dateChanged, this, [this] { dateValid = true; });
    connect(timeEdit, &QTimeEdit::timeChanged, this, [this] { timeValid = true; });
    connect(browseButton, &QPushButton::clicked, this, &CCenterDlg::OnBrowse);
    connect(startButton, &QPushButton::clicked, this, &CCenterDlg::OnStart);
    fileList->header()->setSectionsClickable(true);
    connect(fileList->header(), &QHeaderView::sectionClicked, this, &CCenterDlg::OnColumnClick);
    // Clicking the row already selected changes no selection, so the clicked signal below covers
    // that case; choosing a new row with the mouse runs OnFileSelected through both.
    connect(fileList->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection& selected) {
                if (!selected.indexes().isEmpty()) OnFileSelected(selected.indexes().front().row());
            });
    connect(fileList, &QAbstractItemView::clicked, this, [this] {
        if (const int row = GetSelectedRow(); row >= 0) OnFileSelected(row);
    });
}

CCenterDlg::~CCenterDlg() {
    app_.centerPanelSort = nullptr;
}

// Shows the error, sets initOk to 0, which OnModelChanged tests, and sends WM_CLOSE. The result is
// always false so that callers can write return FatalExit(...); control does come back to them,
// and they must stop their own work. With owned false the error is shown without this dialog as
// its parent.
bool CCenterDlg::FatalExit(int textId, bool owned) {
    app_.ShowError(textId, owned ? this : nullptr);
    app_.initOk = 0;
    SendPanelMessage(this, WM_CLOSE, 0, 0);
    return false;
}

// The order matters: the printer choice sets driverName and modelIndex, PrepareModel loads that
// model's data, ReloadChain fills the lists from it, and RestoreSelections then picks the
// remembered entries. A false result means FatalExit has already run.
bool CCenterDlg::Initialise() {
    sortOrder = environment_.centerSortOrder;
    // A stored value other than 1 falls back to column 0.
    sortColumn = environment_.centerSortColumn == 1 ? int16_t{1} : int16_t{0};
    SetLabelTexts();
    SetupList();
    SetInitialFolder();
    if (!SelectRememberedPrinter()) return false;
    FillFileList();
    PrepareModel();
    if (!ReloadChain()) return false;
    RestoreSelections();
    const QDateTime now = QDateTime::currentDateTime();
    dateEdit->setDate(now.date());
    timeEdit->setTime(now.time());
    // Set by hand because the changed signals stay silent when the value equals the one the field
    // already has.
    dateValid = timeValid = true;
    UpdateStartCaption();
    ValidateInputs();
    serialEdit->setMaxLength(kSerialLength);
    UpdateSortMarks();
    return true;
}

void CCenterDlg::SetLabelTexts() {
    popup::SetTextsAndFonts(app_, this,
                            {{1199, 4},
                             {kBrowseId, 50},
                             {1043, 10},
                             {1086, 29},
                             {1092, 11},
                             {1076, 5},
                             {1077, 6},
                             {1085, 30},
                             {1079, 12},
                             {1081, 15},
                             {1089, 31},
                             {kStartId, kMeasureText}});
    const bool fahrenheit = app_.temperatureUnit != 0;
    temperatureBitmapId = fahrenheit ? kFahrenheitBitmap : kCelsiusBitmap;
    temperatureImage->setPixmap(
        UnitPicture(fahrenheit ? QStringLiteral("\u00B0F") : QStringLiteral("\u00B0C"), 0));
}

intptr_t CCenterDlg::OnPanelMessage(unsigned message, uintptr_t wParam, intptr_t lParam) {
    // Only focus messages are handled here; others are sent on unchanged. A non-zero lParam enters
    // at the model list and zero at the browse button, which are the controls after and before the
    // file list in TakeFocus's order.
    if (message != WM_PANEL_FOCUS) return SendPanelMessage(this, message, wParam, lParam);
    if (lParam != 0) {
        modelList->setFocus(Qt::TabFocusReason);
        return 0;
    }
    browseButton->setFocus(Qt::BacktabFocusReason);
    for (QPushButton* button : {browseButton, startButton}) button->setDefault(button->hasFocus());
    return 0;
}

void CCenterDlg::showEvent(QShowEvent* event) {
    CCustomDialog::showEvent(event);
    modelList->setFocus(Qt::OtherFocusReason);
}

Bool16 CCenterDlg::TakeFocus(Bool16 forward) {
    // Listed by hand and not taken from the creation order: modeList stands before blackInkList
    // here. Going backwards reverses the list, so startButton is tried first. A disabled or hidden
    // control is skipped, and kFalse tells the caller that none could take the focus.
    std::vector<QWidget*> order{browseButton, fileList, modelList,    serialEdit,      deviceList,
                                mediaList,    modeList, blackInkList, temperatureEdit, humidityEdit,
                                dateEdit,     timeEdit, startButton};
    if (forward == kFalse) std::reverse(order.begin(), order.end());
    for (QWidget* control : order) {
        // isVisibleTo asks whether the control would show along with the dialog, so this also
        // works before the dialog is on screen.
        if (!control->isEnabled() || !control->isVisibleTo(this)) continue;
        control->setFocus(forward != kFalse ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        if (forward == kFalse && control == humidityEdit) humidityEdit->selectAll();
        return kTrue;
    }
    return kFalse;
}

// ---- printer models and the chain below them ----

CCenterDlg::PrinterQueuePair& CCenterDlg::QueuesOf(int modelEntry) {
    // The entry's data is its place in queues_, because sorted insertion moves entries about. If
    // "B" comes first it gets 0; "A" then goes to row 0 but carries 1.
    return queues_[static_cast<size_t>(modelList->itemData(modelEntry).toInt())];
}

CCenterDlg::PrinterQueuePair& CCenterDlg::SelectedQueues() {
    // No selection counts as entry 0, so the list must hold at least one model; FillPrinters ends
    // with FatalExit when it has none.
    return QueuesOf(std::max(modelList->currentIndex(), 0));
}

bool CCenterDlg::FillPrinters() {
    modelList->clear();
    queues_.clear();
    for (const platform::spooler::PrinterInfo& printer : platform::spooler::EnumPrinters()) {
        const std::string& driver = printer.driverName;
        const std::string& name = printer.printerName;
        if (app_.IsSupportedDriver(driver.c_str()) == kFalse ||
            app_.IsPrinterAvailable(name.c_str()) == kFalse)
            continue;
        int entry = modelList->findText(QString::fromStdString(driver), Qt::MatchFixedString);
        // The engine is loaded before the model is added, so a driver none of whose printers loads
        // does not enter the list. The list has not changed since findText, so entry is still
        // right.
        if (app_.LoadPrinterEngine(driver.c_str(), name.c_str(), kFalse) == kFalse) continue;
        if (entry < 0) {
            queues_.push_back(PrinterQueuePair{});
            entry =
                InsertSorted(modelList, QString::fromStdString(driver), static_cast<int>(queues_.size() - 1));
        }
        PrinterQueuePair& queues = QueuesOf(entry);
        const int16_t blackInk = app_.GetDriverBlackInk(name.c_str());
        // Black ink 1 and 0 each have one queue name per model, and other values are left out. The
        // first queue found keeps its place, since a filled field is not written again.
        char* field = blackInk == 1 ? queues.queueInk1 : blackInk == 0 ? queues.queueInk0 : nullptr;
        if (field != nullptr && field[0] == '\0') StrCpyS(field, sizeof queues.queueInk0, name.c_str());
    }
    if (modelList->count() == 0) return FatalExit(kNoPrinterText, false);
    return true;
}

bool CCenterDlg::SelectRememberedPrinter() {
    if (!FillPrinters()) return false;
    modelList->setCurrentIndex(0);
    // strnlen bounds the read, so a name filling the whole field without a terminator is still
    // read correctly.
    const std::string remembered(environment_.centerChoice,
                                 strnlen(environment_.centerChoice, sizeof environment_.centerChoice));
    const int found = modelList->findText(QString::fromStdString(remembered), Qt::MatchFixedString);
    // An unknown or empty remembered name leaves entry 0 selected.
    if (!remembered.empty() && found >= 0) modelList->setCurrentIndex(found);
    driverName = modelList->currentText().toStdString();
    modelIndex = app_.GetModelIndex(driverName.c_str());
    return true;
}

void CCenterDlg::PrepareModel() {
    app_.LoadFunctionFlags(modelIndex);
    const PrinterQueuePair& queues = SelectedQueues();
    for (const char* queue : {queues.queueInk0, queues.queueInk1}) {
        if (queue[0] == '\0') continue;
        app_.LoadPrinterEngine(driverName.c_str(), queue, kFalse);
        app_.LoadMediaNames(modelIndex, queue);
        app_.LoadMediaPaperSources(modelIndex, queue);
    }
    app_.LoadTemperatureRange(modelIndex);
    const uint16_t mask = app_.GetMediaBlackInkMask(modelIndex);
    const bool missing0 = queues.queueInk0[0] == '\0';
    const bool missing1 = queues.queueInk1[0] == '\0';
    // Mask 1 calls for the first queue, 2 for the second and 3 for both. With mask 3 and only
    // queueInk0 filled, missing1 is true and the operator is warned; the caller carries on
    // afterwards, since nothing is returned.
    if ((mask == 1 && missing0) || (mask == 2 && missing1) || (mask == 3 && (missing0 || missing1))) {
        std::string tab;
        app_.GetDriverUtilityTabName(tab, modelIndex);
        platform::ui::MessageBox(this, popup::Filled(app_, kMissingQueueText, tab),
                                 QString::fromStdString(app_.title),
                                 platform::ui::MB_OK | platform::ui::MB_ICONWARNING);
    }
}

// Rebuilds the model's queue pair from the printers present now and returns true only when a name
// in it changed. False covers three other outcomes: an unchanged pair, an unknown driver, and a
// pair that came out empty, after which the program may be closing or the selection put back.
// OnModelChanged therefore tests for those last two itself.
bool CCenterDlg::RefreshModelQueues(const std::string& driver) {
    const int entry = modelList->findText(QString::fromStdString(driver), Qt::MatchFixedString);
    if (entry < 0) return false;
    PrinterQueuePair& queues = QueuesOf(entry);
    // Kept for two uses: the comparison at the end, and putting the pair back when another model
    // has lost its queues.
    const PrinterQueuePair before = queues;
    queues = PrinterQueuePair{};
    for (const platform::spooler::PrinterInfo& printer : platform::spooler::EnumPrinters()) {
        const std::string& name = printer.printerName;
        if (!SameName(printer.driverName, driver) || app_.IsPrinterAvailable(name.c_str()) == kFalse ||
            app_.LoadPrinterEngine(driver.c_str(), name.c_str(), kFalse) == kFalse)
            continue;
        const int16_t blackInk = app_.GetDriverBlackInk(name.c_str());
        char* field = blackInk == 1 ? queues.queueInk1 : blackInk == 0 ? queues.queueInk0 : nullptr;
        if (field != nullptr && field[0] == '\0') StrCpyS(field, sizeof queues.queueInk0, name.c_str());
    }
    if (queues.queueInk0[0] == '\0' && queues.queueInk1[0] == '\0') {
        // Only the model in use losing its queues closes the program; another model's choice is
        // undone and the operator told which one went.
        const int inUse = modelList->findText(QString::fromStdString(driverName), Qt::MatchFixedString);
        if (SameName(driver, driverName) || inUse < 0) {
            FatalExit(kPrinterGoneText);
            return false;
        }
        queues = before;
        const QSignalBlocker quiet(modelList);
        modelList->setCurrentIndex(inUse);
        ShowPrinterDropped(app_, this, driver);
        return false;
    }
    return std::strcmp(before.queueInk0, queues.queueInk0) != 0 ||
           std::strcmp(before.queueInk1, queues.queueInk1) != 0;
}

void CCenterDlg::OnModelChanged() {
    WaitCursor wait;
    const std::string selected = modelList->currentText().toStdString();
    const bool changed = RefreshModelQueues(selected);
    // RefreshModelQueues may have started closing the program or set the list back to the former
    // model; in both cases the lists below still belong to driverName and must stay as they are.
    if (app_.initOk == 0 || !SameName(modelList->currentText().toStdString(), selected)) return;
    // Choosing the same model again with unchanged queues keeps the operator's settings, as
    // ReloadChain would reset them.
    if (!changed && SameName(selected, driverName)) return;
    driverName = selected;
    modelIndex = app_.GetModelIndex(driverName.c_str());
    PrepareModel();
    ReloadChain();
}

// Each step reads the choice made by the one before: media depend on the device, black inks on the
// medium, and modes on medium and black ink. Changing the order would fill a list from a stale
// choice. An empty device list or a failed media query ends in FatalExit.
bool CCenterDlg::ReloadChain() {
    if (!FillDevices()) return false;
    if (!FillMedia()) return FatalExit(kRequiredFileText);
    FillBlackInks();
    FillModes();
    ResetEnvironment();
    return true;
}

bool CCenterDlg::FillDevices() {
    deviceList->clear();
    std::vector<std::string> devices;
    app_.FindMeasuringDevices(driverName.c_str(), devices);
    for (const std::string& device : devices) InsertSorted(deviceList, QString::fromStdString(device));
    if (deviceList->count() == 0) return FatalExit(kRequiredFileText);
    deviceList->setCurrentIndex(0);
    return true;
}

int16_t CCenterDlg::MediaBlackInkArgument(const PrinterQueuePair& queues) const {
    const bool has0 = queues.queueInk0[0] != '\0';
    const bool has1 = queues.queueInk1[0] != '\0';
    // Both queues present gives -1, the second alone 1, and the first alone or neither 0.
    return has0 && has1 ? int16_t{-1} : has1 ? int16_t{1} : int16_t{0};
}

bool CCenterDlg::FillMedia() {
    mediaList->clear();
    std::vector<std::string> media;
    if (app_.GetMediaList(driverName.c_str(), deviceList->currentText().toStdString().c_str(),
                          MediaBlackInkArgument(SelectedQueues()), media) == kFalse)
        return false;
    for (const std::string& entry : media) {
        // Entries have the form id,name. "12,Gloss, heavy" splits at the first comma into the data
        // 12 and the text "Gloss, heavy"; an entry without a comma is skipped.
        const size_t comma = entry.find(',');
        if (comma == std::string::npos) continue;
        mediaList->addItem(QString::fromStdString(entry.substr(comma + 1)), ToInt(entry.substr(0, comma)));
    }
    // An empty result is not a failure here: the selection becomes -1, SelectedMediaId then gives
    // 0, and true is returned.
    mediaList->setCurrentIndex(mediaList->count() > 0 ? 0 : -1);
    return true;
}

void CCenterDlg::FillBlackInks() {
    blackInkList->clear();
    std::vector<std::string> inks;
    app_.GetBlackInkList(modelIndex, static_cast<uint16_t>(SelectedMediaId()), inks);
    for (const std::string& entry : inks) {
        const size_t comma = entry.find(',');
        if (comma == std::string::npos) continue;
        blackInkList->addItem(QString::fromStdString(entry.substr(comma + 1)).trimmed(),
                              ToInt(entry.substr(0, comma)));
    }
    blackInkList->setCurrentIndex(blackInkList->count() > 0 ? 0 : -1);
    blackInkList->setEnabled(blackInkList->count() > 1);
}

void CCenterDlg::FillModes() {
    modeList->clear();
    modes_.clear();
    std::vector<std::string> list;
    app_.GetModeList(modelIndex, static_cast<uint16_t>(SelectedMediaId()), SelectedBlackInk(), list);
    for (const std::string& entry : list) {
        const size_t comma = entry.find(',');
        if (comma == std::string::npos) continue;
        ModeItem mode;
        int v1 = 0;
        int v2 = 0;
        int v3 = 0;
        // Here the name comes first: "High,720,1440,2" gives the text "High" and the values 720,
        // 1440 and 2. If fewer than three numbers can be read, the mode keeps its initial values
        // but is still added, so modes_ and modeList stay in step, which SelectedMode relies on.
        if (std::sscanf(entry.c_str() + comma + 1, "%d,%d,%d", &v1, &v2, &v3) == 3)
            mode = {static_cast<int16_t>(v1), static_cast<int16_t>(v2), static_cast<int16_t>(v3)};
        modeList->addItem(QString::fromStdString(entry.substr(0, comma)));
        modes_.push_back(mode);
    }
    modeList->setCurrentIndex(modeList->count() > 0 ? 0 : -1);
}

int CCenterDlg::DefaultTemperature() const {
    return app_.temperatureUnit != 0 ? app_.CelsiusToFahrenheit(kDefaultCelsius) : kDefaultCelsius;
}

void CCenterDlg::ResetEnvironment() {
    temperatureEdit->setMaxLength(kFieldDigits);
    humidityEdit->setMaxLength(kFieldDigits);
    // A text that differs from the present one fires textChanged, so the input checks run from
    // here without a call of their own.
    SetNumber(temperatureEdit, DefaultTemperature());
    SetNumber(humidityEdit, kDefaultHumidity);
}

void CCenterDlg::RestoreSelections() {
    const std::string remembered(environment_.centerChoice,
                                 strnlen(environment_.centerChoice, sizeof environment_.centerChoice));
    // The remembered device and mode make sense only for the remembered model, so a different
    // model keeps the defaults. Otherwise the chain is reloaded from the start.
    if (remembered.empty() || !SameName(remembered, modelList->currentText().toStdString()) || !ReloadChain())
        return;
    const std::string device(environment_.centerDevice,
                             strnlen(environment_.centerDevice, sizeof environment_.centerDevice));
    const int deviceEntry = deviceList->findText(QString::fromStdString(device), Qt::MatchFixedString);
    // An unknown device leaves the first one selected, with the lists already filled for it.
    if (device.empty() || deviceEntry < 0) return;
    deviceList->setCurrentIndex(deviceEntry);
    models::CALIB_INDEX index{};
    // On failure the index is cleared, so whatever the call may have written is not used and the
    // searches below look for zeros.
    if (app_.GetCalibIndex(modelIndex, environment_.centerCalibIndexId, index, kTrue) == kFalse) index = {};
    if (!FillMedia()) return;
    const int media = mediaList->findData(static_cast<int>(index.mediaId));
    // When the medium is no longer offered, the first one is used and its inks and modes are
    // filled to match.
    if (media < 0) {
        mediaList->setCurrentIndex(mediaList->count() > 0 ? 0 : -1);
        OnMediaChanged();
        return;
    }
    mediaList->setCurrentIndex(media);
    FillBlackInks();
    // findData gives -1 for an ink not offered, which becomes the first entry. FillModes must come
    // after this because it reads the selected ink.
    blackInkList->setCurrentIndex(std::max(blackInkList->findData(static_cast<int>(index.blackInk)), 0));
    FillModes();
    for (size_t i = 0; i < modes_.size(); ++i) {
        const ModeItem& m = modes_[i];
        // All three values must agree; without a match the first mode, chosen by FillModes, stays.
        if (m.value1 == index.horizontalResolution && m.value2 == index.verticalResolution &&
            m.value3 == index.modeValue3) {
            modeList->setCurrentIndex(static_cast<int>(i));
            break;
        }
    }
}

void CCenterDlg::OnDeviceChanged() {
    UpdateStartCaption();
    // OnMediaChanged is called directly because the new media selection, made by code, does not
    // send activated.
    if (FillMedia()) OnMediaChanged();
}

void CCenterDlg::OnMediaChanged() {
    FillBlackInks();
    FillModes();
}

void CCenterDlg::OnBlackInkChanged() {
    FillModes();
}

void CCenterDlg::UpdateStartCaption() {
    const int16_t kind = app_.GetDeviceKind(modelIndex, deviceList->currentText().toStdString().c_str());
    popup::SetTextsAndFonts(app_, this, {{kStartId, kind != 0 ? kMeasureText : kReadText}});
}

int16_t CCenterDlg::SelectedMediaId() const {
    return mediaList->currentIndex() < 0 ? 0 : static_cast<int16_t>(mediaList->currentData().toInt());
}

int16_t CCenterDlg::SelectedBlackInk() const {
    return blackInkList->currentIndex() < 0 ? 0 : static_cast<int16_t>(blackInkList->currentData().toInt());
}

CCenterDlg::ModeItem CCenterDlg::SelectedMode() const {
    const int at = modeList->currentIndex();
    return at < 0 || at >= static_cast<int>(modes_.size()) ? ModeItem{} : modes_[static_cast<size_t>(at)];
}

void CCenterDlg::GetDeviceDllName(std::string& out) const {
    app_.GetDeviceDllName(out, modelIndex, deviceList->currentText().toStdString().c_str());
}

void CCenterDlg::SaveState() {
    StrCpyS(environment_.centerFolder, sizeof environment_.centerFolder, Folder().c_str());
    // Clearing first leaves no tail of a longer earlier name behind the new terminator.
    std::memset(environment_.centerChoice, 0, sizeof environment_.centerChoice);
    StrCpyS(environment_.centerChoice, sizeof environment_.centerChoice,
            modelList->currentText().toStdString().c_str());
    std::memset(environment_.centerDevice, 0, sizeof environment_.centerDevice);
    StrCpyS(environment_.centerDevice, sizeof environment_.centerDevice,
            deviceList->currentText().toStdString().c_str());
    const ModeItem mode = SelectedMode();
    // The medium, mode and black ink are saved as one calibration index id, which
    // RestoreSelections turns back into those values.
    environment_.centerCalibIndexId =
        app_.FindCalibIndex(modelIndex, static_cast<uint16_t>(SelectedMediaId()), mode.value1, mode.value2,
                            mode.value3, SelectedBlackInk());
    environment_.centerSortOrder = sortOrder;
    environment_.centerSortColumn = sortColumn;
    for (int column = 0; column < 2; ++column)
        environment_.centerColumnWidths[column] = static_cast<int16_t>(fileList->columnWidth(column));
}

// ---- typed input ----

void CCenterDlg::SetNumber(QLineEdit* edit, int value) {
    edit->setText(QString::number(value));
}

void CCenterDlg::ValidateInputs() {
    const QString temperature = temperatureEdit->text();
    const QString humidity = humidityEdit->text();
    bool valid = !serialEdit->text().isEmpty() && !temperature.isEmpty() && !humidity.isEmpty() &&
                 IsPlainNumber(temperature);
    if (valid) {
        const int value = temperature.toInt();
        bool humidityOk = false;
        const int humidityValue = humidity.toInt(&humidityOk);
        // Both ranges include their ends, so humidities 0 and 100 pass and 101 disables the start
        // button.
        valid = value >= app_.temperatureLow && value <= app_.temperatureHigh && humidityOk &&
                humidityValue >= 0 && humidityValue <= kMaxHumidity;
    }
    startButton->setEnabled(valid);
}

void CCenterDlg::OnSerialUpdate() {
    // setText below fires textChanged and would re-enter this slot; the flag stops that inner
    // call, and the outer one does the validation.
    if (filtering_) return;
    const QString before = serialEdit->text();
    // Serial numbers are digits and capital letters; anything else is refused.
    QString cleaned;
    for (const QChar c : before) {
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z')) cleaned += c;
    }
    if (cleaned != before) {
        // The caret is read before setText moves it. Typing "a" after "12" gives caret 3, and once
        // the letter is dropped it returns to 2; max keeps it from going below 0.
        const int caret = serialEdit->cursorPosition();
        MessageBeep();
        filtering_ = true;
        serialEdit->setText(cleaned);
        filtering_ = false;
        serialEdit->setCursorPosition(std::max(caret - 1, 0));
    }
    ValidateInputs();
}

void CCenterDlg::OnTemperatureUpdate() {
    if (filtering_) return;
    filtering_ = true;
    const QString text = FilterTemperatureField(temperatureEdit);
    filtering_ = false;
    // A lone minus sign may stay as the start of a negative number, but nothing can be started
    // with it.
    if (text.isEmpty() || text == "-") {
        startButton->setEnabled(false);
        return;
    }
    ValidateInputs();
}

void CCenterDlg::OnTemperatureLeft() {
    // The limits are applied on leaving and not while typing: with a low limit of 15, typing 23
    // passes through 2, which must not be changed yet.
    ClampFieldOnLeave(temperatureEdit, app_.temperatureLow, app_.temperatureHigh);
    ValidateInputs();
}

void CCenterDlg::OnHumidityLeft() {
    ClampFieldOnLeave(humidityEdit, 0, kMaxHumidity);
    ValidateInputs();
}

void CCenterDlg::StepTemperature(int delta) {
    StepField(temperatureEdit, delta, DefaultTemperature(), app_.temperatureLow, app_.temperatureHigh);
    ValidateInputs();
}

void CCenterDlg::StepHumidity(int delta) {
    StepField(humidityEdit, delta, kDefaultHumidity, 0, kMaxHumidity);
    ValidateInputs();
}

bool CCenterDlg::eventFilter(QObject* watched, QEvent* event) {
    // Focus-out events are handled here but not consumed: they are still passed to the base filter
    // at the end.
    if (event->type() == QEvent::FocusOut) {
        if (watched == temperatureEdit) OnTemperatureLeft();
        if (watched == humidityEdit) OnHumidityLeft();
    }
    // The humidity field takes digits only.
    if (watched == humidityEdit && RefuseNonDigitKey(event)) return true;
    if (event->type() == QEvent::FocusOut && watched == serialEdit) ValidateInputs();
    return CCustomDialog::eventFilter(watched, event);
}
