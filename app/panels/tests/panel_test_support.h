#pragma once
// Helpers for tests of the panels: windows shown and active, so that the
// keyboard focus is real.

#include <QApplication>
#include <QWidget>

inline void ShowActive(QWidget& window) {
    window.show();
    window.activateWindow();
    QApplication::setActiveWindow(&window);
    QCoreApplication::processEvents();
}

#include <initializer_list>
#include <string>

#include "app/core/calib_app.h"
#include "platform/ui/recording_message_box.h"
#include "program_fixture.h"

// An installation whose texts read "T<id>", an application object over it and
// the message boxes answered by the test.
struct PopupFixture {
    testing_support::ProgramFolder folder;
    CCalibApp app{AppEnvironment{.programFolder = folder.path()}};
    platform::ui::RecordingMessageBoxService boxes;
    platform::ui::ScopedMessageBoxService installed{boxes};

    explicit PopupFixture(std::initializer_list<int> textIds = {}) {
        app.languageFolder = folder.Language().string();
        app.title = "Title";
        std::string texts;
        for (int id : textIds)
            texts += testing_support::ProgramFolder::Key(id) + "=T" + std::to_string(id) + "\n";
        testing_support::ProgramFolder::Append(folder.Settings() / "Localize.ini", texts);
        app.CreateBaseFont({});
    }
    QString Text(int id) const { return QString("T%1").arg(id); }
};

#include <QDialog>
#include <QTimer>
#include <functional>

// Runs a box modally; the actions run once it is up (answering it, or not).
inline int RunModal(QDialog& box, const std::function<void()>& actions) {
    QTimer::singleShot(0, &box, actions);
    return box.exec();
}
