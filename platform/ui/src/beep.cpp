/*
 * Sends each tone to the service in the shared slot, or to the system bell when the slot is null;
 * the recorder keeps tones under a lock instead.
 */
#include "platform/ui/beep.h"

#include <QApplication>
#include <QMetaObject>
#include <atomic>

#include "ui_slots.h"

namespace platform::ui {
namespace {

// The bell has no pitch: every tone rings it once, on the GUI thread.
class BellBeepService : public BeepService {
public:
    void Beep(const Tone&) override {
        // Without an application object there is no event loop to queue the bell on, so the tone
        // is dropped.
        if (QCoreApplication::instance() == nullptr) return;
        QMetaObject::invokeMethod(QCoreApplication::instance(), [] { QApplication::beep(); }, Qt::QueuedConnection);
    }
};

BellBeepService gBell;

}  // namespace

void Beep(unsigned frequency, unsigned milliseconds) {
    // Loaded once, so a concurrent SetBeepService cannot turn the pointer null between the test
    // and the call.
    BeepService* service = InstalledBeepSlot().load();
    (service != nullptr ? *service : static_cast<BeepService&>(gBell)).Beep({frequency, milliseconds});
}

void SetBeepService(BeepService* service) {
    InstalledBeepSlot().store(service);
}

void RecordingBeepService::Beep(const Tone& tone) {
    std::lock_guard lock(mutex_);
    tones_.push_back(tone);
}

std::vector<Tone> RecordingBeepService::Tones() const {
    std::lock_guard lock(mutex_);
    return tones_;
}

}  // namespace platform::ui
