/*
 * Holds the application object's life cycle, its folders and its splash screen. The constructor
 * registers the object as the current one, which callbacks without a context reach through
 * Current. Folder paths are found on first use and then kept. ShowSplash and CloseSplash work as a
 * pair around start-up, with CloseSplashNow as the shared clean-up that the destructor uses too.
 */
#include "app/core/calib_app.h"

#include <QApplication>
#include <QPalette>
#include <QWidget>

#include "common/files.h"
#include "platform/clock.h"
#include "platform/folders.h"

namespace {

// Not owned: the object enters itself on construction and removes itself on destruction.
CCalibApp* current = nullptr;

// The splash screen stays at least this long.
constexpr int32_t kSplashMinimumMs = 2000;
constexpr uint32_t kSplashPollMs = 10;

bool FileExists(const std::string& folder, const char* name) {
    if (folder.empty()) return false;
    return IsFileExist((folder + "/" + name).c_str()) != kFalse;
}

}  // namespace

CCalibApp::CCalibApp(AppEnvironment environment) : environment_(std::move(environment)) {
    // The panels' colour until start-up makes it white.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) {
        backgroundColour = QGuiApplication::palette().color(QPalette::Button);
    }
    current = this;
}

CCalibApp::~CCalibApp() {
    UnloadPrinterEngine();
    CloseSplashNow();
    // Clears the pointer only if it is still this object's, so a later instance stays registered.
    if (current == this) current = nullptr;
}

CCalibApp* CCalibApp::Current() {
    return current;
}

// The first call fixes the folder for the object's lifetime, and call_once lets several threads
// ask at once. Trailing slashes are cut so that "/Resources" can be appended, but a lone "/"
// stays.
void CCalibApp::GetAppDir(std::string& out) const {
    std::call_once(appDirOnce_, [this] {
        const std::filesystem::path folder =
            environment_.programFolder.empty() ? platform::ProgramFolder() : environment_.programFolder;
        appDir_ = folder.string();
        while (appDir_.size() > 1 && appDir_.back() == '/') appDir_.pop_back();
    });
    out = appDir_;
}

void CCalibApp::GetCommonDataDir(std::string& out) const {
    std::call_once(dataRootOnce_, [this] { dataRoot_ = platform::CommonAppDataFolder().string(); });
    out = dataRoot_;
}

void CCalibApp::GetResourcesDir(std::string& out) const {
    GetAppDir(out);
    out += "/Resources";
}

void CCalibApp::GetSettingsDir(std::string& out) const {
    // Without a language folder there is no settings folder: "/Settings" alone
    // would name a folder at the root of the file system.
    out = languageFolder.empty() ? std::string() : languageFolder + "/Settings";
}

// Without a language folder the settings folder is empty, FileExists refuses it, and the check
// fails.
Bool16 CCalibApp::CheckRequiredFiles() const {
    std::string resources, settings;
    GetResourcesDir(resources);
    GetSettingsDir(settings);
    const bool all = FileExists(resources, "Printer.ini") && FileExists(resources, "L_Const.ini") &&
                     FileExists(resources, "Manual.ini") && FileExists(settings, "Font.ini") &&
                     FileExists(settings, "Settings.ini");
    return all ? kTrue : kFalse;
}

Bool16 CCalibApp::HasLocalizeFile() const {
    std::string settings;
    GetSettingsDir(settings);
    return FileExists(settings, "Localize.ini") ? kTrue : kFalse;
}

int CCalibApp::ExitInstance() {
    UnloadPrinterEngine();
    modelTable_.reset();
    backgroundBrush = QBrush();
    fontCache.clear();
    return 0;
}

// Works once per object: the first successful pass disarms it, and closing the splash screen
// disarms it as well, even if it was never shown.
void CCalibApp::ShowSplash() {
    if (!splashArmed_ || !environment_.makeSplash || splashWindow != nullptr) return;
    splashArmed_ = false;
    splash_ = environment_.makeSplash(*this);
    if (!splash_) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    waitCursor_ = true;
    splash_->show();
    splash_->raise();
    splashWindow = splash_.get();
    splashShownTick = platform::CurrentClock().TickCount();
}

void CCalibApp::CloseSplash() {
    if (splashWindow != nullptr) {
        // Keep the splash screen up for its minimum time, repainting meanwhile.
        platform::Clock& clock = platform::CurrentClock();
        // The signed difference stays right when a 32-bit tick count wraps: shown at 0xFFFFFF00
        // and now at 0x100, 512 ms have passed and 1488 remain.
        while (static_cast<int32_t>(splashShownTick + kSplashMinimumMs - clock.TickCount()) > 0) {
            QCoreApplication::processEvents();
            clock.Sleep(kSplashPollMs);
        }
    }
    splashCloseFlag.store(1);
    CloseSplashNow();
}

// May be called repeatedly. The public pointer is cleared before the widget is destroyed, so it
// does not dangle. Override cursors are stacked, so waitCursor_ makes sure that the one set by
// ShowSplash is taken off just once.
void CCalibApp::CloseSplashNow() {
    splashArmed_ = false;
    splashWindow = nullptr;
    splash_.reset();
    if (waitCursor_) {
        QApplication::restoreOverrideCursor();
        waitCursor_ = false;
    }
}

std::string MainWindowCaption(const CCalibApp& app) {
    if (app.operationModeLabel.empty()) return app.title;
    return app.title + " (" + app.operationModeLabel + ")";
}
