#pragma once
// How a log-off or shutdown reaches the main window: the desktop session
// manager's commit request, or SIGTERM or SIGHUP. Either saves what the program
// keeps between runs (OnEndSession) and then closes the window without asking.

class CCalibAppDlg;

// Installs the handlers for the window's lifetime (afterwards the signals end the
// program as before); the signals are handled on the GUI thread through a pipe.
void InstallSessionEndHandlers(CCalibAppDlg& window);
