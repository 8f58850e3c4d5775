#pragma once
// The one place in a process that records the installed UI services (message box,
// beep, file dialog). The program, every plug-in and the tests carry their own copy
// of the platform's UI code; this small shared library is loaded once per process,
// so a service a test installs answers the boxes and dialogs of a plug-in too.

#include <atomic>

namespace platform::ui {

class MessageBoxService;
class BeepService;
class FileDialogService;

__attribute__((visibility("default"))) std::atomic<MessageBoxService*>& InstalledMessageBoxSlot();
__attribute__((visibility("default"))) std::atomic<BeepService*>& InstalledBeepSlot();
__attribute__((visibility("default"))) std::atomic<FileDialogService*>& InstalledFileDialogSlot();

}  // namespace platform::ui
