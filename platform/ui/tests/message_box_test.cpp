/*
 * Tests message box answers at three levels: from the flags alone, through MessageBox with the
 * recording service installed, and with real Qt boxes. Show blocks on a real box, so the click has
 * to be arranged before the call.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QTimer>
#include <thread>

#include "platform/ui/qt_message_box.h"
#include "platform/ui/recording_message_box.h"

namespace platform::ui {
namespace {

TEST(MessageBoxFlags, DefaultAnswerFollowsButtonsAndDefaultFlag) {
    struct Case {
        unsigned flags;
        int answer;
    };
    const Case cases[] = {
        {MB_OK | MB_ICONERROR, IDOK},
        {MB_OKCANCEL, IDOK},
        {MB_YESNO | MB_DEFBUTTON2, IDNO},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
        {MB_RETRYCANCEL | MB_DEFBUTTON3, IDRETRY},  // no third button: the first
    };
    // MB_YESNO with MB_DEFBUTTON2 picks index 1 of IDYES and IDNO, hence IDNO. The flags are
    // printed in hex on failure.
    for (const Case& c : cases) EXPECT_EQ(DefaultAnswerOf(c.flags), c.answer) << std::hex << c.flags;
}

TEST(RecordingMessageBoxService, RecordsBoxesAndAnswersFromQueueThenByDefault) {
    RecordingMessageBoxService boxes;
    // Declared after boxes, so it is destroyed first and the recorder outlives its installation.
    ScopedMessageBoxService installed(boxes);
    boxes.Answer(IDNO);
    EXPECT_EQ(MessageBox(nullptr, "first", "Caption", MB_YESNO | MB_ICONQUESTION), IDNO);
    // The one queued answer is used up, so the default applies: the first button, IDYES.
    EXPECT_EQ(MessageBox(nullptr, "second", "", MB_YESNO), IDYES);
    const auto shown = boxes.Shown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].text, "first");
    EXPECT_EQ(shown[0].caption, "Caption");
    EXPECT_EQ(shown[0].flags, MB_YESNO | MB_ICONQUESTION);
    EXPECT_EQ(shown[1].caption, "");
}

// Clicks a button of the next visible message box as soon as the event loop runs.
void ClickWhenShown(QMessageBox::StandardButton button, QString* seenText) {
    // On the heap because it must outlive this function; it deletes itself after the click.
    // seenText must stay valid until then.
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [=] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            // A box that is not visible yet is passed over, and the next timeout looks again.
            if (box == nullptr || !box->isVisible()) continue;
            *seenText = box->text() + "|" + box->windowTitle();
            // Clicking ends the box, so its text is read first and the search stops right after.
            box->button(button)->click();
            poll->deleteLater();
            return;
        }
    });
    // With an interval of 0 it fires on each pass of the event loop, including the one that exec
    // runs inside the box.
    poll->start(0);
}

TEST(QtMessageBoxService, ReturnsTheIdOfTheClickedButton) {
    QtMessageBoxService service;
    QString seen;
    ClickWhenShown(QMessageBox::No, &seen);
    EXPECT_EQ(service.Show(nullptr, "Delete?", "Title", MB_YESNOCANCEL | MB_ICONQUESTION), IDNO);
    EXPECT_EQ(seen, "Delete?|Title");
}

TEST(QtMessageBoxService, WorkerThreadBoxIsShownOnTheGuiThread) {
    QtMessageBoxService service;
    QString seen;
    ClickWhenShown(QMessageBox::Retry, &seen);
    int answer = 0;
    QEventLoop loop;
    std::thread worker([&] {
        answer = service.Show(nullptr, "From worker", "T", MB_RETRYCANCEL);
        // quit belongs to the thread of the loop, so it is queued there, and only after Show has
        // returned with the answer.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    // The worker's Show waits for this thread, so events must be processed here before the join.
    loop.exec();
    // Joining first makes the worker's write to answer visible to the checks below.
    worker.join();
    EXPECT_EQ(answer, IDRETRY);
    EXPECT_EQ(seen, "From worker|T");
}

}  // namespace
}  // namespace platform::ui
