#pragma once
// The message-box service. The program shows every box through it, with the
// button and icon flags and the answer ids of the system's message box, so that
// tests can answer boxes instead of a person (RecordingMessageBoxService).

#include <QList>
#include <QString>

class QWidget;

namespace platform::ui {

// Buttons (low four bits).
inline constexpr unsigned MB_OK = 0x0;
inline constexpr unsigned MB_OKCANCEL = 0x1;
inline constexpr unsigned MB_ABORTRETRYIGNORE = 0x2;
inline constexpr unsigned MB_YESNOCANCEL = 0x3;
inline constexpr unsigned MB_YESNO = 0x4;
inline constexpr unsigned MB_RETRYCANCEL = 0x5;
inline constexpr unsigned MB_TYPEMASK = 0xF;
// Icons.
inline constexpr unsigned MB_ICONERROR = 0x10;
inline constexpr unsigned MB_ICONQUESTION = 0x20;
inline constexpr unsigned MB_ICONWARNING = 0x30;
inline constexpr unsigned MB_ICONINFORMATION = 0x40;
inline constexpr unsigned MB_ICONMASK = 0xF0;
// Default button.
inline constexpr unsigned MB_DEFBUTTON2 = 0x100;
inline constexpr unsigned MB_DEFBUTTON3 = 0x200;
inline constexpr unsigned MB_DEFMASK = 0xF00;
// Bring the box to the foreground (boxes without an owner window).
inline constexpr unsigned MB_SETFOREGROUND = 0x10000;
inline constexpr unsigned MB_TOPMOST = 0x40000;

// Answers.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

class MessageBoxService {
public:
    virtual ~MessageBoxService() = default;
    // Shows a box and waits for the answer. owner may be null.
    virtual int Show(QWidget* owner, const QString& text, const QString& caption, unsigned flags) = 0;
};

// The answer ids of the buttons a flag set shows, in button order.
QList<int> ButtonsOf(unsigned flags);
// The answer given when the box is dismissed by its default button.
int DefaultAnswerOf(unsigned flags);

// The process-wide service: the Qt one unless a test installed another.
MessageBoxService& CurrentMessageBoxService();
// Installs a service (null restores the Qt one). The caller keeps ownership.
void SetMessageBoxService(MessageBoxService* service);

// Shows a box through the current service.
int MessageBox(QWidget* owner, const QString& text, const QString& caption, unsigned flags);

// Installs a service for the lifetime of the scope.
class ScopedMessageBoxService {
public:
    explicit ScopedMessageBoxService(MessageBoxService& service) { SetMessageBoxService(&service); }
    ~ScopedMessageBoxService() { SetMessageBoxService(nullptr); }
    ScopedMessageBoxService(const ScopedMessageBoxService&) = delete;
    ScopedMessageBoxService& operator=(const ScopedMessageBoxService&) = delete;
};

}  // namespace platform::ui
