#pragma once
// The main window as start-up sees it: made by a factory, run modally, destroyed
// when it has closed. The program's main window implements it.

#include <functional>
#include <memory>
#include <string>

class CCalibApp;

class MainWindow {
public:
    virtual ~MainWindow() = default;
    // Initialises the window, shows it and returns when it has closed.
    virtual int RunModal() = 0;
};

using MainWindowFactory = std::function<std::unique_ptr<MainWindow>(CCalibApp&)>;

// The main window's caption: the title, then the operation-mode label in
// parentheses when there is one.
std::string MainWindowCaption(const CCalibApp& app);
