/*
 * Keeps one atomic pointer per UI service in a function-local static, created on first use and
 * null until a service is installed.
 */
#include "ui_slots.h"

namespace platform::ui {

std::atomic<MessageBoxService*>& InstalledMessageBoxSlot() {
    static std::atomic<MessageBoxService*> slot{nullptr};
    return slot;
}

std::atomic<BeepService*>& InstalledBeepSlot() {
    static std::atomic<BeepService*> slot{nullptr};
    return slot;
}

std::atomic<FileDialogService*>& InstalledFileDialogSlot() {
    static std::atomic<FileDialogService*> slot{nullptr};
    return slot;
}

}  // namespace platform::ui
