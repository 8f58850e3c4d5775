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

class QWidget;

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
};
