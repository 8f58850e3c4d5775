#pragma once
// The application object: owns what the program keeps for its whole run (the
// operation mode, language folder and title, the current printer selection, the
// fonts) and runs the start-up checks before the main window.

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QString>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/core/font_description.h"
#include "app/core/main_window.h"
#include "common/types.h"
// Small services for the panels.
#include "app/core/app_services.h"
// Printer and media models, printers, engine and measuring plug-ins.
#include "models/model_table.h"
#include "models/serial_info.h"
#include "platform/module.h"

class QWidget;
// Small services for the panels.
class QComboBox;
class QPixmap;
class QRect;
// Printer and media models, printers, engine and measuring plug-ins.
class CDrvCtrl;
class CXbapiCntrl;
struct HostMediaList;

// Names shared by the running instance and a second start, and the sibling
// program that must not run at the same time.
inline constexpr const char* kInstanceName = "ORVEX Tresselon";
inline constexpr const char* kSiblingMutexName = "Tresselon for Lumivane";

// Font id that gives the size and style of the base font.
inline constexpr int kBaseFontId = 99999999;

// What start-up needs from outside the application object. Empty members take
// the machine's own answers.
struct AppEnvironment {
    std::filesystem::path programFolder{};  // empty: the folder of the executable
    std::function<bool()> checkWindowsVersion{};
    std::function<bool()> isUserAdministrator{};
    std::function<std::unique_ptr<QWidget>(CCalibApp&)> makeSplash{};  // none: no splash screen
    MainWindowFactory makeMainWindow{};                                // none: no main window
};

// The two environment checks of start-up.
Bool16 CheckWindowsVersion();
Bool16 IsUserAdministrator();

// Operation mode and label text id for a value of OPE (trimmed, any letter case).
struct OperationModeInfo {
    uint16_t mode = 0;
    int labelTextId = 0;  // 0: no label
};
OperationModeInfo OperationModeOf(std::string_view value);

// Operation modes "U", "U2", "T" and "M" never talk to the printer: the engine runs
// offline and answers every question with a fixed value.
bool IsOfflineMode(uint16_t operationMode);

class CCalibApp {
public:
    explicit CCalibApp(AppEnvironment environment = {});
    ~CCalibApp();
    CCalibApp(const CCalibApp&) = delete;
    CCalibApp& operator=(const CCalibApp&) = delete;

    // The application object of the process (the last one constructed).
    static CCalibApp* Current();

    // Start-up: the checks, the splash screen and the main window run modally.
    // Returns false always: the program ends when it returns.
    bool InitInstance();
    int ExitInstance();

    // Folders; none ends with a separator.
    void GetAppDir(std::string& out) const;
    void GetCommonDataDir(std::string& out) const;
    void GetResourcesDir(std::string& out) const;
    void GetSettingsDir(std::string& out) const;

    Bool16 CheckRequiredFiles() const;
    Bool16 HasLocalizeFile() const;

    // Lookups in the program's INI files; empty when the file, folder or key is
    // missing. Font.ini, Localize.ini and Settings.ini are read from the settings
    // folder, every other file from the resources folder.
    void ReadIniValue(std::string& out, const char* fileName, const char* key) const;
    void ReadIniSectionValue(std::string& out, const char* fileName, const char* section,
                             const char* key) const;
    void GetText(std::string& out, int textId) const;
    std::string GetText(int textId) const;
    void GetSetting(std::string& out, const char* key) const;
    void GetOperationValue(std::string& out, const char* key) const;
    // Printing time of a chart in seconds; 0 when unknown.
    int GetPrintingTime(uint16_t a, uint16_t b, int paperSize) const;
    void GetManualPath(std::string& out, uint16_t a, uint16_t b) const;

    // Fonts.
    bool ApplyFontSpec(FontDescription& font, int fontId) const;
    bool ApplyFontSpec(FontDescription& font, int fontId, int dpi) const;
    void CreateBaseFont(const FontDescription& fallback);
    const QFont& GetFont(int fontId);
    void DeleteAppFont();
    void SetDlgItemTexts(QWidget* dialog, const int* controlIds, const int* textIds, int count) const;
    void SetDlgItemFonts(QWidget* dialog, const int* controlIds, const int* fontIds, int count);

    // Message boxes, captioned with the title, with an error icon.
    void ShowError(int textId, QWidget* owner) const;
    void ShowPlugInError(int code, QWidget* owner) const;
    void ShowMeasureError(int code, uint32_t detailBits, QWidget* owner) const;
    void ShowCalculationError(int code, QWidget* owner) const;
    void ShowPrecisionError(int code, QWidget* owner) const;
    void ShowPrinterError(int code, QWidget* owner) const;
    // A file or folder that could not be written: the text, the place and the cause (an errno; 0
    // when it is not known).
    void ShowFileError(int textId, const std::string& where, int error, QWidget* owner) const;

    // Splash screen: prepared by start-up, shown by the main window when its
    // initialisation begins (its fonts exist by then) and closed when that ends,
    // at least 2 s after it appeared.
    void ShowSplash();
    void CloseSplash();

    // Members read and written across the program.
    QWidget* splashWindow = nullptr;
    uint32_t splashShownTick = 0;
    std::atomic<int16_t> splashCloseFlag{0};
    uint16_t operationMode = 0;
    std::string operationModeLabel;
    int16_t initOk = 1;
    uint32_t functionBits = 0;
    std::string title;
    std::string currentPrinter;
    std::string currentDriver;
    std::string currentSerial;
    uint16_t currentBlackInk = 0;
    uint16_t currentModel = 0;
    int16_t temperatureHigh = 40;
    int16_t temperatureLow = -20;
    uint32_t temperatureUnit = 0;
    std::string dryingMinutes = "30";
    std::vector<std::string> printerNames;
    std::string languageFolder;
    QColor backgroundColour;
    QBrush backgroundBrush;
    std::map<std::string, QFont> fontCache;
    QFont baseFont;

    // ---- Printer and media models, serial numbers, printers and plug-ins ----
    // Model table (model_access.cpp): the model index is the driver's position in
    // Printer.ini; accessors take a valid index.
    Bool16 LoadModelTable();
    void LoadModelInfo(uint16_t model, const char* driverName);
    models::CModelTable& modelTable() const;
    uint16_t modelCount() const;
    Bool16 IsSupportedDriver(const char* driverName) const;
    uint16_t GetModelIndex(const char* driverName) const;
    void LoadFunctionFlags(uint16_t model);
    int16_t GetAutoCutter(uint16_t model) const;
    int16_t GetNozzleCheck(uint16_t model) const;
    int16_t GetJobHistory(uint16_t model) const;
    int16_t GetBkInkChange(uint16_t model) const;
    int16_t GetAutoCleaningButton(uint16_t model) const;
    int16_t GetColorIDNum(uint16_t model) const;
    Bool16 HasBkInkChange(uint16_t model) const;
    Bool16 IsBkInkChangeOne(uint16_t model) const;
    void GetModelCode(uint16_t model, int16_t& code) const;
    void GetInkCodes(uint16_t model, int32_t out[models::kInkCodeCount]) const;
    void GetHeadCleaningInkLimits(uint16_t model, uint8_t& first, uint8_t& second) const;
    void GetNozzleCheckInkLimits(uint16_t model, uint8_t& first, uint8_t& second) const;
    int32_t GetAutoCLErrMsg(uint16_t model) const;
    int32_t GetPaperOutMsg(uint16_t model) const;
    double GetConfirmRange(uint16_t model) const;
    // The accepted temperature range into temperatureLow/High, in the unit of
    // temperatureUnit; the displayed range as texts with their unit.
    void LoadTemperatureRange(uint16_t model);
    void GetTemperatureTexts(uint16_t model, std::string& low, std::string& high) const;
    void GetShortPrinterName(std::string& out, uint16_t model) const;
    void GetEngineName(std::string& out, uint16_t model) const;
    void GetRasterizerName(std::string& out, uint16_t model) const;
    void GetDriverUtilityTabName(std::string& out, uint16_t model) const;
    int32_t FindCalibIndex(uint16_t model, uint16_t mediaId, int16_t value1, int16_t value2, int16_t value3,
                           int16_t blackInk) const;
    Bool16 GetCalibIndex(uint16_t model, int32_t id, models::CALIB_INDEX& out, Bool16 paperSourceOnly) const;
    void GetCalibIndexIds(uint16_t model, std::vector<int32_t>& out) const;
    uint16_t GetCalibIndexCount(uint16_t model) const;
    int32_t GetApplyCalibIndex(uint16_t model, int32_t id) const;
    uint16_t GetDriverMediaId(uint16_t model, uint16_t mediaId, int16_t paperSourceId) const;
    uint16_t GetMediaBlackInkMask(uint16_t model) const;
    uint16_t GetMediaPaperSources(uint16_t model, uint16_t mediaId) const;
    uint16_t GetBaseMediaId(uint16_t model, uint16_t mediaId) const;
    void GetCorrectThresholds(uint16_t model, uint16_t mediaId, double out[4]) const;
    double GetPaperDiffColor(uint16_t model, uint16_t mediaId, int16_t flag) const;
    void GetMediaName(std::string& out, uint16_t model, uint16_t mediaId) const;
    void GetModeName(std::string& out, uint16_t model, uint16_t mediaId, int16_t value1, int16_t value2,
                     int16_t value3) const;
    void GetModeList(uint16_t model, uint16_t mediaId, int16_t blackInk, std::vector<std::string>& list) const;
    void GetBaseMediaModes(uint16_t model, std::vector<std::string>& list) const;
    void GetPaperSourceList(uint16_t model, std::vector<std::string>& list) const;
    void GetBlackInkList(uint16_t model, uint16_t mediaId, std::vector<std::string>& list) const;

    // Serial-number cache (model_access.cpp), kept in SerialInfo.dat.
    void LoadSerialInfo();
    // FALSE when the file could not be written (it is then as it was).
    Bool16 SaveSerialInfo();
    void GetSerialByPrinter(std::string& out, const char* printerName) const;
    void StorePrinterSerial(const char* printerName, const char* serial);
    models::CSerialCache serialCache;

    // The bound printer-engine plug-in (engine_binding.cpp): one at a time; the
    // three members are set together and cleared together.
    Bool16 LoadPrinterEngine(const char* driverName, const char* printerName, Bool16 withEngineControl);
    void UnloadPrinterEngine();
    platform::Module engineModule;
    CDrvCtrl* driverControl = nullptr;
    CXbapiCntrl* engineControl = nullptr;

    // Printer discovery (printer_discovery.cpp) and the driver's media and paper
    // sources (driver_media.cpp).
    Bool16 FindPrinters(QWidget* owner);
    Bool16 IsPrinterAvailable(const char* printerName) const;
    Bool16 IsPrinterInstalled(const char* printerName) const;
    Bool16 HasModelFile(const char* driverName) const;
    Bool16 HasEngineFile(const char* driverName) const;
    int16_t GetDriverBlackInk(const char* printerName) const;
    void GetDriverString(std::string& out, const char* printerName, uint16_t kind, uint16_t id) const;
    void LoadMediaInfo(uint16_t model, const char* printerName);
    void LoadMediaNames(uint16_t model, const char* printerName);
    void LoadPaperSourceNames(uint16_t model, const char* printerName);
    void LoadMediaPaperSources(uint16_t model, const char* printerName);

    // Measuring plug-in discovery (measure_discovery.cpp).
    void FindMeasuringDevices(const char* driverName, std::vector<std::string>& list);
    Bool16 LoadDeviceMedia(const char* driverName, uint16_t model, uint16_t device);
    Bool16 GetMediaList(const char* driverName, const char* deviceName, int16_t blackInk,
                        std::vector<std::string>& list);
    Bool16 BuildHostMediaList(HostMediaList& host, std::vector<std::string>& ids, uint16_t model) const;
    Bool16 SetDeviceMedia(const HostMediaList& host, const std::vector<std::string>& ids, uint16_t model,
                          uint16_t device);
    Bool16 IsDeviceMedia(uint16_t model, uint16_t device, uint16_t mediaId) const;
    uint16_t GetDeviceIndex(const char* driverName, const char* deviceName) const;
    int16_t GetDeviceKind(uint16_t model, const char* deviceName) const;
    void GetDeviceDllName(std::string& out, uint16_t model, const char* deviceName) const;
    // ---- end of models, printers and plug-ins ----

    // ---- Small services for the panels (app_services.cpp) ----
    int CelsiusToFahrenheit(int16_t celsius) const;
    // Draws the precision gauge into a new bitmap: the bar under a marker whose
    // left edge is at position. Only the widths and heights of the rectangles count.
    Bool16 MakePrecisionGauge(const QRect& bar, const QRect& marker, int position, QPixmap& bitmap) const;
    // Appends the formatted text to the file; a file that cannot be opened is skipped.
    void AppendLog(const char* path, const char* format, ...) const __attribute__((format(printf, 3, 4)));
    void Format(std::string& out, const char* format, ...) const __attribute__((format(printf, 3, 4)));
    // Widens the drop-down list to its widest item, within the desktop.
    void FitComboDropWidth(QComboBox* combo) const;
    // Read by CompareListItems: the sort state of the list panel's and the centre
    // dialog's lists, and the calibration file path of a main-window list entry.
    std::function<CalibListSort()> listPanelSort;
    std::function<CalibListSort()> centerPanelSort;
    std::function<std::string(intptr_t entryId)> listEntryPath;
    // ---- end of small services for the panels ----

private:
    // The folder an INI file is read from; empty when that folder is not known.
    std::string IniFolderOf(const char* fileName) const;
    void ShowErrorText(const QString& text, QWidget* owner) const;
    void CloseSplashNow();

    AppEnvironment environment_;
    mutable std::once_flag appDirOnce_;
    mutable std::string appDir_;
    mutable std::once_flag dataRootOnce_;
    mutable std::string dataRoot_;
    FontDescription baseFontDescription_;
    bool splashArmed_ = false;         // start-up has prepared the splash screen
    std::unique_ptr<QWidget> splash_;  // the splash screen while it is shown
    bool waitCursor_ = false;
    // The model table, created on first use over the resources folder.
    mutable std::unique_ptr<models::CModelTable> modelTable_;
};
