// The print road's printer checks: asked from the print worker, their boxes
// come up on the GUI thread while it pumps messages.

#include <QCoreApplication>
#include <QThread>

#include "printer_check_fixture.h"
#include "workflow/printer/checked_print_host.h"

namespace printer_test {
namespace {

// Only DispatchPendingMessages does any work. It lets the GUI thread handle what the worker posts
// to it; without it a box requested by the worker could not come up while the GUI thread waits.
class PumpingProgress : public workflow::PrintProgress {
public:
    void Start(int32_t, bool) override {}
    void SetMessage(int32_t) override {}
    void EnableCancel(bool) override {}
    bool PumpMessages() override { return false; }
    void DispatchPendingMessages() override { QCoreApplication::processEvents(); }
    void Finish() override {}
};

// Remembers whether each box was shown on the GUI thread.
class ThreadCheckingBoxes : public platform::ui::RecordingMessageBoxService {
public:
    int Show(QWidget* owner, const QString& text, const QString& caption, unsigned flags) override {
        // The application object lives on the GUI thread, so its thread is the one to compare
        // with. The base class then records the box as usual.
        onGuiThread.push_back(QThread::currentThread() == QCoreApplication::instance()->thread());
        return RecordingMessageBoxService::Show(owner, text, caption, flags);
    }
    std::vector<bool> onGuiThread;
};

TEST_F(PrinterCheckTest, PrintWorkerReadinessBoxesAreShownOnTheGuiThread) {
    ThreadCheckingBoxes threadBoxes;
    // Replaces the fixture's service for this test, so the boxes are read from threadBoxes and the
    // fixture's Shown() does not see them.
    platform::ui::ScopedMessageBoxService installed{threadBoxes};
    workflow::CheckedPrintHost host(app, *checks, window);
    PumpingProgress progress;
    // State 0 is ready and shows nothing; state 3 is paper out and shows one box, hence a total of
    // one after both passes.
    for (const int32_t state : {0, 3}) {
        engine->printerStates = {state};
        const uint32_t ready =
            workflow::RunWorkerAndWait(progress, [&] { return host.CheckPrinterReady() != 0 ? 1u : 0u; });
        EXPECT_EQ(ready, state == 0 ? 1u : 0u);
    }
    ASSERT_EQ(threadBoxes.Shown().size(), 1u);
    EXPECT_EQ(threadBoxes.Shown()[0].text.toStdString(), T(kPaperOutText));
    EXPECT_EQ(threadBoxes.onGuiThread, std::vector<bool>{true});

    EXPECT_EQ(host.OpenPrinterChannel(), kEngineOk);
    host.CloseChannel();
    // The print channel opens with 0, as the readiness check does, and not with the model code.
    EXPECT_EQ(engine->openFlags.back(), 0);
}

}  // namespace
}  // namespace printer_test
