// The simulated instruments' own window: what the person does with the instruments
// beside the program. "Press the button" (Space or Enter) presses the hand-held
// instrument's or the scanning table's button, "Insert the sheet" (I) inserts the
// sheet into the chart reader; the state file keeps each action for the instrument.

#include <QApplication>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>
#include <QWidget>

#include "devices/eyeone_sim/state.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle("Simulated instruments");
    auto* layout = new QVBoxLayout(&window);
    auto* status = new QLabel("The instruments read the sheet the simulated printers printed last.", &window);
    status->setWordWrap(true);
    auto* press = new QPushButton("&Press the button (Space)", &window);
    auto* insert = new QPushButton("&Insert the sheet (I)", &window);
    layout->addWidget(status);
    layout->addWidget(press);
    layout->addWidget(insert);

    int presses = 0;
    int inserts = 0;
    const auto onPress = [&] {
        const bool ok = devices::eyeone_sim::PressButton();
        status->setText(ok ? QString("Button pressed (%1).").arg(++presses)
                           : QString("The instrument's state cannot be written."));
    };
    const auto onInsert = [&] {
        const bool ok = devices::eyeone_sim::InsertSheet();
        status->setText(ok ? QString("Sheet inserted (%1).").arg(++inserts)
                           : QString("The instrument's state cannot be written."));
    };
    QObject::connect(press, &QPushButton::clicked, onPress);
    QObject::connect(insert, &QPushButton::clicked, onInsert);
    for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter}) {
        auto* shortcut = new QShortcut(QKeySequence(key), &window);
        QObject::connect(shortcut, &QShortcut::activated, onPress);
    }
    auto* insertKey = new QShortcut(QKeySequence(Qt::Key_I), &window);
    QObject::connect(insertKey, &QShortcut::activated, onInsert);
    // Space must not also click the focused button: the shortcuts alone act.
    press->setFocusPolicy(Qt::NoFocus);
    insert->setFocusPolicy(Qt::NoFocus);
    window.resize(360, 140);
    window.show();
    return application.exec();
}
