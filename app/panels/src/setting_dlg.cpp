/*
 * Lets the user choose printer, measuring device, media, black ink, mode, paper source and auto
 * cut, and enter temperature and humidity. The lists form a chain: a change refills the lists that
 * depend on it, and a new printer first has its engine and tables loaded through TakePrinter and
 * BindPrinter. Stored selections are restored by walking the same chain in order. The fields view
 * and entryState decide in UpdateControls which controls can be used. Changes of device or
 * printer, and whether Next and Back are allowed, go out as panel messages.
 */
#include "app/panels/setting_dlg.h"

#include <strings.h>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <algorithm>
#include <cstring>

#include "app/core/calib_app.h"
#include "app/core/printer_discovery.h"
#include "app/panels/beep.h"
#include "app/panels/custom_combo_box.h"
#include "app/panels/number_fields.h"
#include "app/panels/panel_messages.h"
#include "app/panels/popup_layout.h"
#include "app/panels/printer_dropped.h"
#include "app/panels/wait_cursor.h"
#include "common/strings.h"
#include "platform/ui/control_id.h"
#include "workflow/state/env_set.h"

namespace {

constexpr int kDefaultCelsius = 20;
constexpr int kDefaultHumidity = 50;
constexpr int kMaxHumidity = 100;
constexpr int kFieldDigits = 3;
constexpr int kPrinterGoneText = 732;
constexpr int kUnsupportedDriverText = 711;
constexpr int kRequiredFileText = 700;
constexpr int kAutoCutOnText = 501;
constexpr int kAutoCutOffText = 502;

// Ignores case, so "LAB-1" and "lab-1" count as the same printer.
bool SameText(const std::string& a, const std::string& b) {
    return strcasecmp(a.c_str(), b.c_str()) == 0;
}

// Empty fields are kept so that later fields do not shift: "A,,3" gives three parts, and an empty
// text gives one empty part.
std::vector<std::string> SplitCommas(const std::string& text) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t comma; (comma = text.find(',', start)) != std::string::npos; start = comma + 1)
        parts.push_back(text.substr(start, comma - start));
    parts.push_back(text.substr(start));
    return parts;
}

// Reads the leading number and ignores what follows: "12 mm" gives 12, and a text without a
// leading number gives 0.
int ToInt(const std::string& text) {
    return static_cast<int>(std::strtol(text.c_str(), nullptr, 10));
}

std::string Trimmed(const std::string& text) {
    return QString::fromStdString(text).trimmed().toStdString();
}

struct Layout {
    int id;
    QRect rect;
};

// Labels and their text ids, in the order the steps switch them.
const int kLabelIds[] = {1043, 1092, 1076, 1085, 1077, 1079, 1081, 1083, 1084};
// Paired with kLabelIds by position: label 1043 gets text 10, label 1092 text 11. Both arrays need
// the same length, as the constructor indexes this one up to the size of kLabelIds.
const int kLabelTexts[] = {10, 11, 5, 30, 6, 12, 15, 17, 18};
const Layout kLabelRects[] = {
    {1043, popup::Rect(10, 9, 336, 27)},    {1092, popup::Rect(10, 74, 200, 92)},
    {1076, popup::Rect(10, 118, 336, 136)}, {1085, popup::Rect(10, 171, 154, 189)},
    {1077, popup::Rect(10, 201, 154, 219)}, {1079, popup::Rect(10, 305, 234, 326)},
    {1081, popup::Rect(10, 338, 234, 359)}, {1083, popup::Rect(10, 245, 152, 263)},
    {1084, popup::Rect(10, 275, 154, 293)},
};
const Layout kSeparators[] = {{1150, popup::Rect(10, 62, 338, 64)},
                              {1155, popup::Rect(10, 104, 338, 106)},
                              {1152, popup::Rect(10, 231, 338, 233)},
                              {1153, popup::Rect(10, 371, 338, 373)}};
// Views 0 to 3 index this array and kGroupLabels directly, so the order here is the order of the
// steps.
const QRect kGroups[] = {popup::Rect(6, 4, 342, 58), popup::Rect(6, 67, 342, 100),
                         popup::Rect(6, 109, 342, 227), popup::Rect(6, 236, 342, 367)};
// The labels each group's highlight draws white.
const std::vector<int> kGroupLabels[] = {{1043}, {1092}, {1076, 1085, 1077}, {1079, 1081, 1083, 1084}};

// The closed list's height: the rectangles of the text include the drop-down part.
QRect ListRect(int left, int top, int right) {
    return popup::Rect(left, top, right, top + 24);
}

}  // namespace

// Builds the controls at fixed positions and connects their signals last. The printer-dependent
// lists stay empty until Initialise fills them, so the panel is of no use before that call has
// returned true.
CSettingDlg::CSettingDlg(CCalibApp& app, workflow::ENV_SET& environment, QWidget* parent)
    : CCustomDialog(kTemplateId, parent, kFocusSetting), app_(app), environment_(environment) {
    // The highlight lies under everything else.
    auto* frame = popup::MakeControl<QLabel>(this, kHighlightId, kGroups[0]);
    frame->setAutoFillBackground(true);
    frame->setStyleSheet("background-color: rgb(117, 119, 118); border-radius: 2px;");
    // PlaceFrame puts one of these patches at each corner of the highlight. It and UpdateControls
    // walk all ids from kHighlightId to 1171 without a null check, so each id in that range must
    // belong to a control.
    for (int corner = 1168; corner <= 1171; ++corner) {
        auto* image = popup::MakeControl<QLabel>(this, corner, QRect(0, 0, 2, 2));
        image->setStyleSheet("background-color: rgb(246, 247, 246);");
    }
    for (const Layout& l : kSeparators) {
        auto* line = popup::MakeControl<QFrame>(this, l.id, l.rect);
        line->setFrameShape(QFrame::HLine);
        line->setFrameShadow(QFrame::Sunken);
    }
    for (const Layout& l : kLabelRects) popup::MakeControl<QLabel>(this, l.id, l.rect);

    // Creation order is the tab order.
    printerList = popup::MakeControl<QComboBox>(this, kPrinterListId, ListRect(10, 32, 336));
    deviceList = popup::MakeControl<QComboBox>(this, kDeviceListId, ListRect(200, 74, 336));
    mediaList = popup::MakeControl<QComboBox>(this, kMediaListId, ListRect(10, 141, 336));
    blackInkList = popup::MakeControl<QComboBox>(this, kBlackInkListId, ListRect(154, 171, 336));
    modeList = popup::MakeControl<QComboBox>(this, kModeListId, ListRect(154, 201, 336));
    paperSourceList = popup::MakeControl<CCustomComboBox>(this, kPaperSourceListId, ListRect(154, 245, 336));
    autoCutList = popup::MakeControl<QComboBox>(this, kAutoCutListId, ListRect(154, 275, 336));
    temperatureEdit =
        popup::MakeControl<QLineEdit>(this, kTemperatureEditId, popup::Rect(237, 305, 289, 326));
    QWidget* temperatureSpin = MakeSpin(this, kTemperatureSpinId, popup::Rect(289, 305, 305, 326),
                                        [this](int delta) { StepTemperature(delta); });
    humidityEdit = popup::MakeControl<QLineEdit>(this, kHumidityEditId, popup::Rect(237, 338, 289, 359));
    QWidget* humiditySpin = MakeSpin(this, kHumiditySpinId, popup::Rect(289, 338, 305, 359),
                                     [this](int delta) { StepHumidity(delta); });
    temperatureImage = popup::MakeControl<QLabel>(this, kTemperatureImageId, popup::Rect(312, 309, 333, 321));
    humidityImage = popup::MakeControl<QLabel>(this, kHumidityImageId, popup::Rect(312, 342, 333, 354));
    for (QLineEdit* edit : {temperatureEdit, humidityEdit}) {
        edit->setAlignment(Qt::AlignRight);
        edit->setMaxLength(kFieldDigits);
        // The filter sees focus leaving either field, which clamps its value, and the keys typed
        // into the humidity field.
        edit->installEventFilter(this);
    }
    // Reading order of the twenty switched controls.
    for (int id : kLabelIds) switched_.push_back(Control(id));
    for (QWidget* w : std::initializer_list<QWidget*>{
             printerList, deviceList, mediaList, blackInkList, modeList, temperatureEdit, temperatureSpin,
             humidityEdit, humiditySpin, paperSourceList, autoCutList})
        switched_.push_back(w);

    popup::ApplyBaseFont(app, this);
    for (size_t i = 0; i < std::size(kLabelIds); ++i)
        popup::SetTextsAndFonts(app, this, {{kLabelIds[i], kLabelTexts[i]}});
    popup::UseAppBackground(app, this);
    humidityIconKind = 0;
    temperatureIconKind = app_.temperatureUnit != 0 ? 1 : 0;
    CollectTabList();

    // QComboBox::activated fires only when the user makes a choice, not on setCurrentIndex, so
    // refilling lists in code does not set off these handlers. Code that needs the follow-up work
    // calls it directly, as OnDeviceChanged calls OnMediaChanged.
    connect(printerList, &QComboBox::activated, this, &CSettingDlg::OnPrinterChanged);
    connect(deviceList, &QComboBox::activated, this, &CSettingDlg::OnDeviceChanged);
    connect(mediaList, &QComboBox::activated, this, &CSettingDlg::OnMediaChanged);
    connect(blackInkList, &QComboBox::activated, this, &CSettingDlg::OnBlackInkChanged);
    connect(paperSourceList, &QComboBox::activated, this, &CSettingDlg::OnPaperSourceChanged);
    // Unlike activated, currentIndexChanged also fires for changes made in code, so the tool tips
    // follow refills and restored selections too.
    for (QComboBox* list : {printerList, deviceList, mediaList, blackInkList, modeList,
                            static_cast<QComboBox*>(paperSourceList), autoCutList})
        connect(list, &QComboBox::currentIndexChanged, this, &CSettingDlg::UpdateToolTips);
    // textChanged fires for setText as well, so values written by SetNumber go through the same
    // checks as typed ones.
    connect(temperatureEdit, &QLineEdit::textChanged, this, &CSettingDlg::OnTemperatureUpdate);
    connect(humidityEdit, &QLineEdit::textChanged, this, &CSettingDlg::OnHumidityUpdate);
}

CSettingDlg::~CSettingDlg() = default;

QWidget* CSettingDlg::Control(int id) const {
    return platform::ui::FindControl(this, id);
}

void CSettingDlg::Send(unsigned message, intptr_t wParam) {
    SendPanelMessage(this, message, SignedParam(wParam), 0);
}

bool CSettingDlg::Initialise() {
    // QRect::right() and bottom() give the last pixel inside the rectangle, one less than the edge
    // PlaceFrame expects, hence the + 1.
    PlaceFrame(kGroups[0].left(), kGroups[0].top(), kGroups[0].right() + 1, kGroups[0].bottom() + 1);
    // An empty printer list returns false without a message. In the other failing cases FatalExit
    // has already shown the error and asked the panel to close.
    if (!FillPrinters()) return false;
    if (!ReloadChain()) return false;
    UpdateUnitIcons();
    return true;
}

// Control returns to the caller after this, so a caller has to leave at once instead of working on
// with partly loaded data.
void CSettingDlg::FatalExit(int textId) {
    app_.ShowError(textId, this);
    app_.initOk = 0;
    SendPanelMessage(this, WM_CLOSE, 0, 0);
}

// ---- the selection chain ----

bool CSettingDlg::FillPrinters() {
    printerList->clear();
    // The sort works on a copy, so app_.printerNames keeps its own order.
    std::vector<std::string> names = app_.printerNames;
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return strcasecmp(a.c_str(), b.c_str()) < 0;
    });
    for (const std::string& name : names) printerList->addItem(QString::fromStdString(name));
    // A printer the app already uses is only selected here, not taken or bound again; if the list
    // lacks it, nothing is selected. With no current printer, the first name in sorted order is
    // taken and bound.
    if (!app_.currentPrinter.empty()) {
        printerList->setCurrentIndex(-1);
        for (int i = 0; i < printerList->count(); ++i) {
            if (SameText(printerList->itemText(i).toStdString(), app_.currentPrinter)) {
                printerList->setCurrentIndex(i);
                break;
            }
        }
        return true;
    }
    if (printerList->count() == 0) return false;
    printerList->setCurrentIndex(0);
    TakePrinter(printerList->itemText(0).toStdString());
    if (!BindPrinter()) {
        FatalExit(kRequiredFileText);
        return false;
    }
    return true;
}

// These three values belong together: the driver is looked up from the printer name and the model
// from the driver. BindPrinter reads all three, so call this first.
void CSettingDlg::TakePrinter(const std::string& name) {
    app_.currentPrinter = name;
    app_.currentDriver = GetPrinterDriverName(name.c_str());
    app_.currentModel = app_.GetModelIndex(app_.currentDriver.c_str());
}

// Loads what the app keeps per printer: engine, ink, function flags, media, serial and temperature
// range. On failure the current names already point to the new printer while the other data was
// not reloaded, which is why the callers end with FatalExit.
bool CSettingDlg::BindPrinter() {
    if (app_.LoadPrinterEngine(app_.currentDriver.c_str(), app_.currentPrinter.c_str(), kTrue) == kFalse) {
        app_.ShowError(kRequiredFileText, this);
        return false;
    }
    app_.currentBlackInk = static_cast<uint16_t>(app_.GetDriverBlackInk(app_.currentPrinter.c_str()));
    app_.LoadFunctionFlags(app_.currentModel);
    app_.LoadMediaInfo(app_.currentModel, app_.currentPrinter.c_str());
    app_.GetSerialByPrinter(app_.currentSerial, app_.currentPrinter.c_str());
    app_.LoadTemperatureRange(app_.currentModel);
    return true;
}

// Refills the lists from the device down, with default choices. The order matters: media are
// looked up by the selected device, inks by the selected media, modes by media and ink, and paper
// sources by media. When it returns false, FatalExit has already run, so callers just stop.
bool CSettingDlg::ReloadChain() {
    FillDevices();
    if (deviceList->count() == 0) {
        FatalExit(kRequiredFileText);
        return false;
    }
    if (!FillMedia()) {
        FatalExit(kRequiredFileText);
        return false;
    }
    FillBlackInks();
    FillModes();
    ResetEnvironment();
    FillPaperSources();
    FillAutoCut();
    ShowAutoCut();
    return true;
}

// On a model without an auto cutter the label and its list are hidden, not merely disabled;
// UpdateControls deals with enabling on its own.
void CSettingDlg::ShowAutoCut() {
    const bool shown = app_.GetAutoCutter(app_.currentModel) != 0;
    Control(1084)->setVisible(shown);
    autoCutList->setVisible(shown);
}

void CSettingDlg::FillDevices() {
    deviceList->clear();
    std::vector<std::string> devices;
    app_.FindMeasuringDevices(app_.currentDriver.c_str(), devices);
    std::sort(devices.begin(), devices.end(), [](const std::string& a, const std::string& b) {
        return strcasecmp(a.c_str(), b.c_str()) < 0;
    });
    for (const std::string& device : devices) deviceList->addItem(QString::fromStdString(device));
    deviceList->setCurrentIndex(deviceList->count() > 0 ? 0 : -1);
}

// Entries read "id,name", and the id is kept as item data for SelectedMediaId. Only the first
// comma splits: "12,Photo, matte" gives id 12 and the name "Photo, matte". The result is false
// only when the lookup itself fails; a lookup that finds nothing returns true with an empty list.
bool CSettingDlg::FillMedia() {
    mediaList->clear();
    std::vector<std::string> media;
    std::string device;
    GetDeviceName(device);
    // The lookup uses the ink read from the driver, not the one in the ink list, because that list
    // is filled later from the media chosen here.
    if (app_.GetMediaList(app_.currentDriver.c_str(), device.c_str(),
                          static_cast<int16_t>(app_.currentBlackInk), media) == kFalse)
        return false;
    for (const std::string& entry : media) {
        const size_t comma = entry.find(',');
        if (comma == std::string::npos) continue;
        mediaList->addItem(QString::fromStdString(entry.substr(comma + 1)), ToInt(entry.substr(0, comma)));
    }
    mediaList->setCurrentIndex(mediaList->count() > 0 ? 0 : -1);
    return true;
}

void CSettingDlg::FillBlackInks() {
    blackInkList->clear();
    std::vector<std::string> inks;
    app_.GetBlackInkList(app_.currentModel, static_cast<uint16_t>(SelectedMediaId()), inks);
    const bool canChange = app_.HasBkInkChange(app_.currentModel) != kFalse;
    for (const std::string& entry : inks) {
        const size_t comma = entry.find(',');
        if (comma == std::string::npos) continue;
        const int value = ToInt(entry.substr(0, comma));
        // On a model whose ink cannot be changed, only the ink read from the driver stays. With
        // inks 1 and 2 offered and the driver at 2, the list holds just ink 2 and is then
        // disabled, as it leaves nothing to choose.
        if (!canChange && value != app_.currentBlackInk) continue;
        blackInkList->addItem(QString::fromStdString(Trimmed(entry.substr(comma + 1))), value);
    }
    blackInkList->setCurrentIndex(blackInkList->count() > 0 ? 0 : -1);
    blackInkList->setEnabled(blackInkList->count() > 1);
}

// modes_ runs parallel to modeList: the values of item i are in modes_[i]. An item added to or
// skipped in one has to be added to or skipped in the other, or SelectedMode returns the wrong
// mode.
void CSettingDlg::FillModes() {
    modeList->clear();
    modes_.clear();
    std::vector<std::string> list;
    app_.GetModeList(app_.currentModel, static_cast<uint16_t>(SelectedMediaId()), SelectedBlackInk(), list);
    // In view 9 an entry for all modes leads the list, so the real modes start at index 1.
    // FillEntry counts on this when it collects the ids.
    if (view == 9 && !list.empty()) {
        modeList->addItem(popup::Text(app_, kAllModesText));
        modes_.push_back({});
    }
    for (const std::string& entry : list) {
        const std::vector<std::string> parts = SplitCommas(entry);
        if (parts.size() < 4) continue;
        modeList->addItem(QString::fromStdString(parts[0]));
        modes_.push_back({static_cast<int16_t>(ToInt(parts[1])), static_cast<int16_t>(ToInt(parts[2])),
                          static_cast<int16_t>(ToInt(parts[3]))});
    }
    modeList->setCurrentIndex(modeList->count() > 0 ? 0 : -1);
}

void CSettingDlg::FillPaperSources() {
    paperSourceList->clear();
    paperSources_.clear();
    std::vector<std::string> list;
    app_.GetPaperSourceList(app_.currentModel, list);
    const uint16_t mask =
        app_.GetMediaPaperSources(app_.currentModel, static_cast<uint16_t>(SelectedMediaId()));
    int first = -1;
    for (const std::string& entry : list) {
        const std::vector<std::string> parts = SplitCommas(entry);
        if (parts.size() < 4) continue;
        const int n = static_cast<int>(paperSources_.size());
        PaperSourceItem item;
        item.id = static_cast<int16_t>(ToInt(parts[0]));
        item.name = Trimmed(parts[1]);
        item.cutter = static_cast<int16_t>(ToInt(parts[2]));
        item.paperCode = ToInt(parts[3]);
        // Bit n of the mask stands for the n-th usable entry, counted from 0: mask 5 enables
        // entries 0 and 2. The mask has 16 bits, so entries from the seventeenth on are disabled.
        item.enabled = n < 16 && (mask & (1u << n)) != 0 ? 1 : 0;
        if (item.enabled != 0 && first < 0) first = n;
        paperSourceList->AddEntry(QString::fromStdString(item.name), item.enabled);
        paperSources_.push_back(item);
    }
    paperSourceList->setCurrentIndex(first);
    // savedSelection is what OnPaperSourceChanged falls back to after a disabled entry was picked,
    // so it must hold an enabled entry, or -1 if there is none.
    paperSourceList->savedSelection = static_cast<int16_t>(first);
}

// Keeps the chosen source when the new media still allows it; otherwise the first enabled one, set
// by FillPaperSources, stands. The old index can be reused because the entries depend on the model
// alone, and the media only changes which of them are enabled.
void CSettingDlg::RefillPaperSources() {
    const int before = paperSourceList->currentIndex();
    FillPaperSources();
    if (before >= 0 && paperSourceList->IsEntryEnabled(before) != 0) {
        paperSourceList->setCurrentIndex(before);
        paperSourceList->savedSelection = static_cast<int16_t>(before);
    }
}

// Without a match the selection stays as it was. Both callers run FillModes just before, so that
// is the first entry.
void CSettingDlg::SelectMode(const ModeItem& wanted) {
    for (size_t i = 0; i < modes_.size(); ++i) {
        const ModeItem& m = modes_[i];
        if (m.value1 == wanted.value1 && m.value2 == wanted.value2 && m.value3 == wanted.value3) {
            modeList->setCurrentIndex(static_cast<int>(i));
            return;
        }
    }
}

void CSettingDlg::FillAutoCut() {
    autoCutList->clear();
    // The item data, 1 for on and 0 for off, is what GetAutoCut and SaveSelections read, so the
    // order of the items could change but not their data.
    autoCutList->addItem(popup::Text(app_, kAutoCutOnText), 1);
    autoCutList->addItem(popup::Text(app_, kAutoCutOffText), 0);
    autoCutList->setCurrentIndex(0);
}

int16_t CSettingDlg::SelectedMediaId() const {
    return mediaList->currentIndex() < 0 ? 0 : static_cast<int16_t>(mediaList->currentData().toInt());
}

int16_t CSettingDlg::SelectedBlackInk() const {
    return blackInkList->currentIndex() < 0 ? 0 : static_cast<int16_t>(blackInkList->currentData().toInt());
}

CSettingDlg::ModeItem CSettingDlg::SelectedMode() const {
    const int at = modeList->currentIndex();
    return at < 0 || at >= static_cast<int>(modes_.size()) ? ModeItem{} : modes_[at];
}

// The pointer leads into paperSources_ and goes stale with the next FillPaperSources, so use it at
// once and do not store it. It is null when nothing is selected.
const CSettingDlg::PaperSourceItem* CSettingDlg::SelectedPaperSource() const {
    const int at = paperSourceList->currentIndex();
    return at < 0 || at >= static_cast<int>(paperSources_.size()) ? nullptr : &paperSources_[at];
}

// The mode is completed with the media and ink selected at this moment, so the same mode can give
// another index after either of them changes.
int32_t CSettingDlg::FindIndexOf(const ModeItem& mode) const {
    return app_.FindCalibIndex(app_.currentModel, static_cast<uint16_t>(SelectedMediaId()), mode.value1,
                               mode.value2, mode.value3, SelectedBlackInk());
}

// ---- selection changes ----

void CSettingDlg::OnPrinterChanged() {
    WaitCursor wait;
    const std::string name = printerList->currentText().toStdString();
    if (app_.IsPrinterInstalled(name.c_str()) == kFalse) {
        // Only the printer in use going away stops the program; another removed queue leaves the list
        // and the printer in use stays selected.
        if (SameText(name, app_.currentPrinter) || !DropPrinter(name)) {
            FatalExit(kPrinterGoneText);
            return;
        }
        // The box still stood on the removed printer, so it is set back to the printer in use.
        // Nothing has to be reloaded, because the app's current printer did not change.
        for (int i = 0; i < printerList->count(); ++i) {
            if (SameText(printerList->itemText(i).toStdString(), app_.currentPrinter)) printerList->setCurrentIndex(i);
        }
        ShowPrinterDropped(app_, this, name);
        return;
    }
    if (IsStatusMonitorDriver(GetPrinterDriverName(name.c_str()).c_str()) == kFalse) {
        FatalExit(kUnsupportedDriverText);
        return;
    }
    // Picking the printer in use again normally does nothing. The exception is a model whose ink
    // cannot be changed here: if the driver now reports another ink than the one loaded,
    // everything is loaded anew.
    if (SameText(name, app_.currentPrinter)) {
        const bool inkChanged = app_.HasBkInkChange(app_.currentModel) == kFalse &&
                                app_.GetDriverBlackInk(name.c_str()) != app_.currentBlackInk;
        if (!inkChanged) return;
    }
    TakePrinter(name);
    if (!BindPrinter()) {
        FatalExit(kRequiredFileText);
        return;
    }
    // This message goes out once the new printer is bound but before the lists are refilled.
    // WM_PRINTER_CHANGED follows only after the whole chain was reloaded, when the new selections
    // can be read.
    Send(WM_RELOAD_ENTRIES, 0);
    if (ReloadChain()) {
        Send(WM_PRINTER_CHANGED, 0);
        printerList->setFocus(Qt::OtherFocusReason);
    }
}

void CSettingDlg::OnDeviceChanged() {
    std::string device;
    GetDeviceName(device);
    Send(WM_DEVICE_KIND, app_.GetDeviceKind(app_.currentModel, device.c_str()));
    // The media depend on the device and the lists below depend on the media, so the rest runs as
    // if the user had picked a media.
    if (FillMedia()) OnMediaChanged();
}

// Inks come before modes, since modes are looked up by the selected ink. UpdateControls comes last
// because it reads the number of inks and the cutter flag of the selected paper source.
void CSettingDlg::OnMediaChanged() {
    FillBlackInks();
    FillModes();
    RefillPaperSources();
    UpdateControls();
}

void CSettingDlg::OnBlackInkChanged() {
    FillModes();
}

// Finds the enabled entry a key press should end on, beginning with the current one. Arrow keys
// search one way only, while the page keys turn round when their direction has none. With only
// entry 0 enabled and 2 current, Page Down ends on 0, but Down finds nothing and returns 2; the
// caller then deals with the disabled entry.
int CSettingDlg::FindEnabledPaperSource(int key) const {
    const int current = paperSourceList->currentIndex();
    const int count = paperSourceList->count();
    const auto search = [&](int step) {
        for (int i = current; i >= 0 && i < count; i += step) {
            if (paperSourceList->IsEntryEnabled(i) != 0) return i;
        }
        return -1;
    };
    int found = -1;
    switch (key) {
        case Qt::Key_PageUp:
            found = search(-1);
            if (found < 0) found = search(1);
            break;
        case Qt::Key_PageDown:
            found = search(1);
            if (found < 0) found = search(-1);
            break;
        case Qt::Key_Left:
        case Qt::Key_Up:
            found = search(-1);
            break;
        case Qt::Key_Right:
        case Qt::Key_Down:
            found = search(1);
            break;
        default:
            break;
    }
    return found < 0 ? current : found;
}

void CSettingDlg::OnPaperSourceChanged() {
    // A key may have moved the list onto a disabled entry, so the move is carried on in the key's
    // direction. The key is cleared after use, or a later choice by mouse would be treated as a
    // key press too.
    if (paperSourceList->lastKey != 0) {
        paperSourceList->setCurrentIndex(FindEnabledPaperSource(paperSourceList->lastKey));
        paperSourceList->lastKey = 0;
    }
    if (paperSourceList->IsEntryEnabled(paperSourceList->currentIndex()) == 0) {
        // Back to the last valid choice; without one (the list lost the focus in
        // between), to the first entry that may be chosen.
        int valid = paperSourceList->savedSelection;
        // The search runs only when no choice was saved and stops at the first enabled entry. If
        // none is enabled, valid stays -1 and the list shows no selection.
        for (int i = 0; valid < 0 && i < paperSourceList->count(); ++i) {
            if (paperSourceList->IsEntryEnabled(i) != 0) valid = i;
        }
        paperSourceList->setCurrentIndex(valid);
    }
    paperSourceList->savedSelection = static_cast<int16_t>(paperSourceList->currentIndex());
    // The new source may differ in whether it can cut, which decides if the auto cut list is
    // enabled.
    UpdateControls();
}

void CSettingDlg::UpdateToolTips() {
    for (QComboBox* list : {printerList, deviceList, mediaList, blackInkList, modeList,
                            static_cast<QComboBox*>(paperSourceList), autoCutList}) {
        QString tip = list->currentText().left(79);
        if (list == autoCutList && app_.GetAutoCutter(app_.currentModel) == 0) tip.clear();
        list->setToolTip(tip);
    }
}

// ---- views and remembered selections ----

void CSettingDlg::SetWizardView(int16_t mode) {
    view = 0;
    // Must be set before RestoreSelections, which picks the stored selection by it: 1 takes that
    // of the precision wizard, other values that of the calibration wizard.
    environmentFixed = mode;
    RestoreSelections();
    printerList->setFocus(Qt::OtherFocusReason);
}

void CSettingDlg::SetManualView(int16_t mode, int16_t* deviceKind) {
    view = 9;
    environmentFixed = mode;
    RestoreSelections();
    // Read after the restore, so the caller gets the kind of the device that ended up selected,
    // not of the one before.
    std::string device;
    GetDeviceName(device);
    *deviceKind = app_.GetDeviceKind(app_.currentModel, device.c_str());
    printerList->setFocus(Qt::OtherFocusReason);
}

void CSettingDlg::SetManageView() {
    view = 9;
    RestoreSelections();
}

// Removes the printer from the app's names as well as from the list, so a later FillPrinters does
// not bring it back. Returns false when no printer is left, which OnPrinterChanged treats as
// fatal.
bool CSettingDlg::DropPrinter(const std::string& name) {
    std::vector<std::string>& names = app_.printerNames;
    names.erase(std::remove_if(names.begin(), names.end(),
                               [&](const std::string& other) { return SameText(other, name); }),
                names.end());
    // MatchFixedString ignores case unless told otherwise, so it finds the same names as SameText
    // above.
    const int at = printerList->findText(QString::fromStdString(name), Qt::MatchFixedString);
    if (at >= 0) printerList->removeItem(at);
    return printerList->count() > 0;
}

// Brings the list and the chain in line with app_.currentPrinter. It does not bind, so the
// printer's engine and tables have to be loaded already.
void CSettingDlg::SelectCurrentPrinter() {
    for (int i = 0; i < printerList->count(); ++i) {
        if (SameText(printerList->itemText(i).toStdString(), app_.currentPrinter)) {
            printerList->setCurrentIndex(i);
            break;
        }
    }
    ReloadChain();
}

// Replays a stored selection link by link. Where a stored printer, device or media is no longer
// found, it stops and leaves the default choices from there on: if the device is gone, the first
// device with its first media and mode stays selected.
void CSettingDlg::RestoreSelections() {
    if (printerList->count() == 0) return;
    printerList->setCurrentIndex(0);
    const workflow::SETTING_SELECTION& set = view == 9 ? environment_.manualSelection
                                             : environmentFixed == 1
                                                 ? environment_.precisionWizard.selection
                                                 : environment_.calibrationWizard.selection;
    // The stored names are fixed-size arrays, and strnlen keeps the read inside the array even if
    // a name fills it without a terminator.
    const std::string setPrinter(set.printerName, strnlen(set.printerName, sizeof(set.printerName)));
    for (int i = 0; i < printerList->count(); ++i) {
        if (SameText(printerList->itemText(i).toStdString(), setPrinter)) {
            printerList->setCurrentIndex(i);
            break;
        }
    }
    const std::string remembered = app_.currentPrinter;
    TakePrinter(printerList->currentText().toStdString());
    // Loading is needed only if the printer differs from the one the app was already using.
    if (!SameText(remembered, app_.currentPrinter) && !BindPrinter()) {
        FatalExit(kRequiredFileText);
        return;
    }
    if (!ReloadChain()) return;
    // The other stored values belong to the stored printer. If another printer had to stand in,
    // they are not applied to it.
    if (!SameText(app_.currentPrinter, setPrinter)) return;

    const std::string setDevice(set.deviceName, strnlen(set.deviceName, sizeof(set.deviceName)));
    const int device = deviceList->findText(QString::fromStdString(setDevice), Qt::MatchExactly);
    if (device < 0) return;
    // Setting the index in code does not run OnDeviceChanged, so the lists below are refilled by
    // hand from here on, each before its stored value is selected.
    deviceList->setCurrentIndex(device);
    models::CALIB_INDEX index{};
    app_.GetCalibIndex(app_.currentModel, set.calibIndexId, index, kTrue);
    if (!FillMedia()) return;
    const int media = mediaList->findData(static_cast<int>(index.mediaId));
    if (media < 0) {
        mediaList->setCurrentIndex(mediaList->count() > 0 ? 0 : -1);
        OnMediaChanged();
        return;
    }
    mediaList->setCurrentIndex(media);
    FillBlackInks();
    // findData returns -1 for an ink that is not offered, and max turns that into the first entry.
    blackInkList->setCurrentIndex(std::max(blackInkList->findData(static_cast<int>(index.blackInk)), 0));
    FillModes();
    SelectMode({index.horizontalResolution, index.verticalResolution, index.modeValue3});
    FillPaperSources();
    for (size_t i = 0; i < paperSources_.size(); ++i) {
        // A stored source counts only if the media still allows it; otherwise the first enabled
        // one, chosen by FillPaperSources, stays.
        if (paperSources_[i].id == set.paperSourceId && paperSources_[i].enabled != 0) {
            paperSourceList->setCurrentIndex(static_cast<int>(i));
            paperSourceList->savedSelection = static_cast<int16_t>(i);
        }
    }
    ShowAutoCut();
    autoCutList->setCurrentIndex(0);
}

// If one of the lists is empty nothing is stored, so a partly filled panel cannot overwrite a good
// selection. The arguments, not the panel's own view, decide which record is written: forView 9 or
// 10 means the manual one, and otherwise mode 1 means the precision wizard.
void CSettingDlg::SaveSelections(int16_t forView, int16_t mode) {
    for (QComboBox* list : {printerList, deviceList, mediaList, blackInkList, modeList,
                            static_cast<QComboBox*>(paperSourceList), autoCutList}) {
        if (list->count() == 0) return;
    }
    workflow::SETTING_SELECTION& set = (forView == 9 || forView == 10) ? environment_.manualSelection
                                       : mode == 1 ? environment_.precisionWizard.selection
                                                   : environment_.calibrationWizard.selection;
    // Clearing the whole array first leaves no remains of a longer, older name behind the new one.
    std::memset(set.printerName, 0, sizeof(set.printerName));
    StrCpyS(set.printerName, sizeof(set.printerName), printerList->currentText().toStdString().c_str());
    std::memset(set.deviceName, 0, sizeof(set.deviceName));
    StrCpyS(set.deviceName, sizeof(set.deviceName), deviceList->currentText().toStdString().c_str());
    set.calibIndexId = FindIndexOf(SelectedMode());
    if (const PaperSourceItem* source = SelectedPaperSource()) set.paperSourceId = source->id;
    // Without an auto cutter the stored value stays as it was, so it is not replaced by the
    // setting of a hidden list.
    if (app_.GetAutoCutter(app_.currentModel) != 0)
        set.autoCut = static_cast<int16_t>(autoCutList->currentData().toInt());
}

// Copies the panel's choices into the entry. ids may be null if the caller needs no list of
// calibrations; otherwise it is emptied and filled anew.
void CSettingDlg::FillEntry(LIST_DATA* entry, std::vector<int32_t>* ids) {
    std::memset(entry->info.driverName, 0, sizeof(entry->info.driverName));
    StrCpyS(entry->info.driverName, sizeof(entry->info.driverName), app_.currentDriver.c_str());
    std::memset(entry->info.deviceName, 0, sizeof(entry->info.deviceName));
    StrCpyS(entry->info.deviceName, sizeof(entry->info.deviceName),
            deviceList->currentText().toStdString().c_str());
    entry->blackInk = SelectedBlackInk();
    // A negative result of the search is stored as 0, which the code below reads as "no single
    // calibration".
    entry->info.calibIndexId = std::max(FindIndexOf(SelectedMode()), 0);
    if (ids != nullptr) {
        ids->clear();
        if (entry->info.calibIndexId != 0) {
            ids->push_back(entry->info.calibIndexId);
        } else {
            // With no index for the selected mode, the ids of the entries from 1 on are collected.
            // In view 9 entry 0 is the one for all modes and has no calibration of its own to add.
            for (size_t i = 1; i < modes_.size(); ++i) ids->push_back(FindIndexOf(modes_[i]));
        }
    }
    // The entry holds Celsius whatever unit is shown, so a Fahrenheit value is converted back. An
    // empty field leaves the entry's old value alone.
    if (!temperatureEdit->text().isEmpty()) {
        const int value = temperatureEdit->text().toInt();
        entry->info.temperature = static_cast<int16_t>(
            app_.temperatureUnit != 0 ? FahrenheitToCelsius(static_cast<int16_t>(value)) : value);
    }
    if (!humidityEdit->text().isEmpty())
        entry->info.humidity = static_cast<int16_t>(humidityEdit->text().toInt());
}

// State -1 puts in the default environment. State -2, or a missing entry, only refreshes the
// controls. Other states replay the entry through the chain like RestoreSelections, except that a
// device, media or ink no longer listed does not stop the replay but leaves that list's own
// choice.
void CSettingDlg::ShowEntry(const LIST_DATA* entry, int16_t state) {
    entryState = state;
    if (view == 9 || view == 10) environmentFixed = state > 1 ? 1 : 0;
    if (state == -2 || (state != -1 && entry == nullptr)) {
        UpdateControls();
        return;
    }
    if (state == -1) {
        SetNumber(temperatureEdit,
                  app_.temperatureUnit != 0 ? app_.CelsiusToFahrenheit(kDefaultCelsius) : kDefaultCelsius);
        SetNumber(humidityEdit, kDefaultHumidity);
        UpdateControls();
        return;
    }
    const int device = deviceList->findText(QString::fromUtf8(entry->info.deviceName), Qt::MatchExactly);
    if (device >= 0) deviceList->setCurrentIndex(device);
    std::string deviceName;
    GetDeviceName(deviceName);
    Send(WM_DEVICE_KIND, app_.GetDeviceKind(app_.currentModel, deviceName.c_str()));
    models::CALIB_INDEX index{};
    app_.GetCalibIndex(app_.currentModel, entry->info.calibIndexId, index, kTrue);
    if (!FillMedia()) return;
    if (const int media = mediaList->findData(static_cast<int>(index.mediaId)); media >= 0)
        mediaList->setCurrentIndex(media);
    FillBlackInks();
    if (const int ink = blackInkList->findData(static_cast<int>(index.blackInk)); ink >= 0)
        blackInkList->setCurrentIndex(ink);
    FillModes();
    SelectMode({index.horizontalResolution, index.verticalResolution, index.modeValue3});
    RefillPaperSources();
    int temperature = entry->info.temperature;
    if (app_.temperatureUnit != 0) temperature = app_.CelsiusToFahrenheit(entry->info.temperature);
    // The limits are in the unit shown, so the conversion comes first and the clamp second.
    SetNumber(temperatureEdit, std::clamp<int>(temperature, app_.temperatureLow, app_.temperatureHigh));
    // The cast turns a negative humidity into a large number, so it ends at the upper limit: -1
    // becomes 65535 and is shown as 100.
    SetNumber(humidityEdit, std::min<int>(static_cast<uint16_t>(entry->info.humidity), kMaxHumidity));
    // The state passed in only chose the path above; from here on the entry's own state decides
    // what is enabled.
    entryState = entry->info.state;
    UpdateControls();
}

void CSettingDlg::SetResult(int16_t state, int32_t /*applied*/) {
    entryState = state;
    // A result can only fix the environment, not release it. ShowEntry in views 9 and 10 and the
    // setters for the wizard and manual views can set it back.
    if (state > 1) environmentFixed = 1;
    UpdateControls();
}

void CSettingDlg::SetFirstStep() {
    view = 0;
    UpdateControls();
    printerList->setFocus(Qt::OtherFocusReason);
}

void CSettingDlg::SetStep(int16_t step) {
    view = step;
    UpdateControls();
    if (step == 0) printerList->setFocus(Qt::OtherFocusReason);
}

void CSettingDlg::SetStepResult(int16_t step, int16_t state, int32_t /*applied*/) {
    // Step 6 has no group of its own, so UpdateControls shows no highlight and leaves the switched
    // controls disabled. The device kind is sent before the panel changes over.
    if (step == 6) {
        std::string device;
        GetDeviceName(device);
        Send(WM_DEVICE_KIND, app_.GetDeviceKind(app_.currentModel, device.c_str()));
    }
    view = step;
    entryState = state;
    UpdateControls();
    if (step == 0) printerList->setFocus(Qt::OtherFocusReason);
}

void CSettingDlg::GetDeviceName(std::string& out) const {
    out = deviceList->currentText().toStdString();
}

void CSettingDlg::GetDeviceDllName(std::string& out) const {
    std::string device;
    GetDeviceName(device);
    app_.GetDeviceDllName(out, app_.currentModel, device.c_str());
}

int16_t CSettingDlg::GetPaperSourceId() const {
    const PaperSourceItem* source = SelectedPaperSource();
    return source != nullptr ? source->id : 0;
}

int32_t CSettingDlg::GetPaperCode() const {
    const PaperSourceItem* source = SelectedPaperSource();
    return source != nullptr ? source->paperCode : 0;
}

// A source that cannot cut gives 0 whatever the list shows. UpdateControls only disables the list
// in that case, so it may still stand on "on".
int16_t CSettingDlg::GetAutoCut() const {
    const PaperSourceItem* source = SelectedPaperSource();
    if (source == nullptr || source->cutter == 0) return 0;
    return static_cast<int16_t>(autoCutList->currentData().toInt());
}

// Copies the print values at one moment, so the snapshot stays the same when the user changes the
// panel afterwards.
CSettingDlg::PrintSnapshot CSettingDlg::TakePrintSnapshot() const {
    PrintSnapshot snapshot;
    snapshot.paperSourceId = GetPaperSourceId();
    snapshot.paperCode = GetPaperCode();
    snapshot.autoCut = GetAutoCut();
    GetDeviceDllName(snapshot.deviceDllName);
    return snapshot;
}

// ---- steps ----

void CSettingDlg::PlaceFrame(int left, int top, int right, int bottom) {
    Control(kHighlightId)->setGeometry(popup::Rect(left, top, right, bottom));
    Control(1168)->setGeometry(popup::Rect(left, top, left + 2, top + 2));
    Control(1169)->setGeometry(popup::Rect(left, bottom - 2, left + 2, bottom));
    Control(1170)->setGeometry(popup::Rect(right - 2, top, right, top + 2));
    Control(1171)->setGeometry(popup::Rect(right - 2, bottom - 2, right, bottom));
    for (int id = kHighlightId; id <= 1171; ++id) {
        Control(id)->show();
        Control(id)->lower();
    }
}

// Works out the state of the controls from view and entryState alone, clearing highlight and label
// colours first so that nothing of the previous step remains. Call it after changing either field,
// the ink list or the paper source.
void CSettingDlg::UpdateControls() {
    for (int id = kHighlightId; id <= 1171; ++id) Control(id)->hide();
    for (const std::vector<int>& labels : kGroupLabels) {
        for (int id : labels) Control(id)->setStyleSheet(QString());
    }
    const bool fahrenheit = app_.temperatureUnit != 0;
    const auto enable = [this](std::initializer_list<int> ids, bool on) {
        for (int id : ids) Control(id)->setEnabled(on);
    };
    const bool cutter = SelectedPaperSource() != nullptr && SelectedPaperSource()->cutter != 0;
    // View 9 starts with everything enabled and then takes away by entryState: -2 leaves only the
    // printer, 0 and 1 lock device, media, ink and mode, and 2 to 5 leave printer, paper source
    // and auto cut. The cutter check comes before these, and they do not enable the auto cut list
    // again.
    if (view == 9) {
        for (QWidget* w : switched_) w->setEnabled(true);
        if (blackInkList->count() <= 1) blackInkList->setEnabled(false);
        temperatureIconKind = fahrenheit ? 1 : 0;
        humidityIconKind = 0;
        if (!cutter) enable({1084, kAutoCutListId}, false);
        if (entryState == -2) {
            for (QWidget* w : switched_) {
                if (w != printerList && w != Control(1043)) w->setEnabled(false);
            }
            temperatureIconKind = fahrenheit ? 3 : 2;
            humidityIconKind = 1;
        } else if (entryState == 0 || entryState == 1) {
            enable({1092, 1076, 1085, 1077, kDeviceListId, kMediaListId, kBlackInkListId, kModeListId},
                   false);
        } else if (entryState >= 2 && entryState <= 5) {
            for (QWidget* w : switched_) {
                const int id = platform::ui::ControlId(w);
                const bool keep = id == 1043 || id == kPrinterListId || id == 1083 ||
                                  id == kPaperSourceListId || id == 1084 || id == kAutoCutListId;
                if (!keep) w->setEnabled(false);
            }
            temperatureIconKind = fahrenheit ? 3 : 2;
            humidityIconKind = 1;
        }
    } else {
        // The other views work the opposite way: all is disabled, and then a step enables its own
        // group. A view outside 0 to 3 therefore shows the panel locked and without a highlight.
        for (QWidget* w : switched_) w->setEnabled(false);
        temperatureIconKind = fahrenheit ? 3 : 2;
        humidityIconKind = 1;
        if (view >= 0 && view <= 3) {
            const QRect& group = kGroups[view];
            PlaceFrame(group.left(), group.top(), group.right() + 1, group.bottom() + 1);
            for (int id : kGroupLabels[view]) Control(id)->setStyleSheet("color: white;");
        }
        switch (view) {
            case 0:
                enable({1043, kPrinterListId}, true);
                break;
            case 1:
                enable({1092, kDeviceListId}, true);
                deviceList->setFocus(Qt::OtherFocusReason);
                break;
            case 2:
                enable({1076, 1085, 1077, kMediaListId, kModeListId}, true);
                // Kept out of the call above because an ink list with a single entry must stay
                // disabled.
                blackInkList->setEnabled(blackInkList->count() > 1);
                mediaList->setFocus(Qt::OtherFocusReason);
                break;
            case 3:
                enable({1083, 1079, 1081, kPaperSourceListId, 1084}, true);
                temperatureIconKind = fahrenheit ? 5 : 4;
                humidityIconKind = 2;
                if (environmentFixed != 1)
                    enable({kTemperatureEditId, kTemperatureSpinId, kHumidityEditId, kHumiditySpinId}, true);
                autoCutList->setEnabled(cutter);
                paperSourceList->setFocus(Qt::OtherFocusReason);
                // The field handlers do nothing while another step is shown, so the values are
                // checked here to bring Next and Back in line with them as the step opens.
                OnTemperatureUpdate();
                break;
            default:
                break;
        }
    }
    UpdateUnitIcons();
}

// The temperature kind holds two facts: odd numbers mean Fahrenheit, and half the number is the
// picture's style, counted as in humidityIconKind. Kind 5 is thus Fahrenheit in style 2, the one
// UpdateControls uses for the highlighted step.
void CSettingDlg::UpdateUnitIcons() {
    const QString sign = temperatureIconKind % 2 == 1 ? QStringLiteral("\u00B0F") : QStringLiteral("\u00B0C");
    temperatureImage->setPixmap(UnitPicture(sign, temperatureIconKind / 2));
    humidityImage->setPixmap(UnitPicture(QStringLiteral("%"), humidityIconKind));
}

void CSettingDlg::showEvent(QShowEvent* event) {
    CCustomDialog::showEvent(event);
    UpdateControls();
}

// ---- temperature and humidity ----

void CSettingDlg::SetNumber(QLineEdit* edit, int value) {
    edit->setText(QString::number(value));
}

void CSettingDlg::ResetEnvironment() {
    SetNumber(temperatureEdit,
              app_.temperatureUnit != 0 ? app_.CelsiusToFahrenheit(kDefaultCelsius) : kDefaultCelsius);
    SetNumber(humidityEdit, kDefaultHumidity);
}

void CSettingDlg::OnTemperatureUpdate() {
    if (filtering_) return;
    if (view != 3 && view != 9) return;
    // The filter can rewrite the text, which fires textChanged and enters this method again; the
    // flag makes that inner call return at once.
    filtering_ = true;
    const QString cleaned = FilterTemperatureField(temperatureEdit);
    filtering_ = false;
    // A lone minus is a number still being typed. Like an empty field it locks both Next and Back.
    if (cleaned.isEmpty() || cleaned == "-") {
        Send(WM_ENABLE_NEXT, 0);
        Send(WM_ENABLE_BACK, 0);
        return;
    }
    ValidateEnvironment();
}

void CSettingDlg::OnHumidityUpdate() {
    if (view != 3 && view != 9) return;
    if (humidityEdit->text().isEmpty()) {
        Send(WM_ENABLE_NEXT, 0);
        Send(WM_ENABLE_BACK, 0);
        return;
    }
    ValidateEnvironment();
}

// The value is clamped only when the focus leaves the field, because a number being typed can pass
// through values outside the range: the 1 of 18 may lie below the lower limit.
void CSettingDlg::OnTemperatureLeft() {
    ClampFieldOnLeave(temperatureEdit, app_.temperatureLow, app_.temperatureHigh);
    ValidateEnvironment();
}

void CSettingDlg::OnHumidityLeft() {
    ClampFieldOnLeave(humidityEdit, 0, kMaxHumidity);
    ValidateEnvironment();
}

// The default is converted because the field and its limits use the unit shown, not always
// Celsius.
void CSettingDlg::StepTemperature(int delta) {
    StepField(temperatureEdit, delta,
              app_.temperatureUnit != 0 ? app_.CelsiusToFahrenheit(kDefaultCelsius) : kDefaultCelsius,
              app_.temperatureLow, app_.temperatureHigh);
    ValidateEnvironment();
}

void CSettingDlg::StepHumidity(int delta) {
    StepField(humidityEdit, delta, kDefaultHumidity, 0, kMaxHumidity);
    ValidateEnvironment();
}

void CSettingDlg::ValidateEnvironment() {
    if (view != 3 && view != 9) return;
    const QString temperature = temperatureEdit->text();
    const QString humidity = humidityEdit->text();
    bool valid = !temperature.isEmpty() && !humidity.isEmpty();
    if (valid) {
        const int16_t value = static_cast<int16_t>(temperature.toInt());
        bool humidityOk = false;
        const int humidityValue = humidity.toInt(&humidityOk);
        // Comparing the text with the number written out again refuses odd spellings: "007" reads
        // as 7 and "+5" as 5, so neither matches its text. Humidity has no such test, and "05"
        // passes as 5.
        valid = temperature == QString::number(value) && value >= app_.temperatureLow &&
                value <= app_.temperatureHigh && humidityOk && humidityValue >= 0 &&
                humidityValue <= kMaxHumidity;
    }
    Send(WM_ENABLE_NEXT, valid ? 1 : 0);
    // Valid values open Back again, but an invalid one does not lock it here: a temperature out of
    // range stops Next only, while an empty field locks both in the update handlers.
    if (valid) Send(WM_ENABLE_BACK, 1);
}

bool CSettingDlg::eventFilter(QObject* watched, QEvent* event) {
    // Focus loss is only observed: the event still reaches the field through the base class below,
    // so its own handling takes place as usual.
    if (event->type() == QEvent::FocusOut) {
        if (watched == temperatureEdit) OnTemperatureLeft();
        if (watched == humidityEdit) OnHumidityLeft();
    }
    // The humidity field takes digits only.
    if (watched == humidityEdit && RefuseNonDigitKey(event)) return true;
    return CCustomDialog::eventFilter(watched, event);
}

// Gives the focus to the first usable control in tab order, or to the last one when moving
// backwards: with five controls the backward search starts at index 4. kFalse tells the caller
// that no control here can take it.
Bool16 CSettingDlg::TakeFocus(Bool16 forward) {
    const int count = static_cast<int>(tabList.size());
    for (int k = 0; k < count; ++k) {
        QWidget* control = tabList[forward ? k : count - 1 - k];
        // isVisibleTo leaves out controls hidden on their own, such as the auto cut list on a
        // model without a cutter, but does not depend on the panel itself being on screen yet.
        if (control->isEnabled() && control->isVisibleTo(this)) {
            control->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            if (!forward && control == humidityEdit) humidityEdit->selectAll();
            return kTrue;
        }
    }
    return kFalse;
}
