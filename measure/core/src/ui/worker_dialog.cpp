/*
 * Runs a blocking job on its own thread behind a modal dialog that shows a text and one button.
 * DoModal starts Work() and enters the event loop; the result comes back as a queued call to
 * OnWorkerDone, which closes the dialog. The button goes through reject() instead, which raises
 * cancel_ and closes with 2. Either way DoModal joins the thread before it returns, so no worker
 * is still running when the caller goes on.
 */
#include "measure/core/ui/worker_dialog.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include "measure/core/measure_device.h"
#include "measure/core/ui/dialog_support.h"
#include "platform/clock.h"
#include "platform/ui/control_id.h"

WorkerDialog::WorkerDialog(const WorkerDialogLayout& layout, const char* title, QWidget* parent)
    : QDialog(parent), layout_(layout), owner_(parent) {
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle(QString::fromUtf8(title));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);
    text_ = new QLabel(this);
    platform::ui::SetControlId(text_, layout.templateId);
    text_->setAlignment(layout.centredText ? Qt::AlignHCenter | Qt::AlignTop : Qt::AlignLeft | Qt::AlignTop);
    text_->setWordWrap(true);
    text_->setGeometry(layout.text);
    button_ = new QPushButton(this);
    platform::ui::SetControlId(button_, 2);
    button_->setGeometry(layout.button);
    button_->setAutoDefault(false);
    connect(button_, &QPushButton::clicked, this, [this] { reject(); });
    // Key events go to the focused child first, so the children need the filter to stop Alt+F4.
    // Children created after this line do not get it.
    for (QWidget* child : findChildren<QWidget*>()) child->installEventFilter(this);
}

WorkerDialog::~WorkerDialog() {
    WaitForWorker();
}

int WorkerDialog::DoModal() {
    CentreOver(this, owner_, layout_.width, layout_.height);
    SetTexts();
    if (!worker_.joinable()) {
        worker_ = std::thread([this] {
            const int code = Work();
            if (code == kWorkerSilent) return;
            // Queued to the dialog's thread; dropped when the dialog is gone.
            QMetaObject::invokeMethod(this, [this, code] { OnWorkerDone(code); }, Qt::QueuedConnection);
        });
    }
    const int result = exec();
    WaitForWorker();
    return result;
}

void WorkerDialog::WaitForWorker() {
    if (worker_.joinable()) worker_.join();
}

void WorkerDialog::OnWorkerDone(int code) {
    // After a cancel the queued call can still arrive. The dialog is hidden by then, and a second
    // done() would replace the result 2.
    if (!isVisible()) return;
    done(code == 0 ? 0 : ReportToHost(code, this));
}

void WorkerDialog::reject() {
    // Raised before closing, because DoModal then blocks in WaitForWorker until Work() returns.
    cancel_.store(1);
    done(2);
}

void WorkerDialog::ShowText(const QString& text) {
    QMetaObject::invokeMethod(this, [this, text] { text_->setText(text); }, Qt::QueuedConnection);
}

int WorkerDialog::SimulatedWait(uint32_t ms) {
    platform::Clock& clock = platform::CurrentClock();
    // The unsigned difference stays right when the tick count wraps: start 0xFFFFFFF0 and now 0x10
    // give 32.
    const uint32_t start = clock.TickCount();
    while (clock.TickCount() - start <= ms) clock.Sleep(10);
    return 0;
}

bool WorkerDialog::Simulation() {
    return TheMeasureApp().IsSimulation() == 1;
}

bool WorkerDialog::eventFilter(QObject* watched, QEvent* event) {
    if (IsAltF4(event)) return true;
    return watched == this ? false : QDialog::eventFilter(watched, event);
}

void WorkerDialog::keyPressEvent(QKeyEvent* event) {
    if (IsAltF4(event)) return;
    QDialog::keyPressEvent(event);
}

void WorkerDialog::closeEvent(QCloseEvent* event) {
    event->ignore();
}
