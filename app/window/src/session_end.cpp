/*
 * Turns a session manager request or a signal into an orderly save and close on the GUI thread.
 * The signal handler writes one byte to a socket pair, a notifier on the other end wakes the event
 * loop, and EndSession does the rest.
 */
#include "app/window/session_end.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QSessionManager>
#include <QSocketNotifier>
#include <csignal>

#include "app/core/calib_app.h"
#include "app/window/calib_app_dlg.h"

namespace {

// Reading end first, writing end second; -1 until the first install, after which the pair is kept
// for later windows.
int signalPipe[2] = {-1, -1};

// Only writes a byte: the GUI thread does the work.
void OnSignal(int number) {
    // The value is not evaluated by the reader: both signals lead to the same ending.
    const char byte = static_cast<char>(number);
    if (signalPipe[1] >= 0) [[maybe_unused]]
        const ssize_t written = ::write(signalPipe[1], &byte, 1);
}

// initOk is cleared between saving and closing, since closeEvent would otherwise ask.
void EndSession(CCalibAppDlg& window) {
    window.OnEndSession();
    if (CCalibApp* app = CCalibApp::Current()) app->initOk = 0;
    window.close();
}

}  // namespace

void InstallSessionEndHandlers(CCalibAppDlg& window) {
    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        QObject::connect(gui, &QGuiApplication::commitDataRequest, &window,
                         [&window](QSessionManager&) { EndSession(window); });
    }
    if (signalPipe[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0) return;
    ::fcntl(signalPipe[1], F_SETFL, O_NONBLOCK);
    // A child of the window, so it is destroyed with it.
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &window);
    QObject::connect(notifier, &QSocketNotifier::activated, &window, [&window] {
        char byte = 0;
        if (::read(signalPipe[0], &byte, 1) == 1) EndSession(window);
    });
    // Once the window is gone the signals end the program again.
    QObject::connect(notifier, &QObject::destroyed, [] {
        ::signal(SIGTERM, SIG_DFL);
        ::signal(SIGHUP, SIG_DFL);
    });
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    // System calls interrupted by the signal are restarted where possible instead of failing with
    // EINTR.
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGHUP, &action, nullptr);
}
