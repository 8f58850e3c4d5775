#pragma once
// The main window until the program's own main window takes its place: a window
// with the caption and the title that takes part in start-up as the main window
// does (base font, splash screen, instance marker).

#include <QDialog>

#include "app/core/main_window.h"

class BareMainWindow : public QDialog, public MainWindow {
    Q_OBJECT
public:
    explicit BareMainWindow(CCalibApp& app);
    int RunModal() override;

private:
    CCalibApp& app_;
};

// The factory start-up uses for it.
std::unique_ptr<MainWindow> MakeBareMainWindow(CCalibApp& app);
