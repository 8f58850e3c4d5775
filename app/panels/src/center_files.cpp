// The centre dialog's list of calibration files, loading a file's settings back
// and the start of a new calibration.

#include <QComboBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeEdit>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>

#include "app/core/calib_app.h"
#include "app/panels/calib_list_ctrl.h"
#include "app/panels/center_dlg.h"
#include "app/panels/popup_layout.h"
#include "app/panels/wait_cursor.h"
#include "common/le_bytes.h"
#include "common/strings.h"
#include "platform/folders.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/message_box.h"
#include "workflow/state/env_set.h"

namespace {

// The header holds all that ParseCenterFileSettings reads: the info block starts at byte 160 and
// its last field ends 152 bytes in, so byte 312 is the furthest one used.
constexpr int kHeadBytes = 510;
constexpr size_t kInfoOffset = 160;
constexpr int kNameColumnText = 51;
constexpr int kTimeColumnText = 52;
constexpr int kTimeColumnWidth = 150;
constexpr int kMaxNameLength = 259;
constexpr int kBrowseTitleText = 58;
constexpr int kUnusableFileText = 719;
constexpr int kNoModelPrinterText = 801;
constexpr int kShortSerialText = 729;
constexpr uint16_t kCurrentVersion = 512;
// Files from this version on hold their print date in UTC and LoadFileSettings converts it; a file
// of version 271 is shown with its date as stored.
constexpr uint16_t kFirstUtcVersion = 272;
constexpr int kMaxHumidity = 100;

// A text field of the file: up to its first zero, never past its end.
std::string FieldText(const uint8_t* field, size_t size) {
    const auto* text = reinterpret_cast<const char*>(field);
    // strnlen stops at the field's size, so a text that fills its field with no closing zero is
    // still returned whole and the next field is not read.
    return std::string(text, strnlen(text, size));
}

bool IsCalibFileName(const std::filesystem::path& name) {
    return StrICmp(name.extension().string().c_str(), ".clb") == 0;
}

// The position of an entry's text in a list of texts, -1 when none (letter case aside).
int PositionOf(const std::vector<std::string>& list, const std::string& text) {
    for (size_t i = 0; i < list.size(); ++i) {
        if (StrICmp(list[i].c_str(), text.c_str()) == 0) return static_cast<int>(i);
    }
    return -1;
}

// The leading number of each "<n>,..." entry.
std::vector<int> LeadingNumbers(const std::vector<std::string>& list) {
    std::vector<int> numbers;
    for (const std::string& entry : list) {
        if (entry.find(',') != std::string::npos) numbers.push_back(std::atoi(entry.c_str()));
    }
    return numbers;
}

}  // namespace

// Opening the file first makes this a readability test as well: a file that cannot be opened has
// no time, and FillFileList then leaves it out of the list.
std::optional<QDateTime> GetFileLocalTime(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    std::error_code error;
    const auto written = std::filesystem::last_write_time(path, error);
    if (error) return std::nullopt;
    // The file clock's epoch need not be the Unix one that QDateTime counts from, so the time goes
    // through the system clock before it is cut to whole seconds.
    const auto system = std::chrono::file_clock::to_sys(written);
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(system.time_since_epoch()).count();
    return QDateTime::fromSecsSinceEpoch(seconds).toLocalTime();
}

// The input is copied into a zeroed header first, so every read below stays in bounds whatever the
// size. Missing bytes read as zero; an empty input passes the kind test and gives empty texts,
// which MatchFileSettings later refuses for want of a driver name.
std::optional<CenterFileSettings> ParseCenterFileSettings(const uint8_t* bytes, size_t size) {
    uint8_t head[kHeadBytes] = {};
    if (size > 0) std::memcpy(head, bytes, std::min<size_t>(size, kHeadBytes));
    const uint32_t kind = LeReader(head + 8).U32();
    if (kind != 0 && kind != 400) return std::nullopt;
    const uint8_t* info = head + kInfoOffset;
    CenterFileSettings file;
    file.version = LeReader(info).U16();
    file.driverName = FieldText(info + 2, sizeof(CALIB_INFO::driverName));
    file.serial = FieldText(info + 36, sizeof(CALIB_INFO::serial));
    file.deviceName = FieldText(info + 54, sizeof(CALIB_INFO::deviceName));
    LeReader date(info + 120);
    // A braced list is evaluated from left to right, so the six reads take year, month, day, hour,
    // minute and second in the order they are stored.
    file.printDate = {date.U16(), date.U16(), date.U16(), date.U16(), date.U16(), date.U16()};
    // The id is read unsigned and kept signed; a value with the top bit set becomes negative and
    // is refused by the test for ids of zero or less in MatchFileSettings.
    file.calibIndexId = static_cast<int32_t>(LeReader(info + 144).U32());
    file.temperature = LeReader(info + 148).I16();
    file.humidity = LeReader(info + 150).U16();
    // Older files name the first instrument by its short name.
    if (file.version < kCurrentVersion && StrICmp(file.deviceName.c_str(), "i1") == 0)
        file.deviceName = "Eye-One";
    return file;
}

// ---- the list ----

void CCenterDlg::SetupList() {
    fileList->SetupImageLists();
    int width0 = environment_.centerColumnWidths[0];
    int width1 = environment_.centerColumnWidths[1];
    // Without a usable width for the first column both widths are worked out afresh: a viewport of
    // 500 gives 350 for the name and 150 for the time.
    if (width0 <= 0) {
        width0 = fileList->viewport()->width() - kTimeColumnWidth;
        width1 = kTimeColumnWidth;
    }
    fileList->InsertColumn(0, popup::Text(app_, kNameColumnText), CCalibListCtrl::kFormatLeft, width0);
    fileList->InsertColumn(1, popup::Text(app_, kTimeColumnText), CCalibListCtrl::kFormatLeft, width1);
}

void CCenterDlg::SetInitialFolder() {
    std::string folder = platform::DocumentsFolder().string();
    const std::string remembered(environment_.centerFolder,
                                 strnlen(environment_.centerFolder, sizeof environment_.centerFolder));
    std::error_code error;
    // The remembered folder may have been removed since, so it is used only while it is still a
    // directory; otherwise the documents folder stands. The error code form keeps a failed check
    // from throwing.
    if (!remembered.empty() && std::filesystem::is_directory(remembered, error)) folder = remembered;
    SetFolder(folder);
}

std::string CCenterDlg::Folder() const {
    return folderEdit->text().toStdString();
}

// The edit's text is the only place the folder is kept, and Folder() reads it back from there.
// Setting it does not refresh the list; FillFileList has to follow, as in OnBrowse.
void CCenterDlg::SetFolder(const std::string& folder) {
    folderEdit->setText(QString::fromStdString(folder));
}

void CCenterDlg::SortList() {
    fileList->SortItems(CompareListItems, 1);
}

void CCenterDlg::UpdateSortMarks() {
    fileList->SetSortMark(sortColumn, sortOrder);
}

void CCenterDlg::FillFileList() {
    fileList->DeleteAllItems();
    const std::filesystem::path folder = Folder();
    std::error_code error;
    // With the error code forms an unreadable folder gives an empty list, and an error part way
    // through ends the loop with the rows found so far.
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        const std::filesystem::path& path = it->path();
        std::error_code sizeError;
        const uintmax_t size = std::filesystem::file_size(path, sizeError);
        // A failed file_size returns the largest possible value, which would look like a big file,
        // so sizeError has to be tested too. Only the low 32 bits of the size count: a file of
        // exactly 4 GiB counts as 0 bytes.
        if (!IsCalibFileName(path.filename()) || sizeError || (size & 0xFFFFFFFFu) < kMinFileSize) continue;
        const std::optional<QDateTime> written = GetFileLocalTime(path);
        if (!written) continue;
        fileList->InsertRow(0, QString::fromStdString(path.filename().string()),
                            popup::LocaleDateTimeText(*written), fileList->GetItemCount());
        SortList();
    }
}

void CCenterDlg::OnColumnClick(int column) {
    // A second click on the sorted column flips the order between 0 and 1, while another column
    // starts at 0. The comparison needs the old sortColumn, so that is stored only afterwards.
    sortOrder = column == sortColumn ? static_cast<int16_t>(1 - sortOrder) : int16_t{0};
    sortColumn = static_cast<int16_t>(column);
    UpdateSortMarks();
    SortList();
}

int CCenterDlg::GetSelectedRow() const {
    return fileList->GetSelectedRow();
}

// ValidateInputs runs even when loading stops early, since LoadFileSettings may by then have
// changed some of the inputs or none.
void CCenterDlg::OnFileSelected(int row) {
    LoadFileSettings(fileList->CellText(row, 0).substr(0, kMaxNameLength));
    ValidateInputs();
}

// ---- a file's settings ----

bool CCenterDlg::MatchFileSettings(const CenterFileSettings& file, Match& out) {
    out.model = modelList->findText(QString::fromStdString(file.driverName), Qt::MatchFixedString);
    if (file.driverName.empty() || out.model < 0) {
        platform::ui::MessageBox(this, popup::Text(app_, kNoModelPrinterText),
                                 QString::fromStdString(app_.title),
                                 platform::ui::MB_OK | platform::ui::MB_ICONWARNING);
        return false;
    }
    // The lookups below use the list's own spelling of the driver name, as the file's may differ
    // in letter case.
    const std::string driver = modelList->itemText(out.model).toStdString();
    const uint16_t model = app_.GetModelIndex(driver.c_str());
    const PrinterQueuePair& queues = QueuesOf(out.model);
    // A model has up to two queues; an empty name marks one that is not there. Their engine, media
    // names and paper sources are loaded before the lists below are asked for.
    for (const char* queue : {queues.queueInk0, queues.queueInk1}) {
        if (queue[0] == '\0') continue;
        app_.LoadPrinterEngine(driver.c_str(), queue, kFalse);
        app_.LoadMediaNames(model, queue);
        app_.LoadMediaPaperSources(model, queue);
    }
    const auto unusable = [this] {
        app_.ShowError(kUnusableFileText, this);
        return false;
    };
    // The device list shows the devices sorted.
    std::vector<std::string> devices;
    app_.FindMeasuringDevices(driver.c_str(), devices);
    std::sort(devices.begin(), devices.end(),
              [](const std::string& a, const std::string& b) { return StrICmp(a.c_str(), b.c_str()) < 0; });
    // This position is used as a row of the device list, so the sort above must keep to the same
    // order as that list.
    out.device = PositionOf(devices, file.deviceName);
    if (out.device < 0) return unusable();
    models::CALIB_INDEX index{};
    // The id is checked before the lookup and again in the entry that comes back, so an entry with
    // another id is not taken for the file's.
    if (file.calibIndexId <= 0 || app_.GetCalibIndex(model, file.calibIndexId, index, kTrue) == kFalse ||
        index.id != file.calibIndexId)
        return unusable();
    std::vector<std::string> media;
    if (app_.GetMediaList(driver.c_str(), devices[static_cast<size_t>(out.device)].c_str(),
                          MediaBlackInkArgument(queues), media) == kFalse)
        return unusable();
    const std::vector<int> mediaIds = LeadingNumbers(media);
    // A media id that is not found gives the list's size, which the next test refuses. With ids 3,
    // 7 and 9, media 7 gives position 1 and media 8 gives 3, which is out of range.
    out.media =
        static_cast<int>(std::find(mediaIds.begin(), mediaIds.end(), index.mediaId) - mediaIds.begin());
    if (out.media >= static_cast<int>(mediaIds.size())) return unusable();
    std::vector<std::string> inks;
    app_.GetBlackInkList(model, index.mediaId, inks);
    const std::vector<int> inkValues = LeadingNumbers(inks);
    out.blackInk =
        static_cast<int>(std::find(inkValues.begin(), inkValues.end(), index.blackInk) - inkValues.begin());
    if (out.blackInk >= static_cast<int>(inkValues.size())) return unusable();
    std::vector<std::string> modes;
    app_.GetModeList(model, index.mediaId, index.blackInk, modes);
    out.mode = -1;
    // The first mode whose three numbers after the first comma all equal the index's wins:
    // "5,600,1200,0" fits a resolution of 600 by 1200 with a third value of 0. Entries with fewer
    // than three numbers are passed over.
    for (size_t i = 0; i < modes.size() && out.mode < 0; ++i) {
        const size_t comma = modes[i].find(',');
        int v1 = 0;
        int v2 = 0;
        int v3 = 0;
        if (comma != std::string::npos &&
            std::sscanf(modes[i].c_str() + comma + 1, "%d,%d,%d", &v1, &v2, &v3) == 3 &&
            v1 == index.horizontalResolution && v2 == index.verticalResolution && v3 == index.modeValue3)
            out.mode = static_cast<int>(i);
    }
    if (out.mode < 0) return unusable();
    return true;
}

// Reads and matches the whole file before changing any control, then sets the controls from the
// model down.
void CCenterDlg::LoadFileSettings(const std::string& name) {
    if (name.empty()) return;
    WaitCursor wait;
    std::ifstream in(std::filesystem::path(Folder()) / name, std::ios::binary);
    if (!in) {
        app_.ShowError(kUnusableFileText, this);
        return;
    }
    // Older files are shorter than the header: what is missing stays zero.
    uint8_t head[kHeadBytes] = {};
    in.read(reinterpret_cast<char*>(head), kHeadBytes);
    // Reaching the end early sets only the end and fail flags, so a short file gets through here;
    // bad() reports a real read error.
    if (in.bad()) {
        app_.ShowError(kUnusableFileText, this);
        return;
    }
    const std::optional<CenterFileSettings> file = ParseCenterFileSettings(head, sizeof head);
    if (!file) {
        app_.ShowError(kUnusableFileText, this);
        return;
    }
    Match match;
    if (!MatchFileSettings(*file, match)) return;

    modelList->setCurrentIndex(match.model);
    // Each list is refilled for the choice above it before its own row is set, because the
    // positions from MatchFileSettings hold only for the refilled lists. Setting a row before the
    // refill would pick from the previous model's entries.
    OnModelChanged();
    // If the model could not be set up, the remaining positions have no lists to refer to, so
    // loading ends with only the model changed.
    if (app_.initOk == 0) return;
    serialEdit->setText(QString::fromStdString(file->serial).left(kSerialLength));
    deviceList->setCurrentIndex(match.device);
    OnDeviceChanged();
    mediaList->setCurrentIndex(match.media);
    FillBlackInks();
    blackInkList->setCurrentIndex(match.blackInk);
    FillModes();
    modeList->setCurrentIndex(match.mode);

    int temperature = file->temperature;
    if (app_.temperatureUnit != 0) temperature = app_.CelsiusToFahrenheit(file->temperature);
    // The file holds Celsius, and the limits are applied after any conversion, so they are in the
    // unit on display.
    SetNumber(temperatureEdit, std::clamp<int>(temperature, app_.temperatureLow, app_.temperatureHigh));
    SetNumber(humidityEdit, std::min<int>(file->humidity, kMaxHumidity));

    CalibDateTime when = file->printDate;
    if (file->version >= kFirstUtcVersion) UtcToLocalDateTime(when);
    const QDate date(when.year, when.month, when.day);
    const QTime time(when.hour, when.minute, when.second);
    // When the stored numbers form no valid date or time, the picker keeps what it had and the
    // flag is cleared, which makes OnStart write -1 for those fields instead of the picker's
    // value.
    if (date.isValid()) dateEdit->setDate(date);
    if (time.isValid()) timeEdit->setTime(time);
    dateValid = date.isValid();
    timeValid = time.isValid();
}

// ---- browse and start ----

void CCenterDlg::OnBrowse() {
    QFileDialog dialog(this, popup::Text(app_, kBrowseTitleText),
                       platform::ui::ExistingStartFolder(folderEdit->text()));
    dialog.setObjectName(QStringLiteral("folderDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setFileMode(QFileDialog::Directory);
    platform::ui::FitFileDialog(dialog);
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
        activateWindow();
        // FillFileList takes its folder from the edit, so the edit must be set first. Cancelling
        // leaves both the folder and the list as they were.
        SetFolder(dialog.selectedFiles().front().toStdString());
        WaitCursor wait;
        FillFileList();
    }
    browseButton->setFocus(Qt::OtherFocusReason);
}

// Packs the inputs into an entry, has the measurement run through a panel message, and then shows
// the resulting file in the list. A serial of any length but the full one stops it before anything
// is sent.
void CCenterDlg::OnStart() {
    if (serialEdit->text().size() != kSerialLength) {
        app_.ShowError(kShortSerialText, this);
        serialEdit->setFocus(Qt::OtherFocusReason);
        serialEdit->selectAll();
        return;
    }
    LIST_DATA entry;
    // An empty temperature or humidity edit is skipped below, so the zero set here is what the
    // entry then carries.
    std::memset(&entry, 0, sizeof entry);
    StrCpyS(entry.path, sizeof entry.path, Folder().c_str());
    CALIB_INFO& info = entry.info;
    info.version = kCurrentVersion;
    StrCpyS(info.driverName, sizeof info.driverName, modelList->currentText().toStdString().c_str());
    StrCpyS(info.serial, sizeof info.serial, serialEdit->text().toUpper().toStdString().c_str());
    StrCpyS(info.deviceName, sizeof info.deviceName, deviceList->currentText().toStdString().c_str());
    const QDate date = dateEdit->date();
    const QTime time = timeEdit->time();
    // A picker without a valid value gives -1 in each of its fields.
    const auto field = [](bool valid, int value) { return static_cast<uint16_t>(valid ? value : -1); };
    info.printDate = {field(dateValid, date.year()),   field(dateValid, date.month()),
                      field(dateValid, date.day()),    field(timeValid, time.hour()),
                      field(timeValid, time.minute()), field(timeValid, time.second())};
    const ModeItem mode = SelectedMode();
    // The media, the mode's three values and the black ink are stored as this one id, which
    // MatchFileSettings resolves back into them when the file is loaded.
    info.calibIndexId = app_.FindCalibIndex(modelIndex, static_cast<uint16_t>(SelectedMediaId()), mode.value1,
                                            mode.value2, mode.value3, SelectedBlackInk());
    if (!temperatureEdit->text().isEmpty()) {
        const int value = temperatureEdit->text().toInt();
        // The entry carries Celsius whatever unit is on display, the reverse of the step in
        // LoadFileSettings: 77 Fahrenheit goes in as 25.
        info.temperature = static_cast<int16_t>(
            app_.temperatureUnit != 0 ? FahrenheitToCelsius(static_cast<int16_t>(value)) : value);
    }
    if (!humidityEdit->text().isEmpty()) info.humidity = static_cast<int16_t>(humidityEdit->text().toInt());

    int16_t modelAndFlag[2] = {static_cast<int16_t>(modelIndex), 1};
    // Both pointers lead to local variables, so they hold only during this call. The entry's path
    // goes in as the folder and is read back afterwards as the path of the written file.
    const intptr_t written =
        SendPanelMessage(this, WM_MEASURE_AND_CALCULATE, reinterpret_cast<uintptr_t>(&entry),
                         reinterpret_cast<intptr_t>(modelAndFlag));
    const std::filesystem::path path(entry.path);
    const std::optional<QDateTime> when = written != 0 ? GetFileLocalTime(path) : std::nullopt;
    // A zero result, or a file that cannot be opened or timed, leaves the list untouched.
    if (!when) {
        startButton->setFocus(Qt::OtherFocusReason);
        return;
    }
    const QString name = QString::fromStdString(path.filename().string());
    const QString timeText = popup::LocaleDateTimeText(*when);
    // Calibrating into a file already listed updates the time in its row instead of adding a
    // second one; names are compared without regard to letter case.
    int row = -1;
    for (int r = 0; r < fileList->GetItemCount() && row < 0; ++r) {
        if (StrICmp(fileList->CellText(r, 0).c_str(), name.toStdString().c_str()) == 0) row = r;
    }
    if (row >= 0) {
        fileList->SetItemText(row, 1, timeText);
    } else {
        row = fileList->InsertRow(0, name, timeText, fileList->GetItemCount());
    }
    fileList->SelectRow(row);
    SortList();
    // Sorting can move the row, so its number from before no longer counts; the file is found
    // again by name, then selected and scrolled into view.
    for (int r = 0; r < fileList->GetItemCount(); ++r) {
        if (fileList->CellText(r, 0) == name.toStdString()) {
            fileList->SelectRow(r);
            fileList->scrollTo(fileList->model()->index(r, 0));
            break;
        }
    }
    startButton->setFocus(Qt::OtherFocusReason);
}
