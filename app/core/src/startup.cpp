// Start-up: single instance, language, sibling program, operation mode, title, the
// environment and file checks, then the main window.

#include <QString>
#include <QWidget>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "app/core/calib_app.h"
#include "common/files.h"
#include "common/strings.h"
#include "platform/machine_root.h"
#include "platform/sync.h"
#include "platform/system.h"
#include "platform/ui/instance_activation.h"
#include "platform/ui/message_box.h"

namespace ui = platform::ui;

namespace {

constexpr const char* kProductName = "ORVEX Tresselon";
constexpr int kTitleText = 2;
constexpr int kOfflineNoticeText = 63;
constexpr int kRequiredFileText = 700;
constexpr int kVersionText = 713;
constexpr int kRightsText = 725;
constexpr int kSiblingText = 736;

std::string Trimmed(std::string_view value) {
    const auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
    while (!value.empty() && blank(value.front())) value.remove_prefix(1);
    while (!value.empty() && blank(value.back())) value.remove_suffix(1);
    return std::string(value);
}

// In English: the installation's texts have none for this case.
std::string OpenMachineRootText(const std::filesystem::path& root) {
    return "The program cannot start: every user of this computer may change its data folder " +
           root.string() + ". Allow only your own account to write to it, then start the program again.";
}

std::string InstanceFileText(const std::filesystem::path& file, int error) {
    return "The program cannot start: it cannot take its instance file " + file.string() + " (" +
           std::strerror(error) + "). Remove what is at that name, then start the program again.";
}

}  // namespace

Bool16 CheckWindowsVersion() {
    return platform::IsSupportedVersion() ? kTrue : kFalse;
}

Bool16 IsUserAdministrator() {
    return platform::IsAdministrator() ? kTrue : kFalse;
}

OperationModeInfo OperationModeOf(std::string_view value) {
    struct Row {
        const char* value;
        OperationModeInfo info;
    };
    static constexpr Row kModes[] = {
        {"C", {1, 105}}, {"D", {2, 106}}, {"U", {3, 0}}, {"U2", {4, 0}}, {"T", {5, 103}}, {"M", {6, 104}},
    };
    const std::string trimmed = Trimmed(value);
    for (const Row& row : kModes) {
        if (StrICmp(trimmed.c_str(), row.value) == 0) return row.info;
    }
    return {};
}

bool CCalibApp::InitInstance() {
    // In a machine root every user may change, another user could plant the
    // instance mutex or a link at the name of any file the program keeps there.
    if (const std::filesystem::path root = platform::MachineRoot(); platform::EveryUserMayChange(root)) {
        ShowErrorText(QString::fromStdString(OpenMachineRootText(root)), nullptr);
        return false;
    }
    // A running instance comes to the front; this one ends without a message.
    if (platform::NamedMutex::Exists(kInstanceName)) {
        ui::RequestActivation(kInstanceName);
        return false;
    }
    // Held until start-up returns, that is while the main window runs.
    platform::NamedMutex instanceMutex;
    if (!instanceMutex.Create(kInstanceName)) {
        if (instanceMutex.error() == EAGAIN) {
            // Another start won the race between the check and the creation.
            ui::RequestActivation(kInstanceName);
            return false;
        }
        // Something that is not the user's own file is at its name: no instance runs.
        ShowErrorText(QString::fromStdString(InstanceFileText(platform::NamedMutex::FileOf(kInstanceName),
                                                              instanceMutex.error())),
                      nullptr);
        return false;
    }
    // Without the listener a second start cannot raise this one; the program
    // itself still runs.
    ui::ActivationListener activation(kInstanceName);
    activation.Listen();

    backgroundColour = QColor(Qt::white);
    backgroundBrush = QBrush(Qt::white);

    std::string resources;
    GetResourcesDir(resources);
    char folder[kMaxPath] = "";
    if (!GetLanguageFolder(resources.c_str(), folder, 0)) {
        ShowError(kRequiredFileText, nullptr);
        return false;
    }
    languageFolder = folder;
    if (!HasLocalizeFile()) {
        ShowError(kRequiredFileText, nullptr);
        return false;
    }
    if (platform::NamedMutex::Exists(kSiblingMutexName)) {
        ShowError(kSiblingText, nullptr);
        return false;
    }

    std::string ope;
    GetOperationValue(ope, "OPE");
    const OperationModeInfo mode = OperationModeOf(ope);
    operationMode = mode.mode;
    operationModeLabel = mode.labelTextId != 0 ? GetText(mode.labelTextId) : std::string();

    title = GetText(kTitleText);
    if (title.empty()) title = kProductName;

    const auto check = [](const std::function<bool()>& injected, Bool16 (*own)()) {
        return injected ? injected() : own() != kFalse;
    };
    if (!check(environment_.checkWindowsVersion, CheckWindowsVersion)) {
        ShowError(kVersionText, nullptr);
        return false;
    }
    if (!check(environment_.isUserAdministrator, IsUserAdministrator)) {
        ShowError(kRightsText, nullptr);
        return false;
    }
    if (!CheckRequiredFiles()) {
        ShowError(kRequiredFileText, nullptr);
        return false;
    }

    if (operationMode >= 3) {
        ui::MessageBox(nullptr, QString::fromStdString(GetText(kOfflineNoticeText)),
                       QString::fromStdString(title),
                       ui::MB_OK | ui::MB_ICONINFORMATION | ui::MB_SETFOREGROUND);
    }

    splashCloseFlag.store(0);
    splashArmed_ = true;

    if (environment_.makeMainWindow) {
        std::unique_ptr<MainWindow> mainWindow = environment_.makeMainWindow(*this);
        if (mainWindow) mainWindow->RunModal();
    }
    // Whatever the main window did, the splash screen ends with it.
    CloseSplashNow();
    return false;
}
