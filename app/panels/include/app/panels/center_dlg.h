#pragma once
// The panel of the centre view: calibration files made for a printer model and
// a serial number the operator types in, kept in a folder of the operator's
// choice. The left half lists the folder's calibration files (selecting one
// loads its settings back); the right half holds the settings of the next
// calibration, and its start button asks the main window to measure, compute
// and write the file.

#include <QDateTime>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/panels/custom_dialog.h"
#include "app/panels/panel_messages.h"
#include "common/calib_file.h"

class CCalibApp;
class CCalibListCtrl;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimeEdit;

namespace workflow {
struct ENV_SET;
}

// The last-write time of a file as local time; none when the file cannot be
// opened or its time read.
std::optional<QDateTime> GetFileLocalTime(const std::filesystem::path& path);

// The settings a calibration file was made with, as the centre dialog reads them
// from its first 510 bytes (a shorter file reads as zero-filled). Texts are cut
// at their fields' ends.
struct CenterFileSettings {
    uint16_t version = 0;
    std::string driverName;
    std::string serial;
    std::string deviceName;
    CalibDateTime printDate{};
    int32_t calibIndexId = 0;
    int16_t temperature = 0;
    uint16_t humidity = 0;
};
// None when the header word at 8 is neither 0 nor 400.
std::optional<CenterFileSettings> ParseCenterFileSettings(const uint8_t* bytes, size_t size);

class CCenterDlg : public CCustomDialog, public PanelHost {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 159;
    static constexpr int kFolderId = 1111;
    static constexpr int kBrowseId = 1112;
    static constexpr int kFileListId = 1017;
    static constexpr int kModelListId = 1018;
    static constexpr int kSerialEditId = 1088;
    static constexpr int kDeviceListId = 1020;
    static constexpr int kMediaListId = 1021;
    static constexpr int kBlackInkListId = 1030;
    static constexpr int kModeListId = 1022;
    static constexpr int kTemperatureEditId = 1023;
    static constexpr int kTemperatureSpinId = 1026;
    static constexpr int kTemperatureImageId = 1080;
    static constexpr int kHumidityEditId = 1025;
    static constexpr int kHumiditySpinId = 1027;
    static constexpr int kHumidityImageId = 1082;
    static constexpr int kDateId = 1124;
    static constexpr int kTimeId = 1125;
    static constexpr int kStartId = 1052;
    static constexpr int kSerialLength = 10;
    static constexpr int kMinFileSize = 352;
    static constexpr int kCelsiusBitmap = 282;
    static constexpr int kFahrenheitBitmap = 285;

    // The printers of a model, one per black-ink setting of their drivers; either
    // may be empty, never both.
    struct PrinterQueuePair {
        char queueInk0[221];
        char queueInk1[221];
    };
    struct ModeItem {
        int16_t value1 = 0;
        int16_t value2 = 0;
        int16_t value3 = 0;
    };

    CCenterDlg(CCalibApp& app, workflow::ENV_SET& environment, QWidget* parent);
    ~CCenterDlg() override;

    // The initialisation; false after a fatal exit (the program then closes).
    bool Initialise();
    // Writes the remembered state into the environment block.
    void SaveState();
    void GetDeviceDllName(std::string& out) const;
    int16_t GetSortOrder() const { return sortOrder; }
    int16_t GetSortColumn() const { return sortColumn; }
    CCalibListCtrl* GetListCtrl() const { return fileList; }
    Bool16 TakeFocus(Bool16 forward) override;
    // The file list's requests; the rest goes on to the main window.
    intptr_t OnPanelMessage(unsigned message, uintptr_t wParam, intptr_t lParam) override;

    // The controls' actions.
    void OnModelChanged();
    void OnDeviceChanged();
    void OnMediaChanged();
    void OnBlackInkChanged();
    void OnSerialUpdate();
    void OnTemperatureUpdate();
    void OnTemperatureLeft();
    void OnHumidityLeft();
    void StepTemperature(int delta);
    void StepHumidity(int delta);
    void ValidateInputs();
    // The file list and the start.
    void FillFileList();
    void OnColumnClick(int column);
    void LoadFileSettings(const std::string& name);
    void OnBrowse();
    void OnStart();
    int GetSelectedRow() const;
    // The folder text.
    std::string Folder() const;
    void SetFolder(const std::string& folder);

    QLineEdit* folderEdit;
    QPushButton* browseButton;
    CCalibListCtrl* fileList;
    QComboBox* modelList;
    QLineEdit* serialEdit;
    QComboBox* deviceList;
    QComboBox* mediaList;
    QComboBox* blackInkList;
    QComboBox* modeList;
    QLineEdit* temperatureEdit;
    QLineEdit* humidityEdit;
    QLabel* temperatureImage;
    QDateEdit* dateEdit;
    QTimeEdit* timeEdit;
    QPushButton* startButton;
    int temperatureBitmapId = kCelsiusBitmap;
    // False while the pickers hold no valid date (or time): the entry then gets -1.
    bool dateValid = true;
    bool timeValid = true;

    std::string driverName;
    uint16_t modelIndex = 0;
    int16_t sortOrder = 0;
    int16_t sortColumn = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    bool FatalExit(int textId, bool owned = true);
    bool FillPrinters();
    bool SelectRememberedPrinter();
    void PrepareModel();
    bool RefreshModelQueues(const std::string& driver);
    bool ReloadChain();
    bool FillDevices();
    bool FillMedia();
    void FillBlackInks();
    void FillModes();
    void ResetEnvironment();
    void RestoreSelections();
    void UpdateStartCaption();
    void SetLabelTexts();
    void SetupList();
    void SetInitialFolder();
    void UpdateSortMarks();
    void SortList();
    // A file's settings matched against the lists: the positions to select.
    struct Match {
        int model = 0;
        int device = 0;
        int media = 0;
        int blackInk = 0;
        int mode = 0;
    };
    bool MatchFileSettings(const CenterFileSettings& file, Match& out);
    void OnFileSelected(int row);

    PrinterQueuePair& QueuesOf(int modelEntry);
    PrinterQueuePair& SelectedQueues();
    // The black-ink argument of the media list: -1 both queues, else the one there is.
    int16_t MediaBlackInkArgument(const PrinterQueuePair& queues) const;
    int16_t SelectedMediaId() const;
    int16_t SelectedBlackInk() const;
    ModeItem SelectedMode() const;
    void SetNumber(QLineEdit* edit, int value);
    int DefaultTemperature() const;

    CCalibApp& app_;
    workflow::ENV_SET& environment_;
    std::vector<PrinterQueuePair> queues_;  // by the model entry's data
    std::vector<ModeItem> modes_;           // by mode entry
    bool filtering_ = false;                // a field is being rewritten by its filter
};
